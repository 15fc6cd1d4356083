/*
 * Runs zlib in both directions, once over whole buffers and once between an input and an output in
 * 4096-byte blocks. Each function owns its z_stream, so calls share no state, and each path out
 * after a successful init ends the stream to free zlib's memory. The decoders append or write what
 * a call produced before they look at its result code, so the good bytes ahead of an error or an
 * early end are kept.
 */
#include "engine/objects/filters/Flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

std::string FlateEncode(std::span<const uint8_t> data, int level)
{
    z_stream zs{};
    if (deflateInit(&zs, std::clamp(level, 0, 9)) != Z_OK)
        return {};
    std::string out;
    // The bound normally lets one deflate call finish; the loop covers larger inputs and a full
    // output.
    out.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(data.size(), ULONG_MAX))));
    size_t consumed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // zlib counts a call's input and output in 32-bit fields, so longer data goes through in
        // pieces of at most UINT_MAX bytes.
        const size_t chunk = std::min<size_t>(data.size() - consumed, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(data.data() + consumed);
        zs.avail_in = static_cast<uInt>(chunk);
        if (zs.total_out >= out.size())
            out.resize(out.size() * 2 + 64);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - zs.total_out, UINT_MAX));
        // Z_FINISH may be given only with the final piece. Empty data is final at once and still
        // gives a valid zlib stream, not an empty string.
        const bool last = consumed + chunk == data.size();
        rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += chunk - zs.avail_in;
        // Z_BUF_ERROR only means that this call could make no progress, so the loop goes on with
        // fresh room.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&zs);
            return {};
        }
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

bool FlateEncodeStream(CInput_Buffer& in, OutputBuffer& out, int level)
{
    z_stream zs{};
    if (deflateInit(&zs, std::clamp(level, 0, 9)) != Z_OK)
        return false;
    constexpr int64_t kBlock = 4096;
    unsigned char input[kBlock];
    unsigned char output[kBlock];
    int flush = Z_NO_FLUSH;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // After the final block nothing more is read: the flush stays Z_FINISH and the loop only
        // drains what zlib still holds.
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            const int64_t got = in.Read(input, kBlock);
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(got);
            // A short read counts as the end of the input. An input of exactly 4096 bytes
            // therefore needs a second read, which gives less than a block.
            if (got < kBlock)
                flush = Z_FINISH;
        }
        zs.next_out = output;
        zs.avail_out = sizeof output;
        rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            return false;
        }
        out.Write(output, static_cast<int64_t>(sizeof output - zs.avail_out));
    }
    deflateEnd(&zs);
    return true;
}

FlateStatus FlateDecode(std::span<const uint8_t> data, std::string& out, size_t maxOutput)
{
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return FlateStatus::Corrupt;
    size_t consumed = 0;
    char buffer[65536];
    FlateStatus status = FlateStatus::Truncated;
    for (;;) {
        const size_t chunk = std::min<size_t>(data.size() - consumed, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(data.data() + consumed);
        zs.avail_in = static_cast<uInt>(chunk);
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        int rc = inflate(&zs, Z_NO_FLUSH);
        consumed += chunk - zs.avail_in;
        const size_t produced = sizeof buffer - zs.avail_out;
        // Landing exactly on maxOutput is allowed. With a limit of 100000, the first full buffer
        // leaves 65536 bytes; a second one would make 131072, so only 34464 of its bytes are added
        // and the result is TooLarge.
        if (out.size() + produced > maxOutput) {
            ReserveWithin(out, maxOutput, maxOutput);
            out.append(buffer, maxOutput - out.size());
            status = FlateStatus::TooLarge;
            break;
        }
        // Reserving first keeps append from choosing a larger capacity by itself.
        ReserveWithin(out, out.size() + produced, maxOutput);
        out.append(buffer, produced);
        if (rc == Z_STREAM_END) {
            status = FlateStatus::Ok;
            break;
        }
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) {
            status = FlateStatus::Corrupt;
            break;
        }
        // Used-up input alone does not end the loop, since zlib may still hold output that did not
        // fit the buffer; only a round that also produces nothing does.
        if (produced == 0 && (consumed == data.size() || rc == Z_BUF_ERROR)) {
            status = FlateStatus::Truncated;
            break;
        }
    }
    inflateEnd(&zs);
    return status;
}

FlateStatus FlateDecodeStream(CInput_Buffer& in, OutputBuffer& out, size_t maxOutput)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return FlateStatus::Corrupt;
    constexpr int64_t kBlock = 4096;
    unsigned char input[kBlock];
    unsigned char output[kBlock];
    size_t written = 0;
    FlateStatus status = FlateStatus::Truncated;
    for (;;) {
        if (zs.avail_in == 0) {
            const int64_t got = in.Read(input, kBlock);
            if (got <= 0)
                break; // the input ended before the zlib stream did
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = output;
        zs.avail_out = sizeof output;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = sizeof output - zs.avail_out;
        // written never passes maxOutput, so this subtraction cannot wrap, which a sum on the left
        // could.
        if (produced > maxOutput - written) {
            out.Write(output, static_cast<int64_t>(maxOutput - written));
            status = FlateStatus::TooLarge;
            break;
        }
        out.Write(output, static_cast<int64_t>(produced));
        written += produced;
        // The input was read in whole blocks, so its position may now lie past the end of the zlib
        // stream.
        if (rc == Z_STREAM_END) {
            status = FlateStatus::Ok;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            status = FlateStatus::Corrupt;
            break;
        }
    }
    inflateEnd(&zs);
    return status;
}

} // namespace Zelk

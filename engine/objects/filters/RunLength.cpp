/*
 * Run-length coding and decoding over a whole byte range, with no state kept between calls. The
 * decoder reads one length byte at a time and checks the output limit before it appends, so the
 * output never passes maxOutput. The encoder alternates repeat and literal runs and ends with the
 * 128 at which the decoder stops.
 */
#include "engine/objects/filters/RunLength.h"

#include <algorithm>

namespace Zelk {

bool DecodeRunLength(std::span<const uint8_t> data, std::string& out, size_t maxOutput)
{
    out.clear();
    size_t pos = 0;
    while (pos < data.size()) {
        const uint8_t length = data[pos++];
        if (length == 128)
            break;
        if (length < 128) {
            // Length 4 asks for 5 bytes; with 3 left, the count becomes 3 and the loop ends after
            // copying them.
            const size_t count = std::min<size_t>(length + 1u, data.size() - pos);
            if (out.size() + count > maxOutput)
                return false;
            ReserveWithin(out, out.size() + count, maxOutput);
            out.append(reinterpret_cast<const char*>(data.data() + pos), count);
            pos += count;
        } else {
            // A repeat length with no byte after it ends the data; the output so far is kept.
            if (pos == data.size())
                break;
            // 255 gives 2 repeats and 129 gives 128.
            const size_t count = 257u - length;
            if (out.size() + count > maxOutput)
                return false;
            ReserveWithin(out, out.size() + count, maxOutput);
            out.append(count, static_cast<char>(data[pos++]));
        }
    }
    return !out.empty();
}

bool EncodeRunLength(std::span<const uint8_t> data, std::string& out)
{
    out.clear();
    if (data.empty())
        return false;
    const size_t n = data.size();
    out.reserve(n + n / 128 + 2);
    size_t pos = 0;
    while (n - pos >= 2) {
        if (data[pos] == data[pos + 1]) {
            size_t run = 2;
            while (run < 128 && pos + run < n && data[pos + run] == data[pos])
                ++run;
            out.push_back(static_cast<char>(257 - run));
            out.push_back(static_cast<char>(data[pos]));
            pos += run;
        }
        // Tested again because the repeat run above has moved pos.
        if (n - pos >= 2 && data[pos] != data[pos + 1]) {
            size_t run = 0;
            while (run < 128 && pos + run < n) {
                // Stops in front of an equal pair, leaving it for the next repeat run: "abcc"
                // gives the literal "ab", then 255 'c'.
                if (pos + run + 1 < n && data[pos + run] == data[pos + run + 1])
                    break;
                ++run;
            }
            out.push_back(static_cast<char>(run - 1));
            out.append(reinterpret_cast<const char*>(data.data() + pos), run);
            pos += run;
        }
    }
    // One byte can remain after a repeat run or a full literal run. It becomes a literal of length
    // 1: "aab" gives 255 'a' 0 'b' 128.
    if (pos < n) {
        out.push_back(0);
        out.push_back(static_cast<char>(data[pos]));
    }
    out.push_back(static_cast<char>(128));
    return true;
}

} // namespace Zelk

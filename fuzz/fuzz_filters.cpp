// Feeds arbitrary bytes to the stream filters through the compressor: the first bytes choose a
// filter (or a chain of two) and its DecodeParms, the rest is the stream's data. Traps when an
// invariant breaks: decoded data beyond the decoded-size bound, or an encoder whose output does
// not decode back to its input. Engine errors are never expected here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

constexpr size_t kBound = size_t{16} << 20;

// The lookups below use the literal table sizes, 8 or 5, as moduli. An added entry stays
// unreachable until its modulus changes, and a removed one lets the index run past the end.
constexpr const char* kFilters[] = {"ASCIIHexDecode",  "ASCII85Decode",  "LZWDecode",   "FlateDecode",
                                    "RunLengthDecode", "CCITTFaxDecode", "JBIG2Decode", "Crypt"};
constexpr int32_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
constexpr int32_t kBits[] = {1, 2, 4, 8, 16};
constexpr int32_t kK[] = {-1, 0, 1, 2, 4};

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Reads three bytes, which the caller must have. Their bits serve several keys at once: choice[0]
// = 0x4A gives Predictor 10 (74 % 8 = 2), EarlyChange 0, K 4 (9 % 5 = 4), eightfold Columns
// through bit 3 and a Rows entry through bit 6.
std::unique_ptr<PDFObjectDictionary> Parameters(const uint8_t* choice)
{
    auto parameters = std::make_unique<PDFObjectDictionary>();
    auto set = [&](const char* key, int64_t value) {
        parameters->Set(key, std::make_unique<PDFObjectInt>(value));
    };
    auto flag = [&](const char* key, bool value) {
        parameters->Set(key, std::make_unique<PDFObjectBool>(value));
    };
    set("Predictor", kPredictors[choice[0] % 8]);
    set("EarlyChange", choice[0] >> 7);
    set("Colors", 1 + choice[1] % 4);
    set("BitsPerComponent", kBits[(choice[1] >> 4) % 5]);
    set("Columns", 1 + choice[2] * (choice[0] & 8 ? 8 : 1));
    set("K", kK[(choice[0] >> 3) % 5]);
    flag("EndOfLine", choice[1] & 4);
    flag("EncodedByteAlign", choice[1] & 8);
    flag("EndOfBlock", choice[1] & 64);
    flag("BlackIs1", choice[1] & 128);
    if (choice[0] & 64)
        set("Rows", choice[2] % 16);
    return parameters;
}

void CheckRoundTrip(std::span<const uint8_t> data)
{
    if (data.empty())
        return;
    // Both strings serve all three pairs in turn, so the comparisons hold only if each decoder
    // replaces the old contents instead of appending. A refused encoding traps just like a wrong
    // result.
    std::string encoded, decoded;
    Require(EncodeASCIIHex(data, encoded) && DecodeASCIIHex(AsBytes(encoded), decoded) &&
            decoded == AsChars(data));
    Require(EncodeASCII85(data, encoded) && DecodeASCII85(AsBytes(encoded), decoded) &&
            decoded == AsChars(data));
    Require(EncodeRunLength(data, encoded) && DecodeRunLength(AsBytes(encoded), decoded) &&
            decoded == AsChars(data));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, so the limit is in place before the first
    // decode.
    static const bool bounded = (SetMaxDecodedSize(kBound), true);
    (void)bounded;
    if (size < 4)
        return 0;
    const uint8_t selector = data[0];
    const std::span<const uint8_t> body(data + 4, size - 4);

    PDFObjectDictionary dictionary;
    const char* first = kFilters[selector % 8];
    // Bits 0-2 pick the first filter, bits 3-5 the second, bit 6 asks for an image and bit 7 makes
    // the chain: 0x8B gives FlateDecode (139 % 8 = 3), then ASCII85Decode (17 % 8 = 1).
    if (selector & 0x80) {
        auto chain = std::make_unique<PDFObjectArray>();
        chain->Add(std::make_unique<PDFObjectName>(first));
        chain->Add(std::make_unique<PDFObjectName>(kFilters[(selector >> 3) % 8]));
        dictionary.Set("Filter", std::move(chain));
        auto parameters = std::make_unique<PDFObjectArray>();
        parameters->Add(Parameters(data + 1));
        dictionary.Set("DecodeParms", std::move(parameters)); // shorter than the chain
    } else {
        dictionary.Set("Filter", std::make_unique<PDFObjectName>(first));
        dictionary.Set("DecodeParms", Parameters(data + 1));
    }
    dictionary.Set("Height", std::make_unique<PDFObjectInt>(data[3] % 32));

    PDFObjectStream stream(dictionary);
    stream.SetData(std::string(AsChars(body)));
    stream.SetDataState(StreamDataState::Decrypted);
    std::unique_ptr<ImageSamples> image;
    const bool wantImage = selector & 0x40;
    // A false result is accepted, but an exception that escapes ends the run, as nothing here
    // catches it. The image may stay null even when asked for.
    if (CCompressor::Decode(stream, {}, wantImage ? &image : nullptr)) {
        Require(stream.GetDataBytes().size() <= kBound);
        Require(!image || image->GetSampleBytes().size() <= kBound);
    }
    // Takes the raw body, whatever the decode made of it; the cap bounds the cost per input.
    CheckRoundTrip(body.first(std::min<size_t>(body.size(), 4096)));
    return 0;
}

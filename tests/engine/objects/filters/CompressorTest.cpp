/*
 * Checks CCompressor on small streams built in memory or read from fixtures: decoding to bytes, to
 * image samples and to a file, and encoding back. Most tests follow one path: Stream puts a
 * dictionary and encoded data together in the Decrypted state, Decode runs the filters, and the
 * test looks at the data, the reported filter kind and the data state that is left. The size bound
 * and the image decoder are settings outside the streams, so two scope classes set them and put
 * them back when a test ends.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <variant>

#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using FilterTest::Hex;
using FilterTest::ReadFixture;

namespace {

using Value = std::variant<int64_t, bool, const char*>; // const char*: a name

// The three kinds in Value map to integer, boolean and name objects. The kind matters to the
// tests: a number given where a filter expects a flag must be stored as a number.
std::unique_ptr<PDFObjectDictionary> Dict(std::initializer_list<std::pair<const char*, Value>> entries)
{
    auto dict = std::make_unique<PDFObjectDictionary>();
    for (const auto& [key, value] : entries) {
        if (const auto* number = std::get_if<int64_t>(&value))
            dict->Set(key, std::make_unique<PDFObjectInt>(*number));
        else if (const auto* flag = std::get_if<bool>(&value))
            dict->Set(key, std::make_unique<PDFObjectBool>(*flag));
        else
            dict->Set(key, std::make_unique<PDFObjectName>(std::get<const char*>(value)));
    }
    return dict;
}

std::unique_ptr<PDFObjectArray> Names(std::initializer_list<const char*> names)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const char* name : names)
        array->Add(std::make_unique<PDFObjectName>(name));
    return array;
}

// A stream as the reader hands it over: parsed dictionary, data decrypted and still encoded.
std::unique_ptr<PDFObjectStream> Stream(std::unique_ptr<PDFObject> filter,
                                        std::unique_ptr<PDFObject> parameters, std::string data,
                                        std::unique_ptr<PDFObjectDictionary> extra = nullptr)
{
    PDFObjectDictionary d;
    // The extra entries go in first, so a Filter or DecodeParms passed as its own argument wins
    // over one of the same key in them.
    if (extra) {
        for (const auto& [key, value] : *extra)
            d.Set(key, *value);
    }
    // A null filter or null parameters leave the key out altogether, which is a different case
    // from an empty array under that key.
    if (filter)
        d.Set("Filter", std::move(filter));
    if (parameters)
        d.Set("DecodeParms", std::move(parameters));
    auto stream = std::make_unique<PDFObjectStream>(d);
    stream->SetData(std::move(data));
    stream->SetDataState(StreamDataState::Decrypted);
    return stream;
}

std::unique_ptr<PDFObject> Name(const char* name)
{
    return std::make_unique<PDFObjectName>(name);
}

std::string Data(const PDFObjectStream& stream)
{
    // The length is passed along because decoded data may hold zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetDataBytes().size());
}

std::string Deflate(std::string_view text)
{
    return FlateEncode(AsBytes(text));
}

std::string ASCII85(std::string_view bytes)
{
    std::string text;
    EncodeASCII85(AsBytes(bytes), text);
    return text;
}

// Sets the decoded-size bound for one test.
class DecodeLimitScope
{
public:
    explicit DecodeLimitScope(size_t bytes) { SetMaxDecodedSize(bytes); }
    // Zero brings the default bound back, as the test on decompression bombs checks at its end.
    // Being in a destructor, this also runs when a failed ASSERT leaves the test early.
    ~DecodeLimitScope() { SetMaxDecodedSize(0); }
};

// Installs an image decoder for one test: it takes data starting with "JPEG" and gives its
// bytes as samples.
class FakeImageDecoder
{
public:
    FakeImageDecoder()
    {
        SetImageDataDecoder([](std::span<const uint8_t> data) -> std::unique_ptr<ImageSamples> {
            // The size is tested first because the view spans four bytes whatever the data holds.
            // "JPEG 2000" passes as well as "JPEG data", so one decoder serves both the DCT and
            // the JPX cases.
            if (data.size() < 4 || std::string_view(reinterpret_cast<const char*>(data.data()), 4) != "JPEG")
                return nullptr;
            return ImageSamples::FromBytes(data);
        });
    }
    ~FakeImageDecoder() { SetImageDataDecoder(nullptr); }
};

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string SampleText(const ImageSamples& samples)
{
    return std::string(samples.GetSampleBytes().begin(), samples.GetSampleBytes().end());
}

} // namespace

TEST(CompressorDecode, EveryFilterByFullAndShortName)
{
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    std::string hex, runLength;
    EncodeASCIIHex(AsBytes(text), hex);
    EncodeRunLength(AsBytes(text), runLength);
    // The LZW bytes are the nine-bit codes 256, 45, 258, 258, 65, 259, 66, 257: clear, "-", twice
    // the entry "--", "A", the entry "---", "B" and the end mark. The fax bytes 8E 00 begin with
    // the bits 1000 11 1000, the codes for white 3, black 2 and white 3, which come out as
    // 11100111, or E7.
    struct Case
    {
        const char* full;
        const char* shortName;
        std::string data;
        std::string decoded;
        FilterType kind;
    } cases[] = {
        {"ASCIIHexDecode", "AHx", hex + ">", text, FilterType::ASCIIHexDecode},
        {"ASCII85Decode", "A85", ASCII85(text), text, FilterType::ASCII85Decode},
        {"LZWDecode", "LZW", Hex("80 0B 60 50 22 0C 0C 85 01"), Hex("2D 2D 2D 2D 2D 41 2D 2D 2D 42"),
         FilterType::LZWDecode},
        {"FlateDecode", "Fl", Deflate(text), text, FilterType::FlateDecode},
        {"RunLengthDecode", "RL", runLength, text, FilterType::RunLengthDecode},
        // Group 3, one row of eight: white 3, black 2, white 3; white is 1 in the output.
        {"CCITTFaxDecode", "CCF", Hex("8E 00"), Hex("E7"), FilterType::CCITTFaxDecode},
    };
    for (const auto& c : cases) {
        for (const char* name : {c.full, c.shortName}) {
            // The fax row is eight pixels wide, far less than the default width of 1728, so this
            // case alone needs parameters.
            auto parameters =
                c.kind == FilterType::CCITTFaxDecode ? Dict({{"Columns", int64_t{8}}}) : nullptr;
            auto stream = Stream(Name(name), std::move(parameters), c.data);
            FilterType kind = FilterType::None;
            ASSERT_TRUE(CCompressor::Decode(*stream, {}, nullptr, &kind)) << name;
            EXPECT_EQ(kind, c.kind) << name;
            EXPECT_EQ(stream->GetDataState(), StreamDataState::Decoded) << name;
            EXPECT_EQ(Data(*stream), c.decoded) << name;
        }
    }
    // Names are compared whole and case-sensitively.
    for (const char* name : {"flatedecode", "FlateDecod", "Flate", "JBIG2", "JPX", ""}) {
        auto stream = Stream(Name(name), nullptr, Deflate(text));
        // Starting from a real filter shows that a failed lookup resets the kind to None instead
        // of leaving the old value.
        FilterType kind = FilterType::FlateDecode;
        EXPECT_FALSE(CCompressor::Decode(*stream, {}, nullptr, &kind)) << name;
        EXPECT_EQ(kind, FilterType::None);
        EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead); // released
        EXPECT_EQ(stream->GetData(), nullptr);
    }
}

TEST(CompressorDecode, FilterArraysRunInOrder)
{
    const std::string text = "q 1 0 0 1 0 0 cm Q";
    // The data is encoded in the reverse of the order in the array: deflated first, then written
    // as ASCII85, so that the first filter named is the first to be undone.
    auto stream = Stream(Names({"ASCII85Decode", "FlateDecode"}), nullptr, ASCII85(Deflate(text)));
    FilterType kind = FilterType::None;
    ASSERT_TRUE(CCompressor::Decode(*stream, {}, nullptr, &kind));
    EXPECT_EQ(kind, FilterType::FlateDecode);
    EXPECT_EQ(Data(*stream), text);
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Decoded);

    // Crypt changes nothing and reports no filter.
    stream = Stream(Names({"FlateDecode", "Crypt"}), nullptr, Deflate(text));
    ASSERT_TRUE(CCompressor::Decode(*stream, {}, nullptr, &kind));
    // The kind still held FlateDecode from the decode before. It becomes None although Flate ran
    // here too, because Crypt is the last element of the array.
    EXPECT_EQ(kind, FilterType::None);
    EXPECT_EQ(Data(*stream), text);

    // Without Filter the bytes stay, decoded, and kind is left alone.
    stream = Stream(nullptr, nullptr, "raw");
    kind = FilterType::JPXDecode;
    ASSERT_TRUE(CCompressor::Decode(*stream, {}, nullptr, &kind));
    EXPECT_EQ(kind, FilterType::JPXDecode);
    EXPECT_EQ(Data(*stream), "raw");
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Decoded);

    // The first failing filter ends the chain and the data is released.
    stream = Stream(Names({"ASCII85Decode", "FlateDecode"}), nullptr, ASCII85("not zlib data"));
    EXPECT_FALSE(CCompressor::Decode(*stream, {}, nullptr, &kind));
    // ASCII85 succeeds and yields bytes that are no zlib stream, so it is the second filter that
    // fails, and its kind is what the caller finds.
    EXPECT_EQ(kind, FilterType::FlateDecode);
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
    // Data kept in memory cannot be read again: it stays as it was.
    stream = Stream(Names({"ASCII85Decode", "FlateDecode"}), nullptr, ASCII85("not zlib data"));
    // This flag alone separates the two failures: a releasable stream falls back to NotRead, while
    // this one keeps its encoded bytes and its Decrypted state, although ASCII85 had already been
    // undone when Flate failed.
    stream->SetReleasable(false);
    EXPECT_FALSE(CCompressor::Decode(*stream, {}, nullptr, &kind));
    EXPECT_EQ(Data(*stream), ASCII85("not zlib data"));
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
}

TEST(CompressorDecode, DecodeParmsGoToTheFilterOfTheSameIndex)
{
    // Rows of two bytes under the PNG Up predictor.
    const std::string predicted = Hex("02 01 02 02 01 01");
    // Each predicted row starts with a tag byte, 2 for Up, and holds differences to the row above.
    // The first row adds to zeros and gives 01 02; the second gives 1+1 and 2+1, so 02 03.
    const std::string up = Hex("01 02 02 03");
    auto params = [] { return Dict({{"Predictor", int64_t{12}}, {"Columns", int64_t{2}}}); };
    auto array = [](std::initializer_list<std::unique_ptr<PDFObject>> list) {
        auto a = std::make_unique<PDFObjectArray>();
        // The elements of an initializer list are const, so the pointers cannot be moved out and
        // the array takes clones.
        for (const auto& element : list)
            a->AddClone(*element);
        return a;
    };
    struct Case
    {
        const char* what;
        std::unique_ptr<PDFObject> filter;
        std::unique_ptr<PDFObject> parameters;
        std::string data;
        std::string expected;
    };
    // Where the parameters are not applied, the expected result is the six inflated bytes with
    // their row tags still in place. A case that picked the wrong parameters would therefore show
    // both in length and in content.
    Case cases[] = {
        {"name with dictionary", Name("FlateDecode"), params(), Deflate(predicted), up},
        {"name with array: its first element", Name("FlateDecode"), array({params()}), Deflate(predicted),
         up},
        {"name with empty array", Name("FlateDecode"), array({}), Deflate(predicted), predicted},
        {"array with dictionary: not consulted", Names({"FlateDecode"}), params(), Deflate(predicted),
         predicted},
        {"array, parameters of the second filter", Names({"ASCIIHexDecode", "FlateDecode"}),
         array({std::make_unique<PDFObjectNull>(), params()}), "", up},
        {"array shorter than the filters", Names({"ASCIIHexDecode", "FlateDecode"}),
         array({std::make_unique<PDFObjectNull>()}), "", predicted},
        {"empty array beside two filters", Names({"ASCIIHexDecode", "FlateDecode"}), array({}), "",
         predicted},
    };
    // The loop needs a reference it can change, because the filter and parameter objects are moved
    // out of each case into its stream.
    for (auto& c : cases) {
        std::string data = c.data;
        if (data.empty()) // the two-filter cases: hex text of the Flate data
            EncodeASCIIHex(AsBytes(Deflate(predicted)), data);
        auto stream = Stream(std::move(c.filter), std::move(c.parameters), data);
        ASSERT_TRUE(CCompressor::Decode(*stream)) << c.what;
        EXPECT_EQ(Data(*stream), c.expected) << c.what;
    }
}

TEST(CompressorDecode, FilterArrayElementThatIsNoNameRaisesBeforeAnyFilterRuns)
{
    auto filters = Names({"FlateDecode"});
    // The bad element comes after a valid FlateDecode. Had the filters been checked one by one
    // while running, the data would already be inflated when the error is raised; the comparison
    // below with the deflated bytes rules that out.
    filters->Add(std::make_unique<PDFObjectInt>(4));
    const std::string data = Deflate("text");
    auto stream = Stream(std::move(filters), nullptr, data);
    const auto raised = ZelkTest::CatchEngineError([&] { CCompressor::Decode(*stream); });
    EXPECT_EQ(raised.code, 15);
    EXPECT_TRUE(raised.HasLine("Message: Decode filter type incorrect")) << raised.text;
    EXPECT_TRUE(raised.HasLine("In file: Compressor")) << raised.text;
    EXPECT_TRUE(raised.HasLine("In function: Zelk::CCompressor::Decode")) << raised.text;
    EXPECT_EQ(Data(*stream), data);
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
}

TEST(CompressorDecode, ParametersOfEachFilterAreRead)
{
    // LZW with the TIFF predictor, from libtiff.
    auto stream = Stream(Name("LZWDecode"),
                         Dict({{"Predictor", int64_t{2}}, {"Colors", int64_t{3}}, {"Columns", int64_t{48}}}),
                         ReadFixture("predicted/rgb-lzw-predictor.strip"));
    ASSERT_TRUE(CCompressor::Decode(*stream));
    EXPECT_EQ(Data(*stream), ReadFixture("predicted/rgb.raw"));

    // 255 single-byte codes of 9 bits after a clear: with EarlyChange 0 all of them are 9 bits
    // wide; with EarlyChange 1 the 255th would have to be 10.
    std::string codes;
    uint32_t bits = 0;
    int count = 0;
    // Appends one code as nine bits, highest first, and writes a byte whenever eight bits are
    // complete. Older bits that shift out of the top of the unsigned value do no harm, since only
    // the low eight are written. The 256 codes make 2304 bits, which is 288 whole bytes, so no
    // rest has to be flushed.
    auto put = [&](uint32_t code) {
        for (int i = 8; i >= 0; --i) {
            bits = bits << 1 | ((code >> i) & 1);
            if (++count % 8 == 0)
                codes.push_back(static_cast<char>(bits & 0xFF));
        }
    };
    std::string expected;
    // 256 is the clear code. No end code follows the letters, so the decoder has to accept the end
    // of the data as the end of the stream.
    put(256);
    for (int i = 0; i < 255; ++i) {
        put('a' + i % 26);
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    stream = Stream(Name("LZWDecode"), Dict({{"EarlyChange", int64_t{0}}}), codes);
    ASSERT_TRUE(CCompressor::Decode(*stream));
    EXPECT_EQ(Data(*stream), expected);
    stream = Stream(Name("LZWDecode"), nullptr, codes);
    ASSERT_TRUE(CCompressor::Decode(*stream));
    // The first code after the clear adds no table entry and each later one adds one from 258 on,
    // so 254 codes fill the table up to 510. With the early change the 255th code is then read as
    // ten bits, but only nine are left. Decode still succeeds, and just the result differs.
    EXPECT_NE(Data(*stream), expected);

    // CCITT: the stream's Height stands in for Rows, and parameters of the wrong kind keep
    // their defaults (BlackIs1 as an integer is no flag).
    auto fax = Stream(Name("CCITTFaxDecode"),
                      Dict({{"K", int64_t{-1}},
                            {"Columns", int64_t{2620}},
                            {"EndOfBlock", false},
                            {"BlackIs1", int64_t{1}}}),
                      ReadFixture("fax/g4.fax"), Dict({{"Height", int64_t{5}}}));
    ASSERT_TRUE(CCompressor::Decode(*fax));
    const std::string pbm = ReadFixture("fax/fax-bitmap.pbm");
    // A row of 2620 pixels takes 328 bytes. The bitmap is the last 48 rows of the file, and only
    // its first five are expected, because Height is 5 and EndOfBlock is false.
    std::string rows = pbm.substr(pbm.size() - 328 * 48, 328 * 5);
    for (char& c : rows)
        c = static_cast<char>(~c);
    EXPECT_EQ(Data(*fax), rows);
}

TEST(CompressorDecode, JBIG2PutsTheGlobalsInFront)
{
    std::shared_ptr<PDFObjectStream> globals = Stream(nullptr, nullptr, ReadFixture("jbig2/globals.jb2"));
    // These globals have no filter and are marked as decoded by hand, so the compressor can use
    // their bytes as they stand.
    globals->SetDataState(StreamDataState::Decoded);
    int loads = 0;
    DecryptedStreamLoader file =
        [&](const PDFObjectReference& reference) -> std::shared_ptr<PDFObjectStream> {
        ++loads;
        EXPECT_EQ(reference.GetObjectNumber(), 7u);
        return globals;
    };
    auto parameters = std::make_unique<PDFObjectDictionary>();
    parameters->Set("JBIG2Globals", std::make_unique<PDFObjectReference>(7, 0));
    auto stream = Stream(Name("JBIG2Decode"), std::move(parameters), ReadFixture("jbig2/page.jb2"));
    FilterType kind = FilterType::None;
    ASSERT_TRUE(CCompressor::Decode(*stream, file, nullptr, &kind));
    EXPECT_EQ(kind, FilterType::JBIG2Decode);
    EXPECT_EQ(loads, 1);
    // The nine characters of the PBM header are cut off, which leaves the 22 rows of three bytes
    // each. They are inverted below because PBM and the filter output use opposite values for
    // black.
    std::string expected = ReadFixture("jbig2/jbig2-page.pbm").substr(std::string_view("P4\n24 22\n").size());
    for (char& c : expected)
        c = static_cast<char>(~c);
    EXPECT_EQ(Data(*stream), expected);
    EXPECT_EQ(globals->GetDataState(), StreamDataState::NotRead); // its data was released

    // Globals that cannot be loaded fail the step.
    auto raising = [](const PDFObjectReference&) -> std::shared_ptr<PDFObjectStream> {
        ThrowDecorated<CObjects_Exception>(18, "Wrong stream format");
    };
    auto withGlobals = std::make_unique<PDFObjectDictionary>();
    withGlobals->Set("JBIG2Globals", std::make_unique<PDFObjectReference>(7, 0));
    auto failing = Stream(Name("JBIG2Decode"), std::move(withGlobals), ReadFixture("jbig2/page.jb2"));
    // The exception thrown by the loader must not reach the caller: Decode turns it into a plain
    // false and releases the data, as for any other failing filter.
    EXPECT_FALSE(CCompressor::Decode(*failing, raising));
    EXPECT_EQ(failing->GetDataState(), StreamDataState::NotRead);

    // So do globals whose own data could not be decoded: a page without its symbols is wrong.
    auto undecodable = [](const PDFObjectReference&) -> std::shared_ptr<PDFObjectStream> {
        // The stream is handed over in the Decrypted state with bytes that Flate cannot read, so
        // the loader itself succeeds and the failure has to be noticed afterwards.
        return Stream(Name("FlateDecode"), nullptr, "not deflated");
    };
    auto againWithGlobals = std::make_unique<PDFObjectDictionary>();
    againWithGlobals->Set("JBIG2Globals", std::make_unique<PDFObjectReference>(7, 0));
    auto failingAgain = Stream(Name("JBIG2Decode"), std::move(againWithGlobals), ReadFixture("jbig2/page.jb2"));
    EXPECT_FALSE(CCompressor::Decode(*failingAgain, undecodable));
}

TEST(CompressorDecode, ImageTargets)
{
    FakeImageDecoder decoder;
    // Plain filters: the decoded bytes are copied into the samples and released.
    auto stream = Stream(Name("FlateDecode"), nullptr, Deflate("samples"));
    std::unique_ptr<ImageSamples> image;
    ASSERT_TRUE(CCompressor::Decode(*stream, {}, &image));
    ASSERT_TRUE(image);
    EXPECT_EQ(SampleText(*image), "samples");
    // The samples now hold the only decoded copy. Reading the stream again needs its source bytes
    // first, which is why the state is NotRead and not Decoded.
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);

    // Image codecs, as a name, a short name or the end of an array: the image decoder makes
    // the samples, and the stream is left unread (not "decoded" with nothing in it), so that
    // it can be decoded again.
    struct Case
    {
        const char* what;
        std::unique_ptr<PDFObject> filter;
        std::string data;
        FilterType kind;
    };
    // In the last case the hex digits 4A 50 45 47 spell "JPEG", so the image decoder accepts the
    // data only if the filter before it has run.
    Case cases[] = {
        {"DCTDecode", Name("DCTDecode"), "JPEG data", FilterType::DCTDecode},
        {"DCT", Name("DCT"), "JPEG data", FilterType::DCTDecode},
        {"JPXDecode", Name("JPXDecode"), "JPEG 2000", FilterType::JPXDecode},
        {"[FlateDecode DCTDecode]", Names({"FlateDecode", "DCTDecode"}), Deflate("JPEG data"),
         FilterType::DCTDecode},
        {"[ASCIIHexDecode DCT]", Names({"ASCIIHexDecode", "DCT"}), "4A504547>", FilterType::DCTDecode},
    };
    for (auto& c : cases) {
        stream = Stream(std::move(c.filter), nullptr, c.data);
        for (int round = 0; round < 2; ++round) {
            // Clearing the target makes sure that the samples checked below come from this round
            // and not from the one before.
            image.reset();
            FilterType kind = FilterType::None;
            ASSERT_TRUE(CCompressor::Decode(*stream, {}, &image, &kind)) << c.what << " round " << round;
            ASSERT_TRUE(image) << c.what;
            EXPECT_EQ(SampleText(*image).substr(0, 4), "JPEG") << c.what;
            EXPECT_EQ(kind, c.kind) << c.what;
            EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead) << c.what;
            // The reader brings the source bytes back for the next rendering.
            stream->SetData(c.data);
            // Both the bytes and the state must be put back before the second round, as the decode
            // has just released them. The filter entry in the dictionary is still there and is
            // used again.
            stream->SetDataState(StreamDataState::Decrypted);
        }
    }

    // Without an image target DCT data cannot be decoded; nor can data the decoder refuses.
    stream = Stream(Name("DCTDecode"), nullptr, "JPEG data");
    EXPECT_FALSE(CCompressor::Decode(*stream));
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
    stream = Stream(Name("DCTDecode"), nullptr, "PNG data");
    // The target still holds the samples of the last round above, so this call also shows that a
    // refused image clears the target instead of leaving an old picture in it.
    EXPECT_FALSE(CCompressor::Decode(*stream, {}, &image));
    EXPECT_FALSE(image);
}

// A stream held only in memory whose filters end in an image codec keeps data that its filters
// describe: the image decode works again and again, and a save writes the bytes under the filters
// that decode them.
TEST(CompressorDecode, MemoryStreamEndingInAnImageCodecKeepsItsData)
{
    FakeImageDecoder decoder;
    const std::string stored = Deflate("JPEG data");
    auto stream = Stream(Names({"FlateDecode", "DCTDecode"}), nullptr, stored);
    // With this flag off, the decode may neither release the data nor replace it with the
    // half-decoded "JPEG data", because the dictionary would then name a Flate filter for bytes
    // that are no longer deflated.
    stream->SetReleasable(false);
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<ImageSamples> image;
        ASSERT_TRUE(CCompressor::Decode(*stream, {}, &image)) << "round " << round;
        ASSERT_TRUE(image);
        EXPECT_EQ(SampleText(*image).substr(0, 4), "JPEG");
        EXPECT_EQ(Data(*stream), stored);
        EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
    }
    CMemory_Output_Buffer out;
    stream->Save(out);
    // The saved length and filters describe the deflated bytes, not the samples, so the three
    // decodes before the save have left no trace in the stream.
    EXPECT_EQ(out.GetData(), "<</Length " + std::to_string(stored.size()) +
                                 "/Filter [/FlateDecode /DCTDecode]>>stream\r\n" + stored + "\r\nendstream");
}

TEST(CompressorDecode, DecompressionBombsFailAtTheBound)
{
    // 2 bytes of RunLength give 128; Flate packs those pairs into almost nothing. Each stage
    // stays below its share, the whole does not.
    std::string pairs;
    // The length byte 81 is 129, which stands for 257 - 129 = 128 copies of the byte after it. The
    // pairs take 200,000 bytes and unpack to 12,800,000.
    for (int i = 0; i < 100000; ++i)
        pairs += Hex("81 00");
    const std::string bomb = Deflate(pairs);
    ASSERT_LT(bomb.size(), 2000u);
    {
        // The bound is 4,194,304 bytes: the inflated pairs fit below it and their expansion does
        // not. The plain Flate stream after it inflates to 8,388,608 bytes, twice the bound, and
        // so fails in a single step.
        DecodeLimitScope limit(4 << 20);
        auto stream = Stream(Names({"FlateDecode", "RunLengthDecode"}), nullptr, bomb);
        EXPECT_FALSE(CCompressor::Decode(*stream));
        EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
        auto flate = Stream(Name("FlateDecode"), nullptr, Deflate(std::string(8 << 20, 'x')));
        EXPECT_FALSE(CCompressor::Decode(*flate));
    }
    // The scope has ended, so the default bound applies again and the very same data decodes in
    // full. This shows that the failure above came from the bound and not from the data.
    auto stream = Stream(Names({"FlateDecode", "RunLengthDecode"}), nullptr, bomb);
    ASSERT_TRUE(CCompressor::Decode(*stream));
    EXPECT_EQ(stream->GetDataBytes().size(), 12800000u);
    EXPECT_EQ(GetMaxDecodedSize(), kDefaultMaxDecodedSize);
}

TEST(CompressorDecodeToFile, InflatesFromThePdfFileIntoANewFile)
{
    ZelkTest::ScratchFolder folder("decode-to-file");
    std::string content;
    for (int i = 0; i < 3000; ++i)
        content += "line " + std::to_string(i) + "\n";
    const std::string prefix = "%PDF-1.7\n1 0 obj <</Length 99/Filter/FlateDecode>>stream\r\n";
    // The data runs on past its zlib stream: reading stops at the end of the compressed data.
    ZelkTest::WriteFile(folder / "in.pdf", prefix + Deflate(content) + "\r\nendstream\nendobj\n");
    CDisk_File pdf;
    ASSERT_TRUE(pdf.Open(CUString::FromUtf8((folder / "in.pdf").string()), true));

    PDFObjectDictionary d;
    d.Set("Filter", PDFObjectName("FlateDecode"));
    d.Set("DecodeParms", *Dict({{"Predictor", int64_t{12}}})); // not consulted
    PDFObjectStream stream(d);
    // The stream holds no data of its own, only the offset of the first compressed byte in the PDF
    // file. Here that is the length of the text before it.
    stream.SetDataPosition(prefix.size());

    const CUString target = CUString::FromUtf8((folder / "out.txt").string());
    // The old file is longer than the 28,890 bytes of new content, so leftovers at its end would
    // show if it were merely overwritten from the start.
    ZelkTest::WriteFile(folder / "out.txt", std::string(100000, 'z')); // emptied first
    ASSERT_TRUE(CCompressor::DecodeToFile(stream, target, pdf));
    EXPECT_EQ(ReadAll(folder / "out.txt"), content);

    // A target that cannot be made is a failure, not a success with nothing written.
    EXPECT_FALSE(
        CCompressor::DecodeToFile(stream, CUString::FromUtf8((folder / "no/such/folder/x").string()), pdf));
    // Here the target is the folder itself, which exists but cannot be opened as a file for
    // writing.
    EXPECT_FALSE(CCompressor::DecodeToFile(stream, CUString::FromUtf8(folder.Path().string()), pdf));

    // Beyond the bound: false, and no file is left behind.
    {
        // The content is far larger than 1000 bytes. The target exists from the successful run
        // above, so finding it gone shows that a failed decode removes the file and does not leave
        // an older one behind.
        DecodeLimitScope limit(1000);
        EXPECT_FALSE(CCompressor::DecodeToFile(stream, target, pdf));
        EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
    }

    // Only the single name FlateDecode can be decoded this way.
    PDFObjectDictionary arrayForm;
    // An array is refused here even when FlateDecode is its only element, although Decode accepts
    // that form. It is an error raised to the caller, unlike the failures above, which return
    // false.
    arrayForm.Set("Filter", Names({"FlateDecode"}));
    PDFObjectStream arrayStream(arrayForm);
    const auto raised =
        ZelkTest::CatchEngineError([&] { CCompressor::DecodeToFile(arrayStream, target, pdf); });
    EXPECT_EQ(raised.code, 15);
    EXPECT_TRUE(raised.HasLine("Message: Decode filter type incorrect"));
    EXPECT_TRUE(raised.HasLine("In function: Zelk::CCompressor::Decode"));
    PDFObjectDictionary lzw;
    lzw.Set("Filter", PDFObjectName("LZWDecode"));
    EXPECT_EQ(ZelkTest::CatchEngineError([&] {
                  CCompressor::DecodeToFile(PDFObjectStream(lzw), target, pdf);
              }).code,
              15);
}

TEST(CompressorDecodeToFile, AFailingWriteIsReported)
{
    // A child process whose files may not grow beyond 4 KiB: the write fails (EFBIG) as on a
    // full disk, and the result must say so.
    ZelkTest::ScratchFolder folder("decode-to-file-full");
    const std::string prefix = "%PDF-1.7\n";
    ZelkTest::WriteFile(folder / "in.pdf", prefix + Deflate(std::string(100000, 'q')));
    // The limit is set in a child because it holds for a whole process and its hard value cannot
    // be raised again without privileges; the other tests must not run under it. The input is
    // written before the fork, so the limit does not touch it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process at the first write past the limit. When it is
        // ignored, the write returns an error instead, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        CDisk_File pdf;
        if (!pdf.Open(CUString::FromUtf8((folder / "in.pdf").string()), true))
            _exit(3);
        PDFObjectDictionary d;
        d.Set("Filter", PDFObjectName("FlateDecode"));
        PDFObjectStream stream(d);
        stream.SetDataPosition(prefix.size());
        const bool result =
            CCompressor::DecodeToFile(stream, CUString::FromUtf8((folder / "out").string()), pdf);
        // The exit code is 0 when DecodeToFile reports the failure. Using _exit skips destructors
        // and exit handlers, so the child neither runs the folder's destructor nor goes on with
        // the test framework's own work.
        _exit(result ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 3: could not open the input";
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

TEST(CompressorEncode, EncodesSamplesWithTheChosenFilter)
{
    // The length is given because the text contains zero bytes: 15 letters, four zeros and three
    // letters make 22.
    const std::string samples("aaaaaaaabcdefgh\0\0\0\0xyz", 22);
    auto image = ImageSamples::FromBytes(AsBytes(samples));
    // The label is the filter the result must name. Hex, ASCII85, Flate and RunLength keep their
    // own; the other five types asked for come back as Flate, so a caller must read the filter
    // from the stream and not assume its own choice.
    struct Case
    {
        FilterType filter;
        const char* label;
    } cases[] = {
        {FilterType::ASCIIHexDecode, "ASCIIHexDecode"},   {FilterType::ASCII85Decode, "ASCII85Decode"},
        {FilterType::LZWDecode, "FlateDecode"},           {FilterType::FlateDecode, "FlateDecode"},
        {FilterType::RunLengthDecode, "RunLengthDecode"}, {FilterType::CCITTFaxDecode, "FlateDecode"},
        {FilterType::JBIG2Decode, "FlateDecode"},         {FilterType::DCTDecode, "FlateDecode"},
        {FilterType::JPXDecode, "FlateDecode"},
    };
    for (const auto& c : cases) {
        auto stream = CCompressor::Encode(*image, c.filter);
        ASSERT_TRUE(stream) << c.label;
        ASSERT_TRUE(stream->GetFilter());
        EXPECT_EQ(stream->GetFilter()->GetName().Str(), c.label);
        // The encoded result is in the state that Decode starts from, so it can be passed straight
        // back below without being set up again.
        EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
        EXPECT_EQ(stream->GetLength(), stream->GetDataLength());
        // What was written decodes back to the samples.
        ASSERT_TRUE(CCompressor::Decode(*stream)) << c.label;
        EXPECT_EQ(Data(*stream), samples) << c.label;
    }
    EXPECT_FALSE(CCompressor::Encode(*image, static_cast<FilterType>(10)));
    EXPECT_FALSE(CCompressor::Encode(*image, FilterType::None));
    // Samples without any bytes give no stream at all, and FlateEncodeBytes likewise reports false
    // for empty input at the end of this test.
    EXPECT_FALSE(CCompressor::Encode(*ImageSamples::FromBytes({}), FilterType::FlateDecode));

    std::string out;
    ASSERT_TRUE(FlateEncodeBuffer(*image, out));
    EXPECT_EQ(out, Deflate(samples));
    EXPECT_FALSE(FlateEncodeBytes({}, out));
}

namespace {

// Files and output buffers become Flate streams that decode to their bytes.
TEST(CompressorEncode, FilesAndBuffersBecomeFlateStreams)
{
    ZelkTest::ScratchFolder folder("compressor-encode-file");
    std::string program;
    // The values climb by 7 and shift by one more every 13 bytes, modulo 251: byte 12 is 84 and
    // byte 13 is 92. The pattern therefore does not simply repeat from block to block, and a lost
    // or swapped block would show.
    for (int i = 0; i < 20000; ++i) // more than a few input blocks, not all alike
        program += static_cast<char>((i * 7 + i / 13) % 251);
    for (const std::string& content : {program, std::string("short")}) {
        const auto path = folder / "font.bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before EncodeFile opens it. The second round replaces the longer content of the first.
        std::ofstream(path, std::ios::binary) << content;
        auto stream = CCompressor::EncodeFile(CUString::FromUtf8(path.string()));
        ASSERT_TRUE(stream);
        ASSERT_TRUE(stream->GetFilter());
        EXPECT_EQ(stream->GetFilter()->GetName().Str(), "FlateDecode");
        EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
        ASSERT_TRUE(CCompressor::Decode(*stream));
        EXPECT_EQ(Data(*stream), content);
    }
    {
        const auto path = folder / "empty.bin";
        std::ofstream(path, std::ios::binary).flush();
        auto stream = CCompressor::EncodeFile(CUString::FromUtf8(path.string()));
        ASSERT_TRUE(stream);
        // An empty file is no failure: it gives a stream with no filter and no data. A missing
        // file and an empty output buffer, both tried below, give no stream.
        EXPECT_FALSE(stream->GetFilter());
        EXPECT_EQ(stream->GetDataLength(), 0);
    }
    EXPECT_FALSE(CCompressor::EncodeFile(CUString::FromUtf8((folder / "missing.bin").string())));

    CMemory_Output_Buffer buffer(16);
    buffer.Write(program);
    auto stream = CCompressor::EncodeBuffer(buffer);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetFilter()->GetName().Str(), "FlateDecode");
    // No file holds the data: a reader must not release them.
    EXPECT_FALSE(stream->IsReleasable());
    // Releasable or not, a full decode replaces the encoded bytes with the decoded ones; only a
    // failed decode or one that ends in an image codec leaves such a stream as it was.
    ASSERT_TRUE(CCompressor::Decode(*stream));
    EXPECT_EQ(Data(*stream), program);
    EXPECT_FALSE(CCompressor::EncodeBuffer(CMemory_Output_Buffer(16)));
}

} // namespace

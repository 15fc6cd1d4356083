/*
 * Checks a PDF stream object from construction through saving, cloning and comparing. Entries that
 * steer decoding, such as Length, Filter and DecodeParms, are lifted out of the parsed dictionary
 * into members and written ahead of the other entries. The data state decides what a save does:
 * decoded bytes are compressed and labelled FlateDecode, while bytes in another state go out as
 * they are held. Saving also drops the data and leaves the object describing the written copy by
 * position and length. Expected output is compared byte for byte, and at the end qpdf reads a
 * complete file built from such objects.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/io/Disk_File.h"
#include "engine/objects/base/Engine_Warning.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// What zlib itself makes of the bytes at level 6.
std::string Compress6(const std::string& data)
{
    // compress2 takes the room in the buffer through size and returns the real length there, so
    // the string starts at the worst case and is cut afterwards. The level has to be the one the
    // stream uses, since the packed bytes are compared exactly.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        data.size(), 6),
              Z_OK);
    out.resize(size);
    return out;
}

struct Saved
{
    std::string text;      // everything written, the prefix included
    int64_t prefixLength;  // where the stream starts
};

// Saves the stream after a prefix, so that positions are offsets into a file that does not
// begin with the stream.
Saved Save(PDFObjectStream& stream, const std::string& prefix = "%PDF-1.7\n")
{
    CMemory_Output_Buffer out(0);
    out.Write(prefix);
    stream.Save(out);
    // The text is copied out because the buffer ends with this function.
    return {std::string(out.GetAString().View()), static_cast<int64_t>(prefix.size())};
}

// For checks of the whole text, where positions do not matter. Saving drops the stream's data, so
// a second call on the same stream would write an empty one.
std::string Written(PDFObjectStream& stream)
{
    Saved saved = Save(stream, "");
    return saved.text;
}

std::unique_ptr<PDFObjectArray> ArrayOfNames(std::initializer_list<const char*> names)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const char* name : names)
        array->Add(std::make_unique<PDFObjectName>(name));
    return array;
}

std::unique_ptr<PDFObjectDictionary> Params(const char* key, int64_t value)
{
    auto dict = std::make_unique<PDFObjectDictionary>();
    dict->Set(key, std::make_unique<PDFObjectInt>(value));
    return dict;
}

// Collects the engine's warnings while it lives.
class WarningCollector
{
public:
    WarningCollector()
    {
        // The handler holds the address of this collector, so the object must stay where it was
        // built.
        SetEngineWarningHandler([this](int32_t id) { m_ids.push_back(id); });
    }
    // The handler has to go before m_ids does, or a later warning would write into a destroyed
    // vector. A handler set before this collector is not put back.
    ~WarningCollector() { SetEngineWarningHandler({}); }
    const std::vector<int32_t>& Ids() const { return m_ids; }

private:
    std::vector<int32_t> m_ids;
};

} // namespace

// Two streams with the same decoded content must save to the same bytes, whether built from text
// or from a dictionary that named other filters.
TEST(PDFObjectStreamSave, DecodedDataIsCompressedAndLabelledFlate)
{
    std::string content;
    for (int i = 0; i < 400; ++i)
        content += "0 0 m " + std::to_string(i) + " " + std::to_string(i) + " l S\n";
    PDFObjectStream stream(content, FilterType::None);
    // A stream built from text starts in the Source state and would be written uncompressed; the
    // Decoded state is what makes the save compress it.
    stream.SetDataState(StreamDataState::Decoded);
    stream.Set("Subtype", PDFObjectName("Image"));
    // Members that no longer describe decoded data are not written.
    PDFObjectDictionary parsed;
    parsed.Set("Filter", ArrayOfNames({"ASCII85Decode", "LZWDecode"}));
    parsed.Set("DecodeParms", Params("Predictor", 12));
    parsed.Set("DL", PDFObjectInt(5));
    parsed.Set("Subtype", PDFObjectName("Image"));
    PDFObjectStream parsedStream(parsed);
    parsedStream.SetData(content);
    parsedStream.SetDataState(StreamDataState::Decoded);

    const std::string packed = Compress6(content);
    // Length counts the packed bytes alone, not the line break before endstream. Steering members
    // have a space before their value, while the ordinary entry Subtype has none before its name.
    const std::string expected = "<</Length " + std::to_string(packed.size()) +
                                 "/Filter /FlateDecode/Subtype/Image>>stream\r\n" + packed + "\r\nendstream";
    for (PDFObjectStream* s : {&stream, &parsedStream}) {
        Saved saved = Save(*s);
        EXPECT_EQ(saved.text.substr(static_cast<size_t>(saved.prefixLength)), expected);
        // The position is that of the first data byte in the whole output: the nine bytes of the
        // prefix count, and 8 is the length of "stream" with its line end.
        EXPECT_EQ(s->GetDataPosition(), static_cast<uint64_t>(saved.text.find("stream\r\n") + 8));
        // After the save the object is like one whose data has yet to be read from the file: no
        // bytes in memory, but a position, a length and a filter that fit the written copy.
        EXPECT_EQ(s->GetDataState(), StreamDataState::NotRead);
        EXPECT_EQ(s->GetDataLength(), 0);
        EXPECT_EQ(s->GetData(), nullptr);
        EXPECT_EQ(s->GetLength(), static_cast<int32_t>(packed.size()));
        ASSERT_NE(s->GetFilter(), nullptr);
        // For parsedStream this single name now stands beside the old filter array, which is still
        // held.
        EXPECT_EQ(s->GetFilter()->GetName().Str(), "FlateDecode");
    }
    // What was not written stays in the object.
    EXPECT_NE(parsedStream.GetFilterArray(), nullptr);
    EXPECT_NE(parsedStream.GetDecodeParms(), nullptr);
    EXPECT_EQ(parsedStream.GetDL(), 5u);
}

// Source and Decrypted data leave exactly as held, so the filter and its parameters must be
// written with them or a reader could not decode the bytes.
TEST(PDFObjectStreamSave, EncodedDataIsWrittenAsHeldWithItsMembers)
{
    struct Case
    {
        // A function instead of a ready stream, because the case list is copied into the vector
        // and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<PDFObjectStream>()> make;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[] {
             PDFObjectDictionary d;
             d.Set("Filter", PDFObjectName("DCTDecode"));
             d.Set("DecodeParms", Params("ColorTransform", 0));
             // Width is set before Type but written after it, so ordinary entries do not come out
             // in the order they were set.
             d.Set("Width", PDFObjectInt(10));
             d.Set("Type", PDFObjectName("XObject"));
             // Wrong on purpose: the save writes 4, the number of bytes held, and ignores the 99
             // that was read.
             d.Set("Length", PDFObjectInt(99));
             auto s = std::make_unique<PDFObjectStream>(d);
             s->SetData("\xff\xd8\xff\xd9");
             s->SetDataState(StreamDataState::Source);
             return s;
         },
         "<</Length 4/Filter /DCTDecode/DecodeParms <</ColorTransform 0>>/Type/XObject/Width 10>>stream\r\n"
         "\xff\xd8\xff\xd9\r\nendstream"},
        {[] { return std::make_unique<PDFObjectStream>("abc", FilterType::None); },
         "<</Length 3>>stream\r\nabc\r\nendstream"},
        {[] { return std::make_unique<PDFObjectStream>("abc", static_cast<FilterType>(12)); },
         "<</Length 3/Filter /FlateDecode>>stream\r\nabc\r\nendstream"},
        {[] { return std::make_unique<PDFObjectStream>("", FilterType::RunLengthDecode); },
         "<</Length 0/Filter /RunLengthDecode>>stream\r\n\r\nendstream"},
        // Every steering member, in its fixed order, each as single object or array.
        {[] {
             PDFObjectDictionary d;
             d.Set("Filter", ArrayOfNames({"ASCIIHexDecode", "FlateDecode"}));
             // The parameters run parallel to the filters: null for ASCIIHexDecode, which has
             // none, and the Predictor for FlateDecode.
             auto parms = std::make_unique<PDFObjectArray>();
             parms->Add(std::make_unique<PDFObjectNull>());
             parms->Add(Params("Predictor", 2));
             d.Set("DecodeParms", std::move(parms));
             d.Set("F", PDFObjectReference(8, 0));
             d.Set("FFilter", PDFObjectName("LZWDecode"));
             d.Set("FDecodeParms", Params("EarlyChange", 0));
             d.Set("DL", PDFObjectInt(1000));
             d.Set("A", PDFObjectLiteral(CAString("x")));
             auto s = std::make_unique<PDFObjectStream>(d);
             s->SetData("6869>");
             s->SetDataState(StreamDataState::Decrypted);
             return s;
         },
         "<</Length 5/Filter [/ASCIIHexDecode /FlateDecode]/DecodeParms [null <</Predictor 2>>]/F 8 0 R"
         "/FFilter /LZWDecode/FDecodeParms <</EarlyChange 0>>/DL 1000/A(x)>>stream\r\n6869>\r\nendstream"},
        // Save writes only what is in memory: a stream whose data was not read writes none.
        {[] {
             PDFObjectDictionary d;
             d.Set("Length", PDFObjectInt(500));
             d.Set("Filter", PDFObjectName("FlateDecode"));
             auto s = std::make_unique<PDFObjectStream>(d);
             // Position and Length say where 500 bytes could be found, yet the save does not fetch
             // them and writes Length 0. Data that is to be kept must be in memory before the
             // call.
             s->SetDataPosition(1234);
             return s;
         },
         "<</Length 0/Filter /FlateDecode>>stream\r\n\r\nendstream"},
    };
    for (const auto& c : cases) {
        auto stream = c.make();
        EXPECT_EQ(Written(*stream), c.expected);
        // The state ends the same whether it was Source, Decrypted or NotRead before the save.
        EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
    }
}

// The filter type is a label for bytes that count as encoded already: "xy" is neither checked
// against the filter nor run through it, and its length stays 2.
TEST(PDFObjectStreamSave, FilterTypesNameTheirFilters)
{
    const std::vector<std::pair<FilterType, std::string>> names = {
        {FilterType::ASCIIHexDecode, "ASCIIHexDecode"}, {FilterType::ASCII85Decode, "ASCII85Decode"},
        {FilterType::LZWDecode, "LZWDecode"},           {FilterType::FlateDecode, "FlateDecode"},
        {FilterType::RunLengthDecode, "RunLengthDecode"}, {FilterType::CCITTFaxDecode, "CCITTFaxDecode"},
        {FilterType::JBIG2Decode, "JBIG2Decode"},       {FilterType::DCTDecode, "DCTDecode"},
        {FilterType::JPXDecode, "JPXDecode"},
    };
    for (const auto& [type, name] : names) {
        PDFObjectStream stream("xy", type);
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Source);
        EXPECT_EQ(stream.GetLength(), 2);
        EXPECT_EQ(Written(stream), "<</Length 2/Filter /" + name + ">>stream\r\nxy\r\nendstream");
    }
    // Without a filter there is no name object at all, so callers have to expect a null pointer
    // here.
    EXPECT_EQ(PDFObjectStream("xy", FilterType::None).GetFilter(), nullptr);
}

// SetReleasable(false) makes FreeData do nothing, but it does not hold against Save, which drops
// the data and makes the stream releasable again.
TEST(PDFObjectStreamSave, SaveDropsTheDataEvenWhenKept)
{
    PDFObjectStream stream("abc", FilterType::None);
    stream.SetReleasable(false);
    EXPECT_FALSE(stream.IsReleasable());
    stream.FreeData();
    EXPECT_EQ(stream.GetDataLength(), 3);
    EXPECT_EQ(stream.GetDataState(), StreamDataState::Source);
    Written(stream);
    EXPECT_EQ(stream.GetDataLength(), 0);
    EXPECT_EQ(stream.GetDataState(), StreamDataState::NotRead);
    EXPECT_TRUE(stream.IsReleasable());

    // The counterpart: a new stream is releasable unless told otherwise, so FreeData empties it at
    // once.
    PDFObjectStream released("abc", FilterType::None);
    released.FreeData();
    EXPECT_EQ(released.GetDataLength(), 0);
    EXPECT_EQ(released.GetDataState(), StreamDataState::NotRead);
}

// Every way a stream lets go of its data gives the buffer back, not only its contents: a page's
// streams are dropped after drawing, and a cleared string would keep each one's memory. What the
// stream still holds is handed over by TakeData, whose capacity shows what stayed allocated.
TEST(PDFObjectStreamMemory, DroppedDataGivesItsBufferBack)
{
    // One mebibyte is far more than a string stores inside itself, so a buffer that stayed
    // allocated cannot be mistaken for an empty string.
    constexpr size_t kSize = 1 << 20;
    const std::string data(kSize, 'x');
    struct Case
    {
        const char* name;
        std::function<void(PDFObjectStream&)> drop;
    };
    const std::vector<Case> cases = {
        {"FreeData", [](PDFObjectStream& stream) { stream.FreeData(); }},
        {"Save of kept data",
         [](PDFObjectStream& stream) {
             // Marked as kept, so that the data can be let go by the save alone.
             stream.SetReleasable(false);
             Written(stream);
         }},
        {"FollowWrittenData of stored bytes",
         [](PDFObjectStream& stream) { stream.FollowWrittenData(1000, static_cast<int32_t>(kSize)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFObjectStream stream(data, FilterType::None);
        c.drop(stream);
        EXPECT_EQ(stream.GetDataState(), StreamDataState::NotRead);
        EXPECT_EQ(stream.GetData(), nullptr);
        // An empty string may still report the few bytes it stores inside itself, hence a limit of
        // 64 and not 0. A string that was merely cleared would report at least 1048576.
        EXPECT_LT(stream.TakeData().capacity(), 64u);
    }
    // The probe itself: data held is handed over with its buffer.
    PDFObjectStream held(data, FilterType::None);
    // If TakeData gave back a shrunken copy or nothing, the cases above would pass without proving
    // anything.
    EXPECT_GE(held.TakeData().capacity(), kSize);
}

// The save reads the named file, packs it and writes it like decoded data, leaving the source file
// in place.
TEST(PDFObjectStreamSave, SourceFileIsCompressedIntoTheStream)
{
    ScratchFolder folder("stream");
    std::string content;
    // Multiplying by 7919 modulo 10007 scatters the numbers, so neighbouring lines differ and the
    // text does not pack down to almost nothing. The largest product, 29999 * 7919 = 237562081,
    // still fits in an int.
    for (int i = 0; i < 30000; ++i)
        content += "line " + std::to_string(i * 7919 % 10007) + "\n";
    const fs::path path = folder / "attachment.txt";
    WriteFile(path, content);

    PDFObjectStream stream(WidePath(path));
    stream.Set("Type", PDFObjectName("EmbeddedFile"));
    WarningCollector warnings;
    const fs::path temporaryFolder = PDFZelk::GetTempDirectory().ToUtf8();
    auto temporaryFiles = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(temporaryFolder))
            files.push_back(entry.path());
        return files;
    };
    // Listed after the source file is written and just before the save, so a difference later can
    // be laid to the save.
    const std::vector<fs::path> before = temporaryFiles();
    Saved saved = Save(stream);

    const std::string packed = Compress6(content);
    EXPECT_EQ(saved.text.substr(static_cast<size_t>(saved.prefixLength)),
              "<</Length " + std::to_string(packed.size()) + "/Filter /FlateDecode/Type/EmbeddedFile>>stream\r\n" +
                  packed + "\r\nendstream");
    // The position refers to the written output, not to the source file.
    EXPECT_EQ(stream.GetDataPosition(), static_cast<uint64_t>(saved.text.find("stream\r\n") + 8));
    EXPECT_TRUE(warnings.Ids().empty());
    EXPECT_TRUE(fs::exists(path));
    // The compressed copy went through a temporary file, which is gone again.
    EXPECT_EQ(temporaryFiles(), before);
}

// Failing to read the source does not raise. The save still writes a well-formed stream with
// Length 0 and its filter name, so the output around it stays usable, and the caller learns of the
// failure through the warning.
TEST(PDFObjectStreamSave, UnreadableSourceFileWritesAnEmptyStreamAndWarns)
{
    ScratchFolder folder("stream");
    // Two kinds of failure: one path does not exist, the other exists but is a folder and has no
    // bytes to read.
    fs::create_directory(folder / "a folder");
    for (const char* name : {"gone.bin", "a folder"}) {
        PDFObjectStream stream(WidePath(folder / name));
        stream.Set("Type", PDFObjectName("EmbeddedFile"));
        WarningCollector warnings;
        EXPECT_EQ(Written(stream), "<</Length 0/Filter /FlateDecode/Type/EmbeddedFile>>stream\r\n\r\nendstream");
        // Comparing the whole list shows that the warning comes once and that no other goes with
        // it.
        EXPECT_EQ(warnings.Ids(), std::vector<int32_t>{6}) << name;
        EXPECT_EQ(stream.GetLength(), 0);
    }
}

// Parsing moves the steering entries out of the dictionary, so code that looks for them with Get
// finds nothing and has to use the member functions.
TEST(PDFObjectStreamParse, SteeringEntriesBecomeMembers)
{
    PDFObjectDictionary d;
    // A Length given as a reference leaves the length unknown until somebody looks the object up
    // and calls SetLength.
    d.Set("Length", PDFObjectReference(10, 0));
    d.Set("Filter", PDFObjectName("FlateDecode"));
    // Both spellings are present with different values; the full name wins, so the Predictor read
    // below is 15 and not 2.
    d.Set("DP", *Params("Predictor", 2));
    d.Set("DecodeParms", *Params("Predictor", 15));
    d.Set("DL", PDFObjectInt(0x100000007LL));
    d.Set("Metadata", PDFObjectReference(3, 0));
    d.Set("Type", PDFObjectName("XObject"));
    PDFObjectStream stream(d);

    ASSERT_NE(stream.GetLengthReference(), nullptr);
    EXPECT_EQ(stream.GetLengthReference()->GetObjectNumber(), 10u);
    EXPECT_FALSE(stream.IsLengthKnown());
    stream.SetLength(42);
    EXPECT_TRUE(stream.IsLengthKnown());
    EXPECT_EQ(stream.GetDL(), 7u); // the low 32 bits
    ASSERT_NE(stream.GetDecodeParms(), nullptr);
    EXPECT_EQ(static_cast<PDFObjectInt*>(stream.GetDecodeParms()->Get("Predictor"))->GetInteger(), 15);
    EXPECT_EQ(stream.GetDataState(), StreamDataState::NotRead);

    // The members are not entries of the stream's dictionary.
    for (const char* key : {"Length", "Filter", "DP", "DecodeParms", "DL"})
        EXPECT_EQ(stream.Get(key), nullptr) << key;
    EXPECT_NE(stream.Get("Type"), nullptr);
    // The result tells whether there was an entry to remove, so the second call gives false. Type
    // is then the one entry left.
    EXPECT_TRUE(stream.RemoveMetadata());
    EXPECT_FALSE(stream.RemoveMetadata());
    EXPECT_EQ(stream.GetDictionary().Count(), 1);

    // The abbreviation alone is taken; an integer Length is known at once.
    PDFObjectDictionary e;
    e.Set("DP", ArrayOfNames({"x"}));
    e.Set("Length", PDFObjectInt(-1));
    PDFObjectStream abbreviated(e);
    EXPECT_NE(abbreviated.GetDecodeParmsArray(), nullptr);
    EXPECT_TRUE(abbreviated.IsLengthKnown());
    // A negative Length is kept as read. It also counts as known, so -1 cannot serve as a sign for
    // an unknown length.
    EXPECT_EQ(abbreviated.GetLength(), -1);
}

// Each key is tried with two objects of a kind it does not accept, and the constructor must raise
// instead of ignoring the entry. DP is reported under the full name DecodeParms.
TEST(PDFObjectStreamParse, SteeringEntryOfTheWrongKindRaises)
{
    // The texts are matched from "Message: " up to the line end, so the leading space in the one
    // for Length counts.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Length", " Wrong stream format. Type Length"},
        {"Filter", "Wrong stream format. Type Filter"},
        {"DecodeParms", "Wrong stream format. Type DecodeParms"},
        {"DP", "Wrong stream format. Type DecodeParms"},
        {"F", "Wrong stream format. Type F"},
        {"FFilter", "Wrong stream format. Type FFilter"},
        {"FDecodeParms", "Wrong stream format. Type FDecodeParms"},
        {"DL", "Wrong stream format. Type DL"},
    };
    const PDFObjectNull null;
    const PDFObjectLiteral string(CAString("file.txt"));
    const PDFObjectBool flag(true);
    for (const auto& [key, message] : cases) {
        // A null Length is no length; a null anything else is no entry (below).
        const PDFObject* first = key == "Length" ? static_cast<const PDFObject*>(&null) : &flag;
        // A string is a file specification.
        const PDFObject* second = key == "F" ? static_cast<const PDFObject*>(&flag) : &string;
        for (const PDFObject* wrong : {first, second}) {
            // A fresh dictionary each time, so that just one entry is wrong and the message can be
            // tied to it.
            PDFObjectDictionary d;
            d.Set("Type", PDFObjectName("XObject"));
            d.Set(CAString(key), *wrong);
            RaisedError r = CatchEngineError([&] { PDFObjectStream stream(d); });
            EXPECT_EQ(r.code, 18) << key;
            EXPECT_NE(r.text.find("Message: " + message + "\n"), std::string::npos) << r.text;
            EXPECT_NE(r.text.find("In file: PDF_Objects\n"), std::string::npos) << r.text;
            EXPECT_NE(r.text.find("In function: Zelk::PDFObjectStream::PDFObjectStream\n"), std::string::npos);
        }
    }
}

TEST(PDFObjectStreamParse, EveryLegalFormOfTheSteeringEntriesIsTaken)
{
    // Null is the same as no entry at all.
    PDFObjectDictionary nulls;
    // Length is not in this list because a null there raises, as the test before shows.
    for (const char* key : {"Filter", "DecodeParms", "DP", "F", "FFilter", "FDecodeParms", "DL"})
        nulls.Set(CAString(key), PDFObjectNull());
    nulls.Set("Length", PDFObjectInt(3));
    PDFObjectStream plain(nulls);
    EXPECT_EQ(plain.GetFilter(), nullptr);
    EXPECT_EQ(plain.GetDecodeParms(), nullptr);
    EXPECT_EQ(plain.GetF(), nullptr);
    EXPECT_EQ(plain.GetDL(), 0u);
    // The nulls are not kept as ordinary entries either, and Length became a member, so nothing is
    // left.
    EXPECT_EQ(plain.GetDictionary().Count(), 0);

    // A file specification is a string, a dictionary or a reference; DL is any number.
    PDFObjectDictionary specification;
    // The dictionary form of a file specification, used at the end of the test.
    specification.Set("F", PDFObjectName("Filespec"));
    const PDFObjectLiteral name(CAString("data.txt"));
    const PDFObjectReference reference(7, 0);
    for (const PDFObject* file : {static_cast<const PDFObject*>(&name), static_cast<const PDFObject*>(&reference)}) {
        PDFObjectDictionary d;
        d.Set("F", *file);
        d.Set("DL", PDFObjectReal(15.0f));
        PDFObjectStream external(d);
        ASSERT_NE(external.GetF(), nullptr);
        EXPECT_EQ(external.GetF()->GetType(), file->GetType());
        EXPECT_EQ(external.GetDL(), 15u);
        // Written back as read.
        CMemory_Output_Buffer out(64);
        // A second stream is built from the same dictionary and saved, which leaves the one
        // examined above untouched.
        PDFObjectStream(d).Save(out);
        // The space shows that the value was written as a member: an ordinary string entry has
        // none, as /A(x) in the save cases.
        EXPECT_NE(out.GetData().find("/F "), std::string::npos) << out.GetData();
        EXPECT_NE(out.GetData().find("/DL 15"), std::string::npos) << out.GetData();
    }
    PDFObjectDictionary d;
    d.Set("F", specification);
    // The temporary stream lives until the end of this statement, so the pointer from GetF is
    // still good when its type is read.
    EXPECT_EQ(PDFObjectStream(d).GetF()->GetType(), EPOT_Dictionary);
}

// For DCT and JPX data the request for Decoded is ignored and the state stays as it was. If it
// were accepted, a save would compress the image bytes again and label them FlateDecode, and the
// name of the codec would be lost.
TEST(PDFObjectStreamState, ImageCodecDataIsNeverFlaggedDecoded)
{
    for (FilterType type : {FilterType::DCTDecode, FilterType::JPXDecode}) {
        PDFObjectStream stream("jp", type);
        stream.SetDataState(StreamDataState::Decoded);
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Source);
        // Decrypted data is flagged as such, so that it is neither decrypted twice nor written
        // unencrypted.
        stream.SetDataState(StreamDataState::Decrypted);
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Decrypted);
    }
    // The counterpart: with a filter that is no image codec the same call takes effect.
    PDFObjectStream flate("z", FilterType::FlateDecode);
    flate.SetDataState(StreamDataState::Decoded);
    EXPECT_EQ(flate.GetDataState(), StreamDataState::Decoded);
    // DCT is the short name of DCTDecode.
    PDFObjectDictionary d;
    d.Set("Filter", PDFObjectName("DCT"));
    PDFObjectStream shortName(d);
    shortName.SetData("jp");
    shortName.SetDataState(StreamDataState::Decrypted);
    // The refused change must leave Decrypted in place and not fall back to Source, or the data
    // would count as still encrypted.
    shortName.SetDataState(StreamDataState::Decoded);
    EXPECT_EQ(shortName.GetDataState(), StreamDataState::Decrypted);
}

// The clone has to be deep: buffer, filter array and entries are equal in content but different
// objects, so neither stream can change or drop what the other holds.
TEST(PDFObjectStreamClone, CopiesMembersDataAndState)
{
    PDFObjectDictionary d;
    d.Set("Filter", ArrayOfNames({"FlateDecode"}));
    d.Set("F", PDFObjectReference(4, 0));
    d.Set("Length", PDFObjectReference(5, 0));
    d.Set("Subtype", PDFObjectName("Form"));
    PDFObjectStream stream(d);
    stream.SetDataPosition(777);
    stream.SetObjectNumber(12, 1);
    stream.SetData("decoded");
    stream.SetDataState(StreamDataState::Decoded);

    auto copy = CloneAs(stream);
    EXPECT_EQ(copy->GetDataState(), StreamDataState::Decoded);
    // The length is given because the data is a plain run of bytes; 7 is the size of "decoded".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->GetData()), 7), "decoded");
    EXPECT_NE(copy->GetData(), stream.GetData());
    EXPECT_EQ(copy->GetDataPosition(), 777u);
    EXPECT_EQ(copy->GetObjectNumber(), 12u);
    EXPECT_EQ(copy->GetGeneration(), 1);
    EXPECT_TRUE(copy->IsLengthKnown());
    ASSERT_NE(copy->GetFilterArray(), nullptr);
    EXPECT_NE(copy->GetFilterArray(), stream.GetFilterArray());
    EXPECT_TRUE(copy->GetFilterArray()->IsEqual(stream.GetFilterArray()));
    EXPECT_TRUE(copy->GetF()->IsEqual(stream.GetF()));
    EXPECT_TRUE(copy->Get("Subtype")->IsEqual(stream.Get("Subtype")));
    EXPECT_NE(copy->Get("Subtype"), stream.Get("Subtype"));

    // Saving the clone leaves the original's data alone.
    Written(*copy);
    EXPECT_EQ(stream.GetDataLength(), 7);

    // A stream that never had data clones to the same empty state.
    PDFObjectStream empty;
    EXPECT_EQ(CloneAs(empty)->GetDataState(), StreamDataState::NotRead);
}

// The data position alone decides: a has no data and b has some, yet both stand at 100 and count
// as equal. Another position does not give false but raises, as does an object of another type. Of
// the cases here, false comes from a null pointer alone, so callers must be ready for an
// exception.
TEST(PDFObjectStreamIsEqual, StreamsAreTheSameByDataPosition)
{
    PDFObjectStream a;
    a.SetDataPosition(100);
    PDFObjectStream b("other data", FilterType::None);
    b.SetDataPosition(100);
    PDFObjectStream c;
    c.SetDataPosition(200);
    EXPECT_FALSE(a.IsEqual(nullptr));
    EXPECT_TRUE(a.IsEqual(&a));
    EXPECT_TRUE(a.IsEqual(&b));

    RaisedError differs = CatchEngineError([&] { a.IsEqual(&c); });
    // Two streams at different positions raise 16, while a comparison with another kind of object
    // raises 15, so the code tells the two apart.
    EXPECT_EQ(differs.code, 16);
    EXPECT_NE(differs.text.find("Message: PDFObjectStream\nIn file: PDF_Objects\n"
                                "In function: Zelk::PDFObjectStream::IsEqual\n"),
              std::string::npos);
    PDFObjectDictionary dictionary;
    RaisedError kind = CatchEngineError([&] { a.IsEqual(&dictionary); });
    EXPECT_EQ(kind.code, 15);
    EXPECT_NE(kind.text.find("Message: Object type isn't Stream\n"), std::string::npos);
    // A dictionary compared with a stream raises in the dictionary's name.
    EXPECT_EQ(CatchEngineError([&] { dictionary.IsEqual(&a); }).code, 15);
}

namespace {

// Runs the command and gives its standard output; the exit status goes to status.
std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        // If the command could not be started the status is -1 and the output empty, so a test
        // that expects 0 fails.
        status = -1;
        return output;
    }
    char block[4096];
    // Appending by count keeps zero bytes in the output, which a copy up to a terminator would
    // lose. A read of 0 bytes ends the loop.
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, got);
    // pclose waits for the command to finish and gives its wait status, which is 0 after a normal
    // exit with code 0.
    status = ::pclose(pipe);
    return output;
}

} // namespace

// Builds a one-page file by hand around the stream objects and has qpdf check and unpack it, which
// shows that position, Length and Filter agree for a reader that shares no code with the engine.
TEST(PDFObjectStreamSave, AnotherReaderAcceptsTheWrittenStreams)
{
    ScratchFolder folder("stream");
    std::string content = "BT /F1 24 Tf 20 100 Td (Saved by the object model) Tj ET\n";
    // The remainder by 190 keeps the lines inside the page, which is 200 units wide.
    for (int i = 0; i < 200; ++i)
        content += std::to_string(i % 190) + " 10 m " + std::to_string(i % 190) + " 20 l S\n";
    std::string attachment;
    for (int i = 0; i < 5000; ++i)
        attachment += "row " + std::to_string(i) + "\n";
    WriteFile(folder / "attachment.txt", attachment);

    auto catalog = std::make_shared<PDFObjectDictionary>();
    catalog->Set("Type", PDFObjectName("Catalog"));
    catalog->Set("Pages", PDFObjectReference(2, 0));
    auto pages = std::make_shared<PDFObjectDictionary>();
    pages->Set("Type", PDFObjectName("Pages"));
    auto kids = std::make_unique<PDFObjectArray>();
    kids->Add(std::make_unique<PDFObjectReference>(3, 0));
    pages->Set("Kids", std::move(kids));
    pages->Set("Count", PDFObjectInt(1));
    auto page = std::make_shared<PDFObjectDictionary>();
    page->Set("Type", PDFObjectName("Page"));
    page->Set("Parent", PDFObjectReference(2, 0));
    page->Set("Contents", PDFObjectReference(4, 0));
    auto box = std::make_unique<PDFObjectArray>();
    for (int v : {0, 0, 200, 200})
        box->Add(std::make_unique<PDFObjectInt>(v));
    page->Set("MediaBox", std::move(box));
    auto contents = std::make_shared<PDFObjectStream>(content, FilterType::None);
    // Marked as decoded so that the page content goes through compression like the attachment.
    contents->SetDataState(StreamDataState::Decoded);
    auto embedded = std::make_shared<PDFObjectStream>(WidePath(folder / "attachment.txt"));
    embedded->Set("Type", PDFObjectName("EmbeddedFile"));
    // The place in this list fixes the object number, starting at 1: catalog 1, pages 2, page 3,
    // contents 4, attachment 5. The references above use these numbers, so the order must not
    // change without them.
    const std::vector<std::shared_ptr<PDFObject>> objects = {catalog, pages, page, contents, embedded};

    const fs::path path = folder / "written.pdf";
    {
        // The file and its buffer live in a block of their own, so both are gone before qpdf opens
        // the path.
        CDisk_File file;
        ASSERT_TRUE(file.Create(WidePath(path)));
        CFile_Output_Buffer out(file, 0);
        out.Write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"s);
        std::vector<int64_t> offsets;
        for (size_t i = 0; i < objects.size(); ++i) {
            // Taken before the object is written, because the cross-reference table has to point
            // at its first byte.
            offsets.push_back(out.Tell());
            PDFObjectIndirect(static_cast<uint32_t>(i + 1), 0, objects[i]).Save(out);
        }
        const int64_t xref = out.Tell();
        // One entry more than there are objects, since entry 0 heads the list of free numbers:
        // five objects give "0 6".
        out.Write("xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n");
        for (int64_t offset : offsets) {
            // An entry is exactly 20 bytes long, so that a reader can jump to it by number. The
            // offset is filled up to ten digits: the first object follows 15 bytes of header and
            // gives "0000000015 00000 n" and a two-byte line end.
            std::string entry = std::to_string(offset);
            out.Write(std::string(10 - entry.size(), '0') + entry + " 00000 n\r\n");
        }
        // The number after startxref is the offset of the table, by which a reader finds it from
        // the end of the file.
        out.Write("trailer\n<</Root 1 0 R/Size " + std::to_string(objects.size() + 1) + ">>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF");
        // Bytes still waiting in the buffer must reach the file before another program reads it.
        out.FlushToFile();
    }

    int status = 0;
    // Error output is joined to the normal output, so that a failed check prints what qpdf
    // complained about.
    const std::string check = RunCommand("qpdf --check '" + path.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    // qpdf undoes the filter here, so its output must equal the text from before compression.
    // Error output is left out of this one, as it would mix with the stream bytes.
    EXPECT_EQ(RunCommand("qpdf --show-object=4 --filtered-stream-data '" + path.string() + "'", status), content);
    EXPECT_EQ(RunCommand("qpdf --show-object=5 --filtered-stream-data '" + path.string() + "'", status), attachment);
}

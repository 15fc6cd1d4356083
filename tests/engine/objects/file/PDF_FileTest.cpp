#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/Tokens.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using ZelkTest::PdfFixture;

namespace {

// A catalog and a page tree of one page: enough for a file that every reader accepts.
void AddBasicObjects(PdfFixture& pdf)
{
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
}

// A well-formed file with one classic section.
PdfFixture BasicFile(std::string_view junk = {})
{
    PdfFixture pdf("%PDF-1.4\n", junk);
    AddBasicObjects(pdf);
    uint64_t xref = pdf.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R");
    pdf.StartXref(xref);
    return pdf;
}

struct OpenFile
{
    CriticalSection lock;
    CPDF_File file{&lock};
};

std::unique_ptr<OpenFile> Open(const std::string& path)
{
    auto open = std::make_unique<OpenFile>();
    open->file.Load(CUString::FromUtf8(path));
    return open;
}

std::unique_ptr<OpenFile> Open(const PdfFixture& pdf)
{
    return Open(pdf.Write());
}

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

std::string Written(const std::shared_ptr<PDFObject>& object)
{
    return Written(*object);
}

// "code message" of the engine error the call raised; "" when it raised none.
std::string ErrorOf(const std::function<void()>& call)
{
    ZelkTest::RaisedError error = ZelkTest::CatchEngineError(call);
    if (error.code < 0)
        return "";
    size_t at = error.text.find("Message: ");
    std::string message = at == std::string::npos ? error.text : error.text.substr(at + 9);
    return std::to_string(error.code) + " " + message.substr(0, message.find('\n'));
}

// Parses one value from the text as the reader does inside an indirect object.
std::unique_ptr<PDFObject> Parse(CPDF_File& file, const std::string& text)
{
    CMemory_Input_Buffer in(static_cast<int64_t>(text.size()), text.data());
    TokenValue token;
    CToken::Read_Token(in, token);
    return file.Get_Obj_From_Token(in, token, 7, 0, CAString());
}

} // namespace

TEST(PDF_File, OpensAClassicFileAndLoadsObjectsOnDemand)
{
    auto open = Open(BasicFile());
    CPDF_File& file = open->file;
    EXPECT_EQ(file.GetMajorVersion(), 1);
    EXPECT_EQ(file.GetMinorVersion(), 4);
    EXPECT_EQ(file.GetHeaderOffset(), 0);
    EXPECT_EQ(file.GetXrefTable()->Count_In_Use(), 3);
    EXPECT_EQ(file.GetXrefTable()->GetSize(), 4);
    EXPECT_EQ(Written(file.GetXrefTable()->GetRoot()->Clone()), "1 0 R");
    EXPECT_EQ(file.Get_Xref_Offsets().size(), 1u);

    std::shared_ptr<PDFObject> pages = file.LoadObjByRef(2, 0);
    EXPECT_EQ(Written(pages), "<</Count 1/Kids[3 0 R]/Type/Pages>>");
    // Every request for a number gets the same cached object.
    EXPECT_EQ(file.LoadObjByRef(PDFObjectReference(2, 0)).get(), pages.get());
    EXPECT_EQ(file.GetObjectCache()->Loaded().size(), 1u);
}

TEST(PDF_File, CommentsBeforeSectionsAndObjects)
{
    // Comments are white space: startxref and entry offsets may point at one.
    PdfFixture pdf;
    pdf.Append("% before the catalog\n");
    uint64_t catalogAt = pdf.Offset() - 21;
    AddBasicObjects(pdf);
    uint64_t at = pdf.Offset();
    pdf.Append("% a comment\r\n%another\n");
    pdf.Append("xref\n0 4\n" + PdfFixture::Entry(0, 65535, 'f') + PdfFixture::Entry(catalogAt, 0, 'n') +
               PdfFixture::Entry(pdf.OffsetOf(2), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(3), 0, 'n') +
               "trailer\n<</Size 4/Root 1 0 R>>\n");
    pdf.StartXref(at);
    auto open = Open(pdf);
    EXPECT_EQ(Written(open->file.LoadObjByRef(1, 0)), "<</Pages 2 0 R/Type/Catalog>>");
}

TEST(PDF_File, HeaderRules)
{
    // A whole file shorter than the 256 bytes searched for the header opens; fewer bytes without
    // a header, an empty file among them, are refused as files without one.
    std::string tiny = "%PDF-1.0\n";
    const size_t catalogAt = tiny.size();
    tiny += "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n";
    const size_t pagesAt = tiny.size();
    tiny += "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n";
    const size_t xrefAt = tiny.size();
    tiny += "xref\n0 3\n" + PdfFixture::Entry(0, 65535, 'f') + PdfFixture::Entry(catalogAt, 0, 'n') +
            PdfFixture::Entry(pagesAt, 0, 'n') + "trailer<</Size 3/Root 1 0 R>>\nstartxref\n" +
            std::to_string(xrefAt) + "\n%%EOF\n";
    ASSERT_LT(tiny.size(), 256u);
    auto tinyOpen = Open(PdfFixture::WriteFile(tiny));
    EXPECT_EQ(tinyOpen->file.GetMinorVersion(), 0);
    EXPECT_EQ(Written(tinyOpen->file.LoadObjByRef(2, 0)), "<</Count 0/Kids[]/Type/Pages>>");
    for (const std::string& bytes : {std::string(), std::string(255, ' '), std::string("%PDF")})
        EXPECT_EQ(ErrorOf([&] { Open(PdfFixture::WriteFile(bytes)); }), "8 PDF header id missing");

    std::string noHeader = BasicFile().Bytes();
    noHeader[1] = 'X';
    EXPECT_EQ(ErrorOf([&] { Open(PdfFixture::WriteFile(noHeader)); }), "8 PDF header id missing");

    EXPECT_EQ(ErrorOf([&] { Open("/nonexistent/folder/file.pdf"); }), "7 no such file");
    EXPECT_EQ(ErrorOf([&] { Open(std::string(ZELK_TEST_SOURCE_DIR)); }), "7 File is blocked for reading");

    // Junk before the header: every offset of the file counts from the header.
    auto open = Open(BasicFile(std::string(100, 'J')));
    EXPECT_EQ(open->file.GetHeaderOffset(), 100);
    EXPECT_EQ(Written(open->file.LoadObjByRef(3, 0)), "<</MediaBox[0 0 612 792]/Parent 2 0 R/Type/Page>>");
    EXPECT_EQ(open->file.Get_Xref_Offsets()[0], open->file.GetStartXref());
}

TEST(PDF_File, VersionDigitsAreReadOnlyInsideTheHeaderBytes)
{
    struct Case
    {
        size_t junk;
        int major;
        int minor;
    };
    // "%PDF-" at 251 leaves its digits outside the first 256 bytes; at 249 only the minor
    // digit is outside.
    for (Case c : {Case{0, 1, 7}, Case{249, 1, 0}, Case{251, 0, 0}}) {
        PdfFixture pdf("%PDF-1.7\n", std::string(c.junk, ' '));
        AddBasicObjects(pdf);
        pdf.StartXref(pdf.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R"));
        auto open = Open(pdf);
        EXPECT_EQ(open->file.GetHeaderOffset(), static_cast<int32_t>(c.junk));
        EXPECT_EQ(open->file.GetMajorVersion(), c.major) << c.junk;
        EXPECT_EQ(open->file.GetMinorVersion(), c.minor) << c.junk;
        EXPECT_EQ(open->file.LoadObjByRef(1, 0)->GetType(), EPOT_Dictionary);
    }
}

TEST(PDF_File, StartXrefIsTheLastOneInTheFile)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    uint64_t first = pdf.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R");
    pdf.StartXref(first);
    // An update that replaces object 3 and points back to the first section.
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
    uint64_t second = pdf.ClassicSection({3}, "/Size 4/Root 1 0 R/Prev " + std::to_string(first), false);
    pdf.StartXref(second);
    auto open = Open(pdf);
    EXPECT_EQ(open->file.Get_Xref_Offsets(), (std::vector<uint64_t>{second, first}));
    EXPECT_EQ(Written(open->file.LoadObjByRef(3, 0)), "<</MediaBox[0 0 100 100]/Parent 2 0 R/Type/Page>>");

    std::string noStartXref = BasicFile().Bytes();
    noStartXref.replace(noStartXref.rfind("startxref"), 9, "startxreF");
    EXPECT_EQ(ErrorOf([&] { Open(PdfFixture::WriteFile(noStartXref)); }), "26 Buffer is empty");

    // "startxref" lying across the 65535-byte blocks of the backward search is still found.
    PdfFixture big = BasicFile();
    std::string& bytes = big.Bytes();
    std::string tail = bytes.substr(bytes.rfind("startxref"));
    bytes.resize(bytes.rfind("startxref"));
    bytes += "%" + std::string(200000 - bytes.size() - 4 - 1, 'x') + "\n";
    bytes += tail;
    EXPECT_EQ(Open(big)->file.GetXrefTable()->Count_In_Use(), 3);
}

TEST(PDF_File, PrevChainsTakeTheNewestEntryAndEnd)
{
    // Three sections: the oldest lists 1 to 3, the middle one replaces 3 and adds 4, the newest
    // replaces 4 and frees 2; the Prev of 0 in the oldest ends the chain.
    PdfFixture pdf;
    AddBasicObjects(pdf);
    uint64_t oldest = pdf.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R/Prev 0");
    pdf.Object(3, "(middle three)");
    pdf.Object(4, "(middle four)");
    uint64_t middle = pdf.ClassicSection({3, 4}, "/Size 5/Root 1 0 R/Prev " + std::to_string(oldest), false);
    pdf.Object(4, "(newest four)");
    // The newest section also frees 2, which the older ones list.
    uint64_t newest = pdf.Offset();
    pdf.Append("xref\n2 1\n" + PdfFixture::Entry(0, 1, 'f') + "4 1\n" +
               PdfFixture::Entry(pdf.OffsetOf(4), 0, 'n') + "trailer\n<</Size 6/Root 1 0 R/Prev " +
               std::to_string(middle) + ">>\n");
    pdf.StartXref(newest);

    auto open = Open(pdf);
    CPDF_File& file = open->file;
    EXPECT_EQ(file.Get_Xref_Offsets(), (std::vector<uint64_t>{newest, middle, oldest}));
    EXPECT_EQ(file.GetXrefTable()->GetSize(), 6); // the newest trailer's
    EXPECT_EQ(Written(file.LoadObjByRef(3, 0)), "(middle three)");
    EXPECT_EQ(Written(file.LoadObjByRef(4, 0)), "(newest four)");
    EXPECT_EQ(file.LoadObjByRef(2, 0)->GetType(), EPOT_Null);
    EXPECT_EQ(file.GetXrefTable()->Count_In_Use(), 3);
}

TEST(PDF_File, SectionsThatComeBackEnd)
{
    // A classic section whose Prev or XRefStm names itself, and a cross-reference stream whose
    // Prev names itself: each is read once.
    struct Case
    {
        const char* key;
        bool stream;
    };
    for (Case c : {Case{"Prev", false}, Case{"XRefStm", false}, Case{"Prev", true}}) {
        PdfFixture pdf;
        AddBasicObjects(pdf);
        uint64_t at = pdf.Offset();
        std::string back = "/Size 5/Root 1 0 R/" + std::string(c.key) + " " + std::to_string(at);
        if (c.stream)
            pdf.XrefStream(4, pdf.InUseRows({1, 2, 3}), "/W[1 4 2]/Index[1 3]" + back);
        else
            pdf.ClassicSection({1, 2, 3}, back);
        pdf.StartXref(at);
        auto open = Open(pdf);
        EXPECT_EQ(open->file.Get_Xref_Offsets(), std::vector<uint64_t>{at}) << c.key << c.stream;
        EXPECT_EQ(open->file.LoadObjByRef(3, 0)->GetType(), EPOT_Dictionary);
    }

    PdfFixture pair;
    AddBasicObjects(pair);
    // The older section's Prev points forward to the newer one, which points back; the
    // forward offset is written with leading zeros so that it can be filled in afterwards.
    std::string older =
        "xref\n0 4\n" + PdfFixture::Entry(0, 65535, 'f') + PdfFixture::Entry(pair.OffsetOf(1), 0, 'n') +
        PdfFixture::Entry(pair.OffsetOf(2), 0, 'n') + PdfFixture::Entry(pair.OffsetOf(3), 0, 'n') +
        "trailer\n<</Size 4/Root 1 0 R/Prev NEWER_____>>\n";
    uint64_t olderAt = pair.Offset();
    uint64_t newerAt = olderAt + older.size();
    char padded[16];
    std::snprintf(padded, sizeof padded, "%010llu", static_cast<unsigned long long>(newerAt));
    older.replace(older.find("NEWER_____"), 10, padded);
    pair.Append(older);
    pair.ClassicSection({1}, "/Size 4/Root 1 0 R/Prev " + std::to_string(olderAt), false);
    pair.StartXref(newerAt);
    auto open = Open(pair);
    EXPECT_EQ(open->file.Get_Xref_Offsets(), (std::vector<uint64_t>{newerAt, olderAt}));
    EXPECT_EQ(open->file.LoadObjByRef(2, 0)->GetType(), EPOT_Dictionary);

    // A cross-reference stream whose Length is a reference to itself: the cycle is not followed,
    // the data runs to "endstream", and the file opens.
    PdfFixture selfLength;
    AddBasicObjects(selfLength);
    std::string rows = selfLength.InUseRows({1, 2, 3});
    uint64_t selfAt =
        selfLength.Object(4, "<</Type/XRef/W[1 4 2]/Size 5/Index[1 3]/Root 1 0 R/Length 4 0 R>>\nstream\n" +
                                 rows + "\nendstream");
    selfLength.StartXref(selfAt);
    EXPECT_EQ(Open(selfLength)->file.LoadObjByRef(2, 0)->GetType(), EPOT_Dictionary);
}

TEST(PDF_File, DamagedSectionsAreRefused)
{
    struct Case
    {
        const char* name;
        std::string (*damage)(std::string bytes);
        const char* error;
    };
    const Case cases[] = {
        {"no trailer keyword",
         [](std::string b) {
             b.replace(b.find("trailer"), 7, "trailex");
             return b;
         },
         "29 Unknown Keyword"},
        {"trailer is not a dictionary",
         [](std::string b) {
             b.replace(b.find("trailer\n<<"), 10, "trailer\n[ ");
             return b;
         },
         "30 Unexpected token ["},
        {"startxref beyond the file",
         [](std::string b) {
             b.replace(b.rfind("startxref\n") + 10, 0, "9");
             return b;
         },
         "26 Buffer is empty"},
        {"subsection header is not a number",
         [](std::string b) {
             b.replace(b.find("xref\n0 4") + 5, 1, "x");
             return b;
         },
         "30 Load token int"},
        {"offset names an object that is not a stream",
         [](std::string b) {
             size_t at = b.rfind("startxref\n") + 10;
             b.replace(at, b.find('\n', at) - at, std::to_string(b.find("2 0 obj")));
             return b;
         },
         "12 There is no trailer in file"},
        {"XRefStm outside the file",
         [](std::string b) {
             b.replace(b.find("/Size 4"), 7, "/XRefStm 999999/Size 4");
             return b;
         },
         "26 Buffer is empty"},
        {"offset 0: the header comment, then the catalog",
         [](std::string b) {
             size_t at = b.rfind("startxref\n") + 10;
             b.replace(at, b.find('\n', at) - at, "0");
             return b;
         },
         "12 There is no trailer in file"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.damage(BasicFile().Bytes());
        EXPECT_EQ(ErrorOf([&] { Open(PdfFixture::WriteFile(bytes)); }), c.error) << c.name;
    }
}

TEST(PDF_File, MissingFreeAndDamagedObjectsGiveTheSharedNull)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Object(4, "(four)");
    pdf.Object(5, "(five)");
    pdf.Append("6 0 obj\n<</A 1 2 /B 3>>\nendobj\n");
    pdf.Object(7, "<< /Unclosed [1 2");
    uint64_t xref = pdf.Offset();
    // 4 is free, 5 points at object 4's offset (a number mismatch), 6 and 7 are malformed, 8
    // is free.
    std::string table =
        "xref\n0 9\n" + PdfFixture::Entry(0, 65535, 'f') + PdfFixture::Entry(pdf.OffsetOf(1), 0, 'n') +
        PdfFixture::Entry(pdf.OffsetOf(2), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(3), 0, 'n') +
        PdfFixture::Entry(pdf.OffsetOf(4), 0, 'f') + PdfFixture::Entry(pdf.OffsetOf(4), 0, 'n') +
        PdfFixture::Entry(pdf.Bytes().find("6 0 obj"), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(7), 0, 'n') +
        PdfFixture::Entry(0, 0, 'f') + "trailer\n<</Size 9/Root 1 0 R>>\n";
    pdf.Append(table);
    pdf.StartXref(xref);
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    for (uint32_t number : {4u, 5u, 6u, 7u, 8u, 99u, 0u}) {
        std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, 0);
        EXPECT_EQ(object.get(), CPDF_File::SharedNull().get()) << number;
        EXPECT_EQ(object->GetType(), EPOT_Null);
    }
    EXPECT_EQ(Written(file.LoadObjByRef(1, 0)), "<</Pages 2 0 R/Type/Catalog>>");
}

TEST(PDF_File, ValuesAndReferences)
{
    OpenFile open;
    CPDF_File& file = open.file;
    struct Case
    {
        const char* text;
        const char* written; // or the error "code message"
    };
    const Case cases[] = {
        {"<< /A 1 0 R >>", "<</A 1 0 R>>"},
        {"[1 2 R 3]", "[1 2 R 3]"},
        {"[1 2 3]", "[1 2 3]"},
        {"[1 2]", "[1 2]"},
        {"[/A % a comment\n /B]", "[/A /B]"},
        {"<< % comment\n /A % another\n 5 >>", "<</A 5>>"},
        {"<</D<</E[true false null]>>/F 1.5/G(s)/H<6869>>>",
         "<</D<</E[true false null]>>/F 1.5/G(s)/H<6869>>>"},
        {"<< /A 1 2 /B 3 >>", "30 Unexpected token name"},
        // Data that ends inside a value: the lexer finds its buffer empty.
        {"<< /A 1 2", "26 Buffer is empty"},
        {"<< 5 /A >>", "26 Dictionary Name no found"},
        {"<< /A 1", "26 Buffer is empty"},
        {"[1 2", "26 Buffer is empty"},
        {"<< /A 1 2 ", "31 Type other than Reference"},
        {"<< /A (x) ", "26 Dictionary end not found"},
        {"[1 (x) ", "26 Load Token"},
        // An integer followed by anything but an integer: the next element is read once.
        {"[1 (a) 2 /N 3 [4 5 0 R 6] 7 <</K 8>> 9 <41> 10 % note\n 11 true]",
         "[1 (a) 2 /N 3 [4 5 0 R 6] 7 <</K 8>> 9 <41> 10 11 true]"},
        {"[1 2 0 R 3 4 R]", "[1 2 0 R 3 4 R]"},
        // The element after an integer is damaged: the lexer's own error, as without the integer.
        {"[1 (x", "26 Buffer is empty"},
        {"[1 <4", "26 Buffer is empty"},
        {"]", "25 Cannot make object from token"},
        {"R", "25 Cannot make object from token"},
        // A stream is only ever the value of an indirect object.
        {"[<<>> stream\nxx\nendstream]", "18 Wrong stream format"},
        {"<<>> stream\nxx\nendstream", "18 Wrong stream format"},
    };
    for (const Case& c : cases) {
        std::string result;
        std::string error = ErrorOf([&] {
            std::unique_ptr<PDFObject> object = Parse(file, c.text);
            result = object ? Written(*object) : "(none)";
        });
        EXPECT_EQ(error.empty() ? result : error, c.written) << c.text;
    }
    EXPECT_EQ(Parse(file, "% only a comment\n"), nullptr);
}

TEST(PDF_File, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    OpenFile open;
    for (const char* open_ : {"[", "<</A "}) {
        std::string text;
        for (int i = 0; i < 1000000; ++i)
            text += open_;
        EXPECT_EQ(ErrorOf([&] { Parse(open.file, text); }), "30 Invalid token") << open_;
    }
    // Nesting within the limit reads.
    std::string text(CPDF_File::kMaxNestingDepth, '[');
    text += std::string(CPDF_File::kMaxNestingDepth, ']');
    EXPECT_EQ(Written(*Parse(open.file, text)), text);
}

TEST(PDF_File, StreamDataRunsToEndstreamWhenLengthIsWrong)
{
    // A Length that fits is taken as it stands; one that is missing, too short, too long or past
    // the end of the file gives way to the data up to "endstream", the end of line before it
    // left out, as other readers recover it. A stream without "endstream" before its "endobj"
    // cannot be read.
    const std::string block(65535, 'x');
    struct Case
    {
        std::string length; // the Length entry, empty for none
        std::string body;   // what follows "stream" and its CR LF
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {"5", "abcde\nendstream", "abcde"},
        {"6", "abcde\nendstream", "abcde\n"},
        {"7", "abcde\nendstream", "abcde"},
        {"4", "abcde\nendstream", "abcde"},
        {"-1", "abcde\nendstream", "abcde"},
        {"100000", "abcde\nendstream", "abcde"},
        {"", "abcde\nendstream", "abcde"},
        {"", "abcde\r\nendstream", "abcde"},
        {"", "abcde\rendstream", "abcde"},
        {"", "abcdeendstream", "abcde"},
        {"", "endstream", ""},
        // Past the first block read, "endstream" across two blocks and just after one.
        {"3", block + "abc\nendstream", block + "abc"},
        {"3", block.substr(3) + "\nendstream", block.substr(3)},
        {"3", block.substr(1) + "\nendstream", block.substr(1)},
        {"", "abcde", std::nullopt},
        {"5", "abcdeX", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length + " " + c.body.substr(0, 20));
        PdfFixture pdf;
        AddBasicObjects(pdf);
        pdf.Object(4, "<<" + (c.length.empty() ? std::string() : "/Length " + c.length) + ">>\nstream\r\n" +
                          c.body);
        pdf.Object(5, "(next)");
        pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R"));
        auto open = Open(pdf);
        std::shared_ptr<PDFObject> object = open->file.LoadObjByRef(4, 0);
        auto* stream = ObjectCast<PDFObjectStream>(object.get());
        ASSERT_EQ(stream != nullptr, c.data.has_value());
        // The object after the stream reads all the same.
        EXPECT_EQ(Written(open->file.LoadObjByRef(5, 0)), "(next)");
        if (!stream)
            continue;
        // The data begins after the CR LF that follows "stream".
        EXPECT_EQ(stream->GetDataPosition(), pdf.Bytes().find("stream\r\n") + 8);
        EXPECT_EQ(stream->GetLength(), static_cast<int32_t>(c.data->size()));
        std::string data;
        ASSERT_TRUE(open->file.Read_Decoded_Data(*stream, data));
        EXPECT_EQ(data, *c.data);
    }

    // A comment between the dictionary and "stream" stands where white space may.
    PdfFixture commented;
    AddBasicObjects(commented);
    commented.Object(4, "<</Length 3>>\n% made by hand\nstream\nabc\nendstream");
    commented.StartXref(commented.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    auto open = Open(commented);
    auto stream = open->file.Load_Source_Copy(PDFObjectReference(4, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetDataLength()), "abc");
}

TEST(PDF_File, LengthHeldInAnotherObject)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Object(4, "<</Length 5 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(5, "8");
    // A Length that refers to the stream itself is a cycle, and so are two streams whose Lengths
    // refer to each other: followed no further, the data runs to "endstream".
    pdf.Object(6, "<</Length 6 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(7, "<</Length 8 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(8, "<</Length 7 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5, 6, 7, 8}, "/Size 9/Root 1 0 R"));
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    auto stream = file.Load_Source_Copy(PDFObjectReference(4, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetDataLength()),
              "abcdefgh");
    for (uint32_t number : {6u, 7u, 8u}) {
        auto cycled = file.Load_Source_Copy(PDFObjectReference(number, 0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cycled->GetData()), cycled->GetDataLength()),
                  "abcdefgh")
            << number;
    }
    EXPECT_EQ(ErrorOf([&] { file.Load_Source_Copy(PDFObjectReference(9, 0)); }), "19 Reference");
    EXPECT_EQ(ErrorOf([&] { file.Load_Source_Copy(PDFObjectReference(5, 0)); }), "19 Reference");
}

TEST(PDF_File, NestedLoadsAreBounded)
{
    // Object n is said to lie in object stream n + 1, for a hundred thousand numbers: following
    // that chain would nest as many loads.
    const uint32_t count = 100000;
    const uint32_t last = 4 + count;
    PdfFixture pdf;
    AddBasicObjects(pdf);
    std::string rows = pdf.InUseRows({1, 2, 3});
    for (uint32_t n = 4; n < last; ++n)
        rows += PdfFixture::Row({1, 4, 2}, {2, n + 1, 0});
    // A short nest that reads: the last number lies in an object stream whose Length is held
    // in an object of its own.
    pdf.ObjectStream(last + 1, {{last, "(the end)"}});
    std::string& bytes = pdf.Bytes();
    size_t lengthAt = bytes.rfind("/Length ") + 8;
    size_t lengthEnd = bytes.find('/', lengthAt);
    std::string length = bytes.substr(lengthAt, lengthEnd - lengthAt);
    bytes.replace(lengthAt, lengthEnd - lengthAt, std::to_string(last + 2) + " 0 R");
    pdf.Object(last + 2, length);
    rows += PdfFixture::Row({1, 4, 2}, {2, last + 1, 0}) + pdf.InUseRows({last + 1, last + 2});
    pdf.StartXref(pdf.XrefStream(last + 3, rows,
                                 "/W[1 4 2]/Size " + std::to_string(last + 4) + "/Index[1 " +
                                     std::to_string(last + 2) + "]/Root 1 0 R"));
    auto open = Open(pdf);
    EXPECT_EQ(open->file.GetXrefTable()->Count_In_Use(), static_cast<int32_t>(last + 2));
    EXPECT_EQ(open->file.LoadObjByRef(4, 0)->GetType(), EPOT_Null);
    EXPECT_EQ(Written(open->file.LoadObjByRef(last, 0)), "(the end)");
    // The string in last is no object stream.
    EXPECT_EQ(open->file.LoadObjByRef(last - 1, 0)->GetType(), EPOT_Null);
}

TEST(PDF_File, StreamDataMustLieInsideTheFile)
{
    auto open = Open(BasicFile());
    CPDF_File& file = open->file;
    int64_t size = file.GetDiskFile().GetSize();
    struct Case
    {
        uint64_t position;
        int32_t length;
        bool readable;
    };
    for (Case c :
         {Case{10, 20, true}, Case{static_cast<uint64_t>(size) - 5, 5, true},
          Case{static_cast<uint64_t>(size) - 5, 6, false}, Case{10, -1, false},
          Case{static_cast<uint64_t>(size) + 10, 1, false}, Case{10, INT32_MAX, false}, Case{0, 5, false}}) {
        PDFObjectStream stream;
        stream.SetDataPosition(c.position);
        stream.SetLength(c.length);
        EXPECT_EQ(file.Read_Copy(stream), c.readable) << c.position << " " << c.length;
        EXPECT_EQ(stream.GetDataLength(), c.readable ? c.length : 0);
    }
}

TEST(PDF_File, ObjectStreams)
{
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.ObjectStream(10, {{2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
                          {3, "<</Type/Page/Parent 2 0 R>>"},
                          {4, "(in the stream)"}});
    // 11 holds itself; 12 and 13 hold each other; 14 lists 30 though the table sends 31 there.
    pdf.ObjectStream(11, {{11, "(self)"}});
    pdf.ObjectStream(12, {{13, "(twelve)"}});
    pdf.ObjectStream(13, {{12, "(thirteen)"}});
    pdf.ObjectStream(14, {{30, "(thirty)"}}, "/N 1000000");
    // 15 is said to lie in object 1, which is a dictionary.
    std::string rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1}) +
                       PdfFixture::Row({1, 4, 2}, {2, 10, 0}) + PdfFixture::Row({1, 4, 2}, {2, 10, 1}) +
                       PdfFixture::Row({1, 4, 2}, {2, 10, 2}) + pdf.InUseRows({10}) +
                       PdfFixture::Row({1, 4, 2}, {2, 11, 0}) + PdfFixture::Row({1, 4, 2}, {2, 13, 0}) +
                       PdfFixture::Row({1, 4, 2}, {2, 12, 0}) + pdf.InUseRows({14}) +
                       PdfFixture::Row({1, 4, 2}, {2, 1, 0}) + PdfFixture::Row({1, 4, 2}, {2, 14, 0}) +
                       PdfFixture::Row({1, 4, 2}, {2, 14, 0});
    uint64_t xref = pdf.XrefStream(20, rows, "/W[1 4 2]/Size 21/Index[0 5 10 6 30 2]/Root 1 0 R");
    pdf.StartXref(xref);

    auto open = Open(pdf);
    CPDF_File& file = open->file;
    EXPECT_EQ(file.GetXrefTable()->Count_In_Use(), 12);
    EXPECT_EQ(file.GetXrefTable()->GetIndex(), (std::vector<int32_t>{0, 5, 10, 6, 30, 2}));
    EXPECT_EQ(Written(file.LoadObjByRef(3, 0)), "<</Parent 2 0 R/Type/Page>>");
    EXPECT_EQ(Written(file.LoadObjByRef(4, 0)), "(in the stream)");
    EXPECT_EQ(Written(file.LoadObjByRef(2, 0)), "<</Count 1/Kids[3 0 R]/Type/Pages>>");
    // The object stream's data is released after each object taken from it.
    EXPECT_EQ(ObjectCast<PDFObjectStream>(file.LoadObjByRef(10, 0).get())->GetDataState(),
              StreamDataState::NotRead);
    for (uint32_t number : {11u, 12u, 13u, 15u, 31u})
        EXPECT_EQ(file.LoadObjByRef(number, 0)->GetType(), EPOT_Null) << number;
    EXPECT_EQ(Written(file.LoadObjByRef(30, 0)), "(thirty)");
}

// Reading every member of a large object stream decodes its data once, not once per member.
TEST(PDF_File, AnObjectStreamIsDecodedOnceForAllItsMembers)
{
    constexpr uint32_t kMembers = 10000;
    constexpr uint32_t kFirstMember = 100;
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    std::vector<std::pair<uint32_t, std::string>> members;
    std::string memberRows;
    for (uint32_t i = 0; i < kMembers; ++i) {
        members.push_back({kFirstMember + i, std::to_string(i)});
        memberRows += PdfFixture::Row({1, 4, 2}, {2, 10, i});
    }
    pdf.ObjectStream(10, members);
    const std::string rows =
        PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1}) + pdf.InUseRows({10}) + memberRows;
    pdf.StartXref(pdf.XrefStream(20, rows,
                                 "/W[1 4 2]/Size " + std::to_string(kFirstMember + kMembers) +
                                     "/Index[0 2 10 1 " + std::to_string(kFirstMember) + " " +
                                     std::to_string(kMembers) + "]/Root 1 0 R"));
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    for (uint32_t i = 0; i < kMembers; ++i) {
        const auto* value = ObjectCast<PDFObjectInt>(file.LoadObjByRef(kFirstMember + i, 0).get());
        ASSERT_NE(value, nullptr) << i;
        ASSERT_EQ(value->GetInteger(), i);
    }
    EXPECT_EQ(file.Get_Object_Stream_Decodes(), 1);
}

// A subsection that announces more entries than it has costs only the missing ones: the
// trailer after it is read as usual.
TEST(PDF_File, ASubsectionShorterThanItsCountEndsWhereItsEntriesDo)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    const uint64_t xref = pdf.Offset();
    pdf.Append("xref\n0 1000000\n" + PdfFixture::Entry(0, 65535, 'f') +
               PdfFixture::Entry(pdf.OffsetOf(1), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(2), 0, 'n') +
               PdfFixture::Entry(pdf.OffsetOf(3), 0, 'n') + "trailer\n<</Size 4/Root 1 0 R>>\n");
    pdf.StartXref(xref);
    auto open = Open(pdf);
    EXPECT_EQ(open->file.GetXrefTable()->Count_In_Use(), 3);
    EXPECT_EQ(Written(open->file.LoadObjByRef(3, 0)), "<</MediaBox[0 0 612 792]/Parent 2 0 R/Type/Page>>");
}

TEST(PDF_File, CrossReferenceStreamsAndHybridFiles)
{
    // A hybrid file: the table lists 1 to 3, its XRefStm stream adds the compressed 4; an
    // update section then replaces 4.
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.ObjectStream(5, {{4, "(compressed four)"}});
    uint64_t stm = pdf.XrefStream(6, pdf.InUseRows({5}) + PdfFixture::Row({1, 4, 2}, {2, 5, 0}),
                                  "/W[1 4 2]/Size 7/Index[5 1 4 1]");
    uint64_t table = pdf.ClassicSection({1, 2, 3}, "/Size 7/Root 1 0 R/XRefStm " + std::to_string(stm));
    pdf.StartXref(table);
    auto open = Open(pdf);
    EXPECT_EQ(open->file.Get_Xref_Offsets(), (std::vector<uint64_t>{table, stm}));
    EXPECT_EQ(Written(open->file.LoadObjByRef(4, 0)), "(compressed four)");
    EXPECT_EQ(open->file.GetXrefTable()->Count_In_Use(), 5);

    pdf.Object(4, "(updated four)");
    uint64_t update = pdf.ClassicSection({4}, "/Size 7/Root 1 0 R/Prev " + std::to_string(table), false);
    pdf.StartXref(update);
    auto updated = Open(pdf);
    EXPECT_EQ(updated->file.Get_Xref_Offsets(), (std::vector<uint64_t>{update, table, stm}));
    EXPECT_EQ(Written(updated->file.LoadObjByRef(4, 0)), "(updated four)");
}

TEST(PDF_File, NextObjectNumberNeverShadowsAnObject)
{
    struct Case
    {
        int size;
        uint32_t expected;
    };
    // The trailer's Size, unless the table holds a higher number.
    for (Case c : {Case{12, 12}, Case{3, 8}, Case{0, 8}}) {
        PdfFixture pdf;
        AddBasicObjects(pdf);
        pdf.Object(7, "(seven)");
        pdf.StartXref(pdf.ClassicSection({1, 2, 3, 7}, "/Size " + std::to_string(c.size) + "/Root 1 0 R"));
        auto open = Open(pdf);
        CPDF_File& file = open->file;
        std::shared_ptr<PDFObjectReference> added = file.Add_Object(std::make_shared<PDFObjectInt>(1));
        EXPECT_EQ(added->GetObjectNumber(), c.expected) << c.size;
        EXPECT_EQ(added->GetGeneration(), 0);
        EXPECT_EQ(file.Add_Object(std::make_shared<PDFObjectInt>(2))->GetObjectNumber(), c.expected + 1);
        EXPECT_EQ(Written(file.LoadObjByRef(7, 0)), "(seven)");
        EXPECT_EQ(Written(file.LoadObjByRef(c.expected, 0)), "1");
    }
}

// A reference to a number the file holds no object under reads as null; a new object must not
// take that number, or the reference would name the new object (a page tree listing a catalog as
// its page). The numbers named only inside an object stream count too.
TEST(PDF_File, NewObjectsSkipTheNumbersOfDanglingReferences)
{
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Extra 4 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R 6 0 R]/Count 2>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/Annots[9 0 R]>>");
    pdf.ObjectStream(5, {{4, "[12 0 R]"}});
    std::string rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1, 2, 3}) +
                       PdfFixture::Row({1, 4, 2}, {2, 5, 0}) + pdf.InUseRows({5});
    pdf.StartXref(pdf.XrefStream(8, rows, "/W[1 4 2]/Size 9/Index[0 6 8 1]/Info 10 0 R/Root 1 0 R"));
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 4; ++i)
        numbers.push_back(file.Add_Object(std::make_shared<PDFObjectInt>(i))->GetObjectNumber());
    // 9 (an annotation), 10 (the trailer's Info) and 12 (inside the object stream) name no
    // object; 8 is the cross-reference stream.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{11, 13, 14, 15}));
    for (uint32_t dangling : {6u, 9u, 10u, 12u})
        EXPECT_EQ(file.LoadObjByRef(dangling, 0)->GetType(), EPOT_Null) << dangling;
}

// The last member of an object stream often ends where the data ends: a name or keyword there
// is whole, not cut short.
TEST(PDF_File, TheLastMemberOfAnObjectStreamNeedsNoWhiteSpaceAfterIt)
{
    for (const std::string last : {"/DeviceGray", "true", "null", "612.5", "<</A/B>>"}) {
        PdfFixture pdf;
        AddBasicObjects(pdf);
        const std::string pairs = "4 0 5 4 ";
        pdf.Stream(6, "/Type/ObjStm/N 2/First " + std::to_string(pairs.size()), pairs + "(x) " + last);
        std::string rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1, 2, 3}) +
                           PdfFixture::Row({1, 4, 2}, {2, 6, 0}) + PdfFixture::Row({1, 4, 2}, {2, 6, 1}) +
                           pdf.InUseRows({6});
        pdf.StartXref(pdf.XrefStream(7, rows, "/W[1 4 2]/Size 8/Root 1 0 R"));
        auto open = Open(pdf);
        EXPECT_EQ(Written(open->file.LoadObjByRef(4, 0)), "(x)") << last;
        EXPECT_EQ(Written(open->file.LoadObjByRef(5, 0)), last == "<</A/B>>" ? "<</A/B>>" : last) << last;
    }
}

TEST(PDF_File, ReplacingAndMarkingObjects)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Object(4, "(generation three)", 3);
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    IndirectObjectCache& cache = *file.GetObjectCache();

    ASSERT_EQ(file.LoadObjByRef(4, 3)->GetType(), EPOT_Literal);
    file.Replace_Object(4, std::make_shared<PDFObjectInt>(44));
    EXPECT_EQ(cache.Loaded().count(4), 0u);
    EXPECT_EQ(cache.Changed().at(4)->GetReference().GetGeneration(), 3);
    EXPECT_EQ(Written(file.LoadObjByRef(4, 3)), "44");
    file.Replace_Object(4, std::make_shared<PDFObjectInt>(45));
    EXPECT_EQ(Written(file.LoadObjByRef(4, 3)), "45");
    // A number that was never loaded gets generation 0.
    file.Replace_Object(2, std::make_shared<PDFObjectNull>());
    EXPECT_EQ(cache.Changed().at(2)->GetReference().GetGeneration(), 0);

    std::shared_ptr<PDFObject> catalog = file.LoadObjByRef(1, 0);
    file.MarkChanged(1);
    EXPECT_EQ(cache.Changed().at(1)->GetObject().get(), catalog.get());
    EXPECT_EQ(cache.Loaded().count(1), 0u);

    // Cleared, the cache reads the file afresh.
    file.Clear_Object_Cache();
    EXPECT_TRUE(cache.Loaded().empty() && cache.Changed().empty());
    EXPECT_EQ(Written(file.LoadObjByRef(4, 3)), "(generation three)");
    EXPECT_NE(file.LoadObjByRef(1, 0).get(), catalog.get());
}

TEST(PDF_File, ThreadsShareOneCacheAndOneFile)
{
    // Streams of distinct data, longer than a read block: threads loading objects and reading
    // data at once each get the object everyone gets, and the bytes that lie at its position.
    const uint32_t count = 200;
    auto dataOf = [](uint32_t n) {
        std::string data;
        while (data.size() < 6000)
            data += "stream " + std::to_string(n) + " ";
        return data;
    };
    PdfFixture pdf;
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= count; ++n) {
        pdf.Stream(n, "/Next " + std::to_string(n % count + 1) + " 0 R", dataOf(n));
        numbers.push_back(n);
    }
    pdf.StartXref(pdf.ClassicSection(numbers, "/Size " + std::to_string(count + 1) + "/Root 1 0 R"));
    auto open = Open(pdf);
    const size_t threadCount = 4;
    std::vector<std::vector<PDFObject*>> seen(threadCount);
    std::vector<int> wrongData(threadCount, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t n = (i * 7 * (t + 1)) % count + 1;
                std::shared_ptr<PDFObject> object = open->file.LoadObjByRef(n, 0);
                seen[t].push_back(object.get());
                // Each thread reads the data of its own share of the streams.
                auto* stream = ObjectCast<PDFObjectStream>(object.get());
                if (stream && n % threadCount == t) {
                    std::unique_ptr<PDFObjectStream> copy = open->file.Copy_Stream(*stream);
                    bool read = open->file.Read_Copy(*copy);
                    std::string got(reinterpret_cast<const char*>(copy->GetData()), copy->GetDataLength());
                    wrongData[t] += !read || got != dataOf(n);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < threadCount; ++t) {
        EXPECT_EQ(wrongData[t], 0) << t;
        for (uint32_t i = 0; i < count; ++i) {
            PDFObject* object = open->file.LoadObjByRef((i * 7 * (t + 1)) % count + 1, 0).get();
            EXPECT_EQ(object->GetType(), EPOT_Stream);
            EXPECT_EQ(seen[t][i], object);
        }
    }
}

TEST(PDF_File, EncryptionThatCannotBeReadIsRefused)
{
    struct Case
    {
        const char* encrypt; // the Encrypt object
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        // A public-key handler, and an Encrypt entry that names no dictionary.
        {"<</Filter/Adobe.PubSec/SubFilter/adbe.pkcs7.s5/R 3/V 4/Recipients[<00>]>>", "",
         "9 Unsupported encryption: the Adobe.PubSec security handler (R3 V4) is not supported"},
        {"[/Standard]", "",
         "9 Unsupported encryption: the unnamed security handler (R0 V0) is not supported"},
        // The standard handler with a revision this engine does not read, and with U and O too
        // short to be checked.
        {"<</Filter/Standard/R 7/V 5/Length 256/P -4/O<00>/U<00>/OE<00>/UE<00>/Perms<00>>>", "",
         "9 Unsupported encryption: the Standard security handler (R7 V5) is not supported"},
        {"<</Filter/Standard/R 3/V 2/Length 128/P -4/O<00>/U<00>>>", "",
         "9 Unsupported encryption: the Standard security handler (R3 V2) is not supported"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf;
        AddBasicObjects(pdf);
        pdf.Object(4, c.encrypt);
        pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R/Encrypt 4 0 R/ID[<01><01>]"));
        auto open = Open(pdf);
        EXPECT_EQ(ErrorOf([&] { SettleFileSecurity(open->file, CAString(c.password)); }), c.error)
            << c.encrypt;
        EXPECT_FALSE(open->file.GetSecurity().IsEncrypted());
    }

    // A file qpdf encrypted opens with its password only.
    ZelkTest::ScratchFolder folder("encrypted");
    std::string plain = (folder / "plain.pdf").string();
    std::string encrypted = (folder / "encrypted.pdf").string();
    ZelkTest::WriteFile(plain, BasicFile().Bytes());
    ASSERT_EQ(ZelkTest::RunProcess(
                  {"qpdf", "--encrypt", "user", "owner", "256", "--force-R5", "--", plain, encrypted})
                  .exitCode,
              0);
    auto wrong = Open(encrypted);
    EXPECT_EQ(ErrorOf([&] { SettleFileSecurity(wrong->file, CAString("guess")); }), "14 Wrong password");
    EXPECT_FALSE(wrong->file.GetSecurity().IsEncrypted());
    auto right = Open(encrypted);
    SettleFileSecurity(right->file, CAString("user"));
    EXPECT_TRUE(right->file.GetSecurity().IsEncrypted());
    EXPECT_EQ(right->file.GetSecuritySettings().GetState(), SecurityState::Keep_Encryption);
}

TEST(PDF_File, ImageDataIsReadAsStored)
{
    // The data of the image codecs is handed to the image layer as stored: reading it from the
    // file puts it in the source state like any other stream's.
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Stream(4, "/Filter/DCTDecode/Width 1/Height 1", "\xFF\xD8\xFF\xD9");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    auto open = Open(pdf);
    auto held = std::static_pointer_cast<PDFObjectStream>(open->file.LoadObjByRef(4, 0));
    ASSERT_EQ(held->GetType(), EPOT_Stream);
    std::unique_ptr<PDFObjectStream> stream = open->file.Copy_Stream(*held);
    ASSERT_TRUE(open->file.Read_Copy(*stream));
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Source);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetDataLength()),
              "\xFF\xD8\xFF\xD9");
    // Without a security handler the source bytes are already the decrypted ones.
    EXPECT_TRUE(open->file.Decrypt_Copy(*stream));
    EXPECT_EQ(stream->GetDataState(), StreamDataState::Source);
    stream->FreeData();
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
    // A copy whose data was not read yet is read on the way to the decrypted state.
    std::unique_ptr<PDFObjectStream> again = open->file.Copy_Stream(*held);
    EXPECT_TRUE(open->file.Decrypt_Copy(*again));
    EXPECT_EQ(again->GetDataLength(), 4);
    // The file's own stream was never read.
    EXPECT_EQ(held->GetDataState(), StreamDataState::NotRead);
}

TEST(PDF_File, SavingStreamDataToAFile)
{
    std::string big = ZelkTest::PatternBytes(200000);
    std::string text = "Embedded text, Flate-compressed in the file.\n";
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Stream(4, "", big);
    pdf.Stream(5, "/Filter/FlateDecode", FlateEncode(AsBytes(text)));
    pdf.Stream(6, "", "");
    pdf.Stream(7, "/Filter/ASCIIHexDecode", "414243>");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5, 6, 7}, "/Size 8/Root 1 0 R"));
    auto open = Open(pdf);
    CPDF_File& file = open->file;
    ZelkTest::ScratchFolder folder("stream-files");
    auto save = [&](uint32_t number) {
        auto stream = std::static_pointer_cast<PDFObjectStream>(file.LoadObjByRef(number, 0));
        std::string path = (folder / ("s" + std::to_string(number))).string();
        bool saved = file.Save_Stream_To_File(CUString::FromUtf8(path), *stream);
        return saved ? ZelkTest::ReadFile(path) : std::string("(not saved)");
    };
    // Unfiltered data is copied in pieces of at most 65535 bytes; Flate data is inflated.
    EXPECT_EQ(save(4), big);
    EXPECT_EQ(save(5), text);
    EXPECT_EQ(save(6), "");
    // Only Flate data can go straight to a file.
    EXPECT_EQ(ErrorOf([&] { save(7); }), "15 Decode filter type incorrect");

    // A stream whose Length leaves the file is not saved.
    PDFObjectStream outside;
    outside.SetDataPosition(static_cast<uint64_t>(file.GetDiskFile().GetSize()) - 3);
    outside.SetLength(10);
    EXPECT_FALSE(file.Save_Stream_To_File(CUString::FromUtf8((folder / "outside").string()), outside));
}

namespace {

constexpr const char* kMeasuredFileVariable = "ZELK_MEASURED_FILE";

// How a traced run used the file at the path: the reads and the measurings (fstat in any form,
// statx, lseek) of each descriptor opened on it, from its open to its close, as strace logged
// them.
struct FileUse
{
    int opens = 0;
    int reads = 0;
    int measurings = 0;
};

FileUse UseOfFile(const std::string& log, const std::string& path)
{
    FileUse use;
    static const std::regex open(R"re(openat\(AT_FDCWD, "([^"]*)", [^)]*\) = (\d+))re");
    static const std::regex call(R"(\b(\w+)\((\d+)[,)])");
    std::set<std::string> watched;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, open)) {
            if (match[1] == path) {
                ++use.opens;
                watched.insert(match[2]);
            }
            continue;
        }
        if (!std::regex_search(line, match, call) || !watched.count(match[2]))
            continue;
        const std::string name = match[1];
        if (name == "close")
            watched.erase(match[2]);
        else if (name == "pread64" || name == "read")
            ++use.reads;
        else if (name == "fstat" || name == "newfstatat" || name == "statx" || name == "lseek")
            ++use.measurings;
    }
    return use;
}

} // namespace

// Run only under FileIsMeasuredOncePerOpen: reads every object and every stream of the file, and
// the whole file forwards and back through small blocks.
TEST(PDF_FileMeasuredRun, ReadsTheWholeFile)
{
    const char* path = std::getenv(kMeasuredFileVariable);
    if (!path)
        GTEST_SKIP() << "started by FileIsMeasuredOncePerOpen";
    auto open = Open(path);
    CPDF_File& file = open->file;
    for (const auto& [number, xref] : file.GetXrefTable()->GetEntries()) {
        if (auto* stream = ObjectCast<PDFObjectStream>(file.LoadObjByRef(number, xref.generation).get())) {
            std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(*stream);
            EXPECT_TRUE(file.Decode_Copy(*copy)) << number;
        }
    }
    CFile_Input_Buffer in(0, file.GetDiskFile(), 512);
    int64_t bytes = 0;
    char piece[200];
    for (int64_t got; (got = in.Read(piece, sizeof piece)) > 0;)
        bytes += got;
    EXPECT_EQ(bytes, file.GetDiskFile().GetSize());
    EXPECT_TRUE(in.IsExhausted());
    while (in.Tell() > 0)
        in.GetPrevChar();
}

// The size of a file open for reading is learnt when it is opened: the readers ask for it at every
// block (and the lexer at every token, to know whether it reached the end), and a system call each
// time made reading a large file measurably slower. This program is traced as it reads a file of
// a few thousand blocks; what it did with that file's descriptors is counted in strace's log.
TEST(PDF_File, FileIsMeasuredOncePerOpen)
{
    if (ZelkTest::RunProcess({"strace", "-V"}).exitCode != 0)
        GTEST_SKIP() << "strace is not installed";
    PdfFixture pdf;
    AddBasicObjects(pdf);
    std::vector<uint32_t> numbers = {1, 2, 3};
    for (uint32_t number = 4; number < 204; ++number) {
        pdf.Stream(number, "", ZelkTest::PatternBytes(8000 + number));
        numbers.push_back(number);
    }
    pdf.StartXref(pdf.ClassicSection(numbers, "/Size 204/Root 1 0 R"));
    const std::string path = pdf.Write("measured.pdf");
    ZelkTest::ScratchFolder folder("measured");
    const std::string log = (folder / "strace.log").string();
    const ZelkTest::ProcessResult run = ZelkTest::RunProcess(
        {"strace", "-f", "-qq", "-o", log, "-e",
         "trace=openat,close,read,pread64,fstat,newfstatat,statx,lseek", "-E",
         std::string(kMeasuredFileVariable) + "=" + path,
         // LeakSanitizer stops the program's threads through ptrace, which a traced program
         // cannot use.
         "-E", "ASAN_OPTIONS=detect_leaks=0", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=PDF_FileMeasuredRun.ReadsTheWholeFile"},
        120);
    if (run.exitCode != 0 && run.errorOutput.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "tracing is not permitted here: " << run.errorOutput;
    ASSERT_FALSE(run.timedOut) << "a system call per block or per byte slows a traced run down that much";
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    ASSERT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;

    const FileUse use = UseOfFile(ZelkTest::ReadFile(log), path);
    ASSERT_GE(use.opens, 1);
    // The walk alone reads the 1.6 MB file in blocks of 512 bytes, forwards and back.
    EXPECT_GT(use.reads, 3000);
    // The open checks the file is a regular one, and learns its size from the same answer.
    EXPECT_LE(use.measurings, use.opens) << use.reads << " reads through " << use.opens << " opens";
}

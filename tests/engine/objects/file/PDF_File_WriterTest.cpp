#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/DigitalSigner.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::DataOf;
using ZelkTest::DocumentDifference;
using ZelkTest::HoldStreamData;
using ZelkTest::Open;
using ZelkTest::OpenFile;
using ZelkTest::OpenWithPassword;
using ZelkTest::PdfFixture;
using ZelkTest::QpdfEncryption;
using ZelkTest::ScratchFolder;
using ZelkTest::StreamBytes;
using ZelkTest::Written;

namespace {

// A file made for writing, as the document makes its temporary file.
struct Output
{
    explicit Output(const std::filesystem::path& at) : path(at)
    {
        EXPECT_TRUE(file.Create(ZelkTest::WidePath(at)));
    }
    std::string Bytes() const { return ZelkTest::ReadFile(path); }
    std::filesystem::path path;
    CDisk_File file;
};

// Catalog 1, pages 2, page 3, Info 4 and object 5 that nothing refers to, with an ID so that the
// written bytes are fixed.
PdfFixture SmallFile(std::string_view junk = {})
{
    PdfFixture pdf("%PDF-1.4\n", junk);
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    pdf.Object(4, "<</Title(Small)/Producer(Zelk test)>>");
    pdf.Object(5, "<</Unused true>>");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R/Info 4 0 R/ID[<0102><0304>]"));
    return pdf;
}

// Catalog 1, pages 2 and one page 3 whose content is stream 4, with the entries and data given;
// junk before the header when asked.
PdfFixture OnePageFile(std::string_view streamEntries, std::string_view data, std::string_view junk = {})
{
    PdfFixture pdf("%PDF-1.4\n", junk);
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
    pdf.Stream(4, streamEntries, data);
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    return pdf;
}

// The numbers of the new table in the order of their offsets: the order they were written in.
std::vector<uint32_t> WrittenOrder(const CPDF_File& file)
{
    std::vector<std::pair<uint64_t, uint32_t>> byOffset;
    for (const auto& [number, entry] : file.GetXrefTable()->GetEntries())
        byOffset.emplace_back(entry.offset, number);
    std::sort(byOffset.begin(), byOffset.end());
    std::vector<uint32_t> order;
    for (const auto& [offset, number] : byOffset)
        order.push_back(number);
    return order;
}

// The catalog of an open file, to change it as the document does.
PDFObjectDictionary& Catalog(CPDF_File& file)
{
    const auto* root = ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot());
    const uint32_t number = root ? root->GetObjectNumber() : 0;
    auto* catalog = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(number, 0).get());
    EXPECT_NE(catalog, nullptr);
    file.MarkChanged(number);
    return *catalog;
}

// The process-wide progress record is left as a test found it: no stop flag, every value 0.
class PDF_File_Writer : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SaveProgress& progress = SaveProgress::Instance();
        progress.SetStopFlag(nullptr);
        progress.SetStage(0);
        progress.SetPercentage(0.0f);
        progress.SetStep(0.0f);
    }
    ScratchFolder m_folder{"writer"};
};

} // namespace

TEST_F(PDF_File_Writer, WritesTheReachableObjectsInAFixedLayout)
{
    auto open = Open(SmallFile().Write());
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    // Object 5 is gone; the table is one subsection 0 5 that starts with the free head, object 0;
    // Size is one above the highest number written; nothing follows "%%EOF".
    EXPECT_EQ(output.Bytes(), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
                              "1 0 obj\r\n<</Pages 2 0 R/Type/Catalog>>\r\nendobj\r\n"
                              "2 0 obj\r\n<</Count 1/Kids[3 0 R]/Type/Pages>>\r\nendobj\r\n"
                              "3 0 obj\r\n<</MediaBox[0 0 612 792]/Parent 2 0 R/Type/Page>>\r\nendobj\r\n"
                              "4 0 obj\r\n<</Producer(Zelk test)/Title(Small)>>\r\nendobj\r\n"
                              "xref\r\n"
                              "0 5\r\n"
                              "0000000000 65535 f\r\n"
                              "0000000015 00000 n\r\n"
                              "0000000063 00000 n\r\n"
                              "0000000117 00000 n\r\n"
                              "0000000185 00000 n\r\n"
                              "trailer\n"
                              "<</ID[<0102> <0304>]/Info 4 0 R/Root 1 0 R/Size 5>>"
                              "startxref\n"
                              "241\n"
                              "%%EOF");
    // The record describes the written file now.
    EXPECT_EQ(open->file.GetStartXref(), 241u);
    EXPECT_EQ(open->file.GetXrefTable()->GetEntries().size(), 4u);
    EXPECT_EQ(open->file.Get_Xref_Offsets(), std::vector<uint64_t>{241});
    EXPECT_TRUE(output.file.IsOpen());

    // The version written is the one the document sets.
    open->file.SetVersion(1, 7);
    Output again(m_folder / "again.pdf");
    ASSERT_TRUE(open->file.Save(again.file));
    EXPECT_EQ(again.Bytes().substr(0, 9), "%PDF-1.7\n");
}

TEST_F(PDF_File_Writer, ObjectsAreWrittenDepthFirstLastReferenceFirst)
{
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 9 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R 6 0 R]/Count 2>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
    pdf.Stream(4, "", "BT ET");
    pdf.Object(6, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 7 0 R>>/XObject<</X 8 0 R>>>>>>");
    pdf.Object(7, "<</Type/Font>>");
    pdf.Object(8, "<</Type/XObject>>");
    pdf.Object(9, "<</Type/Outlines>>");
    // Info reaches 10 and the page 3 that Root reached already.
    pdf.Object(11, "<</Title(T)/Extra 10 0 R/Again 3 0 R>>");
    pdf.Object(10, "(extra)");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, "/Size 12/Root 1 0 R/Info 11 0 R"));
    auto open = Open(pdf.Write());
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    // In the catalog Outlines 9 comes before Pages 2 (keys in byte order), so the page tree goes
    // first and 9 after it; in the pages, 6 before 3; in page 6, the XObject 8 before the font 7;
    // then what only Info reaches.
    EXPECT_EQ(WrittenOrder(open->file), (std::vector<uint32_t>{1, 2, 6, 8, 7, 3, 4, 9, 11, 10}));
    auto reread = Open(output.path.string());
    EXPECT_EQ(Written(*reread->file.LoadObjByRef(6, 0)),
              "<</Parent 2 0 R/Resources<</Font<</F1 7 0 R>>/XObject<</X 8 0 R>>>>/Type/Page>>");
}

// A save follows references, which may lead through many object streams and back again: each
// stream is decoded once all the same, however many more than the usual few kept there are.
TEST_F(PDF_File_Writer, EachObjectStreamIsDecodedOnceBySaveWhateverTheOrderOfItsMembers)
{
    constexpr uint32_t kStreams = 40; // well past the streams kept when not saving
    constexpr uint32_t kFirstStream = 10, kFirstA = 100, kFirstB = 200;
    // Stream k holds A_k and B_k; the catalog reaches every A through 2, then every B through 3,
    // so that the save meets each stream twice, the other streams between.
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/A 2 0 R/B 3 0 R>>");
    std::string as, bs, rows;
    for (uint32_t k = 0; k < kStreams; ++k) {
        as += std::to_string(kFirstA + k) + " 0 R ";
        bs += std::to_string(kFirstB + k) + " 0 R ";
        pdf.ObjectStream(kFirstStream + k, {{kFirstA + k, "(a" + std::to_string(k) + ")"},
                                            {kFirstB + k, "(b" + std::to_string(k) + ")"}});
    }
    pdf.Object(2, "[" + as + "]");
    pdf.Object(3, "[" + bs + "]");
    std::vector<uint32_t> streams;
    for (uint32_t k = 0; k < kStreams; ++k)
        streams.push_back(kFirstStream + k);
    rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1, 2, 3}) + pdf.InUseRows(streams);
    for (uint32_t member : {0u, 1u})
        for (uint32_t k = 0; k < kStreams; ++k)
            rows += PdfFixture::Row({1, 4, 2}, {2, kFirstStream + k, member});
    const std::string count = std::to_string(kStreams);
    pdf.StartXref(pdf.XrefStream(kFirstStream + kStreams, rows,
                                 "/W[1 4 2]/Size " + std::to_string(kFirstB + kStreams) + "/Index[0 4 " +
                                     std::to_string(kFirstStream) + " " + count + " " +
                                     std::to_string(kFirstA) + " " + count + " " + std::to_string(kFirstB) +
                                     " " + count + "]/Root 1 0 R"));
    auto open = Open(pdf.Write());
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    EXPECT_EQ(open->file.Get_Object_Stream_Decodes(), static_cast<int64_t>(kStreams));
    auto reread = Open(output.path.string());
    for (uint32_t k = 0; k < kStreams; ++k) {
        EXPECT_EQ(Written(*reread->file.LoadObjByRef(kFirstA + k, 0)), "(a" + std::to_string(k) + ")");
        EXPECT_EQ(Written(*reread->file.LoadObjByRef(kFirstB + k, 0)), "(b" + std::to_string(k) + ")");
    }
}

TEST_F(PDF_File_Writer, ReferencesToNoObjectStayAndGetNoEntry)
{
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Missing 40 0 R/Free 5 0 R/Empty 6 0 R/Null 7 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R>>");
    pdf.Object(6, ""); // "6 0 obj\nendobj": an empty object
    pdf.Object(7, "null");
    uint64_t xref = pdf.Offset();
    pdf.Append("xref\n0 8\n" + PdfFixture::Entry(0, 65535, 'f') + PdfFixture::Entry(pdf.OffsetOf(1), 0, 'n') +
               PdfFixture::Entry(pdf.OffsetOf(2), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(3), 0, 'n') +
               PdfFixture::Entry(0, 0, 'f') + PdfFixture::Entry(0, 1, 'f') +
               PdfFixture::Entry(pdf.OffsetOf(6), 0, 'n') + PdfFixture::Entry(pdf.OffsetOf(7), 0, 'n') +
               "trailer\n<</Size 8/Root 1 0 R>>\n");
    pdf.StartXref(xref);
    auto open = Open(pdf.Write());
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    EXPECT_EQ(WrittenOrder(open->file), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_NE(output.Bytes().find("1 0 obj\r\n<</Empty 6 0 R/Free 5 0 R/Missing 40 0 R/Null 7 0 R/Pages 2 0 R"
                                  "/Type/Catalog>>\r\nendobj"),
              std::string::npos);
}

TEST_F(PDF_File_Writer, HeaderAfterJunkIsWrittenAtTheStartAndObjectsReadBackAtTheirNewOffsets)
{
    const std::string source = OnePageFile("", "q 1 0 0 1 0 0 cm Q", std::string(100, 'j')).Write();
    auto open = Open(source);
    ASSERT_EQ(open->file.GetHeaderOffset(), 100);
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    EXPECT_EQ(output.Bytes().rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_EQ(open->file.GetHeaderOffset(), 0);

    // Objects read afresh come from the written file.
    open->file.Clear_Object_Cache();
    auto* page = ObjectCast<PDFObjectDictionary>(open->file.LoadObjByRef(3, 0).get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Written(*page), "<</Contents 4 0 R/Parent 2 0 R/Type/Page>>");
    auto* stream = ObjectCast<PDFObjectStream>(open->file.LoadObjByRef(4, 0).get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(StreamBytes(open->file, *stream), "q 1 0 0 1 0 0 cm Q");
    EXPECT_EQ(stream->GetDataPosition(), open->file.GetXrefTable()->GetEntries().Find(4)->offset +
                                             std::string("4 0 obj\r\n<</Length 18>>stream\r\n").size());
}

TEST_F(PDF_File_Writer, StreamsAreWrittenWithTheirDataAndTheHeldObjectsStayAsTheyWere)
{
    const std::string content = "BT /F1 12 Tf (Hello) Tj ET";
    const std::string packed = FlateEncode(AsBytes(content));
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/Contents[4 0 R 5 0 R 7 0 R]>>");
    // A Length held in another object, and a stream read from the file with Flate.
    pdf.Object(4, "<</Length 6 0 R>>\nstream\nq Q\nendstream");
    pdf.Object(6, "3");
    pdf.Stream(5, "/Filter/FlateDecode", packed);
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5, 6}, "/Size 8/Root 1 0 R"));
    auto open = Open(pdf.Write());
    CPDF_File& file = open->file;

    // Object 5 decoded for drawing: its decoded data is what is written (compressed again).
    auto held = std::static_pointer_cast<PDFObjectStream>(file.LoadObjByRef(5, 0));
    ASSERT_TRUE(HoldStreamData(file, *held, StreamDataState::Decoded));
    const uint64_t heldPosition = held->GetDataPosition();
    // Object 7 made in memory with decoded data.
    auto made = std::make_shared<PDFObjectStream>();
    made->SetData("0 0 m 10 10 l S");
    made->SetDataState(StreamDataState::Decoded);
    made->SetReleasable(false);
    file.Replace_Object(7, made);

    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(file.Save(output.file));
    // The objects in memory were copied for writing, not written themselves: they keep their
    // data, and the stream read from the file finds its data where it was written.
    EXPECT_EQ(held->GetDataState(), StreamDataState::Decoded);
    EXPECT_NE(held->GetDataPosition(), heldPosition);
    EXPECT_EQ(made->GetDataState(), StreamDataState::Decoded);
    EXPECT_EQ(DataOf(*made), "0 0 m 10 10 l S");

    auto reread = Open(output.path.string());
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {4, "q Q"}, {5, content}, {6, ""}, {7, "0 0 m 10 10 l S"}};
    for (const auto& [number, data] : expected) {
        SCOPED_TRACE(number);
        std::shared_ptr<PDFObject> object = reread->file.LoadObjByRef(number, 0);
        if (number == 6) {
            EXPECT_EQ(Written(*object), "3"); // the Length object is reached and kept
            continue;
        }
        auto* stream = ObjectCast<PDFObjectStream>(object.get());
        ASSERT_NE(stream, nullptr);
        if (number == 5) {
            EXPECT_EQ(held->GetDataPosition(), stream->GetDataPosition());
        }
        EXPECT_EQ(StreamBytes(reread->file, *stream, StreamDataState::Decoded), data);
    }
}

// Stored bytes larger than one copy block, read back exactly; one with a Length past the end of
// the file fails the save instead of being cut short.
TEST_F(PDF_File_Writer, StoredStreamBytesAreCopiedWholeAcrossBlocks)
{
    std::string bytes(200001, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    auto open = Open(OnePageFile("/Filter/ASCIIHexDecode/Extra[1 2]", bytes).Write());
    Output output(m_folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    auto reread = Open(output.path.string());
    auto* stream = ObjectCast<PDFObjectStream>(reread->file.LoadObjByRef(4, 0).get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetLength(), 200001);
    ASSERT_NE(stream->GetFilter(), nullptr);
    EXPECT_NE(stream->Get("Extra"), nullptr);
    EXPECT_EQ(StreamBytes(reread->file, *stream), bytes);

    PdfFixture damaged;
    damaged.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    damaged.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    damaged.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
    damaged.Object(4, "<</Length 3>>\nstream\nq Q\nendstream");
    damaged.StartXref(damaged.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    auto cut = Open(damaged.Write());
    // The held stream now claims more bytes than the file holds.
    auto* held = ObjectCast<PDFObjectStream>(cut->file.LoadObjByRef(4, 0).get());
    ASSERT_NE(held, nullptr);
    held->SetLength(50000000);
    Output failed(m_folder / "failed.pdf");
    ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { cut->file.Save(failed.file); });
    EXPECT_EQ(error.code, 21);
}

TEST_F(PDF_File_Writer, StreamDataThatCannotBeReadFailsTheSave)
{
    const std::string source = SmallFile().Write();
    auto open = Open(source);
    PDFObjectDictionary dictionary;
    dictionary.Set(CAString("Length"), PDFObjectInt(10));
    auto lost = std::make_shared<PDFObjectStream>(dictionary);
    lost->SetDataPosition(1000000); // beyond the end of the file
    open->file.Replace_Object(3, lost);
    CPDF_Xref_Table* before = open->file.GetXrefTable();
    Output output(m_folder / "out.pdf");
    ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { open->file.Save(output.file); });
    EXPECT_EQ(error.code, 21);
    EXPECT_TRUE(error.HasLine("Message: Can't load stream"));
    EXPECT_EQ(open->file.GetXrefTable(), before);
}

// A save into the very file the document is read from (under any path) would empty it before
// reading the objects nobody holds: nothing is written, and the file still reads as before.
TEST_F(PDF_File_Writer, ASaveIntoTheFileItReadsWritesNothing)
{
    const std::string source = SmallFile().Write();
    const std::string bytes = ZelkTest::ReadFile(source);
    auto open = Open(source);
    std::filesystem::create_symlink(source, m_folder / "link.pdf");
    CDisk_File output;
    ASSERT_TRUE(output.Open(ZelkTest::WidePath(m_folder / "link.pdf"), false));
    CPDF_Xref_Table* before = open->file.GetXrefTable();
    EXPECT_FALSE(open->file.Save(output));
    EXPECT_EQ(open->file.GetXrefTable(), before);
    EXPECT_EQ(ZelkTest::ReadFile(source), bytes);
    EXPECT_EQ(Written(*open->file.LoadObjByRef(4, 0)), "<</Producer(Zelk test)/Title(Small)>>");
}

TEST_F(PDF_File_Writer, SizeIsOneAboveTheHighestNumberWrittenAndNewNumbersStayFresh)
{
    struct Case
    {
        const char* name;
        std::function<void(CPDF_File&)> change;
        const char* size;
    };
    const std::vector<Case> cases = {
        // Object 5, which nothing reaches, is not written and not counted.
        {"as read", [](CPDF_File&) {}, "/Size 5>>"},
        // A new object that nothing reaches is dropped too.
        {"added, unreachable", [](CPDF_File& file) { file.Add_Object(std::make_shared<PDFObjectInt>(1)); },
         "/Size 5>>"},
        // An object placed under a number above Size and reached from the catalog.
        {"placed above Size",
         [](CPDF_File& file) {
             file.Replace_Object(40, std::make_shared<PDFObjectInt>(2));
             Catalog(file).Set(CAString("Extra"), PDFObjectReference(40, 0));
         },
         "/Size 41>>"},
    };
    const std::string source = SmallFile().Write();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto open = Open(source);
        c.change(open->file);
        const uint32_t nextBefore = open->file.GetObjectCache()->GetNextNumber();
        Output output(m_folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        EXPECT_NE(output.Bytes().find(c.size), std::string::npos);
        // Readers find Size and the table in agreement.
        const auto check = ZelkTest::RunProcess({"qpdf", "--check", output.path.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        // A number handed out in this session is never handed out again.
        EXPECT_EQ(open->file.GetObjectCache()->GetNextNumber(), nextBefore);
        EXPECT_EQ(open->file.Add_Object(std::make_shared<PDFObjectInt>(3))->GetObjectNumber(), nextBefore);
    }
}

TEST_F(PDF_File_Writer, WithoutACatalogNothingIsWritten)
{
    for (const char* trailer : {"/Size 4", "/Size 4/Root 9 0 R", "/Size 4/Root<</Type/Catalog>>"}) {
        SCOPED_TRACE(trailer);
        PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.Object(2, "<</Type/Pages/Kids[]/Count 0>>");
        pdf.StartXref(pdf.ClassicSection({1, 2}, trailer));
        auto open = Open(pdf.Write());
        Output output(m_folder / "out.pdf");
        ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { open->file.Save(output.file); });
        EXPECT_EQ(error.code, 33);
        EXPECT_TRUE(error.HasLine("Message: Document Catalog root entry not found"));
    }
}

namespace {

// A lock that sets the save's stop flag once it has been entered a number of times: the file
// enters it for every object it loads, so the flag is set in the middle of the save.
class StopAfterLoads : public CriticalSection
{
public:
    StopAfterLoads(int loads, std::atomic<bool>& flag) : m_loads(loads), m_flag(flag) {}
    bool Enter() override
    {
        if (m_armed && --m_loads == 0)
            m_flag = true;
        return CriticalSection::Enter();
    }
    void Arm() { m_armed = true; }

private:
    int m_loads;
    std::atomic<bool>& m_flag;
    bool m_armed = false;
};

} // namespace

TEST_F(PDF_File_Writer, TheStopFlagAbortsBetweenObjectsAndKeepsTheTable)
{
    const std::string source = SmallFile(std::string(40, 'j')).Write();
    for (int loads : {1, 3}) {
        SCOPED_TRACE(loads);
        std::atomic<bool> stop{false};
        StopAfterLoads lock(loads, stop);
        auto open = Open(source, &lock);
        lock.Arm();
        CPDF_Xref_Table* table = open->file.GetXrefTable();
        const uint64_t startXref = open->file.GetStartXref();
        SaveProgress::Instance().SetStopFlag(&stop);
        Output output(m_folder / "out.pdf");
        ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { open->file.Save(output.file); });
        EXPECT_EQ(error.code, 0);
        EXPECT_TRUE(error.HasLine("Message: Abort save thread"));
        EXPECT_EQ(SaveProgress::Instance().GetStage(), SaveProgress::kStageObjects);
        EXPECT_EQ(open->file.GetXrefTable(), table);
        EXPECT_EQ(table->Count_In_Use(), 5);
        EXPECT_EQ(open->file.GetStartXref(), startXref);
        EXPECT_EQ(open->file.GetHeaderOffset(), 40);
        // Only the objects loaded before the flag was set were written.
        EXPECT_EQ(output.Bytes().find("xref"), std::string::npos);
        EXPECT_EQ(output.Bytes().find(std::to_string(loads + 1) + " 0 obj"), std::string::npos);
        SaveProgress::Instance().SetStopFlag(nullptr);
    }
}

TEST_F(PDF_File_Writer, ProgressIsReportedAsTheSaveGoes)
{
    auto open = Open(SmallFile().Write());
    Output output(m_folder / "out.pdf");
    SaveProgress& progress = SaveProgress::Instance();
    ASSERT_TRUE(open->file.Save(output.file));
    EXPECT_EQ(progress.GetStage(), SaveProgress::kStageTable);
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 100.0f);
    EXPECT_FLOAT_EQ(progress.GetStep(), 100.0f / 5); // five objects in use in the file read
    // The percentage never passes 100, whatever the number of objects written.
    progress.SetPercentage(99.0f);
    progress.AddStep();
    EXPECT_FLOAT_EQ(progress.GetPercentage(), 100.0f);
}

TEST_F(PDF_File_Writer, AWriteErrorFailsTheSaveAndKeepsTheTable)
{
    // Enough data that the file passes the size limit the child process runs under.
    auto open = Open(OnePageFile("", ZelkTest::PatternBytes(400000)).Write());

    // Limits just below the header, inside the objects and inside the table's last block.
    for (rlim_t limit : {rlim_t{8}, rlim_t{100000}, rlim_t{400000}}) {
        SCOPED_TRACE(limit);
        Output output(m_folder / "out.pdf");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The file-size limit: writes past it fail rather than end the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit fileSize{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            CPDF_Xref_Table* table = open->file.GetXrefTable();
            int result = 10;
            try {
                result = open->file.Save(output.file) ? 11 : 12;
            } catch (const CBuffer_Exception& error) {
                result = error.GetCode() == 5 && open->file.GetXrefTable() == table ? 0 : 13;
            } catch (...) {
                result = 14;
            }
            ::_exit(result);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LE(output.Bytes().size(), limit);
    }
}

namespace {

// A signer that looks at the file it is given and answers as told.
class TestSigner : public DigitalSigner
{
public:
    explicit TestSigner(bool result) : m_result(result) {}
    bool Sign(const CUString& path, const PDFObjectHexSignature& contents,
              const PDFObjectArraySignature& byteRange) override
    {
        ++calls;
        std::string bytes = ZelkTest::ReadFile(path.ToUtf8());
        size_t hex = static_cast<size_t>(contents.HexSignaturePosition());
        size_t array = static_cast<size_t>(byteRange.ArraySignaturePosition());
        atContents = bytes.substr(hex, 10);
        atByteRange = bytes.substr(array, 2);
        endsWithEof = bytes.size() >= 6 && bytes.substr(bytes.size() - 6) == "\n%%EOF";
        return m_result;
    }

    int calls = 0;
    std::string atContents;
    std::string atByteRange;
    bool endsWithEof = false;

private:
    bool m_result;
};

// Places a signature dictionary holding the two placeholders under the catalog's /Sig, as the
// signature layer does.
void PlaceSignature(CPDF_File& file, bool reachable = true)
{
    auto signature = std::make_shared<PDFObjectDictionary>();
    signature->Set(CAString("Contents"), *file.Create_Signature_Contents("\0\0\0\0", 4));
    signature->Set(CAString("ByteRange"), *file.Create_Signature_ByteRange());
    std::shared_ptr<PDFObjectReference> reference = file.Add_Object(signature);
    if (reachable)
        Catalog(file).Set(CAString("Sig"), *reference);
}

} // namespace

TEST_F(PDF_File_Writer, SigningRunsOnTheWrittenFileAndItsFailureIsReported)
{
    const std::string source = SmallFile().Write();
    struct Case
    {
        const char* name;
        bool signerResult;
        bool reachable;
        bool saved;
        int calls;
    };
    for (Case c : {Case{"signed", true, true, true, 1}, Case{"signer fails", false, true, false, 1},
                   Case{"placeholders not written", true, false, false, 0}}) {
        SCOPED_TRACE(c.name);
        auto open = Open(source);
        auto signer = std::make_unique<TestSigner>(c.signerResult);
        TestSigner& seen = *signer;
        open->file.Set_Signer(std::move(signer));
        PlaceSignature(open->file, c.reachable);
        CPDF_Xref_Table* before = open->file.GetXrefTable();
        Output output(m_folder / "out.pdf");
        EXPECT_EQ(open->file.Save(output.file), c.saved);
        EXPECT_EQ(seen.calls, c.calls);
        EXPECT_EQ(SaveProgress::Instance().GetStage(), SaveProgress::kStageSigning);
        // Either way the placeholders are released and the file is open for reading again.
        EXPECT_TRUE(output.file.IsOpen());
        int64_t ignored = 0;
        EXPECT_FALSE(output.file.Write("x", 1, ignored));
        if (c.saved) {
            EXPECT_EQ(seen.atContents, "<00000000>");
            EXPECT_EQ(seen.atByteRange, "[]");
            EXPECT_TRUE(seen.endsWithEof);
            EXPECT_NE(open->file.GetXrefTable(), before);
        } else {
            // A file that should have been signed and is not is no saved file.
            EXPECT_EQ(open->file.GetXrefTable(), before);
        }
        // The next save signs nothing.
        Output again(m_folder / "again.pdf");
        EXPECT_TRUE(open->file.Save(again.file));
        EXPECT_EQ(seen.calls, c.calls);
    }

    // The engine's own signer holds no key: a save that asks for a signature fails.
    auto open = Open(source);
    PlaceSignature(open->file);
    Output output(m_folder / "out.pdf");
    EXPECT_FALSE(open->file.Save(output.file));
}

TEST_F(PDF_File_Writer, AnEncryptedFileKeepsItsEncryption)
{
    struct Case
    {
        const char* file;
        const char* password;
        const char* revision;
    };
    const Case cases[] = {
        {"qpdf_qpdf/c-r2.pdf", "user1", "R = 2"}, // RC4 40, object streams
        {"MatthiasValvekens_pyHanko/minimal-rc4.pdf", "usersecret", "R = 3"},
        {"Hopding_pdf-lib/encrypted_new.pdf", "1234", "R = 4"}, // AES-128, object streams
        {"qpdf_qpdf/c-r5-in.pdf", "user3", "R = 5"},            // AES-256
        {"py-pdf_pypdf/encrypted_doc_no_id.pdf", "", "R = 2"},  // no ID: the key used none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input = ZelkTest::CorpusFolder() + "/" + c.file;
        auto open = OpenWithPassword(input, c.password);
        ASSERT_EQ(open->file.GetSecuritySettings().GetState(), SecurityState::Keep_Encryption);
        Output output(m_folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        EXPECT_EQ(QpdfEncryption(output.path, c.password), c.revision);
        EXPECT_NE(ZelkTest::RunProcess(
                      {"qpdf", "--password=" + std::string(c.password), "--check", output.path.string()})
                      .exitCode,
                  2);
        auto original = OpenWithPassword(input, c.password);
        auto written = OpenWithPassword(output.path.string(), c.password);
        EXPECT_EQ(DocumentDifference(original->file, written->file), "");
    }
}

TEST_F(PDF_File_Writer, EncryptionRemovedOrMadeNew)
{
    const std::string encrypted = ZelkTest::CorpusFolder() + "/qpdf_qpdf/c-r2.pdf";
    const std::string plain = SmallFile().Write();
    struct Case
    {
        const char* name;
        std::string input;
        const char* password;
        const char* newUser; // "" with "" for the owner: no encryption
        int32_t revision;
        const char* shown;
    };
    const Case cases[] = {
        {"removed", encrypted, "user1", "", 0, "File is not encrypted"},
        {"new over old", encrypted, "user1", "fresh", 3, "R = 3"},
        {"new on a plain file", plain, "", "fresh", 4, "R = 4"},
        {"new revision 5", plain, "", "fresh", 5, "R = 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto open = OpenWithPassword(c.input, c.password);
        const auto* ids = ObjectCast<PDFObjectArray>(open->file.GetXrefTable()->GetID());
        ASSERT_NE(ids, nullptr);
        const CAString id = static_cast<const PDFObjectString*>(ids->At(0))->GetString();
        open->file.GetSecuritySettings().SetPasswords(
            CAString(c.newUser), CAString(*c.newUser ? "owner" : ""), id, -1028, true, 16, c.revision);
        Output output(m_folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        EXPECT_EQ(QpdfEncryption(output.path, c.newUser), c.shown);
        if (c.revision == 0)
            EXPECT_EQ(output.Bytes().find("/Encrypt"), std::string::npos);
        else
            EXPECT_EQ(output.Bytes().find("(Small)"), std::string::npos); // strings are ciphered
        auto original = OpenWithPassword(c.input, c.password);
        auto written = OpenWithPassword(output.path.string(), c.newUser);
        EXPECT_EQ(DocumentDifference(original->file, written->file), "");
        // The file's security record now reads the written file.
        EXPECT_EQ(open->file.GetSecurity().IsEncrypted(), c.revision != 0);
        if (c.revision != 0) {
            EXPECT_EQ(open->file.GetSecurity().GetRevision(), c.revision);
        }
    }
}

namespace {

using HeldObjects = std::map<uint32_t, std::shared_ptr<PDFObject>>;

// Every object the file's table lists in use, loaded as a document holds them; stream data is
// brought to the state given (NotRead leaves it in the file).
HeldObjects LoadAll(CPDF_File& file, StreamDataState state = StreamDataState::NotRead)
{
    HeldObjects held;
    for (const auto& [number, entry] : file.GetXrefTable()->GetEntries())
        if (entry.type == 1 || entry.type == 2)
            held[number] = file.LoadObjByRef(number, 0);
    for (const auto& [number, object] : held) {
        auto* stream = ObjectCast<PDFObjectStream>(object.get());
        if (stream && state != StreamDataState::NotRead)
            HoldStreamData(file, *stream, state);
    }
    return held;
}

// What a reader gets of an object: its written form or, for a stream, its dictionary with the
// filters, its bytes as stored and its decoded bytes, both read afresh from the file.
std::string ReadBack(CPDF_File& file, const PDFObject& object)
{
    const auto* stream = ObjectCast<PDFObjectStream>(&object);
    if (!stream)
        return Written(*object.Clone());
    std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(*stream);
    copy->TakeData();
    std::string decoded;
    const bool decodes = file.Read_Decoded_Data(*copy, decoded);
    const std::string form = Written(*copy->Clone());
    const bool stored = file.Read_Copy(*copy);
    return form + "\nstored " + (stored ? DataOf(*copy) : "(none)") + "\ndecoded " +
           (decodes ? decoded : "(none)");
}

// The numbers whose objects read differently through the file than through the expected one
// (a file opened afresh): the held objects given, or else every object of the expected table.
// A held stream that the expected file does not hold must read no data at all.
std::string Mismatches(CPDF_File& file, CPDF_File& expected, const HeldObjects* held = nullptr,
                       uint32_t skip = 0)
{
    std::string found;
    XrefEntry entry;
    if (held) {
        for (const auto& [number, object] : *held) {
            if (number == skip)
                continue;
            if (expected.GetXrefTable()->FindEntry(number, entry)) {
                if (ReadBack(file, *object) != ReadBack(expected, *expected.LoadObjByRef(number, 0)))
                    found += " " + std::to_string(number);
            } else if (object->GetType() == EPOT_Stream &&
                       ReadBack(file, *object).find("\nstored (none)\n") == std::string::npos) {
                found += " " + std::to_string(number) + " (not written)";
            }
        }
        return found;
    }
    for (const auto& [number, expectedEntry] : expected.GetXrefTable()->GetEntries()) {
        if (expectedEntry.type != 1 && expectedEntry.type != 2)
            continue;
        if (!file.GetXrefTable()->FindEntry(number, entry) ||
            ReadBack(file, *file.LoadObjByRef(number, 0)) !=
                ReadBack(expected, *expected.LoadObjByRef(number, 0)))
            found += " " + std::to_string(number);
    }
    return found;
}

struct ReadBackCase
{
    const char* file;
    const char* password;
};

// Classic tables with LZW, and with Flate under a predictor; object streams with a
// cross-reference stream, plain and encrypted with AES.
const ReadBackCase kReadBackCases[] = {
    {"mozilla_pdf.js/bug864847.pdf", ""},
    {"pikepdf_pikepdf/pal.pdf", ""},
    {"mozilla_pdf.js/issue16067.pdf", ""},
    {"Hopding_pdf-lib/encrypted_new.pdf", "1234"},
};

} // namespace

// After a save the file reads the file it wrote: objects loaded afresh and the data of streams
// it held from before (not read, read as stored, or decoded), then again after a second save.
TEST_F(PDF_File_Writer, AfterASaveObjectsAndStreamDataAreReadFromTheWrittenFile)
{
    for (const ReadBackCase& c : kReadBackCases) {
        for (StreamDataState state :
             {StreamDataState::NotRead, StreamDataState::Source, StreamDataState::Decoded}) {
            SCOPED_TRACE(std::string(c.file) + ", held streams in state " +
                         std::to_string(static_cast<int>(state)));
            auto open = OpenWithPassword(ZelkTest::CorpusFolder() + "/" + c.file, c.password);
            HeldObjects held = LoadAll(open->file, state);
            for (const std::string note : {"first", "a longer note, which moves every object after it"}) {
                SCOPED_TRACE(note);
                Catalog(open->file).Set(CAString("ZelkNote"), PDFObjectLiteral(CAString(note)));
                const std::filesystem::path path = m_folder / (note.substr(0, 5) + ".pdf");
                // The output is closed once written: the file reads through its own descriptor.
                ASSERT_TRUE(ZelkTest::SaveFile(open->file, path));
                EXPECT_EQ(ZelkTest::QpdfCheckFailure(path, c.password), "");
                auto written = OpenWithPassword(path.string(), c.password);
                EXPECT_EQ(Mismatches(open->file, written->file, &held), "");
                open->file.Clear_Object_Cache();
                EXPECT_EQ(Mismatches(open->file, written->file), "");
                // What the next save starts from: every object loaded from the written file.
                held = LoadAll(open->file, state);
            }
        }
    }
}

namespace {

// A signer that fills the Contents placeholder in the written file, as a real signature does.
class FillingSigner : public DigitalSigner
{
public:
    bool Sign(const CUString& path, const PDFObjectHexSignature& contents,
              const PDFObjectArraySignature&) override
    {
        std::string bytes = ZelkTest::ReadFile(path.ToUtf8());
        bytes.replace(static_cast<size_t>(contents.HexSignaturePosition()), 10, "<0A0B0C0D>");
        ZelkTest::WriteFile(path.ToUtf8(), bytes);
        return true;
    }
};

} // namespace

TEST_F(PDF_File_Writer, AfterASignedSaveObjectsAreReadFromTheSignedFile)
{
    auto open = Open(OnePageFile("", "0 0 m 10 10 l S").Write());
    auto content = std::static_pointer_cast<PDFObjectStream>(open->file.LoadObjByRef(4, 0));
    open->file.Set_Signer(std::make_unique<FillingSigner>());
    PlaceSignature(open->file);
    const uint32_t signature = open->file.GetObjectCache()->GetNextNumber() - 1;
    Output output(m_folder / "signed.pdf");
    ASSERT_TRUE(open->file.Save(output.file));

    EXPECT_EQ(StreamBytes(open->file, *content), "0 0 m 10 10 l S");
    open->file.Clear_Object_Cache();
    auto* dictionary = ObjectCast<PDFObjectDictionary>(open->file.LoadObjByRef(signature, 0).get());
    ASSERT_NE(dictionary, nullptr);
    ASSERT_NE(dictionary->Get("Contents"), nullptr);
    EXPECT_EQ(Written(*dictionary->Get("Contents")->Clone()), "<0a0b0c0d>");
    auto written = Open(output.path.string());
    EXPECT_EQ(Mismatches(open->file, written->file), "");
}

// A save reads the objects nobody holds for itself alone: afterwards the cache holds what it
// held before (the same objects, reading the written file), and besides only what reading
// needed on the way (Lengths held in objects of their own, object streams, the Encrypt
// dictionary), never the whole document.
TEST_F(PDF_File_Writer, ASaveKeepsOnlyTheObjectsOthersHold)
{
    for (const ReadBackCase& c : kReadBackCases) {
        SCOPED_TRACE(c.file);
        const std::string input = ZelkTest::CorpusFolder() + "/" + c.file;
        // A content stream (a stream of no Type), to be held as a page holds its content.
        uint32_t content = 0;
        {
            auto probe = OpenWithPassword(input, c.password);
            for (const auto& [number, entry] : probe->file.GetXrefTable()->GetEntries()) {
                const auto* stream = ObjectCast<PDFObjectStream>(probe->file.LoadObjByRef(number, 0).get());
                if (entry.type == 1 && stream && !stream->Get("Type")) {
                    content = number;
                    break;
                }
            }
        }
        ASSERT_NE(content, 0u);
        auto open = OpenWithPassword(input, c.password);
        CPDF_File& file = open->file;
        Catalog(file).Set(CAString("ZelkNote"), PDFObjectLiteral(CAString("held")));
        const uint32_t root =
            ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot())->GetObjectNumber();
        HeldObjects held{{root, file.LoadObjByRef(root, 0)}, {content, file.LoadObjByRef(content, 0)}};

        const std::filesystem::path path = m_folder / "out.pdf";
        ASSERT_TRUE(ZelkTest::SaveFile(file, path));
        std::string others;
        for (const IndirectObjectCache::Map* map :
             {&file.GetObjectCache()->Loaded(), &file.GetObjectCache()->Changed()}) {
            for (const auto& [number, indirect] : *map) {
                const PDFObject* object = indirect->GetObject().get();
                if (held.count(number) != 0) {
                    EXPECT_EQ(object, held[number].get()) << number;
                    continue;
                }
                const auto* stream = ObjectCast<PDFObjectStream>(object);
                const auto* type = stream ? ObjectCast<PDFObjectName>(stream->Get("Type")) : nullptr;
                const bool objectStream = type && type->GetName().EqualsText("ObjStm");
                const auto* dictionary = ObjectCast<PDFObjectDictionary>(object);
                const bool encrypt = dictionary && dictionary->Get("O") && dictionary->Get("U");
                if (object->GetType() != EPOT_Int && !objectStream && !encrypt)
                    others += " " + std::to_string(number);
            }
        }
        EXPECT_EQ(others, "");
        auto written = OpenWithPassword(path.string(), c.password);
        EXPECT_EQ(Mismatches(file, written->file, &held), "");
        file.Clear_Object_Cache();
        EXPECT_EQ(Mismatches(file, written->file), "");
    }
}

namespace {

// A signer that, like a thread reading the document while it is saved, loads a stream the save
// has written but nobody held, before the save ends.
class LoadingSigner : public DigitalSigner
{
public:
    LoadingSigner(CPDF_File& file, uint32_t number) : m_file(file), m_number(number) {}
    bool Sign(const CUString&, const PDFObjectHexSignature&, const PDFObjectArraySignature&) override
    {
        loaded = m_file.LoadObjByRef(m_number, 0);
        return true;
    }
    std::shared_ptr<PDFObject> loaded;

private:
    CPDF_File& m_file;
    uint32_t m_number;
};

} // namespace

// A stream another reader took into the cache while the save wrote it reads its data where the
// save wrote it, as the streams held from before do.
TEST_F(PDF_File_Writer, AStreamLoadedDuringTheSaveReadsTheWrittenFile)
{
    auto open = Open(OnePageFile("", "0 0 m 10 10 l S", "junk before the header\n").Write());
    auto signer = std::make_unique<LoadingSigner>(open->file, 4);
    LoadingSigner& loading = *signer;
    open->file.Set_Signer(std::move(signer));
    PlaceSignature(open->file);
    Output output(m_folder / "signed.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    auto* content = ObjectCast<PDFObjectStream>(loading.loaded.get());
    ASSERT_NE(content, nullptr);
    auto written = Open(output.path.string());
    auto* expected = ObjectCast<PDFObjectStream>(written->file.LoadObjByRef(4, 0).get());
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(content->GetDataPosition(), expected->GetDataPosition());
    EXPECT_EQ(StreamBytes(open->file, *content), "0 0 m 10 10 l S");
}

// A save that fails leaves the file reading the file it was opened from, held streams and
// objects loaded afresh alike; the output the save could not write is left as it was.
TEST_F(PDF_File_Writer, AfterAFailedSaveObjectsAreStillReadFromTheOriginal)
{
    enum class Failure
    {
        Stopped,
        Unwritable,
        NotSigned
    };
    for (const ReadBackCase& c : {kReadBackCases[1], kReadBackCases[3]}) {
        for (Failure failure : {Failure::Stopped, Failure::Unwritable, Failure::NotSigned}) {
            SCOPED_TRACE(std::string(c.file) + ", failure " + std::to_string(static_cast<int>(failure)));
            const std::string input = ZelkTest::CorpusFolder() + "/" + c.file;
            auto open = OpenWithPassword(input, c.password);
            HeldObjects held = LoadAll(open->file);
            CPDF_Xref_Table* table = open->file.GetXrefTable();
            const std::filesystem::path path = m_folder / "out.pdf";
            ZelkTest::WriteFile(path, "as it was");
            CDisk_File output;
            std::atomic<bool> stop{true};
            switch (failure) {
            case Failure::Stopped:
                SaveProgress::Instance().SetStopFlag(&stop);
                ASSERT_TRUE(output.Create(ZelkTest::WidePath(path)));
                EXPECT_EQ(ZelkTest::CatchEngineError([&] { open->file.Save(output); }).code, 0);
                SaveProgress::Instance().SetStopFlag(nullptr);
                break;
            case Failure::Unwritable:
                ASSERT_TRUE(output.Open(ZelkTest::WidePath(path), true));
                EXPECT_EQ(ZelkTest::CatchEngineError([&] { open->file.Save(output); }).code, 5);
                EXPECT_EQ(ZelkTest::ReadFile(path), "as it was");
                break;
            case Failure::NotSigned:
                open->file.Set_Signer(std::make_unique<TestSigner>(false));
                PlaceSignature(open->file);
                ASSERT_TRUE(output.Create(ZelkTest::WidePath(path)));
                EXPECT_FALSE(open->file.Save(output));
                break;
            }
            EXPECT_EQ(open->file.GetXrefTable(), table);
            auto original = OpenWithPassword(input, c.password);
            const auto* root = ObjectCast<PDFObjectReference>(table->GetRoot());
            ASSERT_NE(root, nullptr);
            // The catalog holds the signature that was placed; everything else is as read.
            EXPECT_EQ(Mismatches(open->file, original->file, &held, root->GetObjectNumber()), "");
            open->file.Clear_Object_Cache();
            EXPECT_EQ(Mismatches(open->file, original->file), "");
        }
    }
}

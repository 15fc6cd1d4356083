/*
 * Checks how FileInfo reads a document's Info dictionary, applies defaults to it and saves it.
 * AddInfo gives a StructureFile a dictionary of good and unsuitable values; a test opens the file,
 * builds a FileInfo from the Info entry of the cross-reference table, and looks at the getters,
 * the execution log or a saved copy. Saved copies are read by pdfinfo and qpdf as well as by the
 * engine, so a mistake shared by its reader and writer can still show. The time is passed in as a
 * ClockReading, which makes the written dates predictable to the second.
 */
#include "engine/document/structure/PDF_File_Info.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/base/Execution_Log.h"
#include "tests/engine/document/structure/StructureFiles.h"

using namespace Zelk;
using ZelkTest::StructureFile;

namespace {

// A clock reading of the given local time, one hour ahead of universal time.
ClockReading Clock(int year, int month, int day, int hour, int minute, int second)
{
    ClockReading now;
    // struct tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
    now.local.tm_year = year - 1900;
    now.local.tm_mon = month - 1;
    now.local.tm_mday = day;
    now.local.tm_hour = hour;
    now.local.tm_min = minute;
    now.local.tm_sec = second;
    // Copied only once local is complete; the hour taken off next is what appears as +01'00' in
    // the written dates.
    now.universal = now.local;
    now.universal.tm_hour = hour - 1;
    return now;
}

std::string Text(const CUString& text)
{
    return text.ToUtf8();
}

// pdfinfo's line for the key ("Title", "CreationDate"), dates in ISO form; "" when absent.
std::string PdfInfoLine(const std::filesystem::path& path, const std::string& key)
{
    // The added newline lets the first line of the output match too, since a key is searched for
    // as newline, key, colon and so only at the start of a line.
    const std::string shown = "\n" + ZelkTest::RunProcess({"pdfinfo", "-isodates", path.string()}, 60).output;
    const size_t at = shown.find("\n" + key + ":");
    if (at == std::string::npos)
        return "";
    // Skips the newline, the key and the colon: for "Title" the search for the value starts 7
    // characters after at.
    const size_t value = shown.find_first_not_of(' ', at + key.size() + 2);
    // When nothing but spaces follows the colon, value is already at the newline and the length is
    // 0.
    return shown.substr(value, shown.find('\n', value) - value);
}

// An Info dictionary with values of every kind the reader meets, and a key of its own.
void AddInfo(StructureFile& pdf)
{
    // Title and Keywords are both references, but 20 leads to a string and 21 to a number, so the
    // kind is only known once the reference is followed. Subject is UTF-16BE with its byte order
    // mark: 004A is J and 00E9 is é.
    pdf.SetObject(19, "<< /Title 20 0 R /Author /Someone /Subject <FEFF004A00E9> /Keywords 21 0 R "
                      "/Creator (Writer) /Producer 7 /CreationDate (D:20240102030405+01'00') "
                      "/Trapped /True /Company (Acme) >>");
    pdf.SetObject(20, "(A title)");
    pdf.SetObject(21, "42");
}

class FileInfoTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture object for every test, so no log is carried over from one
    // test to the next.
    ZelkTest::ScratchFolder m_log{"info-log"};
};

} // namespace

// Values that cannot be used must read as empty text and be logged, without stopping the rest from
// being read.
TEST_F(FileInfoTest, ValuesAreReadAndValuesOfTheWrongKindLeaveALogLine)
{
    ASSERT_TRUE(OpenExecutionLog(m_log.Path().string()));
    StructureFile pdf;
    AddInfo(pdf);
    CPDF_File& file = pdf.Open("/Info 19 0 R");
    const FileInfo info(file, file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{});
    // Closed before the getters are called, so the lines looked for below were logged while the
    // file was opened and the FileInfo built.
    CloseExecutionLog();

    EXPECT_EQ(Text(info.GetTitle()), "A title");
    EXPECT_EQ(Text(info.GetAuthor()), "");
    EXPECT_EQ(Text(info.GetSubject()), "Jé");
    EXPECT_EQ(Text(info.GetKeywords()), "");
    EXPECT_EQ(Text(info.GetCreator()), "Writer");
    EXPECT_EQ(Text(info.GetProducer()), "");
    EXPECT_EQ(Text(info.GetTrapped()), "True");
    EXPECT_EQ(Text(info.GetCreationDate()), "D:20240102030405+01'00'");
    // The same local time in another layout: the offset +01'00' is dropped and not added to the
    // hour.
    EXPECT_EQ(Text(info.GetCreationDateText()), "02.01.2024 03:04:05");
    EXPECT_EQ(Text(info.GetModDateText()), "");
    EXPECT_FALSE(info.IsChanged());
    // The major version is in the high byte and the minor in the low one: 0x0107 is 1.7.
    EXPECT_EQ(info.GetVersion(), 0x0107);
    EXPECT_EQ(info.GetFileSize(), static_cast<int64_t>(std::filesystem::file_size(pdf.Path())));

    const std::string log = ZelkTest::ReadFile(m_log / kExecutionLogName);
    // Compared letter for letter with the engine's message, spelling included.
    EXPECT_NE(log.find("Message: Object type is not refence\nIn file: "), std::string::npos) << log;
    EXPECT_NE(log.find("Message: Object type is not string\n"), std::string::npos);
    EXPECT_NE(log.find("In function: Zelk::FileInfo::Create_String\n"), std::string::npos);
    size_t skipped = 0;
    // Each search starts one character after the last hit, so every occurrence is counted once.
    for (size_t at = log.find("Error code: 15"); at != std::string::npos;
         at = log.find("Error code: 15", at + 1))
        ++skipped;
    EXPECT_EQ(skipped, 3u); // Author, Keywords, Producer
}

// Saved twice: the creation date stays, the modification date moves, Trapped is a name again,
// the key of the file's own and the values of the wrong kind are written back as they were.
TEST_F(FileInfoTest, SavesKeepTheCreationDateAndEveryOtherKey)
{
    StructureFile pdf;
    AddInfo(pdf);
    CPDF_File& file = pdf.Open("/Info 19 0 R");
    FileInfo info(file, file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{});
    info.SetKeywords(CUString(u"one, two"));
    EXPECT_TRUE(info.IsChanged());
    const auto first = pdf.Folder() / "first.pdf";
    info.Save(DocumentInfoDefaults{}, Clock(2025, 3, 4, 5, 6, 7));
    ASSERT_TRUE(ZelkTest::SaveFile(file, first));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(first), "");
    EXPECT_EQ(ZelkTest::ReadFile(first).substr(0, 8), "%PDF-1.7");
    EXPECT_EQ(PdfInfoLine(first, "Title"), "A title");
    EXPECT_EQ(PdfInfoLine(first, "Subject"), "Jé");
    EXPECT_EQ(PdfInfoLine(first, "Keywords"), "one, two");
    // Still the date from AddInfo, although the clock given to Save says 2025; only ModDate
    // follows the clock.
    EXPECT_EQ(PdfInfoLine(first, "CreationDate"), "2024-01-02T03:04:05+01");
    EXPECT_EQ(PdfInfoLine(first, "ModDate"), "2025-03-04T05:06:07+01");

    // The second save starts from the written file with a new FileInfo, so what survives has to be
    // in the file and not just in memory.
    auto reread = ZelkTest::Open(first.string());
    FileInfo again(reread->file, reread->file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{});
    again.Save(DocumentInfoDefaults{}, Clock(2026, 1, 2, 3, 4, 5));
    const auto second = pdf.Folder() / "second.pdf";
    ASSERT_TRUE(ZelkTest::SaveFile(reread->file, second));
    EXPECT_EQ(PdfInfoLine(second, "CreationDate"), "2024-01-02T03:04:05+01");
    EXPECT_EQ(PdfInfoLine(second, "ModDate"), "2026-01-02T03:04:05+01");

    auto last = ZelkTest::Open(second.string());
    std::shared_ptr<PDFObject> written =
        last->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(last->file.GetXrefTable()->GetInfo()));
    // Author and Producer read as empty, yet their original values are kept, while the Keywords
    // that were set replace the 42. Title is now inline, and Subject has gone from UTF-16BE to the
    // single byte E9 for é.
    EXPECT_EQ(ZelkTest::Written(*written),
              "<</Author/Someone/Company(Acme)/CreationDate(D:20240102030405+01'00')/Creator(Writer)"
              "/Keywords(one, two)/ModDate(D:20260102030405+01'00')/Producer 7/Subject(J\xE9)"
              "/Title(A title)/Trapped/True>>");
}

TEST_F(FileInfoTest, DefaultsReplaceTheUserAndApplicationValues)
{
    StructureFile pdf;
    AddInfo(pdf);
    CPDF_File& file = pdf.Open("/Info 19 0 R");
    // The author alone changes the author and nothing else.
    FileInfo authorOnly(file, file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{CUString(u"Ann"), {}, {}});
    EXPECT_EQ(Text(authorOnly.GetAuthor()), "Ann");
    EXPECT_EQ(Text(authorOnly.GetCreator()), "Writer");
    EXPECT_EQ(Text(authorOnly.GetModDate()), "");
    // Nothing was set after construction: the author default alone counts as a change.
    EXPECT_TRUE(authorOnly.IsChanged());

    // Both: the application becomes creator and producer, and both dates become now.
    FileInfo info(file, file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{});
    info.ApplyDefaults(DocumentInfoDefaults{CUString(u"Ann"), CUString(u"Zelk PDF"), CUString(u"Unused")},
                       Clock(2025, 12, 31, 23, 59, 58));
    // ApplyDefaults was given a title as well, but leaves the existing one alone; the title
    // default takes effect in Save below.
    EXPECT_EQ(Text(info.GetTitle()), "A title");
    EXPECT_EQ(Text(info.GetCreator()), "Zelk PDF");
    EXPECT_EQ(Text(info.GetProducer()), "Zelk PDF");
    // Here the creation date is replaced too, unlike in a plain save, which keeps it.
    EXPECT_EQ(Text(info.GetCreationDate()), "D:20251231235958+01'00'");
    EXPECT_EQ(Text(info.GetModDateText()), "31.12.2025 23:59:58");

    // The title default is used when saving.
    info.Save(DocumentInfoDefaults{{}, {}, CUString(u"Ж title")}, Clock(2026, 1, 1, 0, 0, 0));
    EXPECT_EQ(Text(info.GetTitle()), "Ж title");
    const auto out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveFile(file, out));
    EXPECT_EQ(PdfInfoLine(out, "Title"), "Ж title");
    // Save was given no application this time, so the producer set by ApplyDefaults must still be
    // there.
    EXPECT_EQ(PdfInfoLine(out, "Producer"), "Zelk PDF");
}

TEST_F(FileInfoTest, ADocumentWithoutInfoGainsOneOnSave)
{
    StructureFile pdf;
    CPDF_File& file = pdf.Open();
    FileInfo info(file, file.GetXrefTable()->GetInfo(), DocumentInfoDefaults{});
    EXPECT_EQ(Text(info.GetCreationDateText()), "");
    info.Save(DocumentInfoDefaults{}, Clock(2025, 6, 7, 8, 9, 10));
    // Save has to create the dictionary and enter a reference to it in the cross-reference table,
    // otherwise the saved file would have no Info to find.
    ASSERT_TRUE(ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetInfo()));
    const auto out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveFile(file, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    // With no earlier creation date to keep, both dates come from the same clock reading.
    EXPECT_EQ(PdfInfoLine(out, "CreationDate"), "2025-06-07T08:09:10+01");
    EXPECT_EQ(PdfInfoLine(out, "ModDate"), "2025-06-07T08:09:10+01");
}

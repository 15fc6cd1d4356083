/*
 * Checks the rules by which a convert list takes in, orders and edits its files, and how page
 * ranges and output names are worked out from text. The tables of sizes, extensions, ranges and
 * batch names need no files, while the other checks write small ones into a ScratchFolder. Each
 * test builds its own lists and folders, so nothing but the label kAllPages is shared between
 * them. Within a test the steps build on one another: later expectations depend on the indexes and
 * files that earlier lines left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/operations/core/ConvertList.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The same text goes to FileList as the range of a new entry and to PageSpec::Parse, which must
// read it back as the whole document.
constexpr const char* kAllPages = "All pages";

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // An output stream does not create folders, so nested fixtures such as sub/b.docx need their
    // parent made first.
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are on the disk
    // before a caller asks for the file's size.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(ConvertList, SizesAreShownInWholeUnitsAndEachListTakesItsKinds)
{
    // The unit changes exactly at each power of 1024 and the fraction is cut, not rounded: 1048575
    // bytes are one short of 1024 KB and still read "1023 KB".
    const struct
    {
        std::uintmax_t bytes;
        const char* text;
    } sizes[] = {{0, "0 B"},        {1023, "1023 B"},        {1024, "1 KB"},       {1048575, "1023 KB"},
                 {1048576, "1 MB"}, {1073741823, "1023 MB"}, {1073741824, "1 GB"}, {5368709120ull, "5 GB"}};
    for (const auto& size : sizes)
        EXPECT_EQ(FormatFileSize(size.bytes), size.text) << size.bytes;

    // The extension decides, whatever its case. A name without one is refused, and so is "x." with
    // nothing after its dot. PDF files belong to the combine list only.
    const struct
    {
        ListKind kind;
        const char* path;
        bool accepted;
    } files[] = {
        {ListKind::Combine, "/in/a.PDF", true},   {ListKind::Combine, "/in/README", false},
        {ListKind::Combine, "/in/b.Docx", true},  {ListKind::Combine, "/in/c.txt", true},
        {ListKind::Combine, "/in/d.png", false},  {ListKind::Combine, "/in/notes.pptx", true},
        {ListKind::Batch, "/in/a.pdf", false},    {ListKind::Batch, "/in/report.docx", true},
        {ListKind::Batch, "/in/sheet.XLS", true}, {ListKind::Batch, "/in/x.", false},
    };
    for (const auto& file : files)
        EXPECT_EQ(AcceptsFile(file.kind, file.path), file.accepted) << file.path;

    ScratchFolder scratch("convertlist");
    const fs::path small = scratch.Path() / "small.pdf";
    const fs::path upper = scratch.Path() / "upper.PDF";
    WriteBytes(small, std::string(2048, 'x'));
    WriteBytes(upper, "x");
    FileList list(ListKind::Combine, kAllPages);
    EXPECT_TRUE(list.Add(small.string()));
    EXPECT_TRUE(list.Add(upper.string()));
    // This file is never written: the list goes by the name, so a missing file still becomes an
    // entry.
    EXPECT_TRUE(list.Add((scratch.Path() / "gone.pdf").string()));
    EXPECT_FALSE(list.Add((scratch.Path() / "README").string()));
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[0].size, "2 KB");
    EXPECT_EQ(list.Entries()[0].pageRange, kAllPages);
    EXPECT_EQ(list.Entries()[2].size, "") << "a file that cannot be read has no size";

    // Only a name ending in ".pdf" has an editable range, which starts empty instead of "All pages".
    EXPECT_EQ(list.PageRangeForEditing(0), "");
    EXPECT_TRUE(list.SetPageRange(0, "2-3"));
    EXPECT_EQ(list.PageRangeForEditing(0), "2-3");
    // The ending is compared with its case here, unlike in AcceptsFile: upper.PDF is listed, but
    // its range cannot be set and stays as it was.
    EXPECT_FALSE(list.SetPageRange(1, "2-3"));
    EXPECT_EQ(list.Entries()[1].pageRange, kAllPages);

    // The order goes from small, upper, gone to upper, small, gone. Moving the last down or the
    // first up is refused and changes nothing. MoveUp(2) then gives upper, gone, small, and
    // Remove(0) leaves gone and small.
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_EQ(list.Entries()[1].path, small.string());
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_TRUE(list.MoveUp(2));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_FALSE(list.Remove(5));
    EXPECT_EQ(list.Entries().size(), 2u);
}

TEST(ConvertList, AFolderIsWalkedWithoutFollowingItsLinks)
{
    ScratchFolder scratch("convertwalk");
    const fs::path root = scratch.Path() / "in";
    WriteBytes(root / "a.pdf", "a");
    WriteBytes(root / "notes", "no extension");
    WriteBytes(root / "sub" / "b.docx", "b");
    WriteBytes(root / ".hidden" / "c.txt", "c");
    WriteBytes(root / "locked" / "d.xlsx", "d");
    WriteBytes(scratch.Path() / "outside" / "e.pdf", "e");
    ::chmod((root / "locked").c_str(), 0555);
    // Following this link would lead back into the root again and again; following the next one
    // would bring in e.pdf from outside the folder.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_directory_symlink(scratch.Path() / "outside", root / "elsewhere");

    FileList list(ListKind::Combine, kAllPages);
    ASSERT_TRUE(list.AddFolder(root.string()));
    // Folders are walked in no guaranteed order, so the paths are compared as a set.
    std::set<std::string> found;
    for (const FileEntry& entry : list.Entries())
        found.insert(fs::relative(entry.path, root).string());
    // The file "notes" is passed over for its missing extension, while a folder whose name starts
    // with a dot is walked like the others.
    EXPECT_EQ(found, (std::set<std::string>{"a.pdf", "sub/b.docx", ".hidden/c.txt", "locked/d.xlsx"}));
    ::chmod((root / "locked").c_str(), 0755);

    FileList batch(ListKind::Batch, kAllPages);
    ASSERT_TRUE(batch.AddFolder(root.string()));
    EXPECT_EQ(batch.Entries().size(), 3u) << "the batch list takes no PDF file";

    EXPECT_FALSE(list.AddFolder((scratch.Path() / "missing").string()));
    // A missing folder adds nothing. The count also shows that the set above hid no duplicate.
    EXPECT_EQ(list.Entries().size(), 4u);
}

TEST(ConvertList, APageRangeIsReadAgainstThePageCount)
{
    // The last column is a number of pages, not the last page: "2-3" starts at 2 and counts 2.
    // Past the end, a lone "9" of 3 becomes page 3, but "5-7" becomes the whole document. A
    // document without pages gives first 1 and count 0.
    const struct
    {
        const char* text;
        int32_t pages;
        int32_t first;
        int32_t count;
    } cases[] = {
        {"2-3", 3, 2, 2},
        {"5-7", 3, 1, 3},
        {"3-1", 3, 1, 1},
        {"9", 3, 3, 1},
        {"", 3, 1, 3},
        {kAllPages, 3, 1, 3},
        {"2", 3, 2, 1},
        {" 2 - 3", 3, 2, 2},
        {"2-", 3, 2, 1},
        {"1-3x", 3, 1, 3},
        // A range reaching before the first page starts at page 1.
        {"0", 3, 1, 1},
        {"abc", 3, 1, 1},
        {"-3", 3, 1, 3},
        {"0-0", 3, 1, 1},
        {"2", 0, 1, 0},
    };
    for (const auto& c : cases) {
        const PageSpec spec = PageSpec::Parse(c.text, c.pages, kAllPages);
        EXPECT_EQ(spec.first, c.first) << '"' << c.text << "\" of " << c.pages;
        EXPECT_EQ(spec.count, c.count) << '"' << c.text << "\" of " << c.pages;
        EXPECT_GE(spec.first, 1);
        // The last page taken is first - 1 + count, so it may equal the page count but not pass
        // it.
        EXPECT_LE(spec.first - 1 + spec.count, c.pages);
    }
}

TEST(ConvertList, BatchOutputsGoWhereTheModeSaysUnderAFreeName)
{
    // Only the last extension is replaced, and a slash ending the folder is not doubled. The
    // result is empty when the mode is Ask or the name has no extension; the dot in "/in.d"
    // belongs to the folder and does not count.
    const struct
    {
        const char* input;
        OutputMode mode;
        const char* folder;
        const char* output;
    } cases[] = {
        {"/in/report.docx", OutputMode::SameFolder, "", "/in/report.pdf"},
        {"/in/report.docx", OutputMode::Folder, "/out", "/out/report.pdf"},
        {"/in/report.docx", OutputMode::Folder, "/out/", "/out/report.pdf"},
        {"/in/my.notes.txt", OutputMode::SameFolder, "", "/in/my.notes.pdf"},
        {"/in/report.docx", OutputMode::Ask, "", ""},
        {"/in.d/README", OutputMode::SameFolder, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchOutputPath(c.input, c.mode, c.folder), c.output) << c.input;
    EXPECT_EQ(ProposedOutputName("/in/my.notes.txt"), "my.notes");

    ScratchFolder scratch("convertfree");
    const std::string report = (scratch.Path() / "report.pdf").string();
    EXPECT_EQ(FreeOutputPath(report), report);
    // Each file written here takes the name just returned, so the next call has to move on:
    // report.pdf, then report~1.pdf, then report~2.pdf.
    WriteBytes(report, "1");
    EXPECT_EQ(FreeOutputPath(report), (scratch.Path() / "report~1.pdf").string());
    WriteBytes(scratch.Path() / "report~1.pdf", "2");
    EXPECT_EQ(FreeOutputPath(report), (scratch.Path() / "report~2.pdf").string());
}

// The combined file is never proposed over a source: not over the first PDF, not over another
// entry that is not on the disk (yet), and not over the PDF a first Word file would become when a
// later entry is that PDF.
TEST(ConvertList, TheCombinedNameNamesNoSourceAndNoFile)
{
    ScratchFolder scratch("combinename");
    const auto at = [&](const char* name) { return (scratch.Path() / name).string(); };
    WriteBytes(at("a.pdf"), "1");
    WriteBytes(at("b.pdf"), "2");
    EXPECT_EQ(CombinedOutputProposal({{at("a.pdf"), "", ""}, {at("b.pdf"), "", ""}}), at("a~1.pdf"));
    // No such file exists, so a check of the disk alone would allow gone.pdf; it is avoided
    // because it is an entry.
    EXPECT_EQ(CombinedOutputProposal({{at("gone.pdf"), "", ""}}), at("gone~1.pdf"));
    EXPECT_EQ(CombinedOutputProposal({{at("c.docx"), "", ""}, {at("b.pdf"), "", ""}}), at("c.pdf"));
    EXPECT_EQ(CombinedOutputProposal({{at("b.docx"), "", ""}, {at("b.pdf"), "", ""}}), at("b~1.pdf"));
    EXPECT_EQ(CombinedOutputProposal({}), "");
}

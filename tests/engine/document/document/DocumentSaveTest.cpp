// Saving a document: the result of each failure on the way, with the file it came from left as
// it was; which spellings of a path reach the document's own file; and the saved file as peers
// read it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/elements/ContentLoadContext.h"
#include "engine/document/document/SaveThread.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/io/Disk_File.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchMark = ".zelk-save-";

// The fault a case injects, read by the disk's hook: which point fails, and for which path (a
// path containing the text, or every path when empty).
struct Injected
{
    DiskFault point = DiskFault::Write;
    std::string pathPart;
    bool active = false;
    // Instead of failing, sets the stop flag (a stop arriving while the file is written).
    std::atomic<bool>* stopInstead = nullptr;
    // The path must be the text itself.
    bool exact = false;
};
Injected g_injected;

bool InjectFault(DiskFault point, const std::string& path)
{
    if (!g_injected.active || point != g_injected.point)
        return false;
    if (g_injected.exact ? path != g_injected.pathPart : path.find(g_injected.pathPart) == std::string::npos)
        return false;
    if (g_injected.stopInstead) {
        g_injected.stopInstead->store(true);
        return false;
    }
    return true;
}

// Installs the fault hook and a stop flag for the save progress; removes both afterwards.
class DocumentSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_injected = {};
        SetDiskFaultHook(&InjectFault);
        stop = false;
        SaveProgress::Instance().SetStopFlag(&stop);
    }
    void TearDown() override
    {
        SetDiskFaultHook(nullptr);
        g_injected = {};
        SaveProgress::Instance().SetStopFlag(nullptr);
    }

    std::atomic<bool> stop{false};
};

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A file large enough that the writer hands it to the disk in several pieces.
fs::path ManyPagesPdf(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    const std::string padding(2000, ' ');
    for (int i = 0; i < 80; ++i) {
        const int number = 10 + 2 * i;
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                                  std::to_string(number + 1) + " 0 R /Resources << >> >>");
        pdf.SetStream(number + 1, "", "0 0 1 rg 0 0 200 100 re f" + padding);
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count 80 >>");
    const auto path = folder / "a.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The decoded content of the saved file's first page, as qpdf reads it.
std::string FirstPageContent(const fs::path& saved)
{
    const ProcessResult pages = RunProcess({"qpdf", "--show-pages", saved.string()}, 60);
    const std::string_view mark = "content:\n    ";
    const size_t at = pages.output.find(mark);
    if (at == std::string::npos) {
        ADD_FAILURE() << pages.output;
        return {};
    }
    const std::string number =
        pages.output.substr(at + mark.size(), pages.output.find(' ', at + mark.size()) - at - mark.size());
    return RunProcess({"qpdf", "--show-object=" + number, "--filtered-stream-data", saved.string()}, 60)
        .output;
}

// The document still reads its pages' objects from whatever file it now has.
void ExpectReadable(Document& document, int32_t pages)
{
    ASSERT_EQ(document.GetPageCount(), pages);
    Page* last = document.GetPage(pages - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->IsIncomplete());
}

TEST_F(DocumentSave, EachFailureGivesItsResultAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* name;
        // "own" saves over the document's file, else to b.pdf (or into the folder "locked").
        const char* target;
        std::function<void(const fs::path& folder, Document& document)> arrange;
        int32_t expected;
        bool needsPermissions = false;
    };
    std::atomic<bool>* stopFlag = &stop;
    const Case cases[] = {
        {"target folder not writable", "locked/b.pdf",
         [](const fs::path& folder, Document&) {
             fs::create_directory(folder / "locked");
             fs::permissions(folder / "locked", fs::perms(0555));
         },
         Document::kSaveFolderNotWritable, true},
        {"target folder missing", "missing/b.pdf", [](const fs::path&, Document&) {},
         Document::kSaveTargetNotWritable},
        {"read-only existing target", "b.pdf",
         [](const fs::path& folder, Document&) {
             WriteFile(folder / "b.pdf", "old");
             fs::permissions(folder / "b.pdf", fs::perms(0444));
         },
         Document::kSaveTargetNotWritable},
        {"read-only own file", "own",
         [](const fs::path& folder, Document&) { fs::permissions(folder / "a.pdf", fs::perms(0444)); },
         Document::kSaveTargetNotWritable},
        {"stop during page preparation", "own",
         [stopFlag](const fs::path&, Document& document) {
             document.SetUndoHistoryClearer([stopFlag] { stopFlag->store(true); });
         },
         Document::kSaveStopped},
        {"stop during writing", "own",
         [stopFlag](const fs::path&, Document&) {
             g_injected = {DiskFault::Write, std::string(kScratchMark), true, stopFlag};
         },
         Document::kSaveStopped},
        {"a write that fails", "own",
         [](const fs::path&, Document&) {
             g_injected = {DiskFault::Write, std::string(kScratchMark), true};
         },
         Document::kSaveWriteFailed},
        {"a write to another file that fails", "b.pdf",
         [](const fs::path&, Document&) {
             g_injected = {DiskFault::Write, std::string(kScratchMark), true};
         },
         Document::kSaveWriteFailed},
        {"the rename fails", "own",
         [](const fs::path&, Document&) {
             g_injected = {DiskFault::Rename, "a.pdf", true};
         },
         Document::kSaveRenameFailed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.needsPermissions && ::geteuid() == 0)
            continue; // permissions do not hold the superuser back
        ScratchFolder folder("document-save-result");
        const fs::path original = ManyPagesPdf(folder.Path());
        const std::string before = ReadFile(original);
        const fs::path target = std::string(test.target) == "own" ? original : folder.Path() / test.target;
        std::string targetBefore;
        {
            CountingDocument document;
            ASSERT_TRUE(document.Open(original));
            const std::set<std::string> entries = Entries(folder.Path());
            test.arrange(folder.Path(), document);
            targetBefore = fs::exists(target) ? ReadFile(target) : std::string();
            const std::set<std::string> arranged = Entries(folder.Path());
            EXPECT_EQ(document.Save(WidePath(target), DocumentInfoDefaults{}), test.expected);
            g_injected.active = false;
            stop = false;
            std::set<std::string> after = Entries(folder.Path());
            if (test.expected == Document::kSaveRenameFailed) {
                // The one new file, which the document now reads.
                ASSERT_EQ(after.size(), arranged.size() + 1);
                const std::string kept = document.GetFile().GetDiskFile().GetPathUtf8();
                EXPECT_NE(kept.find(kScratchMark), std::string::npos) << kept;
                EXPECT_TRUE(after.count(fs::path(kept).filename().string()));
                CountingDocument reread;
                ASSERT_TRUE(reread.Open(kept));
                EXPECT_EQ(reread.GetPageCount(), 80);
            } else {
                EXPECT_EQ(after, arranged);
            }
            ExpectReadable(document, 80);
            EXPECT_EQ(entries.count("a.pdf"), 1u);
        }
        EXPECT_EQ(ReadFile(original), before);
        if (fs::exists(target) && target != original) {
            EXPECT_EQ(ReadFile(target), targetBefore);
        }
        if (fs::exists(folder.Path() / "locked"))
            fs::permissions(folder.Path() / "locked", fs::perms(0755));
    }
}

TEST_F(DocumentSave, AFailedReopenIsFlaggedAndTheDocumentReadsOn)
{
    ScratchFolder folder("document-save-reopen");
    const fs::path original = ManyPagesPdf(folder.Path());
    const std::string before = ReadFile(original);
    CountingDocument document;
    ASSERT_TRUE(document.Open(original));
    // The reopen is the one open of the document's own name during the save.
    g_injected = {DiskFault::Open, original.string(), true, nullptr, true};
    EXPECT_EQ(document.Save(WidePath(original), DocumentInfoDefaults{}), Document::kSaveReopenFailed);
    g_injected.active = false;
    EXPECT_NE(ReadFile(original), before);
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"a.pdf"});
    ExpectReadable(document, 80);
    CountingDocument reread;
    ASSERT_TRUE(reread.Open(original));
    EXPECT_EQ(reread.GetPageCount(), 80);
}

// Which way a save takes shows when the new file cannot be made: 2 beside one's own file, 1 for
// another file.
TEST_F(DocumentSave, EverySpellingOfTheOwnFileTakesTheSameFileWay)
{
    struct Case
    {
        const char* name;
        std::function<fs::path(const fs::path& folder)> spell;
        int32_t expected;
    };
    const Case cases[] = {
        {"the path itself", [](const fs::path& folder) { return folder / "a.pdf"; },
         Document::kSaveCannotCreate},
        {"a symbolic link",
         [](const fs::path& folder) {
             fs::create_symlink(folder / "a.pdf", folder / "link.pdf");
             return folder / "link.pdf";
         },
         Document::kSaveCannotCreate},
        {"a hard link",
         [](const fs::path& folder) {
             fs::create_hard_link(folder / "a.pdf", folder / "hard.pdf");
             return folder / "hard.pdf";
         },
         Document::kSaveCannotCreate},
        {"a path through ..",
         [](const fs::path& folder) {
             fs::create_directory(folder / "dir");
             return folder / "dir" / ".." / "a.pdf";
         },
         Document::kSaveCannotCreate},
        {"another letter case", [](const fs::path& folder) { return folder / "A.pdf"; },
         Document::kSaveTargetNotWritable},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder("document-save-same");
        const fs::path original = PagesPdf(folder.Path(), 2);
        fs::rename(original, folder.Path() / "a.pdf");
        const std::string before = ReadFile(folder.Path() / "a.pdf");
        const fs::path target = test.spell(folder.Path());
        CountingDocument document;
        ASSERT_TRUE(document.Open(folder.Path() / "a.pdf"));
        g_injected = {DiskFault::Open, std::string(kScratchMark), true};
        EXPECT_EQ(document.Save(WidePath(target), DocumentInfoDefaults{}), test.expected);
        g_injected.active = false;
        EXPECT_EQ(ReadFile(folder.Path() / "a.pdf"), before);

        // Saved for real, the spelling replaces the file it leads to, and the document reads on.
        ASSERT_EQ(document.Save(WidePath(target), DocumentInfoDefaults{}), Document::kSaved);
        ExpectReadable(document, 2);
        CountingDocument reread;
        ASSERT_TRUE(reread.Open(target));
        EXPECT_EQ(reread.GetPageCount(), 2);
        if (std::string(test.name) == "a symbolic link") {
            EXPECT_TRUE(fs::is_symlink(target));
        }
        if (std::string(test.name) == "another letter case") {
            EXPECT_EQ(ReadFile(folder.Path() / "a.pdf"), before);
        }
    }
}

TEST_F(DocumentSave, TheSavedFileKeepsThePermissionsAndPassesQpdf)
{
    ScratchFolder folder("document-save-peers");
    const fs::path original = PagesPdf(folder.Path(), 3);
    fs::permissions(original, fs::perms(0640));
    CountingDocument document;
    ASSERT_TRUE(document.Open(original));
    for (const fs::path& target : {original, folder.Path() / "copy.pdf"}) {
        SCOPED_TRACE(target.string());
        ASSERT_EQ(document.Save(WidePath(target), DocumentInfoDefaults{}), Document::kSaved);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
        const ProcessResult check = RunProcess({"qpdf", "--check", target.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        const ProcessResult info = RunProcess({"pdfinfo", target.string()}, 60);
        EXPECT_NE(info.output.find("Pages:           3\n"), std::string::npos) << info.output;
        EXPECT_EQ(document.GetFile().GetDiskFile().GetPath(), WidePath(target));
        ExpectReadable(document, 3);
    }
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"copy.pdf", "pages.pdf"}));
}

// What the save writes back of the document's state: an outline without items is dropped, and a
// page whose content could be read only in part keeps its content as it was, even marked changed.
TEST_F(DocumentSave, AnEmptyOutlineIsDroppedAndAnIncompletePageKeepsItsContent)
{
    ScratchFolder folder("document-save-state");
    const std::string damaged = "0 0 1 rg 10 10 50 50 re f\n[ 1 2 (unclosed\n0 1 0 rg 60 10 50 50 re f\n";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 100] >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> >>");
    pdf.SetStream(4, "", damaged);
    pdf.SetObject(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << >> >>");
    pdf.SetStream(6, "", "1 0 0 rg 0 0 200 100 re f");
    pdf.SetObject(9, "<< /Type /Outlines /Count 0 >>");
    const fs::path original = folder.Path() / "state.pdf";
    WriteFile(original, pdf.Build("/Root 1 0 R"));

    CountingDocument document;
    ASSERT_TRUE(document.Open(original));
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsIncomplete());
    page->SetModified(true);
    document.GetPage(1)->SetModified(true);
    const fs::path saved = folder.Path() / "saved.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);

    // qpdf warns of the damaged content, as it does of the original's.
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 60);
    EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 3) << check.output << check.errorOutput;
    const ProcessResult catalog = RunProcess({"qpdf", "--json", "--json-key=qpdf", saved.string()}, 60);
    EXPECT_EQ(catalog.output.find("/Outlines"), std::string::npos) << catalog.output.substr(0, 2000);
    // The damaged page's content, as qpdf reads it from the saved file, is the original's.
    EXPECT_EQ(FirstPageContent(saved), damaged);
}

// Content the loader leaves out of the page's elements (a path past a budget, dropped whole
// where the reader kept all its operators; q past the saved-state budget, whose Q restore
// nothing) makes the page incomplete as a damaged operator does: saved after an edit, the page
// keeps the content it was read with, path included. A path just within the budgets is loaded
// whole and the page is not.
TEST_F(DocumentSave, APageWhoseContentTheLoaderLeftOutOfKeepsItsContent)
{
    // Budgets lowered, so that a content of a few thousand operators reaches them.
    struct Lowered
    {
        Lowered() { SetPathBudgets(1000, 100); }
        ~Lowered() { SetPathBudgets(0, 0); }
    } lowered;
    auto repeated = [](const std::string& text, size_t times) {
        std::string all;
        for (size_t i = 0; i < times; ++i)
            all += text;
        return all;
    };
    const std::string nested = repeated("q ", kBudgetSavedStates + 2) + "0 0 1 1 re f ";
    struct Case
    {
        const char* name;
        std::string content;
        bool incomplete;
    };
    const Case cases[] = {
        // The thousandth line is the path's last operator and its thousand-and-first point.
        {"points passed by the last operator", "0 0 1 rg 0 0 m " + repeated("1 1 l ", 1000) + "f\n", true},
        {"subpaths passed by the last operator", "0 0 1 rg " + repeated("0 0 m ", 101) + "f 0 0 5 5 re f\n",
         true},
        {"a path past a budget never painted", "0 0 5 5 re f 0 0 m " + repeated("1 1 l ", 1000), true},
        {"q past the saved-state budget", nested + repeated("Q ", kBudgetSavedStates + 2) + "\n", true},
        {"a path at both budgets", "0 0 m " + repeated("1 1 l ", 900) + repeated("0 0 m ", 99) + "f\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("document-save-dropped");
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> >>");
        pdf.SetStream(4, "", c.content);
        const fs::path original = folder.Path() / "dropped.pdf";
        WriteFile(original, pdf.Build("/Root 1 0 R"));

        CountingDocument document;
        ASSERT_TRUE(document.Open(original));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->IsIncomplete(), c.incomplete);
        page->SetModified(true);
        const fs::path saved = folder.Path() / "saved.pdf";
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        const std::string content = FirstPageContent(saved);
        if (c.incomplete)
            EXPECT_EQ(content, c.content);
        else
            EXPECT_NE(content.find(" l"), std::string::npos) << content.substr(0, 200);
    }
}

} // namespace

namespace {

TEST_F(DocumentSave, TheSaveThreadWaitsForItsEventAndEndsEverySaveAt101)
{
    ScratchFolder folder("document-save-thread");
    const fs::path original = ManyPagesPdf(folder.Path());
    CountingDocument document;
    ASSERT_TRUE(document.Open(original));
    int cleared = 0;
    document.SetUndoHistoryClearer([&cleared] { ++cleared; });
    SaveProgress::Instance().SetStopFlag(nullptr);
    ManualResetEvent event;
    SaveThread thread;
    EXPECT_FALSE(thread.Start(nullptr, WidePath(original), &event, DocumentInfoDefaults{}));

    // Saved once the event is set.
    ASSERT_TRUE(thread.Start(&document, WidePath(folder.Path() / "b.pdf"), &event, DocumentInfoDefaults{}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(fs::exists(folder.Path() / "b.pdf"));
    event.Set();
    // Stop would ask the save to stop; wait for it to end by itself.
    for (int i = 0; i < 6000 && thread.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), static_cast<uint32_t>(Document::kSaved));
    EXPECT_EQ(SaveProgress::Instance().GetPercentage(), SaveProgress::kPercentageFinished);
    EXPECT_EQ(SaveProgress::Instance().GetStopFlag(), nullptr);
    EXPECT_EQ(cleared, 1);
    CountingDocument reread;
    ASSERT_TRUE(reread.Open(folder.Path() / "b.pdf"));
    EXPECT_EQ(reread.GetPageCount(), 80);

    // Stopped before its event: a stopped save, the history emptied all the same, and 101.
    event.Reset();
    const std::string before = ReadFile(folder.Path() / "b.pdf");
    ASSERT_TRUE(thread.Start(&document, WidePath(folder.Path() / "c.pdf"), &event, DocumentInfoDefaults{}));
    thread.RequestStop();
    thread.Stop();
    EXPECT_EQ(thread.GetExitCode(), static_cast<uint32_t>(Document::kSaveStopped));
    EXPECT_EQ(SaveProgress::Instance().GetPercentage(), SaveProgress::kPercentageFinished);
    EXPECT_EQ(cleared, 2);
    EXPECT_FALSE(fs::exists(folder.Path() / "c.pdf"));
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"a.pdf", "b.pdf"}));
}

} // namespace

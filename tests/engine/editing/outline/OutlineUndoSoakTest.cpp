// Real outlines edited the way the bookmarks pane edits them (an item inserted, one moved, one
// removed, each recorded in the document's history), undone and redone, and saved through the
// document; qpdf reads the saved files. Runs over every corpus file with an outline and over the
// PDF files of the folder that ZELK_EXTRA_PDFS names, when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/outline/PDFOutlineActions.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/navigation/OutlineFiles.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

struct OutlinedFile
{
    std::string path;
    std::string password; // the user password; empty for none
    std::string testName;
};

void PrintTo(const OutlinedFile& file, std::ostream* out)
{
    *out << file.path;
}

std::string TestNameOf(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The corpus files tagged "outlines" whose user password is known, then the extra folder's files.
std::vector<OutlinedFile> OutlinedFiles()
{
    std::vector<OutlinedFile> files;
    for (const CorpusFile& entry : CorpusFiles()) {
        if (!entry.HasTag("outlines"))
            continue;
        const std::optional<std::string> password =
            entry.IsEncrypted() ? CorpusFile::Password(entry.userPassword) : std::string();
        if (password)
            files.push_back({CorpusPath(entry), *password, entry.testName});
    }
    if (const char* extra = std::getenv("ZELK_EXTRA_PDFS"); extra && *extra) {
        std::vector<fs::path> found;
        std::error_code error;
        for (const fs::directory_entry& item : fs::directory_iterator(extra, error)) {
            std::string extension = item.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (item.is_regular_file(error) && extension == ".pdf")
                found.push_back(item.path());
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found)
            files.push_back({path.string(), "", "extra_" + TestNameOf(path.filename().string())});
    }
    return files;
}

std::vector<std::string> Password(const OutlinedFile& file)
{
    return file.password.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"--password=" + file.password};
}

// qpdf's outline of the file as JSON: titles, destinations, open flags and object numbers. Reals
// are rounded to 1/1000: the writer writes each real in the shortest form that reads back as the
// same single-precision value, which may differ in the last digits from the file's own spelling.
std::string QpdfOutlineJson(const OutlinedFile& file, const fs::path& path)
{
    std::vector<std::string> command{"qpdf", "--json", "--json-key=outlines"};
    for (const std::string& argument : Password(file))
        command.push_back(argument);
    command.push_back(path.string());
    const ProcessResult result = RunProcess(command, 120);
    if (result.exitCode != 0 && result.exitCode != 3)
        return "failed: " + result.errorOutput;
    static const std::regex kReal(R"(-?[0-9]+\.[0-9]+)");
    std::string text;
    auto from = result.output.cbegin();
    for (std::sregex_iterator at(result.output.begin(), result.output.end(), kReal), end; at != end; ++at) {
        text.append(from, (*at)[0].first);
        char rounded[64];
        std::snprintf(rounded, sizeof rounded, "%.3f", std::stod(at->str()));
        text += rounded;
        from = (*at)[0].second;
    }
    return text.append(from, result.output.cend());
}

class OutlineUndoSoak : public testing::TestWithParam<OutlinedFile>
{
protected:
    // Opens the file into the document; empty when it opens with outline items to edit, else why not.
    std::string Open(CountingDocument& document)
    {
        try {
            if (!document.Open(GetParam().path))
                return "the password does not open it";
        } catch (const CZelk_Exception& error) {
            return std::string("it does not open: ") + error.what();
        }
        const PDFOutlineHierarchy* outline = document.GetOutlines(false);
        return outline && outline->GetFirstChild(nullptr) ? "" : "the engine reads no outline items in it";
    }

    // Whether the document saves the file at all, unedited.
    bool SavesUnedited(const fs::path& folder)
    {
        CountingDocument document(GetParam().password);
        return Open(document).empty() &&
               document.Save(WidePath(folder / "unedited.pdf"), DocumentInfoDefaults{}) == Document::kSaved;
    }

    // The three edits, each performed and recorded as the bookmarks pane does: a new item after the
    // first top-level one, the last item (depth first) moved to the front, the first item removed.
    static void Edit(Document& document, UndoHistory& history)
    {
        PDFOutlineHierarchy& outline = *document.GetOutlines(false);
        PDFOutlineActions actions(outline);
        auto record = [&](std::unique_ptr<MultipleAction> action) {
            ASSERT_TRUE(action);
            action->Do(&document);
            history.Push(std::move(action));
        };
        PDFOutlineNode* first = outline.GetFirstChild(nullptr);
        record(actions.CreateInsertNodeAction(nullptr, first));
        PDFOutlineNode* last = outline.GetLastChild(nullptr);
        while (last->LastChild())
            last = last->LastChild();
        record(actions.CreateMoveNodeAction(nullptr, nullptr, last));
        record(actions.CreateRemoveNodeAction(first));
        ASSERT_EQ(history.Count(), 3);
    }
};

TEST_P(OutlineUndoSoak, EditsUndoneSaveTheOriginalOutlineAndRedoneSaveTheEditedOne)
{
    const OutlinedFile& file = GetParam();
    if (!fs::exists(file.path))
        GTEST_SKIP() << "corpus missing";
    const std::string original = QpdfOutlineJson(file, file.path);
    if (original.rfind("failed", 0) == 0)
        GTEST_SKIP() << "qpdf does not read it: " << original;
    ScratchFolder folder("outline-undo-soak");

    {
        // Everything undone: the saved outline is the original's, object for object.
        CountingDocument document(file.password);
        if (const std::string why = Open(document); !why.empty())
            GTEST_SKIP() << why;
        DocumentEditing editing(document);
        UndoHistory& history = editing.GetUndoHistory();
        const std::string shape = OutlineShape(*document.GetOutlines(false));
        Edit(document, history);
        EXPECT_NE(OutlineShape(*document.GetOutlines(false)), shape);
        while (history.CanUndo())
            history.Undo(&document);
        EXPECT_EQ(OutlineShape(*document.GetOutlines(false)), shape);
        const fs::path saved = folder.Path() / "undone.pdf";
        const int32_t result = document.Save(WidePath(saved), DocumentInfoDefaults{});
        EXPECT_FALSE(history.HasActions());
        if (result != Document::kSaved && !SavesUnedited(folder.Path()))
            GTEST_SKIP() << "the document does not save this file even unedited (result " << result << ")";
        ASSERT_EQ(result, Document::kSaved);
        EXPECT_EQ(QpdfOutlineJson(file, saved), original);
    }
    {
        // Undone and redone, then saved: the edits are in the file and the file is sound.
        CountingDocument document(file.password);
        ASSERT_EQ(Open(document), "");
        DocumentEditing editing(document);
        UndoHistory& history = editing.GetUndoHistory();
        Edit(document, history);
        const std::string edited = OutlineListing(*document.GetOutlines(false));
        while (history.CanUndo())
            history.Undo(&document);
        while (history.CanRedo())
            history.Redo(&document);
        EXPECT_EQ(OutlineListing(*document.GetOutlines(false)), edited);
        const fs::path saved = folder.Path() / "redone.pdf";
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        EXPECT_FALSE(history.HasActions());
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(QpdfOutlines(saved, file.password), edited);

        std::vector<std::string> check{"qpdf", "--check"};
        for (const std::string& argument : Password(file))
            check.push_back(argument);
        check.push_back(saved.string());
        const ProcessResult result = RunProcess(check, 120);
        EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OutlineUndoSoak, testing::ValuesIn(OutlinedFiles()),
                         [](const testing::TestParamInfo<OutlinedFile>& info) {
                             return info.param.testName;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OutlineUndoSoak);

} // namespace

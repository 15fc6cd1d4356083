// The editing record of a document: every save empties its history, however the save ends, page
// list edits detach its caret, and once the record is gone the document calls neither.
#include "engine/editing/document/DocumentEditing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/editing/undo/RollableAction.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

class NothingAction : public RollableAction
{
public:
    NothingAction() : RollableAction(true, 0) {}
    void Do(Document*) override {}
    void Undo(Document*) override {}
};

// Two actions, the second undone: the history has something to undo and something to redo.
void Record(UndoHistory& history)
{
    history.Push(std::make_unique<NothingAction>());
    history.Push(std::make_unique<NothingAction>());
    history.Undo(nullptr);
    ASSERT_TRUE(history.CanUndo());
    ASSERT_TRUE(history.CanRedo());
}

TEST(DocumentEditing, EverySaveEmptiesTheHistoryWhetherItSucceedsOrNot)
{
    ScratchFolder folder("document-editing");
    const fs::path source = PagesPdf(folder.Path(), 3);
    CountingDocument document;
    ASSERT_TRUE(document.Open(source));
    DocumentEditing editing(document);
    UndoHistory& history = editing.GetUndoHistory();
    EXPECT_FALSE(history.HasActions());
    EXPECT_EQ(history.GetCurrent(), -1);
    EXPECT_EQ(history.GetTop(), -1);
    EXPECT_EQ(&editing.GetDocument(), &document);
    EXPECT_EQ(editing.GetCaret().GetDocument(), &document);

    struct Case
    {
        const char* name;
        fs::path target;
        int32_t result;
    } cases[] = {
        {"to another file", folder.Path() / "copy.pdf", Document::kSaved},
        {"to its own file", source, Document::kSaved},
        {"refused before anything is written", folder.Path() / "missing" / "b.pdf",
         Document::kSaveTargetNotWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(history);
        EXPECT_EQ(document.Save(WidePath(c.target), DocumentInfoDefaults{}), c.result);
        EXPECT_FALSE(history.HasActions());
        EXPECT_EQ(history.GetCurrent(), -1);
        EXPECT_EQ(history.GetTop(), -1);
        EXPECT_EQ(history.Undo(&document).page, -1);
    }
}

TEST(DocumentEditing, PageListEditsDetachTheCaretAndARemovedRecordIsNotCalled)
{
    ScratchFolder folder("document-editing");
    const fs::path source = PagesPdf(folder.Path(), 3);
    CountingDocument document;
    ASSERT_TRUE(document.Open(source));
    auto editing = std::make_unique<DocumentEditing>(document);
    CCaret& caret = editing->GetCaret();
    const TextIterator nowhere(document.GetPageList(), TextIndices{});
    auto marked = std::make_shared<SearchResult>(nowhere, nowhere);
    caret.SetPageList(&document.GetPageList());
    caret.AddMarkedResult(marked);
    document.MovePage(0, 2);
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_EQ(caret.GetMarkedCount(), 0);
    EXPECT_EQ(marked.use_count(), 1);

    // Once the record is gone the document no longer calls it: the sanitizers would report a
    // call into the freed record from the page edit and from the save.
    editing.reset();
    document.MovePage(2, -1);
    EXPECT_EQ(document.Save(WidePath(folder.Path() / "after.pdf"), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(document.GetPageCount(), 3);
}

} // namespace

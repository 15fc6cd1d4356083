/*
 * Checks the undoable attaching and detaching of a document's embedded files. An action given a
 * key and a specification enters the file in the manager, and one given only a key takes that file
 * out and holds its specification for the undo. The tests perform each action themselves before
 * pushing it, then let the history step back and forth and compare the manager's keys.
 */
#include "engine/editing/undo/EmbeddedFileAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

std::vector<std::string> Keys(const EmbeddedFilesManager& manager)
{
    std::vector<std::string> keys;
    for (const CUString& key : manager.GetFiles())
        keys.push_back(key.ToUtf8());
    return keys;
}

TEST(EmbeddedFileAction, AttachAndDetachUndoAndRedoThroughTheHistory)
{
    CPDF_File file(nullptr);
    EmbeddedFilesManager manager(file);
    auto kept = std::make_shared<PDFFileSpecification>(CUString(u"kept.txt"));
    manager.Insert(CUString(u"kept"), kept);
    auto added = std::make_shared<PDFFileSpecification>(CUString(u"added.txt"));

    UndoHistory history;
    auto attach = std::make_unique<EmbeddedFileAction>(manager, CUString(u"added"), added);
    attach->Do(nullptr);
    EXPECT_EQ(attach->GetLocationAfterRedo().page, -1);
    EXPECT_EQ(attach->GetLocationAfterRedo().point, (Point{0.0f, 0.0f}));
    history.Push(std::move(attach));
    auto detach = std::make_unique<EmbeddedFileAction>(manager, CUString(u"kept"));
    detach->Do(nullptr);
    history.Push(std::move(detach));
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"added"}));

    // Steps back run last to first: the detached file returns before the attached one goes.
    history.Undo(nullptr);
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"added", "kept"}));
    EXPECT_EQ(manager.Find(CUString(u"kept")), kept); // the same specification comes back
    history.Undo(nullptr);
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"kept"}));
    // The two steps forward run in the first order again, attach and then detach, so only "added"
    // is left.
    history.Redo(nullptr);
    history.Redo(nullptr);
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"added"}));
    EXPECT_EQ(manager.Find(CUString(u"added")), added);
}

TEST(EmbeddedFileAction, DetachingAnAbsentKeyChangesNothing)
{
    CPDF_File file(nullptr);
    EmbeddedFilesManager manager(file);
    EmbeddedFileAction detach(manager, CUString(u"absent"));
    detach.Do(nullptr);
    // With no file under the key the action holds nothing, so the Undo below has nothing to put
    // back.
    EXPECT_FALSE(detach.GetHeld());
    detach.Undo(nullptr);
    EXPECT_EQ(manager.GetCount(), 0);
}

} // namespace
} // namespace Zelk

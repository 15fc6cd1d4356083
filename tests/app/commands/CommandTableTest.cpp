/*
 * Holds the application's command table to a hand-kept copy of its ids, groups, classes and child
 * lists, and then checks how commands refresh one another. The fixture builds a fresh store from
 * the table and hangs a spy on each action; the spies write lines such as "2313:Update int 3" into
 * one shared journal, so the order across commands can be compared. Tests clear the journal,
 * execute or refresh, and read it back. Some run without a view, others activate a fake one
 * through a fake host. A deliberate change to the table has to be made in the copies here as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/AnnotationCommands.h"
#include "app/commands/core/commands/EditCommands.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/commands/core/commands/ViewCommands.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using ZelkTest::Journal;
using ZelkTest::SpyControl;

namespace {

// One expected row. A row whose command id equals its group id, such as 2239, stands for the group
// entry itself, and the tests below treat it differently.
struct Registration
{
    uint32_t commandId;
    uint32_t groupId;
    // Compared with the name of the action's actual class, so an id bound to a base class or a
    // sibling is caught.
    const char* className;
};

// The registrations, copied from the command table: command id, group id, class.
const Registration kRegistrations[] = {
    {57601, 2213, "OpenFileAction"},
    {57602, 2213, "CloseFileAction"},
    {2452, 2213, "NewFileAction"},
    {57600, 2213, "NewFileAction"},
    {2451, 2213, "NewFormFromTemplateAction"},
    {8055, 2213, "FormTemplateAction"},
    {8056, 2213, "FormTemplateAction"},
    {8057, 2213, "FormTemplateAction"},
    {8058, 2213, "FormTemplateAction"},
    {8059, 2213, "FormTemplateAction"},
    {8060, 2213, "FormTemplateAction"},
    {8061, 2213, "FormTemplateAction"},
    {57603, 2213, "SaveFileAction"},
    {57604, 2213, "SaveFileAsAction"},
    {57612, 2213, "SendFileAction"},
    {57607, 2213, "PrintFileAction"},
    {57606, 2213, "PrintOptionsAction"},
    {2306, 2306, "HandModeAction"},
    {2307, 2307, "CopyModeAction"},
    {2407, 2407, "BookmarksAction"},
    {57636, 2215, "FindAction"},
    {1917, 2215, "QuickFindAction"},
    {2313, 2226, "GoToPrevPageAction"},
    {2312, 2226, "GoToNextPageAction"},
    {1920, 2226, "GoToHomePageAction"},
    {1921, 2226, "GoToEndPageAction"},
    {2314, 2226, "GoToPageAction"},
    {2573, 2216, "ZoomAction"},
    {2324, 2216, "ZoomInAction"},
    {2325, 2216, "ZoomOutAction"},
    {2328, 2229, "ActualSizeAction"},
    {2326, 2229, "FitPageAction"},
    {2327, 2229, "FitWidthAction"},
    {1923, 2229, "EmptyAction"},
    {2316, 2227, "SingleAction"},
    {2317, 2227, "ContinuousAction"},
    {2318, 2227, "FacingAction"},
    {2319, 2227, "FacingContinuousAction"},
    {1924, 2227, "EmptyAction"},
    {2359, 2228, "LeftRotateAction"},
    {2360, 2228, "RightRotateAction"},
    {2367, 2221, "ImportAction"},
    {2374, 2221, "CombineAction"},
    {2556, 2221, "BatchProcessAction"},
    {2370, 2222, "ExportDOCAction"},
    {2372, 2222, "ExportImageAction"},
    {57634, 2234, "CopyAction"},
    {57637, 2234, "PasteAction"},
    {2450, 2234, "PopupPasteAction"},
    {57635, 2234, "CutAction"},
    {57643, 2234, "UndoAction"},
    {57644, 2234, "RedoAction"},
    {2405, 2234, "MoveFrontAction"},
    {2406, 2234, "MoveBackAction"},
    {2380, 2239, "InsertImageAction"},
    {2402, 2239, "CopyOriginalImageAction"},
    {2548, 2239, "CustomResolutionAction"},
    {2545, 2239, "PrintResolutionAction"},
    {2546, 2239, "OfficeResolutionAction"},
    {2547, 2239, "WebResolutionAction"},
    {2572, 2239, "ClippAction"},
    {2586, 2239, "CropAction"},
    {2570, 2239, "ClippAction"},
    {2404, 2239, "RecognizeAction"},
    {2375, 2236, "InsertPageAction"},
    {2376, 2236, "MovePageAction"},
    {2377, 2236, "DeletePageAction"},
    {2401, 2236, "RotatePageAction"},
    {2576, 2236, "PageBackgroundAction"},
    {2331, 2218, "FontFaceAction"},
    {2339, 2218, "BoldAction"},
    {2340, 2218, "ItalicizeAction"},
    {2333, 2218, "TextColorAction"},
    {2334, 2218, "TextColorAction"},
    {2335, 2218, "TextColorAction"},
    {2332, 2218, "TextSizeAction"},
    {2412, 2218, "CopyTextAsTableAction"},
    {2584, 2218, "MergeTextBlocksAction"},
    {2585, 2218, "SplitTextBlockAction"},
    {2336, 2241, "HighlightAction"},
    {2337, 2241, "HighlightAction"},
    {2338, 2241, "HighlightAction"},
    {2424, 2241, "HighlightPopupAction"},
    {2425, 2241, "HighlightDeleteAction"},
    {2577, 2241, "HideCommentsAction"},
    {2300, 2241, "StickerAction"},
    {2583, 2241, "StickerDeleteAction"},
    {2582, 2241, "StickerPopupAction"},
    {2378, 2241, "LinkAction"},
    {2379, 2241, "LinkEditAction"},
    {2414, 2241, "LinkFromGraphicAction"},
    {2415, 2241, "LinkFromTextAction"},
    {2579, 2241, "LinkFromMultiSelAction"},
    {2549, 2241, "LinkDeleteAction"},
    {2417, 2241, "StampAction"},
    {2388, 2241, "PencilAction"},
    {2550, 2241, "StampShowPopupAction"},
    {2551, 2241, "StampDeleteAction"},
    {2580, 2241, "InkPopupAction"},
    {2581, 2241, "InkDeleteAction"},
    {2419, 2241, "AnnotationWidthAction"},
    {2421, 2241, "AnnotationColorAction"},
    {2422, 2241, "AnnotationColorAction"},
    {2423, 2241, "AnnotationColorAction"},
    {2248, 2248, "FormatGroupAction"},
    {2411, 2247, "SnapshotAction"},
    {2400, 2247, "AttachmentAction"},
    {2574, 2247, "HeaderRetainAction"},
    {2365, 2225, "SecurityAction"},
    {2410, 2225, "PermissionAction"},
    {2430, 2232, "LanguageAction"},
    {2329, 2232, "DefaultAction"},
    {2403, 2232, "DocumentPropertiesAction"},
    {2575, 2232, "OptimizedSaveAction"},
    {2362, 2232, "GettingStartedAction"},
    {2409, 2232, "SupportAction"},
    {2361, 2232, "HelpAction"},
    {2390, 2232, "AboutAction"},
    {2578, 2232, "ExclusiveOfferAction"},
    {2566, 2559, "AddTextFieldAction"},
    {2560, 2559, "AddCheckBoxAction"},
    {2561, 2559, "AddRadioButtonAction"},
    {2562, 2559, "AddComboBoxAction"},
    {2563, 2559, "AddListBoxAction"},
    {2564, 2559, "AddPushButtonAction"},
    {2366, 2225, "DigitalSignatureAction"},
    {2552, 2225, "SignatureValidateAction"},
    {2553, 2225, "SignatureViewSignedAction"},
    {2554, 2225, "SignatureCompareAction"},
    {2557, 2225, "SignatureDeleteAction"},
    {2555, 2225, "SignaturePropertiesAction"},
    {2569, 2559, "FieldHighlightAction"},
    {2559, 2559, "FieldsGroupAction"},
    {2222, 2222, "ExportGroupAction"},
    {2239, 2239, "ImageGroupAction"},
};

// Lists are kept per class rather than per id: 2333, 2334 and 2335 are all TextColorAction and
// share one row.
struct Children
{
    std::vector<std::string> classes;
    // The order counts, as the lists are compared element by element and children are refreshed in
    // it. A list may contain the command's own id: CutAction includes 57635.
    std::vector<uint32_t> ids;
};

// The effective child lists, copied from the command table; every class not named has none.
const Children kChildren[] = {
    {{"SaveFileAction"}, {57643, 57644}},
    {{"SaveFileAsAction", "SendFileAction", "PasteAction", "PopupPasteAction", "MoveFrontAction",
      "MoveBackAction", "InsertImageAction", "PageBackgroundAction", "MergeTextBlocksAction",
      "SplitTextBlockAction", "LinkEditAction", "LinkFromGraphicAction", "LinkFromTextAction",
      "LinkFromMultiSelAction", "LinkDeleteAction", "AnnotationWidthAction", "HeaderRetainAction",
      "PermissionAction"},
     {57603, 57643, 57644}},
    {{"HandModeAction"},
     {2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 2380,
      57637}},
    {{"CopyModeAction"},
     {2306, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572}},
    {{"QuickFindAction"}, {2312, 2313, 1920, 1921, 2314}},
    {{"GoToPrevPageAction"}, {2312, 1920, 1921, 2314}},
    {{"GoToNextPageAction"}, {2313, 1920, 1921, 2314}},
    {{"GoToHomePageAction"}, {2312, 1920, 1921, 2314, 2313}},
    {{"GoToEndPageAction"}, {2313, 1920, 1921, 2314, 2312}},
    {{"GoToPageAction"}, {2313, 2312, 1920, 1921}},
    {{"ZoomAction"}, {2324, 2325, 2328, 2326, 2327, 1923, 2314}},
    {{"ZoomInAction"}, {2573, 2325, 2328, 2326, 2327, 1923, 2314}},
    {{"ZoomOutAction"}, {2573, 2324, 2328, 2326, 2327, 1923, 2314}},
    {{"ActualSizeAction"}, {2573, 2324, 2325, 2326, 2327, 1923}},
    {{"FitPageAction"}, {2573, 2324, 2325, 2328, 2327, 1923}},
    {{"FitWidthAction"}, {2573, 2324, 2325, 2328, 2326, 1923}},
    {{"SingleAction"}, {2317, 2318, 2319, 1924, 2573, 2314}},
    {{"ContinuousAction"}, {2316, 2318, 2319, 1924, 2573, 2314}},
    {{"FacingAction"}, {2316, 2317, 2319, 1924, 2573, 2314}},
    {{"FacingContinuousAction"}, {2316, 2317, 2318, 1924, 2573, 2314}},
    {{"LeftRotateAction", "RightRotateAction"}, {2573, 2314}},
    {{"CopyAction", "CopyOriginalImageAction", "CopyTextAsTableAction"}, {57637, 2450}},
    {{"CutAction"}, {57603, 57643, 57644, 57637, 2450, 57634, 57635}},
    {{"UndoAction"}, {57603, 57644, 57637, 57634, 57635}},
    {{"RedoAction"}, {57603, 57643, 57637, 57634, 57635}},
    {{"CustomResolutionAction"}, {57603, 57643, 57644, 2545, 2546, 2547}},
    {{"PrintResolutionAction"}, {57603, 57643, 57644, 2546, 2547}},
    {{"OfficeResolutionAction"}, {57603, 57643, 57644, 2545, 2547}},
    {{"WebResolutionAction"}, {57603, 57643, 57644, 2545, 2546}},
    {{"ClippAction"}, {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563,  2564,
                       2366, 2572, 2586, 2548, 2547, 2546, 2545, 2380, 2375, 2376, 2377, 2401, 57603, 57604}},
    {{"CropAction"}, {2586, 2306, 2411, 2300, 2336, 2378, 2417, 2388,  2566, 2560, 2561, 2562, 2563,  2564,
                      2366, 2572, 2548, 2547, 2546, 2545, 2380, 57635, 2375, 2376, 2377, 2401, 57603, 57604}},
    {{"InsertPageAction", "MovePageAction", "DeletePageAction", "RotatePageAction"},
     {57603, 57643, 57644, 2314, 2573}},
    {{"FontFaceAction"}, {2339, 2340, 2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644}},
    {{"BoldAction"}, {2331, 2340, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644}},
    {{"ItalicizeAction"}, {2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 2339, 57603, 57643, 57644}},
    {{"TextColorAction"}, {2331, 2339, 2340, 2333, 2334, 2332, 2336, 2337, 2338, 57603, 57643, 57644}},
    {{"TextSizeAction"}, {2331, 2333, 2334, 2335, 2336, 2337, 2338, 2339, 2340, 57603, 57643, 57644}},
    {{"HighlightAction"},
     {2331, 2333, 2334, 2335, 2332, 2339, 2340, 2306, 2307, 2411, 2300, 2378,  2417,  2388, 2566,
      2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 2336, 2337, 2338, 57603, 57643, 57644}},
    {{"HighlightPopupAction"},
     {2331, 2333, 2334, 2335, 2332, 2339, 2340, 2336, 2337, 2338, 57603, 57643, 57644}},
    {{"HighlightDeleteAction"}, {2336, 2337, 2338, 57603, 57643, 57644}},
    {{"HideCommentsAction"},
     {2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2419, 2421, 2422, 2423}},
    {{"StickerAction"},
     {2306, 2307, 2411, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 57603,
      57643, 57644}},
    {{"LinkAction"},
     {2306, 2307, 2411, 2300, 2336, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 57603,
      57643, 57644}},
    {{"PencilAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 57603,
      57643, 57644}},
    {{"StampAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586, 57603,
      57643, 57644}},
    {{"AnnotationColorAction"}, {2419, 2421, 2422, 57603, 57643, 57644}},
    {{"SnapshotAction"},
     {2306, 2307, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572, 2586}},
    {{"SecurityAction"}, {57603, 57643, 57644, 2366}},
    {{"InkPopupAction"}, {57603, 57643, 57644}},
    {{"InkDeleteAction"}, {2580, 57603, 57643, 57644}},
    {{"SignatureDeleteAction"}, {2552, 2553, 2554, 2555, 57603, 57643, 57644}},
    {{"DigitalSignatureAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2570, 57603, 57643,
      57644}},
    {{"AddTextFieldAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2560, 2561, 2562, 2563, 2564, 2366, 2570, 57603, 57643,
      57644}},
    {{"AddCheckBoxAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2561, 2562, 2563, 2564, 2366, 2570, 57603, 57643,
      57644}},
    {{"AddRadioButtonAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2562, 2563, 2564, 2366, 2570, 57603, 57643,
      57644}},
    {{"AddComboBoxAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2563, 2564, 2366, 2570, 57603, 57643,
      57644}},
    {{"AddListBoxAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2564, 2366, 2570, 57603, 57643,
      57644}},
    {{"AddPushButtonAction"},
     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2366, 2570, 57603, 57643,
      57644}},
};

// Returns the ids of the first row that names the class. A class found in no row, such as
// FindAction, gives an empty list, which the caller compares like any other, so an unexpected
// child is noticed too.
std::vector<uint32_t> ExpectedChildren(const std::string& className)
{
    for (const Children& children : kChildren) {
        if (std::find(children.classes.begin(), children.classes.end(), className) != children.classes.end())
            return children.ids;
    }
    return {};
}

// A store built from the application's table, with one spy per command named by its id.
class CommandTableTest : public ::testing::Test
{
protected:
    // Observes all actions from the start, so a command that refreshes something it should not
    // leaves a trace in the journal.
    CommandTableTest() : store(GetCommandTable())
    {
        for (const auto& [id, entry] : store.GetEntries()) {
            // An entry may have no action; there is nothing to observe in it, and the pointer is
            // used below.
            if (!entry.action)
                continue;
            // Each spy is named by its command id, which is the prefix Updated() later turns back
            // into a number.
            m_spies.push_back(std::make_unique<SpyControl>(std::to_string(id), journal, entry.action));
            entry.action->AddObserver(m_spies.back().get());
        }
    }

    // The commands that received an update, in order.
    std::vector<uint32_t> Updated() const
    {
        // Reduces the journal to ids: "2312:Update int 3" becomes 2312, while "2334:Enable" is
        // passed over. An id occurs as often as it was updated, so repeats remain visible.
        std::vector<uint32_t> ids;
        for (const std::string& line : journal) {
            // Matches an update with or without parameters. The colon keeps the search on the
            // event part, after the id.
            if (line.find(":Update") != std::string::npos)
                ids.push_back(static_cast<uint32_t>(std::stoul(line.substr(0, line.find(':')))));
        }
        return ids;
    }

    ActionStore store;
    // Shared by all spies on purpose: with one log per command the order between commands would be
    // lost.
    Journal journal;

private:
    // Declared last, hence destroyed first: the spies go while the journal and the store they were
    // given are still alive.
    std::vector<std::unique_ptr<SpyControl>> m_spies;
};

} // namespace

// Compares the table row by row with kRegistrations and checks the state in which a new action
// starts.
TEST_F(CommandTableTest, EveryRegistrationHasItsOwnObjectOfItsClass)
{
    // Guards the copy itself. Together with the next check it excludes extra entries in the table,
    // which the loop over kRegistrations would not notice.
    ASSERT_EQ(std::size(kRegistrations), 135u);
    EXPECT_EQ(store.GetEntries().size(), 135u);
    // Collects the addresses seen so far; insert() reports false for a repeated one, so two ids
    // sharing one object fail the test.
    std::set<const Action*> objects;
    for (const Registration& registration : kRegistrations) {
        SCOPED_TRACE(registration.commandId);
        const ActionEntry* entry = store.FindEntry(registration.commandId);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->groupId, registration.groupId);
        ASSERT_NE(entry->action, nullptr);
        EXPECT_EQ(ZelkTest::ClassNameOf(*entry->action), registration.className);
        EXPECT_TRUE(objects.insert(entry->action.get()).second);
        // The starting state: disabled, unchecked, visible. A command therefore stays unavailable
        // until a refresh or an Enable() says otherwise.
        EXPECT_FALSE(entry->action->IsEnabled());
        EXPECT_FALSE(entry->action->IsChecked());
        EXPECT_TRUE(entry->action->IsVisible());
        // The group can also be looked up without a store, and that answer has to agree with the
        // entry.
        EXPECT_EQ(GroupOfCommand(registration.commandId), registration.groupId);
    }
    // Asking twice gives the same object, so flags and observers set through one Get() are seen
    // through the next.
    EXPECT_EQ(store.Get(2331), store.Get(2331));
}

// The id list is meant for individual commands, so the group entries are filtered out of it.
TEST_F(CommandTableTest, CommandIdsLeaveOutGroupEntriesAndEntriesWithoutAction)
{
    const std::vector<uint32_t> ids = store.GetCommandIds();
    // Seven of the 135 registrations have equal command and group ids, the seven named below,
    // which leaves 135 - 7 = 128.
    ASSERT_EQ(ids.size(), 128u);
    // The lowest id is Quick Find's 1917, although it is not the first row of the table: the list
    // is sorted by id.
    EXPECT_EQ(ids.front(), 1917u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Four of these are pure group commands. 2306, 2307 and 2407 are real commands that form
    // groups of their own, and they are left out by the same rule.
    for (uint32_t left : {2222u, 2239u, 2248u, 2306u, 2307u, 2407u, 2559u})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), left), 0) << left;
    for (const Registration& registration : kRegistrations) {
        // The same rule seen from the other side: all remaining registrations must occur, and just
        // once.
        if (registration.commandId != registration.groupId) {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), registration.commandId), 1)
                << registration.commandId;
        }
    }
}

// Checks the links between commands, which decide what is refreshed after a command has run. A
// missing child leaves a button showing an old state.
TEST_F(CommandTableTest, EveryCommandHasItsChildList)
{
    for (const Registration& registration : kRegistrations) {
        SCOPED_TRACE(registration.className);
        // The children are copied out as ids, in their stored order, to be comparable with the
        // numbers in kChildren.
        std::vector<uint32_t> children;
        for (const ActionEntry* child : store.Get(registration.commandId)->GetChildren()) {
            children.push_back(child->commandId);
            // The children point into this store's entries.
            EXPECT_EQ(child, store.FindEntry(child->commandId));
        }
        EXPECT_EQ(children, ExpectedChildren(registration.className));
    }
}

// ClassNameOf() sees just the final class, so the inheritance that the commands share behaviour
// through is tested here with casts.
TEST_F(CommandTableTest, DerivedClassesKeepTheirBases)
{
    // Home counts as a kind of Previous and End as a kind of Next.
    EXPECT_NE(dynamic_cast<GoToPrevPageAction*>(store.Get(1920).get()), nullptr);
    EXPECT_NE(dynamic_cast<GoToNextPageAction*>(store.Get(1921).get()), nullptr);
    EXPECT_NE(dynamic_cast<PasteAction*>(store.Get(2450).get()), nullptr);
    for (uint32_t id : {2339u, 2340u, 2331u})
        EXPECT_NE(dynamic_cast<FontAttributesAction*>(store.Get(id).get()), nullptr) << id;
    for (uint32_t id : {2414u, 2415u, 2579u})
        EXPECT_NE(dynamic_cast<LinkEditAction*>(store.Get(id).get()), nullptr) << id;
    for (uint32_t id : {2375u, 2376u, 2377u, 2401u, 2576u})
        EXPECT_NE(dynamic_cast<PagesAction*>(store.Get(id).get()), nullptr) << id;
    // The counter-example: text size sits beside the font commands in the table but does not
    // derive from their common base.
    EXPECT_EQ(dynamic_cast<FontAttributesAction*>(store.Get(2332).get()), nullptr);

    const auto* face = dynamic_cast<FontFaceAction*>(store.Get(2331).get());
    ASSERT_NE(face, nullptr);
    // Before any document has told it a font, the face is the empty string, while the size below
    // already starts at 14.
    EXPECT_TRUE(face->GetFace().empty());
    const auto* size = dynamic_cast<TextSizeAction*>(store.Get(2332).get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetSize(), 14.0f);
}

TEST_F(CommandTableTest, HandModeRefreshesTheOtherTools)
{
    // No view has been activated yet, and still the children are refreshed.
    store.Execute(2306);
    // This is the child list of HandModeAction in its own order. The executed command, 2306, is
    // not among the updated ones.
    EXPECT_EQ(Updated(), (std::vector<uint32_t>{2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561,
                                                2562, 2563, 2564, 2366, 2572, 2586, 2380, 57637}));

    // The same with an open view: Previous tells its children the page it went to.
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    // The view stands on the last of four pages, so going back one page gives 3, the number
    // expected from the children below.
    view.pageCount = 4;
    view.currentPage = 4;
    view.pageManager.atFirstPage = false;
    host.Activate(&view);
    // Enables the command for the view just activated. The journal is cleared afterwards so that
    // the lines of this refresh are not counted.
    store.Refresh(2313);
    journal.clear();
    store.Get(2313)->Execute(Params<int>(1));
    // The children also write lines about their flags and updates without a number; only those
    // carrying an int, here the page, are kept.
    Journal pages;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(pages),
                 [](const std::string& line) { return line.find("Update int") != std::string::npos; });
    // The four receivers are the child list of GoToPrevPageAction, in order, and the page they get
    // is the new one, not the 4 the view started from.
    EXPECT_EQ(pages,
              (Journal{"2312:Update int 3", "1920:Update int 3", "1921:Update int 3", "2314:Update int 3"}));
}

// A group command has no children and no work of its own on Execute(); its refresh is what makes
// it visible.
TEST_F(CommandTableTest, GroupCommandsShowThemselvesAndRefreshNothingOnExecute)
{
    // 2306, 2307 and 2407 are absent because they carry commands of their own, although their
    // group ids equal their command ids too.
    for (uint32_t group : {2222u, 2239u, 2248u, 2559u}) {
        SCOPED_TRACE(group);
        journal.clear();
        store.Execute(group);
        EXPECT_TRUE(journal.empty());

        const std::shared_ptr<Action> action = store.Get(group);
        // Hidden first, so that the refresh has something to change; the entry this writes is
        // cleared before the refresh.
        action->SetVisible(false);
        journal.clear();
        store.RefreshWithParams(group, Params<int>(5));
        EXPECT_TRUE(action->IsVisible());
        const std::string name = std::to_string(group);
        // Shown first, then updated, with the parameters passed on unchanged.
        EXPECT_EQ(journal, (Journal{name + ":Show", name + ":Update int 5"}));
    }
}

// 1923 and 1924 are the menu buttons. They have no children either, so executing them leaves no
// line at all, though a refresh does update them.
TEST_F(CommandTableTest, EmptyActionDoesNothingOnExecute)
{
    store.Execute(1923);
    store.Execute(1924);
    EXPECT_TRUE(journal.empty());
}

// The order is by ascending id and not by table row: the table has 2572 before 2570 and the group
// entry at its very end, yet 2570 precedes 2572 here and 2239 leads.
TEST_F(CommandTableTest, RefreshGroupGoesByCommandIdWithTheGroupEntryFirst)
{
    store.RefreshGroup(2239);
    EXPECT_EQ(Updated(),
              (std::vector<uint32_t>{2239, 2380, 2402, 2404, 2545, 2546, 2547, 2548, 2570, 2572, 2586}));
    journal.clear();
    // No registration has this group, so the call finds nothing to refresh and passes without
    // effect.
    store.RefreshGroup(4242);
    EXPECT_TRUE(journal.empty());
}

// The expected list is derived from kRegistrations instead of being written out, so it follows the
// table when commands are added.
TEST_F(CommandTableTest, RefreshAllEndsWithTheTwoMenuButtonsAgain)
{
    store.RefreshAll();
    std::vector<uint32_t> expected;
    // Zoom In and Zoom Out, and the help, getting-started, support, about and offer commands tell
    // their controls nothing; Go to Page tells its fields the page text after the parameters.
    const std::vector<uint32_t> silent = {2324, 2325, 2361, 2362, 2409, 2390, 2578};
    for (const Registration& registration : kRegistrations) {
        if (std::find(silent.begin(), silent.end(), registration.commandId) == silent.end())
            expected.push_back(registration.commandId);
    }
    // Go to Page is updated twice in its turn, so its id is entered a second time before sorting
    // and the two land side by side.
    expected.push_back(2314);
    std::sort(expected.begin(), expected.end());
    // Added after the sort because they must come last. Both are already in the sorted part, so
    // each occurs twice: 135 - 7 + 1 + 2 = 131 updates in all.
    expected.push_back(1923);
    expected.push_back(1924);
    EXPECT_EQ(Updated(), expected);
}

// Three ids use the class TextColorAction. If they shared one object, enabling or checking one
// button would change the other two.
TEST_F(CommandTableTest, EachTextColorObjectKeepsItsOwnFlags)
{
    store.Get(2334)->Enable();
    store.Get(2335)->Check();
    EXPECT_FALSE(store.Get(2333)->IsEnabled());
    EXPECT_TRUE(store.Get(2334)->IsEnabled());
    EXPECT_FALSE(store.Get(2335)->IsEnabled());
    EXPECT_FALSE(store.Get(2333)->IsChecked());
    EXPECT_FALSE(store.Get(2334)->IsChecked());
    EXPECT_TRUE(store.Get(2335)->IsChecked());
    // Two changes, two lines: neither call reaches the observers of the sibling objects.
    EXPECT_EQ(journal, (Journal{"2334:Enable", "2335:Check"}));
}

// Close, E-mail, Bookmarks, Quick Find, Left, Right and the menu buttons are enabled exactly while
// a document view is active; other commands do not take that rule.
TEST_F(CommandTableTest, SharedRefreshRuleFollowsTheActiveView)
{
    // The eight commands under the rule, in the order in which the comment above names them.
    const uint32_t shared[] = {57602, 57612, 2407, 1917, 2359, 2360, 1923, 1924};
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    // The steps run in sequence on one store, so a step also tests the change from the state the
    // step before it left behind.
    struct Step
    {
        const char* name;
        // The view alone is not enough: in the third step it is active while the main frame is not
        // shown, and the commands are disabled.
        bool frameShown;
        DocumentView* active;
        bool enabled;
    } steps[] = {
        {"no view", true, nullptr, false},
        {"active view", true, &view, true},
        {"main window no frame", false, &view, false},
        {"again", true, &view, true},
        {"still active: told again", true, &view, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        host.mainFrameShown = step.frameShown;
        host.Activate(step.active);
        for (uint32_t id : shared) {
            // Cleared per command, so the comparison below sees the two lines of this one refresh.
            journal.clear();
            store.RefreshWithParams(id, Params<int>(9));
            EXPECT_EQ(store.Get(id)->IsEnabled(), step.enabled) << id;
            const std::string name = std::to_string(id);
            // The enabled state is announced before the update, and it is announced even if it has
            // not changed, as the last step shows. A control can therefore rely on a refresh to
            // bring it up to date.
            EXPECT_EQ(journal,
                      (Journal{name + (step.enabled ? ":Enable" : ":Disable"), name + ":Update int 9"}));
        }
        // Open follows the main frame alone.
        store.Refresh(57601);
        // In the first step there is no view, but the frame is shown, and Open is already enabled:
        // a file can be opened before any document is there.
        EXPECT_EQ(store.Get(57601)->IsEnabled(), step.frameShown);
    }
}

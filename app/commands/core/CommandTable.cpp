/*
 * Holds the fixed table that ties command ids to their groups and factories, and answers group
 * lookups against it. The registry takes the rows through GetCommandTable and calls their create
 * functions in order; the constructors that run then call AddChildCommands, which finds the group
 * of each dependent with GroupOfCommand. Those groups come from the table and not from the
 * registry, so a command can name a child whose own row comes later and whose object does not
 * exist yet. The rows consist of integers and function addresses, so the table is initialised at
 * compile time and can be read before other static objects are constructed.
 */
#include "app/commands/core/CommandTable.h"

#include <array>
#include <memory>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/AnnotationCommands.h"
#include "app/commands/core/commands/DocumentCommands.h"
#include "app/commands/core/commands/EditCommands.h"
#include "app/commands/core/commands/FileCommands.h"
#include "app/commands/core/commands/GroupCommands.h"
#include "app/commands/core/commands/HelpCommands.h"
#include "app/commands/core/commands/ImageCommands.h"
#include "app/commands/core/commands/SignatureCommands.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/commands/core/commands/ViewCommands.h"

namespace Zelk::App {

namespace {

// Each instantiation is a plain function whose address fits CommandRegistration::create. The
// object gets no arguments, so a class used in several rows is not told which id it serves: 2336,
// 2337 and 2338 share Create<HighlightAction> and yield three separate objects built alike.
template <class T> std::shared_ptr<Action> Create()
{
    return std::make_shared<T>();
}

// An action that is told its own command.
template <class T, uint32_t Command> std::shared_ptr<Action> CreateFor()
{
    // The id is a template argument because create is a bare function pointer and cannot carry a
    // captured value. A row therefore writes its id twice and the two must agree: the row of 8055
    // uses CreateFor<FormTemplateAction, 8055>, which constructs the object with 8055.
    return std::make_shared<T>(Command);
}

// The registrations in their order: command id, group id, class. A class registered more than
// once gets one object per registration.
const std::array<CommandRegistration, 135> kCommandTable = {{
    {57601, 2213, &Create<OpenFileAction>},
    {57602, 2213, &Create<CloseFileAction>},
    {2452, 2213, &Create<NewFileAction>},
    {57600, 2213, &Create<NewFileAction>},
    {2451, 2213, &Create<NewFormFromTemplateAction>},
    {8055, 2213, &CreateFor<FormTemplateAction, 8055>},
    {8056, 2213, &CreateFor<FormTemplateAction, 8056>},
    {8057, 2213, &CreateFor<FormTemplateAction, 8057>},
    {8058, 2213, &CreateFor<FormTemplateAction, 8058>},
    {8059, 2213, &CreateFor<FormTemplateAction, 8059>},
    {8060, 2213, &CreateFor<FormTemplateAction, 8060>},
    {8061, 2213, &CreateFor<FormTemplateAction, 8061>},
    {57603, 2213, &Create<SaveFileAction>},
    {57604, 2213, &Create<SaveFileAsAction>},
    {57612, 2213, &Create<SendFileAction>},
    {57607, 2213, &Create<PrintFileAction>},
    {57606, 2213, &Create<PrintOptionsAction>},
    {2306, 2306, &Create<HandModeAction>},
    {2307, 2307, &Create<CopyModeAction>},
    {2407, 2407, &Create<BookmarksAction>},
    {57636, 2215, &Create<FindAction>},
    {1917, 2215, &Create<QuickFindAction>},
    {2313, 2226, &Create<GoToPrevPageAction>},
    {2312, 2226, &Create<GoToNextPageAction>},
    {1920, 2226, &Create<GoToHomePageAction>},
    {1921, 2226, &Create<GoToEndPageAction>},
    {2314, 2226, &Create<GoToPageAction>},
    {2573, 2216, &Create<ZoomAction>},
    {2324, 2216, &Create<ZoomInAction>},
    {2325, 2216, &Create<ZoomOutAction>},
    {2328, 2229, &Create<ActualSizeAction>},
    {2326, 2229, &Create<FitPageAction>},
    {2327, 2229, &Create<FitWidthAction>},
    {1923, 2229, &Create<EmptyAction>},
    {2316, 2227, &Create<SingleAction>},
    {2317, 2227, &Create<ContinuousAction>},
    {2318, 2227, &Create<FacingAction>},
    {2319, 2227, &Create<FacingContinuousAction>},
    {1924, 2227, &Create<EmptyAction>},
    {2359, 2228, &Create<LeftRotateAction>},
    {2360, 2228, &Create<RightRotateAction>},
    {2367, 2221, &Create<ImportAction>},
    {2374, 2221, &Create<CombineAction>},
    {2556, 2221, &Create<BatchProcessAction>},
    {2370, 2222, &Create<ExportDOCAction>},
    {2372, 2222, &Create<ExportImageAction>},
    {57634, 2234, &Create<CopyAction>},
    {57637, 2234, &Create<PasteAction>},
    {2450, 2234, &Create<PopupPasteAction>},
    {57635, 2234, &Create<CutAction>},
    {57643, 2234, &Create<UndoAction>},
    {57644, 2234, &Create<RedoAction>},
    {2405, 2234, &Create<MoveFrontAction>},
    {2406, 2234, &Create<MoveBackAction>},
    {2380, 2239, &Create<InsertImageAction>},
    {2402, 2239, &Create<CopyOriginalImageAction>},
    {2548, 2239, &Create<CustomResolutionAction>},
    {2545, 2239, &Create<PrintResolutionAction>},
    {2546, 2239, &Create<OfficeResolutionAction>},
    {2547, 2239, &Create<WebResolutionAction>},
    {2572, 2239, &Create<ClippAction>},
    {2586, 2239, &Create<CropAction>},
    {2570, 2239, &Create<ClippAction>},
    {2404, 2239, &Create<RecognizeAction>},
    {2375, 2236, &Create<InsertPageAction>},
    {2376, 2236, &Create<MovePageAction>},
    {2377, 2236, &Create<DeletePageAction>},
    {2401, 2236, &Create<RotatePageAction>},
    {2576, 2236, &Create<PageBackgroundAction>},
    {2331, 2218, &Create<FontFaceAction>},
    {2339, 2218, &Create<BoldAction>},
    {2340, 2218, &Create<ItalicizeAction>},
    {2333, 2218, &Create<TextColorAction>},
    {2334, 2218, &Create<TextColorAction>},
    {2335, 2218, &Create<TextColorAction>},
    {2332, 2218, &Create<TextSizeAction>},
    {2412, 2218, &Create<CopyTextAsTableAction>},
    {2584, 2218, &Create<MergeTextBlocksAction>},
    {2585, 2218, &Create<SplitTextBlockAction>},
    {2336, 2241, &Create<HighlightAction>},
    {2337, 2241, &Create<HighlightAction>},
    {2338, 2241, &Create<HighlightAction>},
    {2424, 2241, &Create<HighlightPopupAction>},
    {2425, 2241, &Create<HighlightDeleteAction>},
    {2577, 2241, &Create<HideCommentsAction>},
    {2300, 2241, &Create<StickerAction>},
    {2583, 2241, &Create<StickerDeleteAction>},
    {2582, 2241, &Create<StickerPopupAction>},
    {2378, 2241, &Create<LinkAction>},
    {2379, 2241, &Create<LinkEditAction>},
    {2414, 2241, &Create<LinkFromGraphicAction>},
    {2415, 2241, &Create<LinkFromTextAction>},
    {2579, 2241, &Create<LinkFromMultiSelAction>},
    {2549, 2241, &Create<LinkDeleteAction>},
    {2417, 2241, &Create<StampAction>},
    {2388, 2241, &Create<PencilAction>},
    {2550, 2241, &Create<StampShowPopupAction>},
    {2551, 2241, &Create<StampDeleteAction>},
    {2580, 2241, &Create<InkPopupAction>},
    {2581, 2241, &Create<InkDeleteAction>},
    {2419, 2241, &Create<AnnotationWidthAction>},
    {2421, 2241, &Create<AnnotationColorAction>},
    {2422, 2241, &Create<AnnotationColorAction>},
    {2423, 2241, &Create<AnnotationColorAction>},
    {2248, 2248, &Create<FormatGroupAction>},
    {2411, 2247, &Create<SnapshotAction>},
    {2400, 2247, &Create<AttachmentAction>},
    {2574, 2247, &Create<HeaderRetainAction>},
    {2365, 2225, &Create<SecurityAction>},
    {2410, 2225, &Create<PermissionAction>},
    {2430, 2232, &Create<LanguageAction>},
    {2329, 2232, &Create<DefaultAction>},
    {2403, 2232, &Create<DocumentPropertiesAction>},
    {2575, 2232, &Create<OptimizedSaveAction>},
    {2362, 2232, &Create<GettingStartedAction>},
    {2409, 2232, &Create<SupportAction>},
    {2361, 2232, &Create<HelpAction>},
    {2390, 2232, &Create<AboutAction>},
    {2578, 2232, &Create<ExclusiveOfferAction>},
    {2566, 2559, &Create<AddTextFieldAction>},
    {2560, 2559, &Create<AddCheckBoxAction>},
    {2561, 2559, &Create<AddRadioButtonAction>},
    {2562, 2559, &Create<AddComboBoxAction>},
    {2563, 2559, &Create<AddListBoxAction>},
    {2564, 2559, &Create<AddPushButtonAction>},
    {2366, 2225, &Create<DigitalSignatureAction>},
    {2552, 2225, &Create<SignatureValidateAction>},
    {2553, 2225, &Create<SignatureViewSignedAction>},
    {2554, 2225, &Create<SignatureCompareAction>},
    {2557, 2225, &Create<SignatureDeleteAction>},
    {2555, 2225, &Create<SignaturePropertiesAction>},
    {2569, 2559, &Create<FieldHighlightAction>},
    {2559, 2559, &Create<FieldsGroupAction>},
    {2222, 2222, &Create<ExportGroupAction>},
    {2239, 2239, &Create<ImageGroupAction>},
}};

} // namespace

std::span<const CommandRegistration> GetCommandTable()
{
    // The span views the static array, so it stays valid for as long as the program runs and
    // copies nothing. The array's size is written out by hand and has to follow the number of
    // rows: one row too many does not compile, while one too few leaves a last row with id 0 and a
    // null create, which the registry would be handed like the others.
    return kCommandTable;
}

uint32_t GroupOfCommand(uint32_t commandId)
{
    // A linear scan in which the first match wins. The rows stand in registration order and not in
    // id order, so a binary search would not work here. For example, 2388 gives group 2241, while
    // 2306 gives 2306, because that command is its own group.
    for (const CommandRegistration& registration : kCommandTable) {
        if (registration.commandId == commandId)
            return registration.groupId;
    }
    // No row uses group 0, so 0 marks an id that has no row. Group ids are found only when they
    // are registered as commands too: 2239 has a row and gives 2239, but 2213 appears only as a
    // group and gives 0.
    return 0;
}

void AddChildCommands(Action& action, std::initializer_list<uint32_t> commandIds)
{
    // The children are appended in the order of the list, with one table scan for each id. The
    // list {57603, 57643} becomes AddChild(2213, 57603) and then AddChild(2234, 57643). An id
    // without a row is not rejected; it is passed on with group 0, so a new command needs its row
    // in the table before others list it.
    for (uint32_t commandId : commandIds)
        action.AddChild(GroupOfCommand(commandId), commandId);
}

} // namespace Zelk::App

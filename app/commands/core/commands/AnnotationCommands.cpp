/*
 * Carries out and refreshes the commands for highlights, notes, links, stamps, ink, annotation
 * style, snapshots, attachments and retained headers. Execute fetches the active view through
 * ViewToActOn, asks the permission gate where the command needs it, changes the view or one of its
 * managers, and ends in the base Execute whether or not anything was done. Refresh works out the
 * enabled state anew and ends in the base Refresh. The mode, the selection and the pencil live in
 * the view and not in the command objects, so several objects of one class show the same state.
 */
#include "app/commands/core/commands/AnnotationCommands.h"

#include <vector>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/ActiveViewAccess.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/InteractiveServices.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/text/Phrase.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"

namespace Zelk::App {

namespace {

// The pane that AttachmentAction asks the main frame to toggle.
constexpr uint32_t kAttachmentsBar = 60407;
// The transformer kinds that select an annotation or a widget.
constexpr uint32_t kAnnotationKinds =
    kTextAnnotationTransformer | kLinkTransformer | kStampTransformer | kInkTransformer | kWidgetTransformer;
// Keeps the low 24 bits of a colour for the pencil: 0xFF102030 becomes 0x102030.
constexpr uint32_t kRgbBits = 0xFFFFFFu;

// The annotations are laid out anew and the pages drawn again.
void Redraw(DocumentView& view)
{
    view.InvalidateAnnotations(false);
    view.Update();
}

// The shape of most commands here: with an active view and the command enabled, the work when the
// gate allows the operation, then the command's own refresh (when refreshes is set); always the
// base Execute last.
template <class Work>
void ExecuteAllowed(Action& action, const ActionParams& params, PermissionOperation operation, bool refreshes,
                    Work work)
{
    // The refresh stands outside the permission test, so it also runs after a refusal and puts the
    // control back in line with the view. Without a view, or with the command disabled, both the
    // work and the refresh are skipped.
    if (DocumentView* view = ViewToActOn(action)) {
        if (AllowedOn(*view, operation))
            work(*view);
        if (refreshes)
            action.Refresh(params);
    }
    // Qualified on purpose: the commands' Execute overrides call this helper, so a plain call
    // would dispatch back into them and recurse.
    action.Action::Execute(params);
}

// Enabled while the view offers the operation and shows its comments; checked while it is in the
// mode (a negative mode: the checked state is left alone). Disabled without an active view.
void RefreshTool(Action& action, const ActionParams& params, PermissionOperation operation, int32_t mode,
                 bool visible = false)
{
    DocumentView* view = GetActiveView();
    if (view) {
        // While comments are hidden, each command refreshed through here is disabled, whatever the
        // gate offers. HideCommentsAction lists many of these tools as its children for that
        // reason.
        action.SetEnabled(OfferedOn(*view, operation) && !view->AreCommentsHidden());
        // A tool passes its own mode, so its button shows checked exactly while the view is in it.
        // Commands that act once, such as the popup and delete entries, pass -1 and keep whatever
        // checked state they had.
        if (mode >= 0)
            action.SetChecked(view->GetMode() == mode);
    } else {
        action.Disable();
    }
    // The flag can only turn visibility on; false leaves it as it is and does not hide the
    // command.
    if (visible)
        action.SetVisible(true);
    action.Action::Refresh(params);
}

// An entry of a context menu: enabled as a tool of the operation is, and only while the view still
// holds what the menu was opened on.
template <class HasContext>
void RefreshContextEntry(Action& action, const ActionParams& params, PermissionOperation operation,
                         HasContext hasContext)
{
    DocumentView* view = GetActiveView();
    // The order of the tests matters: the view is checked for null before the gate, the comments
    // flag and hasContext use it. Unlike RefreshTool, this never touches the checked state.
    action.SetEnabled(view && OfferedOn(*view, operation) && !view->AreCommentsHidden() && hasContext(*view));
    action.Action::Refresh(params);
}

// The context test of both ink entries, so the popup and the delete entry are enabled and disabled
// by the same rule.
bool HoldsContextInk(DocumentView& view)
{
    return view.GetInkAnnotationsManager().HasContextAnnotation();
}

// Whether the view's current selection is an annotation: the one the style commands change.
bool HasSelectedAnnotation(const DocumentView& view)
{
    // The kinds are combined as bits, so one shared bit is enough: a selected stamp matches
    // through kStampTransformer, while a selection of none of the five kinds gives zero and the
    // style commands leave it alone.
    return (view.GetTransformerType() & kAnnotationKinds) != 0;
}

// Whether a header/footer block of the document holds the element already.
bool InHeaderBlock(const PDFDocument& document, const Zelk::PageElement* element)
{
    const Zelk::ZelkColontitleMng* manager = document.GetColontitleMng();
    // Without a manager or without an element the answer is false, that is, not in a header yet.
    // Callers that need an element to exist have to test for it themselves.
    return manager && element && manager->FindByElement(element);
}

} // namespace

HighlightAction::HighlightAction()
{
    // The dependents are text style commands, the other tools, the three highlight entries
    // themselves, and save, undo and redo (57603, 57643, 57644). The three objects of this class
    // share the list, so each of them names its two siblings as well as itself.
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2332, 2339, 2340,  2306,  2307, 2411,
                             2300, 2378, 2417, 2388, 2566, 2560, 2561,  2562,  2563, 2564,
                             2366, 2572, 2586, 2336, 2337, 2338, 57603, 57643, 57644});
}

// Works in two ways. With text selected, that text is highlighted at once and no tool is started;
// without a selection, the view enters highlight mode and the user marks text afterwards.
void HighlightAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ChangeFont, true, [&](DocumentView& view) {
        // Strokes still waiting in the pencil are completed first, before the highlight changes
        // the colour, the page or the mode.
        view.GetPencil().Clear();
        // Only the colour entries send a colour; the others keep the view's.
        if (HoldsValue<unsigned long>(params))
            view.SetHighlightColor(static_cast<uint32_t>(ParamsAs<unsigned long>(params).value));
        // Check and Uncheck here are provisional: ExecuteAllowed runs Refresh next, which sets the
        // checked state from the view's mode again.
        if (view.HasTextSelection()) {
            view.HighlightSelection();
            Uncheck();
        } else {
            view.SetTool(true, kModeHighlight);
            Check();
        }
    });
}

void HighlightAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ChangeFont, kModeHighlight);
}

HighlightPopupAction::HighlightPopupAction()
{
    AddChildCommands(*this,
                     {2331, 2333, 2334, 2335, 2332, 2339, 2340, 2336, 2337, 2338, 57603, 57643, 57644});
}

// Asks as the sticky notes' entries do: a document that forbids annotation changes keeps its
// highlights as they are.
void HighlightPopupAction::Execute(const ActionParams& params)
{
    // Passing false skips this command's own Refresh after the work; the base Execute still
    // follows.
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, false, [](DocumentView& view) {
        view.ToggleHighlightPopup();
        Redraw(view);
    });
}

void HighlightPopupAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyAnnotations, -1);
}

HighlightDeleteAction::HighlightDeleteAction()
{
    AddChildCommands(*this, {2336, 2337, 2338, 57603, 57643, 57644});
}

void HighlightDeleteAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, false, [](DocumentView& view) {
        // The target is the annotation the manager holds as its context, not the view's selection,
        // so no selection is needed.
        view.GetTextMarkupAnnotationsManager().DeleteContextAnnotation();
        Redraw(view);
    });
}

void HighlightDeleteAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyAnnotations, -1);
}

HideCommentsAction::HideCommentsAction()
{
    AddChildCommands(
        *this, {2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2419, 2421, 2422, 2423});
}

// Switches between hidden and shown comments. It asks no permission, since it changes how the view
// shows the document. Showing them again just resets the flag; the mode and the selection that
// hiding dropped are not restored.
void HideCommentsAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        if (view->AreCommentsHidden()) {
            view->SetCommentsHidden(false);
        } else {
            // The panes are told that no widget is selected before the comments disappear, so they
            // do not go on showing one that is no longer visible.
            if (MainFrame* frame = GetMainFrame())
                frame->GetPanesManager().ShowSelectedWidget(nullptr);
            view->SetCommentsHidden(true);
            // Hidden comments disable the annotation tools, so a tool mode left on could not be
            // switched off by its own button. Going back to selection avoids that.
            view->SetMode(kModeSelect);
            // A selected annotation goes with the others.
            if (HasSelectedAnnotation(*view))
                view->DeleteTransformer();
        }
        // Both directions need this: annotations are laid out anew and the view is redrawn,
        // whether they have just vanished or come back.
        view->InvalidateAnnotations(false);
        view->Update();
        view->Invalidate();
        Refresh(params);
    }
    Action::Execute(params);
}

void HideCommentsAction::Refresh(const ActionParams& params)
{
    if (const DocumentView* view = GetActiveView()) {
        // Stays enabled while comments are hidden, unlike the tools that RefreshTool disables,
        // because this is the command that brings them back.
        Enable();
        SetChecked(view->AreCommentsHidden());
    } else {
        Disable();
    }
    Action::Refresh(params);
}

StickerAction::StickerAction()
{
    // Names the other tools but not its own id 2300: ExecuteAllowed already refreshes this command
    // directly. The link, stamp and pencil lists follow the same pattern.
    AddChildCommands(*this, {2306, 2307, 2411, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

void StickerAction::Execute(const ActionParams& params)
{
    // Choosing the note tool again selects it again; it does not toggle off as the link, stamp and
    // pencil tools do.
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, true,
                   [](DocumentView& view) { view.SetTool(true, kModeStickyNote); });
}

void StickerAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyAnnotations, kModeStickyNote);
}

void StickerPopupAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, true, [](DocumentView& view) {
        view.ToggleNotePopup();
        Redraw(view);
    });
}

void StickerPopupAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyAnnotations, -1);
}

void StickerDeleteAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, true, [](DocumentView& view) {
        // Removes the note the manager holds as its context; the redraw then takes it off the
        // page.
        view.GetTextAnnotationsManager().DeleteContextAnnotation();
        Redraw(view);
    });
}

void StickerDeleteAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyAnnotations, -1);
}

LinkAction::LinkAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

void LinkAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true, [](DocumentView& view) {
        // The first argument makes this a toggle: it is true when the view is in another mode and
        // false when it is already in link mode.
        view.SetTool(view.GetMode() != kModeLink, kModeLink);
        Redraw(view);
    });
}

void LinkAction::Refresh(const ActionParams& params)
{
    // The final true also makes the command visible, as the other link commands do; a hidden one
    // would otherwise stay hidden through a refresh.
    RefreshTool(*this, params, PermissionOperation::EditLinks, kModeLink, true);
}

LinkEditAction::LinkEditAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void LinkEditAction::Execute(const ActionParams& params)
{
    // Works on the link that the manager holds as its context, and asks the same operation as
    // creating or deleting a link.
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true,
                   [](DocumentView& view) { view.GetLinkAnnotationManager().EditContextLink(); });
}

void LinkEditAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditLinks, -1, true);
}

void LinkFromTextAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true, [](DocumentView& view) {
        view.LinkFromText();
        Redraw(view);
    });
}

// Offered for selected text of a loaded document: the caret of one that did not load is not to be
// read.
void LinkFromTextAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    const Zelk::CCaret* caret = view && LoadedDocumentOf(*view) ? view->GetTextCaret() : nullptr;
    // The caret is fetched only through a view with a loaded document, so a non-null caret implies
    // a non-null view and the later uses of view in this condition are sound. The cheap selection
    // test comes before the gate is asked.
    SetEnabled(caret && caret->HasSelection() && !view->AreCommentsHidden() &&
               OfferedOn(*view, PermissionOperation::EditLinks));
    SetVisible(true);
    Action::Refresh(params);
}

void LinkFromGraphicAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true, [](DocumentView& view) {
        view.LinkFromGraphic();
        Redraw(view);
    });
}

void LinkFromGraphicAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditLinks, -1, true);
}

void LinkFromMultiSelAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true, [](DocumentView& view) {
        view.LinkFromMultiSelection();
        Redraw(view);
    });
}

void LinkFromMultiSelAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditLinks, -1, true);
}

LinkDeleteAction::LinkDeleteAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void LinkDeleteAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditLinks, true,
                   [](DocumentView& view) { view.GetLinkAnnotationManager().DeleteContextAnnotation(); });
}

void LinkDeleteAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditLinks, -1, true);
}

StampAction::StampAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2378, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

void StampAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditStamps, true, [](DocumentView& view) {
        // A second press leaves the tool by going back to selection mode; from any other mode the
        // press selects the stamp tool. The refresh that follows reads the new mode and sets the
        // checked state.
        if (view.GetMode() == kModeStamp)
            view.SetMode(kModeSelect);
        else
            view.SetTool(true, kModeStamp);
    });
}

void StampAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditStamps, kModeStamp);
}

PencilAction::PencilAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

void PencilAction::Execute(const ActionParams& params)
{
    // Drawing is gated as a change of the page contents, while the popup and delete entries for
    // existing ink ask about annotations. A document can therefore offer one and not the other.
    ExecuteAllowed(*this, params, PermissionOperation::ModifyContents, true, [](DocumentView& view) {
        if (view.GetMode() == kModePencil) {
            // The strokes still waiting for the pause that ends a drawing become its ink now.
            view.GetPencil().Clear();
            view.SetMode(kModeSelect);
        } else {
            // Nothing needs completing on the way in; the refresh after the work shows the button
            // checked once the view reports pencil mode.
            view.SetTool(true, kModePencil);
        }
    });
}

void PencilAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::ModifyContents, kModePencil);
}

void StampShowPopupAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditStamps, true, [](DocumentView& view) {
        view.ToggleStampPopup();
        Redraw(view);
    });
}

void StampShowPopupAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditStamps, -1);
}

void StampDeleteAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::EditStamps, true, [](DocumentView& view) {
        // Stamps have an operation of their own, EditStamps, which the tool, popup and delete
        // commands ask alike in Execute and Refresh. Changing it in one place alone would let a
        // control look enabled and then be refused.
        view.GetStampAnnotationsManager().DeleteContextAnnotation();
        Redraw(view);
    });
}

void StampDeleteAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::EditStamps, -1);
}

InkPopupAction::InkPopupAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void InkPopupAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, true, [](DocumentView& view) {
        view.ToggleInkPopup();
        Redraw(view);
    });
}

void InkPopupAction::Refresh(const ActionParams& params)
{
    // Disabled as soon as the manager has no context ink, so the entry cannot stay enabled for a
    // drawing that is gone.
    RefreshContextEntry(*this, params, PermissionOperation::ModifyAnnotations, HoldsContextInk);
}

InkDeleteAction::InkDeleteAction()
{
    // Lists the popup entry 2580 because both depend on the same context ink: deleting it can
    // change whether the popup is still available.
    AddChildCommands(*this, {2580, 57603, 57643, 57644});
}

void InkDeleteAction::Execute(const ActionParams& params)
{
    ExecuteAllowed(*this, params, PermissionOperation::ModifyAnnotations, true, [](DocumentView& view) {
        // The refresh that ExecuteAllowed runs afterwards asks for the context ink again, so the
        // enabled state reflects the manager after the deletion.
        view.GetInkAnnotationsManager().DeleteContextAnnotation();
        Redraw(view);
    });
}

void InkDeleteAction::Refresh(const ActionParams& params)
{
    RefreshContextEntry(*this, params, PermissionOperation::ModifyAnnotations, HoldsContextInk);
}

AnnotationWidthAction::AnnotationWidthAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

// The pencil is the user's own tool and changes without a question; a selected annotation of a
// document that forbids style changes keeps its width.
void AnnotationWidthAction::Execute(const ActionParams& params)
{
    // Does not go through ExecuteAllowed, because the gate guards just one part of the work: the
    // pencil is changed first, without asking.
    if (DocumentView* view = ViewToActOn(*this)) {
        // Completes the waiting strokes before the width changes. This happens even when the
        // parameters carry no width, in which case nothing else is changed.
        view->GetPencil().Clear();
        if (HoldsValue<float>(params)) {
            const float width = ParamsAs<float>(params).value;
            view->GetPencil().SetWidth(width);
            // The selection is tested before the gate on purpose. AllowedOn shows its refusal, so
            // asking it first would bother a user who has nothing selected and just wants a
            // different pencil.
            if (HasSelectedAnnotation(*view) && AllowedOn(*view, PermissionOperation::AnnotationStyle))
                view->SetAnnotationWidth(width);
        }
    }
    Action::Execute(params);
}

void AnnotationWidthAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::AnnotationStyle, -1, true);
}

AnnotationColorAction::AnnotationColorAction()
{
    AddChildCommands(*this, {2419, 2421, 2422, 57603, 57643, 57644});
}

// As the width: the pencil and the colour controls always, a selected annotation when allowed.
void AnnotationColorAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        // As with the width, waiting strokes are completed before the pencil takes its new colour.
        view->GetPencil().Clear();
        if (HoldsValue<unsigned long>(params)) {
            const auto colour = static_cast<uint32_t>(ParamsAs<unsigned long>(params).value);
            // The pencil gets the 24 colour bits alone, while the selected annotation and the main
            // frame below receive the value as it was sent, upper bits included.
            view->GetPencil().SetColor(colour & kRgbBits);
            if (HasSelectedAnnotation(*view) && AllowedOn(*view, PermissionOperation::AnnotationStyle))
                view->SetAnnotationColor(colour);
            // The colour controls follow the choice even when the selected annotation was refused
            // it, since the pencil has already taken the colour.
            if (MainFrame* frame = GetMainFrame())
                frame->SetAnnotationColor(colour);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void AnnotationColorAction::Refresh(const ActionParams& params)
{
    RefreshTool(*this, params, PermissionOperation::AnnotationStyle, -1, true);
}

SnapshotAction::SnapshotAction()
{
    // Lists the competing tools but not save, undo or redo, which the other tools here do name.
    AddChildCommands(*this, {2306, 2307, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586});
}

void SnapshotAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        if (AllowedOn(*view, PermissionOperation::Snapshot)) {
            // Toggles between snapshot and selection mode. Mode and refresh both sit inside the
            // permission test, so a refusal leaves the mode and the checked state as they were.
            view->SetMode(view->GetMode() == kModeSnapshot ? kModeSelect : kModeSnapshot);
            // The refresh uses the default parameters, not those of the execution; the caller's
            // parameters go to the base Execute below.
            Refresh(DefaultParams());
        }
    }
    Action::Execute(params);
}

void SnapshotAction::Refresh(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView()) {
        // Hidden comments are not considered here, so a snapshot can be taken while they are
        // hidden.
        SetEnabled(OfferedOn(*view, PermissionOperation::Snapshot));
        SetChecked(view->GetMode() == kModeSnapshot);
    } else {
        Disable();
    }
    Action::Refresh(params);
}

void AttachmentAction::Execute(const ActionParams& params)
{
    // The view serves only as a condition; the pane itself belongs to the main frame, which is
    // looked up separately and may be missing.
    if (ViewToActOn(*this)) {
        if (MainFrame* frame = GetMainFrame())
            frame->TogglePane(kAttachmentsBar);
    }
    Action::Execute(params);
}

void AttachmentAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && OfferedOn(*view, PermissionOperation::ModifyAttachments));
    Action::Refresh(params);
}

HeaderRetainAction::HeaderRetainAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

// Collects what is selected as text ranges or page elements, drops the selection, and hands the
// collection to the document together with its page. A text selection on page 3 ends up as
// RetainAsHeader(3, no elements, one range); a selected graphic object gives one element and no
// ranges.
void HeaderRetainAction::Execute(const ActionParams& params)
{
    DocumentView* view = ViewToActOn(*this);
    if (view && AllowedOn(*view, PermissionOperation::ModifyContents)) {
        PDFDocument* document = LoadedDocumentOf(*view);
        const uint32_t kind = view->GetTransformerType();
        if (document && kind != kNoTransformer) {
            // The page is read while the transformer still exists, because the selection is
            // cleared before the document is called.
            const int32_t pageIndex = view->GetTransformerPage();
            MultiSelectionContents selection;
            if (kind == kTextBlockTransformer) {
                const Zelk::CCaret* caret = view->GetTextCaret();
                if (caret && caret->HasSelection())
                    selection.ranges.push_back(caret->GetSelection());
            } else if (kind == kGraphicObjectsTransformer) {
                if (Zelk::GraphicsObject* object = view->GetSelectedGraphicObject())
                    selection.elements.push_back(object);
            } else if (kind == kMultiSelectionTransformer) {
                // A multi-selection already comes as elements and ranges together, so it replaces
                // the empty collection as a whole.
                selection = view->TakeMultiSelection();
            }
            // Has to stay after the collecting above, which reads the selection, and before the
            // call that changes the document, so that the view holds no selection on content being
            // reworked.
            view->ClearSelection();
            // The view is redrawn only when the document reports success; the selection is gone in
            // either case.
            if (document->RetainAsHeader(pageIndex, selection.elements, selection.ranges))
                view->Update();
        }
    }
    Action::Execute(params);
}

// Offered for a selection that can become a header: text on one page, a graphic object, or a
// multi-selection, of a loaded document, none of it in a header/footer block yet. Any other
// selection (or none) cannot be retained and shows the command disabled.
void HeaderRetainAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // A non-null document also proves that the view exists and the operation is offered, so the
    // switch below can use view without another test.
    const PDFDocument* document =
        view && OfferedOn(*view, PermissionOperation::ModifyContents) ? LoadedDocumentOf(*view) : nullptr;
    bool enabled = false;
    if (document) {
        switch (view->GetTransformerType()) {
        case kTextBlockTransformer: {
            const Zelk::CCaret* caret = view->GetTextCaret();
            // The tests run from left to right, so the caret is known to exist and to hold a
            // selection before its page and its anchor are asked for. The header check looks at
            // the element at the anchor, not at the whole selected range.
            enabled = caret && caret->HasSelection() && caret->IsSelectionOnOnePage() &&
                      !InHeaderBlock(*document, caret->GetAnchorElement());
            break;
        }
        case kGraphicObjectsTransformer: {
            const Zelk::GraphicsObject* object = view->GetSelectedGraphicObject();
            // The null test is needed as well as InHeaderBlock, which answers false for a missing
            // object and would otherwise enable the command.
            enabled = object && !InHeaderBlock(*document, object);
            break;
        }
        case kMultiSelectionTransformer:
            enabled = true;
            break;
        default:
            break;
        }
    }
    // Reached on each path, so the state is written even without a view or a loaded document, and
    // an earlier enabled state cannot linger.
    SetEnabled(enabled);
    Action::Refresh(params);
}

} // namespace Zelk::App

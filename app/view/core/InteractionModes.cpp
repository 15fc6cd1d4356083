/*
 * Holds the view's interaction mode and picks from it who handles a pointer event. Dispatch looks
 * the handler up by mode and event kind, has the host run it and applies the cursor code that
 * comes back. SetMode and SetTool both let LeaveMode wind up the old mode while m_mode still names
 * it, and store the new mode only afterwards. The class touches the view only through
 * InteractionHost, so selection, layout and cursor changes all go through that interface.
 */
#include "app/view/core/InteractionModes.h"

#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/Transformer.h"

namespace Zelk::Gui {

using namespace App;

namespace {

using H = PointerHandler;

struct ModeRow
{
    H press;
    H move;
    H release;
    H rightPress;
};

ModeRow RowOf(int32_t mode, bool commentsHidden)
{
    switch (mode) {
    case kModeSelect:
        return {H::SelectPress, H::SelectMove, H::SelectRelease, H::PageMenu};
    case kModeHand:
        return {H::Hand, H::Hand, H::Hand, commentsHidden ? H::None : H::SignatureMenu};
    case kModeSnapshot:
        return {H::Snapshot, H::Snapshot, H::Snapshot, H::None};
    case kModeStickyNote:
        return {H::Note, H::ArrowCursor, H::Note, H::NoteMenu};
    case kModeHighlight:
        return {H::SelectPress, H::SelectMove, H::HighlightRelease, H::PageMenu};
    case kModeLink:
        return {H::Link, H::BandOrSelectMove, H::Link, H::LinkMenu};
    case kModeStamp:
        return {H::Stamp, H::Stamp, H::Stamp, H::StampMenu};
    case kModePickDestination:
        return {H::PickDestination, H::DestinationCursor, H::None, H::None};
    case kModePencil:
        return {H::Pencil, H::Pencil, H::Pencil, H::InkMenu};
    case kModeClipping:
        return {H::Clipping, H::Clipping, H::Clipping, H::None};
    case kModeGuideDrag:
        return {H::Guide, H::Guide, H::Guide, H::None};
    case kModeTextCopy:
        return {H::TextSelect, H::TextSelect, H::TextSelect, H::CopyMenu};
    case kModeCropping:
        return {H::Crop, H::Crop, H::Crop, H::None};
    default:
        // The form field tools share one row. The test relies on their mode values lying together
        // between these two constants, so a value placed in that range gets the field handlers
        // too.
        if (mode >= kModeSignatureField && mode <= kModeComboBox)
            return {H::FieldBand, H::BandOrSelectMove, H::FieldCreate, H::None};
        return {H::None, H::None, H::None, H::None};
    }
}

} // namespace

PointerHandler HandlerFor(int32_t mode, PointerEventKind kind, bool commentsHidden)
{
    const ModeRow row = RowOf(mode, commentsHidden);
    switch (kind) {
    case PointerEventKind::LeftPress:
        return row.press;
    case PointerEventKind::Move:
        return row.move;
    case PointerEventKind::LeftRelease:
        return row.release;
    case PointerEventKind::RightPress:
        return row.rightPress;
    case PointerEventKind::DoubleClick:
        // Each mode with a row of its own has a press handler, so an empty one marks an unknown
        // mode, which gets no double click either.
        return row.press == H::None ? H::None : H::DoubleClick;
    case PointerEventKind::Leave:
        return mode == kModeGuideDrag ? H::GuideCancel : H::None;
    }
    return H::None;
}

InteractionModes::InteractionModes(InteractionHost& host, bool hideMode)
    : m_host(host), m_mode(hideMode ? kModeHand : kModeSelect)
{
}

// Must run while m_mode is still the old mode. Passing the mode already active ends nothing, so
// choosing clipping again keeps the clipping work going.
void InteractionModes::LeaveMode(int32_t mode)
{
    if (m_mode == kModeClipping && mode != kModeClipping) {
        m_host.FinishClipping();
        m_host.RefreshGroup(kImagesGroup);
        m_host.UpdateLayout();
    } else if (m_mode == kModeSelect && mode != kModeSelect && m_host.IsDocumentLoaded() &&
               m_host.ClearHeaderFooterSelection()) {
        m_host.UpdateLayout();
    }
}

int32_t InteractionModes::SetMode(int32_t mode)
{
    const int32_t old = m_mode;
    // Switching to the mode already active makes the previous mode equal to the current one.
    m_previousMode = old;
    m_mode = mode;
    // Text copy drops the selection both on entry and on exit. During these calls m_mode already
    // holds the new mode, so a host that asks for the mode is told the new one.
    if (old == kModeTextCopy || mode == kModeTextCopy) {
        m_host.Invalidate();
        ClearSelection();
    }
    if (mode != kModeHand)
        m_host.DropWidgetFocus();
    // The step that ends the old mode looks at the old mode.
    m_mode = old;
    LeaveMode(mode);
    m_mode = mode;

    switch (mode) {
    case kModeSelect:
        m_host.SetCursor(kCursorArrow);
        return kCursorArrow;
    case kModeHand:
        ClearSelection();
        m_host.Invalidate();
        m_host.SetCursor(kCursorOpenHand);
        return kCursorOpenHand;
    case kModeSnapshot:
        m_host.SetCursor(kCursorCross);
        return kCursorCross;
    case kModePickDestination:
        m_host.SetCursor(kCursorTarget);
        return kCursorTarget;
    case kModeClipping:
        // The frame is locked before the clipping manager is armed with it; FinishClipping, called
        // from LeaveMode, makes the image editable again. Without a transformer the mode is
        // entered with nothing armed.
        if (Transformer* transformer = m_host.GetTransformer()) {
            transformer->SetEditable(false);
            m_host.ArmClipping(*transformer);
            m_host.UpdateLayout();
        }
        m_host.SetCursor(kCursorArrow);
        return kCursorArrow;
    case kModeGuideDrag:
        return kCursorArrow;
    default:
        m_host.RefreshGroup(kEditingGroup);
        return -1;
    }
}

// LeaveMode comes first in both directions, since each branch below overwrites m_mode.
void InteractionModes::SetTool(bool on, int32_t mode)
{
    LeaveMode(mode);
    if (on) {
        switch (mode) {
        case kModeHighlight:
            m_host.RefreshCommand(kHighlightCommand);
            m_mode = mode;
            break;
        case kModeLink:
            ClearSelection();
            m_mode = mode;
            break;
        case kModePencil:
            m_mode = mode;
            m_host.SetCursor(kCursorPencil);
            // Leaves early because the common ending would replace the pencil cursor with the
            // arrow.
            return;
        case kModeRadioButton:
            m_host.StartNewRadioGroup();
            m_host.RefreshCommand(kRadioButtonCommand);
            m_mode = mode;
            break;
        default:
            m_mode = mode;
            break;
        }
    } else {
        Transformer* transformer = m_host.GetTransformer();
        // Only a link's own frame goes with the link tool; a frame of another kind stays selected.
        if (mode == kModeLink && transformer && transformer->GetKind() == kLinkTransformer)
            m_host.DeleteTransformer();
        m_mode = kModeSelect;
    }
    m_host.RefreshGroup(kEditingGroup);
    m_host.SetCursor(kCursorArrow);
}

void InteractionModes::ClearSelection()
{
    m_host.DeselectAnnotations();
    // The slot is read after the annotations are deselected, so the pointer reflects what that
    // call left there. A multiple selection is emptied before its transformer is deleted. The cast
    // relies on the kind being reported by that class alone.
    if (Transformer* transformer = m_host.GetTransformer())
        if (transformer->GetKind() == kMultiSelectionTransformer)
            static_cast<MultiSelectionTransformer*>(transformer)->Clear();
    m_host.DeleteTransformer();
    m_host.ForgetPressedLink();
    m_host.ResetCaret();
    m_host.RefreshGroup(kEditingGroup);
    m_host.RefreshGroup(kImagesGroup);
}

int32_t InteractionModes::Dispatch(const PointerInput& input)
{
    if (!m_inputEnabled || !m_host.IsDocumentLoaded())
        return -1;
    // Stored before the handler runs, so a context menu can read the point through
    // GetContextPoint.
    if (input.kind == PointerEventKind::RightPress)
        m_contextPoint = input.point;
    int32_t orientation = -1;
    // The mode changes before the lookup, so the press that hits a ruler is itself routed to the
    // guide handler and starts the drag.
    if (input.kind == PointerEventKind::LeftPress && m_host.RulersHitTest(input.point, orientation))
        SetMode(kModeGuideDrag);

    const PointerHandler handler = HandlerFor(m_mode, input.kind, m_host.AreCommentsHidden());
    int32_t code = -1;
    switch (handler) {
    case PointerHandler::None:
        break;
    case PointerHandler::ArrowCursor:
        code = kCursorArrow;
        break;
    case PointerHandler::DestinationCursor:
        code = kCursorTarget;
        break;
    default:
        code = m_host.RunHandler(handler, input);
        break;
    }

    // Over a ruler the resize cursor overrides the handler's code, but not while the left button
    // is held, so a drag keeps its own cursor. Orientation 0 gives north-south, 1 west-east and
    // another value the arrow.
    if (input.kind == PointerEventKind::Move && !input.leftHeld &&
        m_host.RulersHitTest(input.point, orientation)) {
        code = orientation == 0 ? kCursorNorthSouth : orientation == 1 ? kCursorWestEast : kCursorArrow;
    }
    if (code != -1)
        m_host.SetCursor(code);
    return code;
}

} // namespace Zelk::Gui

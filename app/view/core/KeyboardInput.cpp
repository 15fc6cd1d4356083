/*
 * Offers each key press to its possible takers in turn: the focused form widget, deletion of the
 * selection, nudging it, the text caret and finally scrolling. Text copy mode skips the first
 * three, and its caret can move and select but not delete. Typed characters take a separate path,
 * to the widget first and then to the caret. Caret moves and edits normally end in ShowCaretBlock,
 * which frames the caret's block, scrolls it into view and updates the drawn caret. The document,
 * caret and transformer are fetched from the host on demand, because many of these steps replace
 * or remove them.
 */
#include "app/view/core/KeyboardInput.h"

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

// Kinds are combined as bits, so a single AND tells whether a transformer belongs to one of these
// annotations.
constexpr uint32_t kAnnotationKinds =
    App::kTextAnnotationTransformer | App::kLinkTransformer | App::kStampTransformer | App::kInkTransformer;

bool IsArrow(int32_t key)
{
    return key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown;
}

} // namespace

bool KeyboardInput::IsLoaded() const
{
    const App::PDFDocument* document = m_host.GetDocument();
    return document && document->IsLoaded() && document->GetEngineDocument();
}

// A caret that exists but has no place in the text counts as no caret here.
CCaret* KeyboardInput::PlacedCaret() const
{
    CCaret* caret = m_host.GetEngineCaret();
    return caret && caret->IsPlaced() ? caret : nullptr;
}

int32_t KeyboardInput::GetCaretPage() const
{
    // A header or footer text frame knows the page it is shown on, so its page takes precedence
    // over the caret's.
    if (auto* frame = dynamic_cast<ColontitleTextTransformer*>(m_host.GetTransformer()))
        return frame->GetPageIndex();
    const CCaret* caret = PlacedCaret();
    return caret ? caret->GetPageIndex() : -1;
}

// ---- Key down ----

bool KeyboardInput::OnKeyDown(const KeyRecord& key)
{
    if (!m_host.IsInputEnabled())
        return false;
    // Without the permission both keys are swallowed here, before widgets, selections or text can
    // see them.
    if ((key.key == kKeyDelete || key.key == kKeyBack) &&
        !m_host.IsAllowed(App::PermissionOperation::ModifyContents))
        return true;
    if (!IsLoaded())
        return false;
    // Keys are never passed on for the render thread: the engine's edits keep it off the pages
    // they change themselves.
    bool consumed = true;
    // The widget is not even asked in text copy mode. The else branch therefore runs only when a
    // widget took the key.
    if (m_host.GetMode() == App::kModeTextCopy || !m_host.WidgetKeyDown(key)) {
        if (m_host.GetMode() == App::kModeTextCopy || (!OnDeleteKey(key) && !NudgeSelection(key))) {
            if (!EditTextKey(key)) {
                // An arrow counts as consumed even when the view cannot scroll further; other keys
                // that nobody took are handed back to the caller.
                consumed = IsArrow(key.key);
                ScrollByKey(key);
            }
        }
    } else {
        m_host.UpdateLayout();
    }
    m_host.RefreshGroup(kEditingGroup);
    m_host.RefreshCommand(kSaveCommand);
    return consumed;
}

bool KeyboardInput::OnDeleteKey(const KeyRecord& key)
{
    if (key.key != kKeyDelete)
        return false;
    // The first selection that accepts the deletion ends the search, so one press does not remove
    // several kinds of thing.
    if (m_host.GetMode() == App::kModeClipping && m_host.GetTransformer() && m_host.DeleteSelectedClip())
        return true;
    if (m_host.DeleteSelectedHighlight())
        return true;
    if (m_host.DeleteSelectedWidget())
        return true;
    return DeleteSelectedObject(key);
}

bool KeyboardInput::DeleteSelectedObject(const KeyRecord& key)
{
    Transformer* transformer = m_host.GetTransformer();
    if (m_host.GetMode() == App::kModeTextCopy || key.key != kKeyDelete || !transformer ||
        !transformer->IsEditable() || !IsLoaded())
        return false;
    // Read before anything is deleted: DeleteSelectedImage can empty the transformer slot itself,
    // after which the local pointer must not be used. The image test is for equality, so a crop
    // frame, which derives from the image transformer but reports its own kind, does not take that
    // path.
    const uint32_t kind = transformer->GetKind();
    if (kind == App::kGraphicObjectsTransformer) {
        DeleteSelectedImage();
        m_host.RefreshGroup(kImagesGroup);
    } else if (auto* multi = dynamic_cast<MultiSelectionTransformer*>(transformer)) {
        multi->DeleteSelection();
    } else if ((kind & kAnnotationKinds) != 0) {
        // A frame whose annotation its manager does not hold deletes nothing and changes nothing.
        if (!m_host.DeleteSelectedAnnotation(kind))
            return false;
    } else {
        return false;
    }
    m_host.GetDocument()->SetModifiedFlag(true);
    m_host.UpdateLayout();
    m_host.DeleteTransformer();
    return true;
}

void KeyboardInput::DeleteSelectedImage()
{
    auto* transformer = dynamic_cast<GraphicObjectsTransformer*>(m_host.GetTransformer());
    if (!transformer || !IsLoaded() || !m_host.IsPageLaidOut(transformer->GetPageIndex()))
        return;
    App::PDFDocument& document = *m_host.GetDocument();
    const int32_t pageIndex = transformer->GetPageIndex();
    GraphicsObject& image = transformer->GetObject();
    ZelkColontitleMng* colontitles = document.GetColontitleMng();
    // The header/footer manager gets the first chance. Only if it does not hold the image, or does
    // not delete it, is the image removed from the page's own sequence, as an undoable action
    // performed by RecordPageEdit.
    if (!colontitles || !colontitles->FindByElement(&image) || !colontitles->DeleteImage(image)) {
        Page* page = document.GetEngineDocument()->GetPage(pageIndex);
        PageElementSequence* sequence = page ? page->GetElements().FindContainer(&image) : nullptr;
        if (sequence)
            RecordPageEdit(document, pageIndex, &image,
                           std::make_unique<ImageAction>(pageIndex, *sequence, image), true);
    }
    // The transformer merely borrows the image, so it goes before the layout is updated.
    m_host.DeleteTransformer();
    document.SetModifiedFlag(true);
    m_host.UpdateLayout();
}

bool KeyboardInput::NudgeSelection(const KeyRecord& key)
{
    Transformer* transformer = m_host.GetTransformer();
    // A placed caret takes precedence: while text is being edited the arrows fall through to
    // EditTextKey and move the caret instead of the frame.
    if (!transformer || PlacedCaret() || !IsArrow(key.key) || !IsLoaded())
        return false;
    Page* page = m_host.GetDocument()->GetEngineDocument()->GetPage(transformer->GetPageIndex());
    if (!page)
        return false;
    // The final alternative can only be the up arrow, because IsArrow has already rejected other
    // keys.
    const int32_t direction = key.key == kKeyRight  ? kNudgeRight
                              : key.key == kKeyDown ? kNudgeDown
                              : key.key == kKeyLeft ? kNudgeLeft
                                                    : kNudgeUp;
    transformer->Nudge(direction, page->GetPageBox());
    m_host.UpdateLayout();
    return true;
}

bool KeyboardInput::EditTextKey(const KeyRecord& key)
{
    CCaret* caret = PlacedCaret();
    if (!caret)
        return false;
    // Selecting lasts until OnKeyUp sees Shift released; the movement keys pressed in between
    // extend the selection.
    if (key.key == kKeyShift) {
        caret->BeginSelecting();
        return true;
    }
    const bool readOnly = m_host.GetMode() == App::kModeTextCopy;
    if (key.ctrl && (key.key == 'A' || key.key == 'D')) {
        if (key.key == 'A')
            caret->SelectBlocks();
        else
            caret->CollapseSelection();
        AfterCaretOperation();
        return true;
    }
    switch (key.key) {
    case kKeyBack:
    case kKeyDelete:
        // In text copy mode both keys are still consumed but leave the text and the modified flag
        // alone.
        if (!readOnly) {
            if (key.key == kKeyBack)
                caret->DeleteBackward();
            else
                caret->DeleteForward();
            m_host.GetDocument()->SetModifiedFlag(true);
            // A forward delete can leave the caret without a place. The frame and the drawn caret
            // are then removed and the method returns early, because AfterCaretOperation would
            // build a text frame again.
            if (key.key == kKeyDelete && !caret->IsPlaced()) {
                m_host.DeleteTransformer();
                m_host.HideCaret();
                m_host.Invalidate();
                return true;
            }
        }
        break;
    case kKeyPageUp:
        // Without Ctrl the key moves nothing, yet it is consumed and the caret is still scrolled
        // into view.
        if (key.ctrl)
            caret->MovePageTextStart();
        break;
    case kKeyPageDown:
        if (key.ctrl)
            caret->MovePageTextEnd();
        break;
    case kKeyHome:
        key.ctrl ? caret->MoveBlockStart() : caret->MoveLineStart();
        break;
    case kKeyEnd:
        key.ctrl ? caret->MoveBlockEnd() : caret->MoveLineEnd();
        break;
    case kKeyLeft:
        key.ctrl ? caret->MoveWordLeft() : caret->MoveLeft();
        break;
    case kKeyRight:
        key.ctrl ? caret->MoveWordRight() : caret->MoveRight();
        break;
    case kKeyUp:
        caret->MoveUp();
        break;
    case kKeyDown:
        caret->MoveDown();
        break;
    default:
        // Any other key is taken by the text being edited, without an effect.
        return true;
    }
    AfterCaretOperation();
    return true;
}

void KeyboardInput::AfterCaretOperation()
{
    ShowCaretBlock();
    m_host.RefreshGroup(kEditingGroup);
}

void KeyboardInput::ShowCaretBlock()
{
    // The page is taken before CreateTextBlockTransformer is called, as that call can change the
    // transformer slot the frame was read from.
    int32_t page = -1;
    if (auto* frame = dynamic_cast<ColontitleTextTransformer*>(m_host.GetTransformer()))
        page = frame->GetPageIndex();
    else if (const CCaret* caret = m_host.GetEngineCaret())
        page = caret->GetPageIndex();
    m_host.CreateTextBlockTransformer(page, true);
    ScrollCaretIntoView();
    m_host.UpdateLayout();
    // Comes after scrolling and layout, so that the caret is placed by the final page positions.
    m_host.UpdateCaret();
}

void KeyboardInput::ScrollByKey(const KeyRecord& key)
{
    switch (key.key) {
    case kKeyUp:
        m_host.ScrollLine(false, true);
        return;
    case kKeyLeft:
    case kKeyRight:
        // The first argument selects the horizontal direction and the second means backwards, so
        // Right passes true, false. When nothing scrolled, the refresh below is skipped.
        if (!m_host.ScrollLine(true, key.key == kKeyLeft))
            return;
        m_host.RebuildWidgets();
        break;
    case kKeyDown:
        if (!m_host.ScrollLine(false, false))
            return;
        break;
    default:
        return;
    }
    m_host.InvalidateAnnotations(false);
    m_host.UpdateLayout();
    m_host.UpdateCaret();
    m_host.RefreshGroup(kNavigationGroup);
}

// ---- Key up ----

void KeyboardInput::OnKeyUp(const KeyRecord& key)
{
    if (!m_host.IsInputEnabled())
        return;
    if (m_host.GetMode() != App::kModeTextCopy && m_host.WidgetKeyUp(key)) {
        m_host.UpdateLayout();
        m_host.RefreshCommand(kSaveCommand);
        return;
    }
    CCaret* caret = m_host.GetEngineCaret();
    // Ends the selecting that EditTextKey began when Shift went down.
    if (key.key == kKeyShift && caret && m_host.IsCaretShown())
        caret->EndSelecting();
    if (key.key == kKeyMenu && PlacedCaret()) {
        const int32_t page = GetCaretPage();
        // Corner 1 is the one ScrollCaretIntoView tests against the bottom edge, so the menu opens
        // at the lower end of the caret.
        const Point corner = caret->GetCaretRect()[1];
        m_host.OpenContextMenuAt(m_host.PagePointToClient(page, corner));
    }
}

// ---- Characters ----

bool KeyboardInput::OnChar(const CharRecord& character)
{
    if (m_host.GetMode() == App::kModeTextCopy)
        return true;
    if (m_host.WidgetChar(character)) {
        m_host.UpdateLayout();
        m_host.RefreshCommand(kSaveCommand);
        return true;
    }
    CCaret* caret = m_host.GetEngineCaret();
    // Backspace, code 8, was already handled as a key in EditTextKey and must not act a second
    // time as a character. Combinations with Ctrl or Alt are not text either.
    if (!caret || !IsLoaded() || !m_host.IsCaretShown() || character.ctrl || character.alt ||
        character.code == 8 || character.code == 27 ||
        !m_host.IsAllowed(App::PermissionOperation::ModifyContents))
        return false;
    // A character the fonts cannot show changes nothing: the engine leaves text, caret and history
    // as they were, so the document keeps its modified flag.
    // A caret that cannot edit now (a search reads the text) types nothing either.
    bool typed = false;
    // The engine takes one 16-bit unit. A larger code would be cut by the cast, 0x1F600 becoming
    // 0xF600, so it is reported as a missing glyph instead.
    if (character.code > 0xFFFF) {
        m_host.WarnMissingGlyph();
    } else {
        try {
            // Judged before the call, since typing may change the caret's state. The exception
            // handler takes it back, so a character without a font does not flag the document as
            // modified.
            typed = caret->CanEdit() && caret->IsPlaced();
            caret->OnChar(static_cast<char16_t>(character.code));
        } catch (const AbsentProperSystemFontException&) {
            typed = false;
            m_host.WarnMissingGlyph();
        }
    }
    if (typed)
        m_host.GetDocument()->SetModifiedFlag(true);
    m_host.RefreshGroup(kEditingGroup);
    m_host.RefreshCommand(kSaveCommand);
    ShowCaretBlock();
    return true;
}

// ---- Scrolling to the caret ----

bool KeyboardInput::ScrollCaretIntoView()
{
    const int32_t page = GetCaretPage();
    if (page < 0)
        return false;
    // A page that is not laid out gives no usable client position to measure from, so the view
    // jumps to the caret instead of moving by a difference.
    if (!m_host.IsPageLaidOut(page)) {
        ScrollToCaret();
        return true;
    }
    const auto rect = m_host.GetEngineCaret()->GetCaretRect();
    const ClientPoint first = m_host.PagePointToClient(page, rect[0]);
    const ClientPoint second = m_host.PagePointToClient(page, rect[1]);
    const ClientSize client = m_host.GetClientSize();
    ClientPoint delta;
    // The shift brings the caret exactly to the margin. If the margin were 20 and the window 800
    // wide, a caret at 790 would give 790 - 800 + 20 = 10 and end up at 780.
    if (first.x < kSideMargin)
        delta.x = first.x - kSideMargin;
    else if (first.x > client.width - kSideMargin)
        delta.x = first.x - client.width + kSideMargin;
    // The upper end is tested against the top and the lower end against the bottom; the top wins
    // when both fail. kBottomTest decides whether to scroll, while kBottomRoom sets the space left
    // below the caret afterwards.
    if (first.y < kTopMargin)
        delta.y = first.y - kTopMargin;
    else if (second.y > client.height - kBottomTest)
        delta.y = second.y - client.height + kBottomRoom;
    if (delta.x == 0 && delta.y == 0)
        return false;
    m_host.InvalidateAnnotations(false);
    m_host.ScrollBy(delta);
    m_host.UpdateLayout();
    return true;
}

bool KeyboardInput::ScrollToCaret()
{
    const int32_t page = GetCaretPage();
    if (page < 0)
        return false;
    const auto rect = m_host.GetEngineCaret()->GetCaretRect();
    // Aims at the caret's vertical middle: ends at 700 and 712 give 706.
    m_host.ScrollToPagePoint(page, {rect[1].x, (rect[0].y + rect[1].y) / 2.0f});
    return true;
}

} // namespace Zelk::Gui

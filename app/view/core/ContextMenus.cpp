/*
 * Picks a path for the right press by the view's mode, finds what lies under the pointer through
 * the host, fills a local ContextMenu and hands it to TrackMenu as the last step. The Build and
 * Add functions only append, so the order of their calls is the order of the items. State lives in
 * the host: the context annotation, the selection and the paste target are set there before the
 * menu shows, so that the chosen command finds them. The control id of the chosen item comes back
 * through RunChosenItem, which maps it to a command.
 */
#include "app/view/core/ContextMenus.h"

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/shell/core/texts/Languages.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElement.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"

namespace Zelk::Gui {

namespace {

// Retain as Header, Create Link for a selection.
constexpr uint32_t kRetainAsHeaderCommand = 2574;

} // namespace

// The control id and the command differ for the paste item: 57637 comes in and 2450 goes out. The
// first item with the id wins, so two items of one menu must not share an id.
uint32_t ContextMenu::CommandOf(uint32_t controlId) const
{
    for (const MenuItem& item : items)
        if (item.controlId == controlId)
            return item.command;
    return 0;
}

void AddMenuItem(ContextMenu& menu, uint32_t command, bool beginsGroup)
{
    // 0 is what CommandOf returns for "no such item", so an item with that command could never be
    // run.
    if (command == 0)
        return;
    menu.items.push_back({command, command, App::LoadLocalizedCaption(command), beginsGroup});
}

void AddPasteItem(ContextMenu& menu)
{
    // The item carries the caption and control id of the ordinary Paste but runs the command that
    // pastes at the pointer, so it cannot go through AddMenuItem, which uses one number for all
    // three.
    menu.items.push_back(
        {kPasteAtPointerCommand, kPasteCaptionId, App::LoadLocalizedCaption(kPasteCaptionId), false});
}

namespace {

// Cut, Copy, the kind's own copy item and Paste, with which every selection menu begins.
void AddClipboardItems(ContextMenu& menu, uint32_t copyItem)
{
    AddMenuItem(menu, kCutCommand);
    AddMenuItem(menu, kCopyCommand);
    AddMenuItem(menu, copyItem);
    AddPasteItem(menu);
}

} // namespace

// The link items open the second group. The comment item, when shown, and the last item each stand
// in a group of their own.
void BuildTextMenu(ContextMenu& menu, bool commentsShown)
{
    AddClipboardItems(menu, 2412);
    AddMenuItem(menu, 2584, true);
    AddMenuItem(menu, 2585);
    if (commentsShown)
        AddMenuItem(menu, 2415, true);
    AddMenuItem(menu, kRetainAsHeaderCommand, true);
}

void BuildImageMenu(ContextMenu& menu, bool commentsShown)
{
    AddClipboardItems(menu, 2402);
    AddMenuItem(menu, 2570, true);
    AddMenuItem(menu, 2404, true);
    AddMenuItem(menu, 2405, true);
    AddMenuItem(menu, 2406);
    if (commentsShown)
        AddMenuItem(menu, 2414, true);
    AddMenuItem(menu, 2548, true);
    AddMenuItem(menu, kRetainAsHeaderCommand, true);
}

void BuildMultiSelectionMenu(ContextMenu& menu, bool commentsShown, bool inHeaderFooter)
{
    AddClipboardItems(menu, 2412);
    if (commentsShown)
        AddMenuItem(menu, 2579, true);
    // An element that already belongs to a header or footer is not offered the command that would
    // make it one.
    if (!inHeaderFooter)
        AddMenuItem(menu, kRetainAsHeaderCommand, true);
}

// Appended after the page menu is built, so the first item begins a group to set the pair off from
// the items above.
void AddHighlightItems(ContextMenu& menu, bool commentsShown)
{
    if (!commentsShown)
        return;
    AddMenuItem(menu, 2424, true);
    AddMenuItem(menu, 2425);
}

void BuildNoteMenu(ContextMenu& menu)
{
    AddMenuItem(menu, 2582);
    AddMenuItem(menu, 2583);
}

void BuildStampMenu(ContextMenu& menu)
{
    AddMenuItem(menu, 2550);
    AddMenuItem(menu, 2551);
}

void BuildInkMenu(ContextMenu& menu)
{
    AddMenuItem(menu, 2580);
    AddMenuItem(menu, 2581);
}

void BuildLinkMenu(ContextMenu& menu)
{
    AddMenuItem(menu, 2379);
    AddMenuItem(menu, 2549);
}

void BuildSignatureMenu(ContextMenu& menu)
{
    AddMenuItem(menu, 2552);
    AddMenuItem(menu, 2553);
    AddMenuItem(menu, 2554);
    AddMenuItem(menu, 2557);
    AddMenuItem(menu, 2555, true);
}

// ---- The right press ----

bool ContextMenus::IsLoaded() const
{
    const App::PDFDocument* document = m_host.GetDocument();
    return document && document->IsLoaded() && document->GetEngineDocument();
}

bool ContextMenus::RunChosenItem(const ContextMenu& menu, uint32_t controlId)
{
    // A control id of 0, or one from another menu, finds no item and runs nothing.
    const uint32_t command = menu.CommandOf(controlId);
    if (command == 0)
        return false;
    App::ActionStore::Instance().Execute(command);
    return true;
}

void ContextMenus::OnRightPress(const ClientPoint& point)
{
    if (!m_host.IsInputEnabled())
        return;
    // The point is recorded before the document check, so it is up to date even when no menu
    // follows. With input disabled the earlier point stays.
    m_host.SetContextPoint(point);
    if (!IsLoaded())
        return;
    switch (m_host.GetMode()) {
    case App::kModeSelect:
    case App::kModeHighlight:
        PageMenu(point);
        break;
    case App::kModeHand:
        // The signature test comes last because it changes the context annotation; it is not
        // reached while comments are hidden or outside the main frame.
        if (!m_host.AreCommentsHidden() && m_host.IsInMainFrame() && m_host.TakeContextSignature(point)) {
            ContextMenu menu;
            BuildSignatureMenu(menu);
            m_host.TrackMenu(menu, point);
        }
        break;
    case App::kModeStickyNote:
        AnnotationMenu(AnnotationMenuKind::Note, point);
        break;
    case App::kModeLink:
        AnnotationMenu(AnnotationMenuKind::Link, point);
        break;
    case App::kModeStamp:
        AnnotationMenu(AnnotationMenuKind::Stamp, point);
        break;
    case App::kModePencil:
        AnnotationMenu(AnnotationMenuKind::Ink, point);
        break;
    case App::kModeTextCopy:
        CopyMenu(point);
        break;
    default:
        break;
    }
}

bool ContextMenus::AnnotationMenu(AnnotationMenuKind kind, const ClientPoint& point)
{
    // Cleared before the hit test, so that a press that misses leaves no annotation of this kind
    // from an earlier press for a command to act on.
    m_host.ClearContextAnnotation(kind);
    const PagePlacement placement = m_host.FindPlacement(point);
    if (placement.pageIndex < 0)
        return false;
    const Point pagePoint = m_host.ClientPointToPage(placement, point);
    if (!m_host.TakeContextAnnotation(kind, placement.pageIndex, pagePoint))
        return false;
    // The hit has just changed the selection. A link needs the view laid out again, while the
    // other kinds need the comment commands brought up to date.
    if (kind == AnnotationMenuKind::Link)
        m_host.UpdateLayout();
    else
        m_host.RefreshGroup(kCommentGroup);
    ContextMenu menu;
    switch (kind) {
    case AnnotationMenuKind::Note:
        BuildNoteMenu(menu);
        break;
    case AnnotationMenuKind::Stamp:
        BuildStampMenu(menu);
        break;
    case AnnotationMenuKind::Ink:
        BuildInkMenu(menu);
        break;
    case AnnotationMenuKind::Link:
        BuildLinkMenu(menu);
        break;
    }
    m_host.TrackMenu(menu, point);
    return true;
}

bool ContextMenus::InCaretSelection(int32_t clickedPage, const Point& point) const
{
    const CCaret* caret = m_host.GetEngineCaret();
    if (!caret || !caret->IsPlaced() || !caret->HasSelection())
        return false;
    int32_t page = clickedPage;
    // While a header or footer frame is current, its page replaces the clicked one: with the frame
    // on page index 0 and a press on page index 3, the selection is tested on page index 0.
    if (auto* frame = dynamic_cast<ColontitleTextTransformer*>(m_host.GetTransformer()))
        page = frame->GetPageIndex();
    return caret->IsSelectedAt(page, point);
}

void ContextMenus::PageMenu(const ClientPoint& point)
{
    const bool commentsShown = !m_host.AreCommentsHidden();
    // Annotations are tried before page content, in the order ink, stamp, note. The first hit has
    // already shown its menu, so the page menu is skipped.
    if (commentsShown)
        for (const AnnotationMenuKind kind :
             {AnnotationMenuKind::Ink, AnnotationMenuKind::Stamp, AnnotationMenuKind::Note})
            if (AnnotationMenu(kind, point))
                return;
    const PagePlacement placement = m_host.FindPlacement(point);
    if (placement.pageIndex < 0)
        return;
    // The offset is in client pixels: a press at (250, 300) on a page whose corner is at (200, 80)
    // gives (50, 220).
    m_host.SetPasteTarget(static_cast<float>(point.x - placement.pageRect.left),
                          static_cast<float>(point.y - placement.pageRect.top), placement);
    const Point pagePoint = m_host.ClientPointToPage(placement, point);
    // Dereferenced without a check because OnRightPress comes here only once IsLoaded has found a
    // document and its engine document.
    App::PDFDocument& document = *m_host.GetDocument();
    Page* page = document.GetEngineDocument()->GetPage(placement.pageIndex);
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    // The element counts only when the hit test succeeds; whatever a failed test left in it is
    // dropped.
    if (page && !page->HitTest(pagePoint, hit, stamp))
        hit = nullptr;

    ContextMenu menu;
    auto* multi = dynamic_cast<MultiSelectionTransformer*>(m_host.GetTransformer());
    // A press on a member of the multiple selection keeps that selection, so that the menu acts on
    // all of it. A press elsewhere falls through to the next cases.
    if (multi && hit && multi->Contains(hit)) {
        const ZelkColontitleMng* colontitles = document.GetColontitleMng();
        BuildMultiSelectionMenu(menu, commentsShown, colontitles && colontitles->FindByElement(hit));
        m_host.RefreshGroup(kToolsGroup);
        m_host.RefreshGroup(kEditingGroup);
        m_host.RefreshGroup(kTextGroup);
    } else if (InCaretSelection(placement.pageIndex, pagePoint)) {
        BuildTextMenu(menu, commentsShown);
        m_host.RefreshGroup(kCommentGroup);
        m_host.RefreshGroup(kTextGroup);
        m_host.RefreshGroup(kToolsGroup);
    } else {
        // The press lies outside the kept selections, so the old one is dropped before the text or
        // image under the pointer is selected.
        m_host.ClearSelection();
        // -1 stands for a press on an empty part of the page and matches neither case below.
        const int32_t kind = hit ? hit->GetKind() : -1;
        if (kind == kElementPhrase) {
            m_host.PlaceCaret(point);
            m_host.SyncTransformer();
            BuildTextMenu(menu, commentsShown);
            m_host.CaptureMouse();
            m_host.RefreshGroup(kCommentGroup);
            m_host.RefreshGroup(kTextGroup);
            m_host.RefreshGroup(kToolsGroup);
        } else if (kind == kElementInlineImage || kind == kElementRasterImage) {
            // The downcast relies on the kind check above, which lets only the two image kinds
            // through.
            m_host.SelectImage(placement.pageIndex, static_cast<GraphicsObject&>(*hit));
            m_host.SyncTransformer();
            BuildImageMenu(menu, commentsShown);
            m_host.CaptureMouse();
            m_host.RefreshGroup(kCommentGroup);
            m_host.RefreshGroup(kImagesGroup);
            m_host.RefreshGroup(kToolsGroup);
        }
        m_host.UpdateLayout();
        // Empty space, or an element that is neither text nor image, still offers Paste. This must
        // run before the highlight items are added, as they would make the menu look filled.
        if (menu.IsEmpty())
            AddPasteItem(menu);
    }
    m_host.RefreshGroup(kEditingGroup);
    // The highlight becomes the context annotation even with comments hidden; AddHighlightItems
    // then adds nothing.
    if (m_host.TakeContextHighlight(placement.pageIndex, pagePoint))
        AddHighlightItems(menu, commentsShown);
    m_host.TrackMenu(menu, point);
}

void ContextMenus::CopyMenu(const ClientPoint& point)
{
    const PagePlacement placement = m_host.FindPlacement(point);
    if (placement.pageIndex < 0)
        return;
    // A press outside the selected text shows no menu and leaves the selection as it is.
    if (!InCaretSelection(placement.pageIndex, m_host.ClientPointToPage(placement, point)))
        return;
    ContextMenu menu;
    AddMenuItem(menu, kCopyCommand);
    m_host.TrackMenu(menu, point);
}

} // namespace Zelk::Gui

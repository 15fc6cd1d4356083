/*
 * Decides what a double click on a page does: edit a link, open an annotation's popup, start a new
 * text block or select a word. The checks run in a fixed order, from input and permission through
 * document, page and tool to what lies under the point, and the first that settles the matter ends
 * the click. Both text paths share the engine's caret: it is placed first, then the transformer is
 * built around the text block holding it, and last the view's caret and picture are refreshed. The
 * host supplies the view's state and carries out the effects.
 */
#include "app/view/core/DoubleClick.h"

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/InteractionModes.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"

namespace Zelk::Gui {

namespace {

// The tools that make no text: dragging pages, drawing, clipping and cropping.
bool MakesNoText(int32_t mode)
{
    return mode == App::kModeHand || mode == App::kModePencil || mode == App::kModeClipping ||
           mode == App::kModeCropping;
}

} // namespace

DoubleClickInput::Result DoubleClickInput::OnDoubleClick(const ClientPoint& point)
{
    // Without leave to modify contents even a popup or link stays closed, since this test comes
    // before the tool is looked at.
    if (!m_host.IsInputEnabled() || !m_host.IsAllowed(App::PermissionOperation::ModifyContents))
        return Result::Nothing;
    App::PDFDocument* document = m_host.GetDocument();
    if (!document || !document->IsLoaded() || !document->GetEngineDocument())
        return Result::Nothing;
    const PagePlacement placement = m_host.FindPlacement(point);
    // A negative index means the point is off every page. Asking for the page here also lets the
    // hit test below use its pointer without a null check.
    if (placement.pageIndex < 0 || !document->GetEngineDocument()->GetPage(placement.pageIndex))
        return Result::Nothing;
    const Point pagePoint = m_host.ClientPointToPage(placement, point);
    const int32_t mode = m_host.GetMode();

    // The link tool edits links and nothing else.
    if (mode == App::kModeLink) {
        LinkAnnotation* link =
            m_host.AreCommentsHidden() ? nullptr : m_host.HitLink(placement.pageIndex, pagePoint);
        if (!link)
            return Result::Nothing;
        m_host.SetCursor(m_host.EditLink(placement, *link));
        return Result::LinkEdited;
    }
    if (mode == App::kModeTextCopy)
        return Result::Nothing;
    // Annotations are tried before the page's content, so one lying over text wins the click. This
    // also comes before the tool test below, so popups open in the hand, pencil, clipping and
    // cropping modes too.
    if (!m_host.AreCommentsHidden() && OpensPopup(placement.pageIndex, pagePoint))
        return Result::PopupOpened;
    if (MakesNoText(mode))
        return Result::Nothing;

    CCaret* caret = m_host.GetEngineCaret();
    if (!caret)
        return Result::Nothing;
    Page* page = document->GetEngineDocument()->GetPage(placement.pageIndex);
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    // Only a point with no element under it starts new text; an element that is not a phrase ends
    // the click instead.
    if (!page->HitTest(pagePoint, hit, stamp) || !hit)
        return StartTextBlock(*caret, *document, placement.pageIndex, pagePoint);
    if (hit->GetKind() != kElementPhrase)
        return Result::Nothing;
    if (!page->AreTextBlocksBuilt()) {
        // Building the blocks cuts the page's runs at word ends: the run under the point is
        // looked up again once they are built.
        m_host.BuildTextBlocks(placement.pageIndex);
        hit = nullptr;
        if (!page->HitTest(pagePoint, hit, stamp) || !hit || hit->GetKind() != kElementPhrase)
            return Result::Nothing;
    }
    return SelectWord(*caret, *document, placement.pageIndex, static_cast<CPhrase&>(*hit), pagePoint);
}

bool DoubleClickInput::OpensPopup(int32_t pageIndex, const Point& point)
{
    // The order is the priority: where a note and a stamp overlap, the note takes the click and
    // the stamp is not asked.
    for (const PopupAnnotationKind kind : {PopupAnnotationKind::Note, PopupAnnotationKind::Highlight,
                                           PopupAnnotationKind::Stamp, PopupAnnotationKind::Ink}) {
        if (!m_host.HasAnnotationAt(kind, pageIndex, point))
            continue;
        // A note's popup edits its text: it needs leave to change comments. Refused, the double
        // click ends there all the same.
        if (kind != PopupAnnotationKind::Note ||
            m_host.IsAllowed(App::PermissionOperation::ModifyAnnotations))
            m_host.OpenAnnotationPopup(kind, pageIndex, point);
        return true;
    }
    return false;
}

DoubleClickInput::Result DoubleClickInput::StartTextBlock(CCaret& caret, App::PDFDocument& document,
                                                          int32_t pageIndex, const Point& point)
{
    PageList* pages = &document.GetEngineDocument()->GetPageList();
    // Two indices are kept apart: listPage counts within the chosen page list, pageIndex within
    // the document. With a header selected on page index 4, the caret works on page 0 of the
    // block's list, while the transformer is still given 4.
    int32_t listPage = pageIndex;
    const ZelkColontitleMng* colontitles = document.GetColontitleMng();
    if (Colontitle* block = colontitles ? colontitles->GetSelected() : nullptr) {
        // In a selected header or footer the text goes into that block's own text.
        pages = &block->GetPageList();
        listPage = 0;
    } else {
        m_host.BuildTextBlocks(pageIndex);
    }
    if (!caret.CreateTextBlock(*pages, listPage, point, m_host.GetNewTextAttributes()))
        return Result::Nothing;
    m_host.CreateTextBlockTransformer(pageIndex, true);
    m_host.UpdateCaret();
    m_host.Invalidate();
    // Set only once the block exists; selecting a word changes no content and leaves the flag
    // alone.
    document.SetModifiedFlag(true);
    m_host.RefreshGroup(kEditingGroup);
    m_host.RefreshCommand(kSaveCommand);
    return Result::TextBlockCreated;
}

DoubleClickInput::Result DoubleClickInput::SelectWord(CCaret& caret, App::PDFDocument& document,
                                                      int32_t pageIndex, CPhrase& phrase, const Point& point)
{
    PageList* pages = &document.GetEngineDocument()->GetPageList();
    int32_t listPage = pageIndex;
    if (const ZelkColontitleMng* colontitles = document.GetColontitleMng();
        colontitles && colontitles->FindByElement(&phrase)) {
        // Without a list for the element, the document's pages and the original index stay in use.
        if (PageList* blockPages = colontitles->GetPageListOfElement(&phrase)) {
            pages = blockPages;
            listPage = 0;
        }
    }
    // The caret must stand in the phrase before the word is selected, because SelectWord takes no
    // position of its own. If placing fails, the click ends before a transformer is made.
    caret.PlaceAt(*pages, listPage, &phrase, point);
    if (!caret.IsPlaced())
        return Result::Nothing;
    caret.SelectWord();
    m_host.CreateTextBlockTransformer(pageIndex, true);
    m_host.UpdateCaret();
    m_host.Invalidate();
    m_host.RefreshGroup(kEditingGroup);
    return Result::WordSelected;
}

} // namespace Zelk::Gui

// The document window's clipboard, undo and editing operations: the window-free rules are
// ViewEditing's; here they meet the window's caret, selection, clipboard and commands.
#include "app/view/DocumentViewEditing.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <array>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/PDFDocument.h"
#include "app/view/DocumentView.h"
#include "app/view/ViewClipboard.h"
#include "app/view/ViewCursors.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/images/CropAction.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/page/PageLayoutAction.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk::Gui {

namespace {

App::ActionStore& Commands()
{
    return App::ActionStore::Instance();
}

} // namespace

// ---- What the operations ask of the window ----

DocumentViewEditing::DocumentViewEditing(DocumentView& view) : m_view(view), m_editing(*this, view.m_history)
{
}

bool DocumentViewEditing::IsDocumentLoaded() const
{
    return m_view.EngineDocument() != nullptr;
}

Document* DocumentViewEditing::GetEngineDocument() const
{
    return m_view.EngineDocument();
}

int32_t DocumentViewEditing::GetMode() const
{
    return m_view.GetMode();
}

int32_t DocumentViewEditing::GetClipboardKind() const
{
    return Zelk::Gui::GetKnownClipboardKind();
}

bool DocumentViewEditing::IsCaretPlaced() const
{
    return m_view.m_textCaret && m_view.m_textCaret->IsPlaced();
}

bool DocumentViewEditing::HasCaretSelection() const
{
    return m_view.m_textCaret && m_view.m_textCaret->HasSelection();
}

uint32_t DocumentViewEditing::GetTransformerType() const
{
    return m_view.m_core.GetTransformerType();
}

bool DocumentViewEditing::IsTransformerEditable() const
{
    return m_view.m_core.IsTransformerEditable();
}

bool DocumentViewEditing::SelectedObjectMayMove(bool front) const
{
    const App::PDFDocument* document = m_view.GetDocument();
    // With no document loaded the rule still runs, with a null header manager in place of the
    // document's own.
    return ViewEditing::ObjectMayMove(document ? document->GetColontitleMng() : nullptr,
                                      m_view.GetSelectedGraphicObject(), front);
}

void DocumentViewEditing::InvalidateAnnotations(bool drop)
{
    m_view.InvalidateAnnotations(drop);
}

void DocumentViewEditing::OnRecordStepped()
{
    // A step may bring pages back or take them out: measured and laid out before it is shown.
    m_view.MeasurePages();
    // Page numbers count from 1, so the page count is also the highest valid number. Standing on
    // page 5 when the step leaves 3 pages moves the view to page 3.
    if (m_view.m_core.GetCurrentPage() > m_view.m_core.GetPageCount())
        m_view.m_core.SetCurrentPage(m_view.m_core.GetPageCount());
    m_view.m_core.Update();
}

void DocumentViewEditing::SetModified(bool modified)
{
    if (m_view.m_document)
        m_view.m_document->Modify(modified);
}

void DocumentViewEditing::RefreshCommand(uint32_t id)
{
    Commands().Refresh(id);
}

void DocumentViewEditing::RefreshGroup(uint32_t group)
{
    Commands().RefreshGroup(group);
}

void DocumentViewEditing::EndCropAndClipping()
{
    if (m_view.GetMode() == App::kModeCropping || m_view.GetMode() == App::kModeClipping)
        m_view.SetMode(App::kModeSelect);
}

void DocumentViewEditing::DeleteTransformer()
{
    m_view.m_core.DeleteTransformer();
}

int32_t DocumentViewEditing::GetPageCount() const
{
    return m_view.m_core.GetPageCount();
}

std::vector<PagePlacement> DocumentViewEditing::GetPlacements() const
{
    return m_view.GetPlacements();
}

std::optional<ClientPoint> DocumentViewEditing::PagePointToClient(int32_t pageIndex, const Point& point) const
{
    // A page that the layout has not placed has no client position, so the caller gets nothing
    // instead of a meaningless point.
    if (!m_view.m_core.GetManager().IsPagePlaced(pageIndex))
        return std::nullopt;
    return m_view.m_core.PagePointToClientByIndex(pageIndex, point);
}

void DocumentViewEditing::InvalidatePage(int32_t pageIndex)
{
    // The index is checked against the engine's page count before PageAt is reached. An index out
    // of range, or no document, skips the page but still repaints the window.
    if (Document* engine = m_view.EngineDocument();
        engine && pageIndex >= 0 && pageIndex < engine->GetPageCount())
        engine->GetPageList().PageAt(pageIndex)->Invalidate();
    m_view.Refresh(false);
}

void DocumentViewEditing::GoToPage(int32_t pageNumber)
{
    m_view.GoToPage(pageNumber);
}

void DocumentViewEditing::ScrollToPagePoint(int32_t pageIndex, const Point& point)
{
    m_view.m_core.ScrollToPagePoint(pageIndex, point, true);
}

void DocumentViewEditing::AfterLocationShown()
{
    m_view.m_core.Update();
    // The text block that holds the caret is the selection again.
    if (IsCaretPlaced())
        m_view.CreateTextBlockTransformer(m_view.GetDocument(), m_view.m_textCaret->GetPageIndex(), false);
    m_view.m_core.UpdateCaret();
    m_view.Refresh(false);
    Commands().RefreshAll();
}

// ---- The view's operations ----

DocumentViewEditing& DocumentView::Editing() const
{
    // Built on first use and then kept. The const_cast lets const queries such as CanCopy work
    // through the same object as Undo and Redo, so they share one ViewEditing and its state.
    if (!m_editing)
        m_editing = std::make_unique<DocumentViewEditing>(const_cast<DocumentView&>(*this));
    return *m_editing;
}

// With true, the caret and the header manager write their steps into the view's own history, so
// one Undo order covers them all. With false they are detached. They hold a bare pointer to
// m_history, so they must not use it beyond the view's life.
void DocumentView::LendEditRecord(bool lend)
{
    if (m_textCaret)
        m_textCaret->SetUndoHistory(lend ? &m_history : nullptr);
    if (m_document)
        if (Zelk::ZelkColontitleMng* headers = m_document->Commands().GetColontitleMng())
            headers->SetUndoHistory(lend ? &m_history : nullptr);
    // A loaded document stands where the record stands now.
    if (lend) {
        m_history.MarkSaved();
        // Changes such as an annotation's width or colour are noted outside the history, so
        // marking the history as saved does not cover them and they are forgotten separately.
        Editing().Operations().ForgetEditsOutsideRecord();
    }
}

void DocumentView::EndUndoChain()
{
    m_core.DeleteTransformer();
    // The save rewrote the pages: the fields are wrapped afresh at the next paint.
    m_widgets.ResetWrappers(true);
    // The steps are thrown away here, not just marked as saved the way LendEditRecord does, so
    // nothing done before this call can be undone after it.
    m_history.Clear();
    Editing().Operations().ForgetEditsOutsideRecord();
    Refresh(false);
    Commands().RefreshGroup(kImagesGroup);
}

Zelk::CCaret* DocumentView::AttachTextCaret()
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || !m_textCaret)
        return nullptr;
    // The lists are compared by address, and the caret is bound anew only when it belongs to
    // another list. Repeated calls for the same document leave it alone. The returned pointer
    // stays owned by the view.
    if (m_textCaret->GetPageList() != &engine->GetPageList())
        m_textCaret->SetPageList(&engine->GetPageList());
    return m_textCaret.get();
}

bool DocumentView::HasTextSelection() const
{
    return m_textCaret && m_textCaret->HasSelection();
}

// The document argument is ignored: the block is built for the view's own document. A null
// pageIndex means the current page, whose number counts from 1, so page 1 becomes index 0.
void DocumentView::CreateTextBlockTransformer(Zelk::Document&, int32_t* pageIndex, bool activate)
{
    CreateTextBlockTransformer(GetDocument(), pageIndex ? *pageIndex : m_core.GetCurrentPage() - 1, activate);
}

bool DocumentView::IsClipboardKind(int32_t kind) const
{
    return GetKnownClipboardKind() == kind;
}

// ViewEditing is told through FieldHasSelection that no form field holds a selection, so a focused
// field has to be asked here first. Copy offers the field the first chance in the same way.
bool DocumentView::CanCopy() const
{
    return m_widgets.HasFocusedSelection() || Editing().Operations().CanCopy();
}

bool DocumentView::CanCut() const
{
    return m_widgets.HasFocusedSelection() || Editing().Operations().CanCut();
}

bool DocumentView::CanPaste() const
{
    return Editing().Operations().CanPaste();
}

bool DocumentView::HasEditsSinceSave() const
{
    return Editing().Operations().HasEditsSinceSave();
}

bool DocumentView::CanChangeObjectOrder(bool front) const
{
    return Editing().Operations().CanChangeObjectOrder(front);
}

void DocumentView::Undo()
{
    // The focused form field's own typing history first.
    if (m_widgets.Undo()) {
        Refresh(false);
        return;
    }
    Editing().Operations().Undo();
}

// As with Undo, a step taken by the focused field ends the call, so one command never steps both
// the field's history and the document's.
void DocumentView::Redo()
{
    if (m_widgets.Redo()) {
        Refresh(false);
        return;
    }
    Editing().Operations().Redo();
}

// This is also true when there is no multi-selection at all, or no transformer, because the cast
// then gives null.
bool DocumentView::MultiSelectionHasNoImages() const
{
    const auto* multi = dynamic_cast<const MultiSelectionTransformer*>(m_core.GetTransformer());
    return !multi || multi->IsEmpty();
}

std::vector<std::pair<Zelk::TextIterator, Zelk::TextIterator>> DocumentView::SelectedTextRanges() const
{
    // A multi-selection takes precedence over the caret. If it holds pictures the result is empty,
    // even when the caret has a selection of its own.
    if (const auto* multi = dynamic_cast<const MultiSelectionTransformer*>(m_core.GetTransformer()))
        return multi->IsEmpty() ? multi->GetTextRanges(true)
                                : std::vector<std::pair<Zelk::TextIterator, Zelk::TextIterator>>{};
    if (m_textCaret && m_textCaret->HasSelection())
        return {m_textCaret->GetSelection()};
    return {};
}

// Follows the same precedence as SelectedTextRanges without building the ranges: a multi-selection
// decides alone and needs at least one text block and no pictures. Only without one is the caret
// asked.
bool DocumentView::HasSelectedText() const
{
    if (!EngineDocument())
        return false;
    if (const auto* multi = dynamic_cast<const MultiSelectionTransformer*>(m_core.GetTransformer()))
        return multi->IsEmpty() && !multi->GetBlocks().empty();
    return m_textCaret && m_textCaret->HasSelection();
}

void DocumentView::CopySelectedText(bool asTable)
{
    const auto ranges = SelectedTextRanges();
    // The caret is needed even when the ranges come from a multi-selection, since it is the caret
    // that turns ranges into text and RTF further down.
    if (ranges.empty() || !m_textCaret)
        return;
    if (asTable) {
        const TextTable table = ViewEditing::BuildTextTable(ViewEditing::SelectedRuns(ranges));
        const std::string rtf = ViewEditing::TableAsRtf(table);
        // Each byte of the RTF becomes one char16_t, which is right only while TableAsRtf returns
        // plain ASCII. A character written as two UTF-8 bytes would arrive as two characters.
        SetClipboardText(ViewEditing::TableAsText(table), std::u16string(rtf.begin(), rtf.end()));
        return;
    }
    Zelk::CUString text;
    Zelk::CUString rtf;
    m_textCaret->CopyTextFlowing(text, rtf, ranges);
    SetClipboardText(text.View(), rtf.View());
}

void DocumentView::Copy()
{
    if (!EngineDocument() || m_widgets.Copy())
        return;
    // Text wins over a framed picture, and a picture is copied only from an editable frame. With
    // neither, the clipboard keeps what it had.
    if (HasSelectedText())
        CopySelectedText(false);
    else if (m_core.GetTransformerType() == App::kGraphicObjectsTransformer && m_core.IsTransformerEditable())
        CopySelectedImage(false);
}

void DocumentView::CopyTextAsTable()
{
    if (EngineDocument() && GetPermissionGate().IsAllowed(App::PermissionOperation::Copy, true) &&
        HasSelectedText())
        CopySelectedText(true);
}

void DocumentView::CopySelectedImage(bool ownPixels)
{
    Zelk::Document* engine = EngineDocument();
    auto* framed = dynamic_cast<GraphicObjectsTransformer*>(m_core.GetTransformer());
    Zelk::Page* page = engine && framed ? engine->GetPage(framed->GetPageIndex()) : nullptr;
    if (!page)
        return;
    // Either the picture's own pixels are taken, whatever its size on the page, or the page makes
    // a copy of it as it appears there. Both ways need a live page, and a null result leaves the
    // clipboard untouched.
    const std::shared_ptr<Zelk::Image> picture = ownPixels
                                                     ? Zelk::Page::CopyImageAtOwnSize(framed->GetObject())
                                                     : page->CopyImageAsShown(framed->GetObject());
    if (picture)
        CopyBitmapToClipboard(*picture);
}

void DocumentView::Cut()
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || m_widgets.Cut())
        return;
    // Taken before anything is deleted, because the branches below still need the answer. The text
    // goes to the clipboard first, while the selection exists.
    const bool text = HasSelectedText();
    if (text)
        CopySelectedText(false);
    if (auto* multi = dynamic_cast<MultiSelectionTransformer*>(m_core.GetTransformer())) {
        // A multi-selection that holds pictures is neither copied nor cut.
        if (!multi->IsEmpty())
            return;
        multi->DeleteSelection();
        m_core.DeleteTransformer();
    } else if (text) {
        // Text was found and there is no multi-selection, so it can only have come from the caret.
        // That is why m_textCaret is used here without a null test.
        m_textCaret->DeleteForward();
        CreateTextBlockTransformer(GetDocument(), m_textCaret->GetPageIndex(), false);
        ShowTextCaret();
    } else if (m_core.GetTransformerType() == App::kGraphicObjectsTransformer &&
               m_core.IsTransformerEditable()) {
        CopySelectedImage(false);
        // The transformer type tested in the branch condition is what makes this static_cast
        // valid.
        auto* framed = static_cast<GraphicObjectsTransformer*>(m_core.GetTransformer());
        Zelk::GraphicsObject& image = framed->GetObject();
        const int32_t pageIndex = framed->GetPageIndex();
        Zelk::ZelkColontitleMng* headers = m_document->Commands().GetColontitleMng();
        // The header manager has the first say: a picture it knows is deleted through it. The
        // page's own sequence is used only when there is no manager, the picture is not among its
        // elements, or it declines.
        if (!headers || !headers->FindByElement(&image) || !headers->DeleteImage(image)) {
            Zelk::Page* page = engine->GetPage(pageIndex);
            // The removal is built on the sequence that holds the picture. If none does, the call
            // ends with the picture on the clipboard but with the document unmodified and the
            // frame still up.
            Zelk::PageElementSequence* sequence = page ? page->GetElements().FindContainer(&image) : nullptr;
            if (!sequence)
                return;
            // Built from a reference, an ImageAction takes the picture out; InsertImageObject
            // builds one from a unique_ptr to put a picture in. In both places the step is done
            // first and pushed afterwards, so the history receives steps that have already been
            // carried out.
            auto removal = std::make_unique<Zelk::ImageAction>(pageIndex, *sequence, image);
            removal->Do(engine);
            m_history.Push(std::move(removal));
            page->SetModified(true);
        }
        // The frame refers to the picture just removed, so it goes before the view is updated. The
        // references framed and image must not be used past this point.
        m_core.DeleteTransformer();
    } else {
        return;
    }
    // Only branches that changed the document get here; the others have returned, so a cut that
    // did nothing does not mark the document as modified.
    m_document->Modify(true);
    m_core.Update();
    m_core.UpdateCaret();
    Refresh(false);
    Commands().RefreshGroup(kEditingGroup);
    Commands().Refresh(kSaveCommand);
}

// A focused form field takes the paste first. The result tells whether anything was pasted. The
// context menu flag matters only for a bitmap, since text goes to the caret.
bool DocumentView::Paste(bool fromContextMenu)
{
    if (m_widgets.Paste())
        return true;
    switch (GetClipboardKind()) {
    case App::kClipboardBitmap:
        return PasteImage(fromContextMenu);
    case App::kClipboardUnicodeText:
        return PasteText();
    default:
        return false;
    }
}

bool DocumentView::PasteText()
{
    if (!EngineDocument() || !m_textCaret || !m_textCaret->IsPlaced())
        return false;
    const std::u16string text = GetClipboardText();
    if (text.empty())
        return false;
    try {
        m_textCaret->InsertText(Zelk::CUString(text));
    } catch (const Zelk::AbsentProperSystemFontException&) {
        // Nothing was inserted: the user is told which characters have no font.
        WarnMissingGlyph();
        return false;
    }
    // A failed insertion has already returned, so the document is marked as modified only when
    // text really went in.
    m_document->Modify(true);
    m_core.Update();
    ShowTextCaret();
    Refresh(false);
    Commands().RefreshGroup(kEditingGroup);
    Commands().Refresh(kSaveCommand);
    return true;
}

bool DocumentView::PasteImage(bool atSavedPoint)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || GetPlacements().empty())
        return false;
    const std::shared_ptr<Zelk::Image> bitmap = GetClipboardBitmap();
    if (!bitmap)
        return false;
    InsertionSources sources;
    // The remembered right-click counts only if it fell on a visible page, as SetContextPoint
    // clears the placement otherwise. It is used because the pointer may have moved by the time
    // the menu command runs.
    sources.useContextPoint = atSavedPoint && m_contextPlacement.has_value();
    sources.contextPlacement = m_contextPlacement;
    sources.contextOffset = m_contextOffset;
    // wxGetMousePosition answers in screen coordinates, while page placements are in the window's
    // client coordinates, so the point is converted before they are compared.
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    sources.cursor = ClientPoint{pointer.x, pointer.y};
    const std::optional<InsertionPoint> at = ViewEditing::FindInsertionPoint(GetPlacements(), sources);
    Zelk::Page* page = at ? engine->GetPage(at->placement.pageIndex) : nullptr;
    if (!page)
        return false;
    std::unique_ptr<Zelk::RasterImage> image = page->InsertImageBitmap(*bitmap);
    if (!image)
        return false;
    InsertImageObject(std::move(image), *at, static_cast<int32_t>(bitmap->GetWidth()),
                      static_cast<int32_t>(bitmap->GetHeight()));
    return true;
}

void DocumentView::InsertImageFromFile(std::string_view path)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine)
        return;
    // Neither the last right press nor the pointer: the first page in sight takes the picture.
    const std::optional<InsertionPoint> at = ViewEditing::FindInsertionPoint(GetPlacements(), {});
    Zelk::Page* page = at ? engine->GetPage(at->placement.pageIndex) : nullptr;
    if (!page)
        return;
    std::string error;
    std::unique_ptr<Zelk::RasterImage> image = page->InsertImageFile(Zelk::CUString::FromUtf8(path), &error);
    if (!image) {
        wxMessageBox(wxString::FromUTF8(error), "Zelk PDF", wxOK | wxICON_ERROR, this);
        return;
    }
    // The picture's own size: its image XObject's pixels.
    const std::shared_ptr<Zelk::Image> pixels = Zelk::Page::CopyImageAtOwnSize(*image);
    // The pixels are read before the image is moved away. When they cannot be had, 100 by 100
    // stands in, so the picture still gets a size on the page.
    InsertImageObject(std::move(image), *at, pixels ? static_cast<int32_t>(pixels->GetWidth()) : 100,
                      pixels ? static_cast<int32_t>(pixels->GetHeight()) : 100);
}

// Places the picture, records the insertion as one undo step and frames the picture for editing.
// Callers must already have found the document and a valid page index: neither pointer is checked
// again here.
void DocumentView::InsertImageObject(std::unique_ptr<Zelk::RasterImage> image, const InsertionPoint& at,
                                     int32_t width, int32_t height)
{
    Zelk::Document* engine = EngineDocument();
    const int32_t pageIndex = at.placement.pageIndex;
    Zelk::Page* page = engine->GetPage(pageIndex);
    // The offset counts from the page's own corner in client pixels: a page whose left edge is at
    // 40 and an offset of 25 put the corner at 65.
    const ClientPoint corner{at.placement.pageRect.left + at.offset.x,
                             at.placement.pageRect.top + at.offset.y};
    const WindowRect rect = ViewEditing::PictureRect(corner, width, height, GetZoom());
    // The unit square's corners (0, 0), (1, 0) and (0, 1) go to the rectangle's lower-left,
    // lower-right and upper-left corners, whatever the view's rotation.
    const Point origin = m_core.ClientPointToPage(at.placement, {rect.left, rect.bottom});
    const Point across = m_core.ClientPointToPage(at.placement, {rect.right, rect.bottom});
    const Point up = m_core.ClientPointToPage(at.placement, {rect.left, rect.top});
    // The first two pairs are the picture's sides as vectors and the last pair is its origin. With
    // origin (100, 200), across (300, 200) and up (100, 350) the matrix is (200, 0, 0, 150, 100,
    // 200), an upright picture 200 wide and 150 high. In a view turned by 90 degrees the sides
    // fall in the middle two terms instead.
    image->GetState().ctm = Zelk::Matrix(across.x - origin.x, across.y - origin.y, up.x - origin.x,
                                         up.y - origin.y, origin.x, origin.y);

    // The former frame and the caret's state are cleared before the picture goes in, because the
    // new frame set below takes over the selection.
    m_core.DeleteTransformer();
    if (m_textCaret)
        m_textCaret->Reset();
    // Taken before the unique_ptr is moved into the action. Moving the pointer passes on ownership
    // without moving the object, so the frame built below can refer to the same picture.
    Zelk::RasterImage& placed = *image;
    auto insertion = std::make_unique<Zelk::ImageAction>(pageIndex, page->GetElements(), std::move(image));
    insertion->Do(engine);
    m_history.Push(std::move(insertion));
    page->SetModified(true);

    auto framed = std::make_unique<GraphicObjectsTransformer>(&m_document->Commands(), pageIndex, placed);
    framed->SetEditable(true);
    m_core.SetTransformer(std::move(framed));
    m_core.SyncTransformer();
    m_core.Update();
    m_document->Modify(true);
    Refresh(false);
    Commands().RefreshGroup(kImagesGroup);
    Commands().RefreshGroup(kEditingGroup);
    Commands().Refresh(kSaveCommand);
}

// Gives an object only when the frame holds a RasterImage whose XObject is an XObjectImage.
// GetSelectedImage and ChangeImageResolution depend on this for their unchecked static casts.
Zelk::GraphicsObject* DocumentView::GetSelectedImageObject() const
{
    const auto* framed = dynamic_cast<const GraphicObjectsTransformer*>(m_core.GetTransformer());
    auto* image = framed ? dynamic_cast<Zelk::RasterImage*>(&framed->GetObject()) : nullptr;
    return image && std::dynamic_pointer_cast<Zelk::XObjectImage>(image->GetXObject()) ? image : nullptr;
}

const Zelk::Image* DocumentView::GetSelectedImage() const
{
    auto* image = static_cast<Zelk::RasterImage*>(GetSelectedImageObject());
    if (!image)
        return nullptr;
    const auto picture = std::static_pointer_cast<Zelk::XObjectImage>(image->GetXObject());
    // The raw pointer owns nothing and is good only while the samples keep their image, so callers
    // should not hold on to it across edits. A picture without samples gives null.
    return picture->GetSamples() ? picture->GetSamples()->GetImage().get() : nullptr;
}

void DocumentView::RecordImageEdit(int32_t pageIndex, const Zelk::PageElement* element,
                                   std::unique_ptr<Zelk::RollableAction> action)
{
    Zelk::Document* engine = EngineDocument();
    // The action is carried out here, so callers must pass it in undone.
    action->Do(engine);
    Zelk::ZelkColontitleMng* headers = m_document->Commands().GetColontitleMng();
    // The header manager is handed the unique_ptr itself, not a moved one, so that it can take
    // over a step on a header or footer element. When it returns false the action must still be
    // here, because it is then pushed to the view's history.
    if (!headers || !headers->RecordBlockAction(element, action, false)) {
        m_history.Push(std::move(action));
        if (Zelk::Page* page = engine->GetPage(pageIndex)) {
            page->SetModified(true);
            page->Invalidate();
        }
    }
    m_document->Modify(true);
    m_core.SyncTransformer();
    m_core.Update();
    Refresh(false);
    Commands().RefreshGroup(kImagesGroup);
    Commands().Refresh(kSaveCommand);
}

void DocumentView::ChangeImageResolution(int32_t dotsPerInch)
{
    auto* image = static_cast<Zelk::RasterImage*>(GetSelectedImageObject());
    if (!image || dotsPerInch <= 0)
        return;
    // GetSelectedImageObject has just found its picture through this transformer, so it cannot be
    // null here.
    const int32_t pageIndex = m_core.GetTransformer()->GetPageIndex();
    const auto picture = std::static_pointer_cast<Zelk::XObjectImage>(image->GetXObject());
    Zelk::ResolutionParams record;
    record.element = image;
    const auto resolution = static_cast<uint32_t>(dotsPerInch);
    // Fills the record with the old and new resolutions, which the next test compares. Going from
    // 200 by 200 to 300 by 300 stops there with no step recorded. The test wants both axes to be
    // no lower, so a fall on one axis is enough to go on.
    picture->Resample(resolution, resolution, record);
    // A resolution is only ever lowered: resampling up adds pixels and no detail.
    if (record.newResolutionX >= record.oldResolutionX && record.newResolutionY >= record.oldResolutionY)
        return;
    // Without an action the call ends before RecordImageEdit, so an unchanged picture adds no undo
    // step and leaves the modified state alone.
    std::unique_ptr<Zelk::RollableAction> action =
        Zelk::ChangeResolutionAction::ConstructIfChanged(record, pageIndex);
    if (!action)
        return;
    RecordImageEdit(pageIndex, image, std::move(action));
}

void DocumentView::CommitCrop()
{
    Zelk::Document* engine = EngineDocument();
    auto* crop = dynamic_cast<CropTransformer*>(m_core.GetTransformer());
    auto* image = crop ? dynamic_cast<Zelk::RasterImage*>(&crop->GetObject()) : nullptr;
    const auto picture = image ? std::dynamic_pointer_cast<Zelk::XObjectImage>(image->GetXObject()) : nullptr;
    // Each cast above yields null if the one before it failed, so testing the page alone covers a
    // missing document, a frame that is not a crop, and an object that is not an image. The
    // repository is tested as well because it is dereferenced for the action.
    Zelk::Page* page = engine && picture ? engine->GetPage(crop->GetPageIndex()) : nullptr;
    if (!page || !engine->GetRepository())
        return;
    Zelk::CropParams record;
    record.element = image;
    picture->Crop(crop->GetCropFractions(), record);
    // The new matrix comes from the crop frame and the old one from the picture. Both are read
    // before RecordImageEdit carries out the action, while the picture still has its former
    // placement.
    record.newMatrix = crop->GetCropMatrix();
    record.oldMatrix = image->GetCtm();
    const int32_t pageIndex = crop->GetPageIndex();
    std::unique_ptr<Zelk::RollableAction> action =
        Zelk::CropAction::ConstructIfChanged(record, *engine->GetRepository(), pageIndex);
    if (!action)
        return;
    RecordImageEdit(pageIndex, image, std::move(action));
}

void DocumentView::MoveObject(bool front)
{
    Zelk::Document* engine = EngineDocument();
    auto* framed = dynamic_cast<GraphicObjectsTransformer*>(m_core.GetTransformer());
    Zelk::Page* page = engine && framed ? engine->GetPage(framed->GetPageIndex()) : nullptr;
    if (!page)
        return;
    Zelk::GraphicsObject& object = framed->GetObject();
    Zelk::ZelkColontitleMng* headers = m_document->Commands().GetColontitleMng();
    // As in Cut, a header or footer picture is moved through its manager, and the page's sequence
    // is the fallback.
    if (!headers || !headers->FindByElement(&object) || !headers->MoveImage(object, front)) {
        Zelk::PageElementSequence* container = page->GetElements().FindContainer(&object);
        if (!container)
            return;
        // The object's index is read before the move, so the step knows the place it came from.
        auto move = std::make_unique<Zelk::PageLayoutAction>(front, framed->GetPageIndex(), object, container,
                                                             container->IndexOf(&object));
        move->Do(engine);
        m_history.Push(std::move(move));
        page->SetModified(true);
    }
    m_document->Modify(true);
    m_core.Update();
    Refresh(false);
    Commands().RefreshGroup(kEditingGroup);
}

void DocumentView::ApplyTextStyle(const Zelk::TextAttributes& attributes)
{
    if (!EngineDocument() || !m_textCaret)
        return;
    // Styling applies to selected text, so any other mode is left for the select mode first.
    if (GetMode() != App::kModeSelect)
        SetMode(App::kModeSelect);
    bool applied = false;
    // Here the caret's own selection comes before a multi-selection, the reverse of the order in
    // SelectedTextRanges.
    if (m_textCaret->HasSelection()) {
        applied = m_textCaret->ApplyStyle(attributes);
    } else if (auto* multi = dynamic_cast<MultiSelectionTransformer*>(m_core.GetTransformer())) {
        applied =
            m_textCaret->ApplyStyleToRanges(attributes, multi->GetPageList(), multi->GetTextRanges(true));
        // A new style can change the extent of the text, so the frame is fitted again after it is
        // applied.
        multi->FitToSelection();
    }
    if (!applied)
        return;
    m_document->Modify(true);
    m_core.Update();
    m_core.UpdateCaret();
    Refresh(false);
}

// The point is kept wherever it falls, but the placement and offset only when it lies on the
// visible part of a page. LinkFromContextPage uses the point, PasteImage the other two.
void DocumentView::SetContextPoint(const ClientPoint& point)
{
    m_contextPoint = point;
    m_contextPlacement.reset();
    for (const PagePlacement& placement : GetPlacements()) {
        const WindowRect& r = placement.visibleRect;
        // The left and top edges belong to the page, the right and bottom do not: with a range of
        // 0 to 600, x = 0 is inside and 600 is outside. Two pages that touch therefore cannot both
        // claim a point.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            m_contextPlacement = placement;
            // Measured from the whole page rectangle, not its visible part, so scrolling does not
            // distort it. With the page's top at -200 and a click at y = 50, the offset is 250.
            m_contextOffset = {point.x - placement.pageRect.left, point.y - placement.pageRect.top};
            break;
        }
    }
}

// ---- Annotations and links ----

void DocumentView::DropSelection()
{
    m_core.DeleteTransformer();
    if (m_textCaret && m_textCaret->HasSelection()) {
        // The marking is taken off while the selection still exists, before it collapses to a bare
        // caret.
        m_textCaret->MarkSelection(false);
        m_textCaret->CollapseSelection();
    }
    Refresh(false);
}

void DocumentView::HighlightSelection()
{
    if (!EngineDocument() || !m_textCaret || !m_textCaret->HasSelection())
        return;
    const int32_t page = m_textCaret->GetPageIndex();
    if (!m_core.GetManager().IsPagePlaced(page))
        return;
    Rectangle bounds;
    std::vector<Zelk::Quadrangle> quads;
    // The bounds and quads are copied out before DropSelection ends the selection they describe.
    m_textCaret->GetSelectionBounds(page, bounds, quads);
    CreateHighlight(page, bounds, quads);
    DropSelection();
    m_core.Update();
}

void DocumentView::SetAnnotationWidth(float width)
{
    if (EngineDocument() && ViewEditing::SetAnnotationWidth(m_core.GetTransformer(), width)) {
        // This change makes no step in m_history, so Undo does not take it back. It is noted
        // separately so that it still counts as an edit.
        Editing().Operations().NoteEditOutsideRecord();
        m_document->Modify(true);
        Refresh(false);
        Commands().Refresh(kSaveCommand);
    }
}

void DocumentView::SetAnnotationColor(uint32_t colour)
{
    if (EngineDocument() && ViewEditing::SetAnnotationColor(m_core.GetTransformer(), colour)) {
        Editing().Operations().NoteEditOutsideRecord();
        m_document->Modify(true);
        Refresh(false);
        Commands().Refresh(kSaveCommand);
    }
}

bool DocumentView::LinkFromContextPage(
    const std::function<std::optional<Rectangle>(int32_t pageIndex)>& bounds)
{
    if (!EngineDocument() || !m_contextPoint)
        return false;
    std::optional<PagePlacement> under;
    // The page is looked up again in the current layout instead of taking the stored placement, so
    // the answer fits what is on screen now.
    for (const PagePlacement& placement : GetPlacements()) {
        const WindowRect& r = placement.visibleRect;
        if (m_contextPoint->x >= r.left && m_contextPoint->x < r.right && m_contextPoint->y >= r.top &&
            m_contextPoint->y < r.bottom) {
            under = placement;
            break;
        }
    }
    if (!under)
        return false;
    // The caller supplies the rectangle for the page found and may decline with nullopt, in which
    // case no link is made.
    const std::optional<Rectangle> rect = bounds(under->pageIndex);
    if (!rect)
        return false;
    const int32_t cursor = CreateLink(under->pageIndex, *rect);
    // Only a positive result is set as the cursor. The function returns true for any result, as
    // true means that CreateLink was reached.
    if (cursor > 0)
        ViewCursors::Set(cursor);
    return true;
}

void DocumentView::LinkFromText()
{
    if (!m_textCaret || !m_textCaret->HasSelection())
        return;
    const bool made = LinkFromContextPage([this](int32_t pageIndex) -> std::optional<Rectangle> {
        Rectangle bounds;
        std::vector<Zelk::Quadrangle> quads;
        m_textCaret->GetSelectionBounds(pageIndex, bounds, quads);
        // No quads means that the selection has no text on the clicked page. No link is made then,
        // and the selection stays.
        if (quads.empty())
            return std::nullopt;
        return bounds;
    });
    if (made)
        DropSelection();
}

void DocumentView::LinkFromGraphic()
{
    if (Transformer* transformer = m_core.GetTransformer())
        LinkFromContextPage(
            [transformer](int32_t) { return std::optional<Rectangle>(transformer->GetBounds()); });
}

void DocumentView::LinkFromMultiSelection()
{
    // The selection is dropped only after a link was attempted; a click outside the pages keeps
    // it. LinkFromGraphic, by contrast, keeps its frame in either case.
    auto* multi = dynamic_cast<MultiSelectionTransformer*>(m_core.GetTransformer());
    if (multi &&
        LinkFromContextPage([multi](int32_t) { return std::optional<Rectangle>(multi->GetBounds()); }))
        DropSelection();
}

void DocumentView::ShowTextCaret()
{
    if (!m_textCaret || !m_textCaret->IsPlaced())
        return;
    const int32_t page = m_textCaret->GetPageIndex();
    const std::array<Zelk::Point, 2> caret = m_textCaret->GetCaretRect();
    const ClientPoint top = m_core.PagePointToClientByIndex(page, caret[0]);
    const wxSize client = wxWindow::GetClientSize();
    // Scrolls only when the page is not placed or the caret's first point is outside the window,
    // so typing in view does not make the page jump. In a window 800 wide, x = 799 is inside and
    // 800 is outside.
    if (!m_core.GetManager().IsPagePlaced(page) || top.x < 0 || top.y < 0 || top.x >= client.x ||
        top.y >= client.y)
        m_core.ScrollToPagePoint(page, caret[0], true);
    // The caret is handed over in page coordinates, so the points read before the scroll are still
    // right after it.
    m_core.SetCaretPagePoints(page, caret[0], caret[1]);
    m_core.UpdateCaret();
}

} // namespace Zelk::Gui

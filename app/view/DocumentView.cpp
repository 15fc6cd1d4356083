#include "app/view/DocumentView.h"

#include <cairo.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/commands/ViewCommands.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/operations/AbsentProperSysFontDlg.h"
#include "app/operations/ActionEditors.h"
#include "app/operations/FindWorker.h"
#include "app/operations/HeaderWorkers.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/PermissionPromptDialog.h"
#include "app/operations/ViewActions.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/SaveController.h"
#include "app/shell/core/UiReadyFile.h"
#include "app/shell/core/UserIdentity.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/timers/Timer.h"
#include "app/view/DocumentViewEditing.h"
#include "app/view/DocumentViewPointer.h"
#include "app/view/ViewClipboard.h"
#include "app/view/ViewCreationDialogs.h"
#include "app/view/ViewCursors.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/PageOperations.h"
#include "app/view/popups/MarkupDialog.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/forms/AcroForm.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kNavigationGroup = 2226;
using App::kModeGuideDrag;
// "Not found" after a find.
constexpr uint32_t kNotFoundText = 243;
// "Your snapshot has been copied to the clipboard"
constexpr uint32_t kSnapshotCopiedText = 2592;

// A view timer on the application's timers: each tick runs the callback on the window thread.
class WindowTimer final : public ViewTimer, private App::TimerEventHandler
{
public:
    explicit WindowTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
    void Start(uint32_t milliseconds) override { m_timer.Start(milliseconds); }
    void Stop() override
    {
        if (m_timer.IsRunning())
            m_timer.Start(0);
    }
    bool IsRunning() const override { return m_timer.IsRunning(); }

private:
    void OnTimer(App::Timer&) override { m_tick(); }

    std::function<void()> m_tick;
    App::Timer m_timer{this};
};

} // namespace

std::unique_ptr<ViewTimer> DocumentView::AnnotationHost::MakeTimer(std::function<void()> tick)
{
    return std::make_unique<WindowTimer>(std::move(tick));
}

// ---- The window operations ----

Document* DocumentView::Window::GetDocument() const
{
    return m_view.EngineDocument();
}

ClientSize DocumentView::Window::GetClientSize() const
{
    const wxSize size = m_view.wxWindow::GetClientSize();
    return {size.x, size.y};
}

ClientSize DocumentView::Window::GetScrollBarSizes() const
{
    return {wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &m_view),
            wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, &m_view)};
}

WindowRect DocumentView::Window::GetClientRect() const
{
    const ClientSize size = GetClientSize();
    return {0, 0, size.width, size.height};
}

void DocumentView::Window::CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const
{
    // A bar shows while its range exceeds the client's extent.
    const ClientSize client = GetClientSize();
    hasHorizontal = m_ranges.width > client.width;
    hasVertical = m_ranges.height > client.height;
}

void DocumentView::Window::OnCurrentPageChanged()
{
    App::ActionStore::Instance().RefreshGroup(kNavigationGroup);
}

void DocumentView::Window::SetScrollPos(int32_t bar, int32_t position)
{
    const int orientation = bar == kHorizontalBar ? wxHORIZONTAL : wxVERTICAL;
    if (m_view.wxWindow::GetScrollPos(orientation) != position)
        m_view.wxWindow::SetScrollPos(orientation, position);
}

void DocumentView::Window::ApplyBar(int orientation, int32_t range)
{
    const ClientSize client = GetClientSize();
    const int32_t page = orientation == wxHORIZONTAL ? client.width : client.height;
    const int32_t position = m_view.wxWindow::GetScrollPos(orientation);
    // The bar hides itself while all fits (range not above the page).
    m_view.SetScrollbar(orientation, position, page, std::max(range, 0));
}

void DocumentView::Window::SetScrollRanges(const ClientSize& size)
{
    m_ranges = size;
}

void DocumentView::Window::SetScrollSizes(const ClientSize& size)
{
    m_ranges = size;
    ApplyBar(wxHORIZONTAL, size.width);
    ApplyBar(wxVERTICAL, size.height);
}

ClientPoint DocumentView::Window::GetCursorPos() const
{
    const wxPoint p = m_view.ScreenToClient(wxGetMousePosition());
    return {p.x, p.y};
}

// ---- The view ----

DocumentView::DocumentView(wxWindow* parent, PDFDocument& document)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_document(&document), m_target(*this),
      m_core(m_window, nullptr, std::make_unique<WindowTimer>([this] { m_core.GetManager().OnTimer(); }),
             std::make_unique<WindowTimer>([this] { m_core.GetCaret().OnTimer(); }))
{
    m_pencil = std::make_unique<Pencil>(std::make_unique<WindowTimer>([this] { m_pencil->OnTimer(); }),
                                        m_snapshotTool);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    GetPermissionGate().SetPrompt(&PermissionPromptDialog::Shared());
    // Every edit recorded for Undo marks the document changed, whoever recorded it, so that
    // closing asks to save it; a worker's record (the header retain's) is marked on the UI thread.
    m_history.SetRecordedHandler([this] {
        const auto mark = [this] {
            if (m_document && !m_document->IsModified()) {
                m_document->Modify(true);
                App::ActionStore::Instance().Refresh(kSaveCommand);
            }
            // A step recorded outside a command (a popup dragged or closed) is undoable at once.
            App::ActionStore::Instance().Refresh(App::kUndoCommand);
        };
        if (wxIsMainThread())
            mark();
        else
            CallAfter(mark);
    });
    // The wrappers paint the fields, links, notes, text markups, stamps and ink drawings over the
    // page images, which leave those out.
    using Store = AnnotationsManager;
    m_core.SetAnnotationLayer({&m_widgets, &m_linkManager, &m_noteManager, &m_markupManager, &m_stampManager,
                               &m_inkManager},
                              Store::TypeBit(Annotation::kWidget) | Store::TypeBit(Annotation::kLink) |
                                  Store::TypeBit(Annotation::kText) | Store::TypeBit(Annotation::kTextMarkup) |
                                  Store::TypeBit(Annotation::kStamp) | Store::TypeBit(Annotation::kInk));
    Bind(wxEVT_PAINT, &DocumentView::OnPaint, this);
    Bind(wxEVT_SIZE, &DocumentView::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &DocumentView::OnMouseWheel, this);
    BindInput();
    Bind(wxEVT_SET_CURSOR, &DocumentView::OnSetCursor, this);
    BindPointer();
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &DocumentView::OnScroll, this);
}

class DocumentView::PageEdits final : public PageEditView
{
public:
    explicit PageEdits(DocumentView& view) : m_view(view) {}
    void InvalidateAnnotations(bool drop) override { m_view.InvalidateAnnotations(drop); }
    void BeginPageEdit(bool resetTextCaret) override;
    int32_t GetCurrentPage() const override { return m_view.m_core.GetCurrentPage(); }
    void SetCurrentPage(int32_t pageNumber) override { m_view.m_core.SetCurrentPage(pageNumber); }

private:
    DocumentView& m_view;
};

DocumentView::~DocumentView()
{
    Detach();
}

void DocumentView::Detach()
{
    // The core's relayouts no longer reach the pointer's work, which goes before the core does.
    m_core.SetAfterUpdate({});
    m_core.SetPageKeeper({});
    if (m_pointer) {
        m_pointer->GetHandlers().ForgetBand();
        m_pointer->GetClippingWork().Reset();
    }
    // The selection may edit an annotation whose wrapper goes with the view.
    m_core.DeleteTransformer();
    // The wrappers share the document's annotations: they go with it.
    m_linkManager.ClearPressedLink();
    for (GUIAnnotationsManager* manager : Managers())
        manager->ResetWrappers(true);
    m_popups.Destroy();
    m_pencil->Discard();
    m_target.Forget();
    m_core.ClearCaretPage();
    LendEditRecord(false);
    if (m_textCaret) {
        m_textCaret->StopSearch();
        if (Zelk::Document* engine = EngineDocument()) {
            engine->SetCaretClearer(nullptr);
            engine->SetUndoHistoryClearer(nullptr);
        }
        m_textCaret.reset();
    }
    if (Zelk::Document* engine = EngineDocument())
        engine->GetRenderThread().Stop();
    // The context signature and the record hold objects of the document, whose resources the
    // document owns: they go while the document is still there.
    m_contextSignature = {};
    m_history.Clear();
    // The fields' wrappers hold widgets of the document: they go with it, committing nothing.
    m_widgets.DropAll();
    m_document = nullptr;
}

void DocumentView::OnActivated(bool active)
{
    // The notes' and markups' popups show with the active window only.
    for (GUIMarkupAnnotationsManager* markups : std::initializer_list<GUIMarkupAnnotationsManager*>{
             &m_noteManager, &m_markupManager, &m_stampManager, &m_inkManager})
        markups->SetPopupsShown(active);
    if (active && SelectDestinationDialog::IsPicking() && EngineDocument() &&
        GetMode() != SelectDestinationDialog::kPickingMode)
        SetMode(SelectDestinationDialog::kPickingMode);
}

Zelk::Document* DocumentView::EngineDocument() const
{
    return m_document ? m_document->GetEngineDocument() : nullptr;
}

App::PDFDocument* DocumentView::GetDocument() const
{
    return m_document ? &m_document->Commands() : nullptr;
}

void DocumentView::PageEdits::BeginPageEdit(bool resetTextCaret)
{
    // The selection and the clipping work hold objects of pages the edit may take away.
    if (m_view.m_pointer)
        m_view.m_pointer->GetClippingWork().Reset();
    m_view.m_core.DeleteTransformer();
    m_view.m_core.GetCaret().Hide();
    if (resetTextCaret && m_view.m_textCaret) {
        m_view.m_textCaret->Reset();
        m_view.m_core.ClearCaretPage();
    }
}

void DocumentView::InvalidateAnnotations(bool drop)
{
    // The fields' wrappers follow the pages.
    m_widgets.ResetWrappers(drop);
    // Dropped, the wrappers are made afresh by the next build (the pages' stores changed under
    // them); otherwise they are placed again.
    for (GUIAnnotationsManager* manager : Managers())
        manager->ResetWrappers(drop);
    if (drop)
        BuildWrappers();
    Refresh(false);
}

void DocumentView::EditPages(const std::function<void(PageOperations&)>& edit)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine)
        return;
    if (!m_pageEdits)
        m_pageEdits = std::make_unique<PageEdits>(*this);
    PageOperations operations(*engine, m_history, *m_pageEdits);
    edit(operations);
    AfterEdit();
}

void DocumentView::AfterEdit()
{
    MeasurePages();
    if (m_core.GetCurrentPage() > m_core.GetPageCount())
        m_core.SetCurrentPage(m_core.GetPageCount());
    m_core.Update();
    if (m_document)
        m_document->Modify(true);
    Refresh(false);
    App::ActionStore::Instance().RefreshAll();
}

void DocumentView::InsertPages(const std::shared_ptr<Zelk::Document>& source, int32_t position, int32_t,
                               std::span<const App::PageRange> sourceRanges)
{
    if (!source)
        return;
    EditPages([&](PageOperations& pages) { pages.InsertPages(*source, position, sourceRanges); });
}

void DocumentView::DeletePages(std::span<const App::PageRange> ranges)
{
    EditPages([&](PageOperations& pages) { pages.DeletePages(ranges); });
}

void DocumentView::MovePages(std::span<const App::PageRange> ranges, int32_t target)
{
    EditPages([&](PageOperations& pages) { pages.MovePages(ranges, target); });
}

bool DocumentView::RotatePages(std::span<const App::PageRange> ranges, int32_t angle)
{
    EditPages([&](PageOperations& pages) { pages.RotatePages(ranges, angle); });
    return true;
}

void DocumentView::SetPageBackground(std::span<const App::PageRange> ranges,
                                     const App::PageBackgroundChoice& background)
{
    const uint32_t colorRef = background.red | (background.green << 8) | (background.blue << 16);
    EditPages([&](PageOperations& pages) { pages.SetPageBackground(ranges, colorRef); });
}

void DocumentView::MeasurePages()
{
    Zelk::Document* engine = EngineDocument();
    if (!engine)
        return;
    // The page sizes of the layout are those at this screen's resolution.
    const wxSize client = wxWindow::GetClientSize();
    m_target.EnsureClientSurface(client.x, client.y);
    Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.x), static_cast<float>(client.y));
    const int32_t count = engine->GetPageCount();
    for (int32_t i = 0; i < count; ++i)
        engine->GetPageList().PageAt(i)->MeasureDevice(canvas);
}

void DocumentView::OnDocumentLoaded()
{
    MeasurePages();
    // The document's permissions limit what the commands do; the owner (or a file without
    // encryption) may do everything.
    if (Zelk::Document* engine = EngineDocument()) {
        const auto& security = engine->GetSecurity();
        GetPermissionGate().Init(security.IsEncrypted() ? security.GetPermissions()
                                                        : App::kInitialPermissions,
                                 !security.IsEncrypted() || security.HasOwnerAccess());
    }
    if (Zelk::Document* engine = EngineDocument()) {
        m_textCaret = std::make_unique<Zelk::CCaret>(engine);
        // Page edits take the caret off its text: the caret view goes with it.
        engine->SetCaretClearer([this] {
            m_textCaret->Reset();
            m_core.ClearCaretPage();
        });
        // Every save ends the undo chain: the record holds pages and objects of the file as it was.
        engine->SetUndoHistoryClearer([this] { EndUndoChain(); });
        LendEditRecord(true);
    }
    m_glyphWarning = App::MissingGlyphWarning();
    // A form opens ready to fill: a click on a field puts the caret there.
    if (Zelk::Document* engine = EngineDocument())
        if (const Zelk::AcroForm* form = engine->GetAcroForm(); form && HasFillableFields(*form))
            SetMode(App::kModeHand);
    // The popups float over the main frame; the first update binds those saved open.
    m_popups.Create(m_annotationHost, [this](MarkupPopup& popup) {
        return MarkupDialog::Make(wxGetTopLevelParent(this), popup);
    });
    m_core.InitialUpdate();
    Refresh(false);
    // Every command sees the loaded document (the find field among them).
    App::ActionStore::Instance().RefreshAll();
    // Keys and the wheel reach the pages without a click first.
    SetFocus();
}

int DocumentView::WarnMissingGlyph()
{
    AbsentProperSysFontDlg warning(this, m_glyphWarning);
    return warning.DoModal();
}

int32_t DocumentView::SetMode(int32_t mode)
{
    if (GetMode() == kModeGuideDrag && mode != kModeGuideDrag)
        m_core.GetRulers().CancelDrag();
    const int32_t cursor = m_modes.SetMode(mode);
    m_core.SetInteractionMode(mode);
    return cursor;
}

void DocumentView::SetTool(bool on, int32_t mode)
{
    m_modes.SetTool(on, mode);
    m_core.SetInteractionMode(GetMode());
}

// ---- Annotations and fields made from the view ----

void DocumentView::ModeHost::RefreshCommand(uint32_t id)
{
    App::ActionStore::Instance().Refresh(id);
}

void DocumentView::ModeHost::RefreshGroup(uint32_t group)
{
    App::ActionStore::Instance().RefreshGroup(group);
}

void DocumentView::ModeHost::SetCursor(int32_t code)
{
    ViewCursors::Set(code);
}

void DocumentView::ModeHost::DeselectAnnotations()
{
    for (GUIAnnotationsManager* manager : m_view.Managers())
        manager->DeselectAll();
}

std::vector<GUIAnnotationsManager*> DocumentView::Managers()
{
    return {&m_noteManager, &m_markupManager, &m_linkManager, &m_stampManager, &m_inkManager};
}

void DocumentView::BuildWrappers()
{
    for (GUIAnnotationsManager* manager : std::initializer_list<GUIAnnotationsManager*>{
             &m_linkManager, &m_noteManager, &m_markupManager, &m_stampManager, &m_inkManager}) {
        // Every layout may have moved the pages (a scroll does): the wrappers shown are placed
        // again, and the popup windows bound to them follow.
        manager->ResetWrappers(false);
        manager->BuildWrappers();
        manager->UpdatePlacements();
    }
}

void DocumentView::PaintConnectors(Canvas& canvas)
{
    if (AreCommentsHidden())
        return;
    for (GUIMarkupAnnotationsManager* markups : std::initializer_list<GUIMarkupAnnotationsManager*>{
             &m_noteManager, &m_markupManager, &m_stampManager, &m_inkManager})
        markups->PaintConnectors(canvas);
}

void DocumentView::ModeHost::ResetCaret()
{
    m_view.m_core.GetCaret().Hide();
    m_view.m_core.ClearCaretPage();
    // Unplaced, the caret takes no keys: they would edit text the view no longer shows as edited.
    if (m_view.m_textCaret)
        m_view.m_textCaret->Reset();
}

bool DocumentView::ModeHost::RulersHitTest(const ClientPoint& point, int32_t& orientation) const
{
    return m_view.m_core.GetRulers().HitTest(Point{static_cast<float>(point.x), static_cast<float>(point.y)},
                                             orientation);
}

AnnotationCreation DocumentView::CreationOn(int32_t pageIndex, GUIAnnotationsManager& manager)
{
    AnnotationCreation context(m_document->Commands(), pageIndex, manager);
    context.makeAuthor = [] { return App::GetCurrentUserName(); };
    return context;
}

void DocumentView::AfterCreation(bool made)
{
    if (!made)
        return;
    // Laid out again, so that the page's image is asked for anew with the annotation on it.
    m_core.Update();
    Refresh(false);
    App::ActionStore::Instance().RefreshGroup(kEditingGroup);
}

std::shared_ptr<Zelk::Annotation> DocumentView::CreateNote(int32_t pageIndex, const Point& point)
{
    if (!m_document || !EngineDocument())
        return nullptr;
    std::shared_ptr<Zelk::Annotation> note =
        Zelk::Gui::CreateNote(CreationOn(pageIndex, m_noteManager), point);
    AfterCreation(note != nullptr);
    return note;
}

namespace {

// The stamp kind the frame's stamp gallery holds; Approved (0) without a frame.
int32_t ChosenStamp()
{
    const App::MainFrame* frame = App::GetMainFrame();
    return frame ? static_cast<int32_t>(frame->GetSelectedStamp()) : 0;
}

} // namespace

std::shared_ptr<Zelk::Annotation> DocumentView::CreateStampInRect(int32_t pageIndex, const Rectangle& rect)
{
    if (!m_document || !EngineDocument())
        return nullptr;
    std::shared_ptr<Zelk::Annotation> stamp =
        Zelk::Gui::CreateStampInRect(CreationOn(pageIndex, m_stampManager), rect, ChosenStamp());
    AfterCreation(stamp != nullptr);
    return stamp;
}

std::shared_ptr<Zelk::Annotation> DocumentView::CreateStampAtPoint(int32_t pageIndex, const Point& point)
{
    if (!m_document || !EngineDocument())
        return nullptr;
    std::shared_ptr<Zelk::Annotation> stamp =
        Zelk::Gui::CreateStampAtPoint(CreationOn(pageIndex, m_stampManager), point, ChosenStamp());
    AfterCreation(stamp != nullptr);
    return stamp;
}

std::shared_ptr<Zelk::Annotation> DocumentView::CreateHighlight(int32_t pageIndex, const Rectangle& bounds,
                                                                const std::vector<Zelk::Quadrangle>& quads)
{
    if (!m_document || !EngineDocument())
        return nullptr;
    std::shared_ptr<Zelk::Annotation> highlight = Zelk::Gui::CreateHighlight(
        CreationOn(pageIndex, m_markupManager), bounds, quads, m_modes.GetHighlightColor());
    AfterCreation(highlight != nullptr);
    if (highlight)
        App::ActionStore::Instance().Refresh(kHighlightCommand);
    return highlight;
}

int32_t DocumentView::CreateField(FieldKind kind, int32_t pageIndex, const Rectangle& rect)
{
    if (!m_document || !EngineDocument())
        return -1;
    const int32_t cursor =
        CreateFormField(m_modeHost, m_widgets, m_document->Commands(), pageIndex, kind, rect, &m_history);
    Refresh(false);
    return cursor;
}

int32_t DocumentView::CreateLink(int32_t pageIndex, const Rectangle& rect)
{
    if (!m_document || !EngineDocument())
        return -1;
    ViewCreationDialogs dialogs(*this, *m_document);
    const size_t before = m_linkManager.GetWrappers().size();
    const int32_t result = Zelk::Gui::CreateLink(CreationOn(pageIndex, m_linkManager), dialogs, rect);
    AfterCreation(m_linkManager.GetWrappers().size() > before);
    return result;
}

int32_t DocumentView::EditLink(int32_t pageIndex, Zelk::LinkAnnotation& link)
{
    if (!m_document || !EngineDocument())
        return -1;
    ViewCreationDialogs dialogs(*this, *m_document);
    const int32_t result =
        Zelk::Gui::EditLink(CreationOn(pageIndex, m_linkManager), dialogs, m_modeHost, link);
    // The dialog changes the link itself, beside the record.
    if (dialogs.WasLinkAccepted())
        Editing().Operations().NoteEditOutsideRecord();
    Refresh(false);
    return result;
}

int32_t DocumentView::CreateSignatureFieldInRect(int32_t pageIndex, const Rectangle& rect)
{
    if (!m_document || !EngineDocument())
        return -1;
    ViewCreationDialogs dialogs(*this, *m_document);
    Zelk::Gui::CreateSignatureFieldInRect(m_modeHost, dialogs, m_widgets, m_document->Commands(), pageIndex,
                                          rect);
    Refresh(false);
    return -1;
}

int32_t DocumentView::CreateSignatureFieldAtPoint(int32_t pageIndex, const Point& point)
{
    if (!m_document || !EngineDocument())
        return -1;
    ViewCreationDialogs dialogs(*this, *m_document);
    Zelk::Gui::CreateSignatureFieldAtPoint(m_modeHost, dialogs, m_widgets, m_document->Commands(), pageIndex,
                                           point);
    Refresh(false);
    return -1;
}

bool DocumentView::GoToPage(int32_t pageNumber)
{
    const bool moved = m_core.GoToPage(pageNumber);
    m_core.UpdateCaret();
    return moved;
}

void DocumentView::GoToDestination(const Zelk::CPDF_Destination& destination)
{
    InvalidateAnnotations(false);
    m_core.GoToDestination(destination);
    m_core.UpdateCaret();
    Refresh(false);
}

bool DocumentView::GoToPageLabel(std::u16string_view label)
{
    const bool moved = m_core.GoToPageLabel(label);
    m_core.UpdateCaret();
    return moved;
}

void DocumentView::GoToPreviousPage()
{
    m_core.GoToPreviousPage();
    m_core.UpdateCaret();
}

void DocumentView::GoToNextPage()
{
    m_core.GoToNextPage();
    m_core.UpdateCaret();
}

bool DocumentView::QuickFind(std::u16string_view text)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || !m_textCaret || text.empty())
        return false;
    // Looked for on a worker: a long look shows its progress, and Escape or Stop ends it.
    const Gui::FindOutcome outcome =
        Gui::FindNextWithProgress(*m_textCaret, Zelk::CUString(text), engine->GetPageList().Count(), this);
    if (outcome == Gui::FindOutcome::Stopped)
        return false;
    if (outcome == Gui::FindOutcome::NotFound) {
        wxMessageBox(wxString::FromUTF8(Zelk::CUString(App::LoadLocalizedString(kNotFoundText)).ToUtf8()),
                     "Zelk PDF", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    ShowFoundText(false);
    return true;
}

void DocumentView::ShowFoundText(bool centre)
{
    if (!EngineDocument() || !m_textCaret)
        return;
    const int32_t page = m_textCaret->GetPageIndex();
    const std::array<Zelk::Point, 2> caret = m_textCaret->GetCaretRect();
    // The caret's page comes into view when the hit is not in the window yet.
    const ClientPoint top = m_core.PagePointToClientByIndex(page, caret[0]);
    const wxSize client = wxWindow::GetClientSize();
    if (centre || !m_core.GetManager().IsPagePlaced(page) || top.x < 0 || top.y < 0 || top.x >= client.x ||
        top.y >= client.y)
        m_core.ScrollToPagePoint(page, caret[0], true);
    m_core.SetCaretPagePoints(page, caret[0], caret[1]);
    Refresh(false);
}

void DocumentView::ScrollBy(int32_t dx, int32_t dy)
{
    if (!EngineDocument())
        return;
    m_core.GetManager().ScrollBy({dx, dy});
    m_core.Update();
}

void DocumentView::OnSize(wxSizeEvent& event)
{
    m_core.OnSize();
    event.Skip();
}

void DocumentView::OnScroll(wxScrollWinEvent& event)
{
    const ScrollRequest request = ScrollRequestOf(event.GetEventType());
    if (event.GetOrientation() == wxVERTICAL)
        m_core.ScrollVertical(request, event.GetPosition());
    else
        m_core.ScrollHorizontal(request, event.GetPosition());
}

void DocumentView::OnMouseWheel(wxMouseEvent& event)
{
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0 ||
        !m_core.IsInputEnabled()) {
        event.Skip();
        return;
    }
    if (m_pointer)
        m_pointer->HideToolTip();
    const int32_t delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    if (const uint32_t command = m_core.OnWheel(event.GetWheelRotation(), delta, event.ControlDown()))
        App::ActionStore::Instance().Execute(command);
}

void DocumentView::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_DOWN:
        m_core.ScrollVertical(ScrollRequest::LineDown);
        break;
    case WXK_UP:
        m_core.ScrollVertical(ScrollRequest::LineUp);
        break;
    case WXK_RIGHT:
        m_core.ScrollHorizontal(ScrollRequest::LineDown);
        break;
    case WXK_LEFT:
        m_core.ScrollHorizontal(ScrollRequest::LineUp);
        break;
    case WXK_PAGEDOWN:
        m_core.ScrollVertical(ScrollRequest::PageDown);
        break;
    case WXK_PAGEUP:
        m_core.ScrollVertical(ScrollRequest::PageUp);
        break;
    case WXK_HOME:
        GoToPage(1);
        break;
    case WXK_END:
        GoToPage(GetPageCount());
        break;
    default:
        event.Skip();
    }
}

// ---- The snapshot tool ----

Point DocumentView::SnapshotTool::ClientToPage(const PagePlacement& placement, const ClientPoint& point) const
{
    Zelk::Document* engine = m_view.EngineDocument();
    if (!engine || placement.pageIndex < 0 || placement.pageIndex >= engine->GetPageCount())
        return {};
    return ClientToPagePoint(*engine->GetPageList().PageAt(placement.pageIndex), m_view.GetZoom(),
                             static_cast<float>(m_view.GetRotation()), placement, point);
}

ClientPoint DocumentView::SnapshotTool::PageToClient(const PagePlacement& placement, const Point& point) const
{
    Zelk::Document* engine = m_view.EngineDocument();
    if (!engine || placement.pageIndex < 0 || placement.pageIndex >= engine->GetPageCount())
        return {};
    return PagePointToClientPoint(*engine->GetPageList().PageAt(placement.pageIndex), m_view.GetZoom(),
                                  static_cast<float>(m_view.GetRotation()), placement, point);
}

void DocumentView::SnapshotTool::ShowCopiedMessage()
{
    // Shown after the tick returns: the flash's next tick ends the band while the box is open.
    DocumentView& view = m_view;
    view.CallAfter([&view] {
        wxMessageBox(
            wxString::FromUTF8(Zelk::CUString(App::LoadLocalizedString(kSnapshotCopiedText)).ToUtf8()),
            "Zelk PDF", wxOK, &view);
    });
}

void DocumentView::SnapshotTool::CreateInkAnnotation(const PagePlacement& placement, const Strokes& strokes,
                                                     uint32_t colour, float width)
{
    if (!m_view.m_document || !m_view.EngineDocument())
        return;
    // Kept by the ink wrappers like the drawings the file brought, so that presses, the context menu
    // and Delete find it at once.
    m_view.AfterCreation(CreateInk(m_view.CreationOn(placement.pageIndex, m_view.m_inkManager), strokes,
                                   colour, width) != nullptr);
}

std::unique_ptr<Snapshot> DocumentView::MakeSnapshot()
{
    return std::make_unique<Snapshot>(m_snapshotTool, std::make_unique<WindowTimer>([this] {
                                          if (auto* snapshot = dynamic_cast<Snapshot*>(GetPointerBand()))
                                              snapshot->OnTimer();
                                      }),
                                      m_snapshotTool);
}

void DocumentView::InvertSnapshot(cairo_surface_t* surface, double scale)
{
    const auto* snapshot = dynamic_cast<const Snapshot*>(GetPointerBand());
    if (!snapshot)
        return;
    const std::vector<WindowRect> parts = snapshot->InvertedParts(GetPlacements());
    if (parts.empty())
        return;
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (const WindowRect& part : parts)
        cairo_rectangle(cr, part.left, part.top, part.right - part.left, part.bottom - part.top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void DocumentView::OnSetCursor(wxSetCursorEvent& event)
{
    const wxSize client = wxWindow::GetClientSize();
    if (event.GetX() < 0 || event.GetY() < 0 || event.GetX() >= client.x || event.GetY() >= client.y) {
        event.Skip();
        return;
    }
    event.SetCursor(ViewCursors::Get(ViewCursors::Current()));
}

void DocumentView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = wxWindow::GetClientSize();
    if (m_target.EnsureClientSurface(client.x, client.y))
        m_core.SetResized(true);
    Zelk::Document* engine = EngineDocument();
    if (engine && engine->IsSaving()) {
        // The save thread rewrites and unloads the pages: the window shows the last picture until
        // the save's end lays the view out again.
        m_target.PaintOnto(dc);
        m_paintCurrent = false;
        return;
    }
    const double scale = m_target.GetScale();
    cairo_surface_t* surface = m_target.GetSurface();
    DocumentViewCore::PaintResult result;
    {
        Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.x), static_cast<float>(client.y));
        std::optional<EngineScreenPages> pages;
        if (engine)
            pages.emplace(*engine, m_target, m_core.GetScreenAnnotations());
        if (engine)
            WrapRenderedPages(*engine);
        PlaceWidgets();
        result = m_core.Paint(canvas, pages ? &*pages : nullptr);
        PaintConnectors(canvas);
        FormatWidgetsAfterPaint();
        if (const ViewSelection* band = GetPointerBand(); band && !dynamic_cast<const Snapshot*>(band))
            band->Draw(canvas, GetPlacements());
        DrawClipping(canvas);
        m_pencil->Draw(canvas);
    }
    InvertSnapshot(surface, scale);
    // One copy of the picture onto the window through the window's own cairo context.
    m_target.PaintOnto(dc);
    m_paintCurrent = result.allCurrent;
    if (result.allCurrent)
        WriteReadyFile();
    if (!result.error.empty())
        CallAfter([this] { wxMessageBox("Rendering error", "Zelk PDF", wxOK | wxICON_ERROR, this); });
}

void DocumentView::WrapRenderedPages(Zelk::Document& engine)
{
    // A page's annotations may be read by its first rendering: a build after each rendering wraps
    // those of a laid-out page that the build after the layout could not.
    const int64_t renders = engine.GetRenderThread().GetRenderCount();
    if (renders == m_wrappedAtRenders)
        return;
    m_wrappedAtRenders = renders;
    BuildWrappers();
}

void DocumentView::PlaceWidgets()
{
    if (!EngineDocument() || m_core.AreCommentsHidden())
        return;
    // The fields' wrappers follow every layout before the annotation layer paints them.
    m_widgets.BuildWrappers();
    m_widgets.ResetWrappers(false);
    m_widgets.UpdatePlacements();
}

void DocumentView::FormatWidgetsAfterPaint()
{
    if (!EngineDocument() || m_core.AreCommentsHidden())
        return;
    // Format scripts never run inside a paint: the fields still to be formatted get it after.
    if (m_widgets.HasPendingFormat() && !m_formatPosted) {
        m_formatPosted = true;
        CallAfter([this] {
            m_formatPosted = false;
            m_widgets.FormatPending();
            Refresh(false);
        });
    }
}

void DocumentView::WriteReadyFile()
{
    std::ostringstream text;
    for (const PagePlacement& placement : m_core.GetManager().GetPlacements()) {
        const wxPoint origin = ClientToScreen(wxPoint(placement.pageRect.left, placement.pageRect.top));
        text << "page " << placement.pageIndex + 1 << " " << origin.x << " " << origin.y << " "
             << placement.pageRect.right - placement.pageRect.left << " "
             << placement.pageRect.bottom - placement.pageRect.top << "\n";
    }
    // Each visible form field's rectangle, so that tests and checks click fields by name.
    for (const auto& wrapper : m_widgets.GetWrappers()) {
        const auto* widget = static_cast<const GUIWidgetAnnotation*>(wrapper.get());
        if (!widget->IsVisible() || !widget->IsShown() || widget->GetFieldName().empty())
            continue;
        const WindowRect rect = widget->GetViewRect();
        const wxPoint origin = ClientToScreen(wxPoint(rect.left, rect.top));
        text << "field " << Zelk::CUString(widget->GetFieldName()).ToUtf8() << " " << origin.x << " "
             << origin.y << " " << rect.right - rect.left << " " << rect.bottom - rect.top << "\n";
    }
    for (const auto& item : m_popups.GetItems()) {
        const GUIMarkupAnnotation* wrapper = item->popup->GetWrapper();
        const MarkupPopupWindow& window = item->popup->GetWindow();
        if (item->free || !wrapper || !window.IsShown())
            continue;
        const WindowRect r = window.GetScreenRect();
        const std::string name = wrapper->GetAnnotation()->GetName().ToUtf8();
        text << "popup " << (name.empty() ? "-" : name) << " " << r.left << " " << r.top << " "
             << r.right - r.left << " " << r.bottom - r.top << "\n";
    }
    App::PublishUiReadySection(App::UiReadySection::Pages, text.str());
}

void DocumentView::ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated)
{
    if (m_document)
        RunViewActions(*this, *m_document, actions, userInitiated);
}

void DocumentView::CreateTextBlockTransformer(App::PDFDocument* document, int32_t pageIndex, bool activate)
{
    Zelk::Document* engine = EngineDocument();
    if (!engine || !m_textCaret)
        return;
    std::vector<PageList*> headerFooterLists;
    if (document)
        if (const Zelk::ZelkColontitleMng* headers = document->GetColontitleMng())
            headerFooterLists = headers->GetAllPageLists();
    m_core.CreateTextBlockTransformer(document, engine->GetPageList(), *m_textCaret, headerFooterLists,
                                      pageIndex, activate);
}

void DocumentView::BuildTextBlocks(Page& page)
{
    m_core.RunWithInputOff([&] { TextBlockBuildMng(page, this).Execute(); });
}

} // namespace Zelk::Gui

/*
 * Runs key, double-click and right-press handling over a real view core without a window. The
 * handlers call the host, which passes questions of layout, scrolling, caret and selection to the
 * core and the engine caret and answers the others from public fields. Many of the requests leave
 * an entry in one log shared by the three roles, so a test can check the order across them.
 * LaidOutCore prepares the window and measures the pages before the core is laid out, and the
 * borrowed document and caret must outlive the host.
 */
#pragma once

// The keyboard, the double click and the right press over a real view, for the tests and view_drive: the window-free
// view core laid out over an open document with its caret, at a client size the caller sets.
// What belongs to the on-page managers and the window (widgets, annotations, highlights, the
// missing-font warning, the menu) is answered from fields the caller sets and written to a log in
// order ("group 2234", "warn", "menu at 10,20", ...). Borrows the document, its application
// document and its caret.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/ContextMenus.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/DoubleClick.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/KeyboardInput.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"

namespace ZelkTest {

using Zelk::Gui::AnnotationMenuKind;
using Zelk::Gui::CharRecord;
using Zelk::Gui::ClientPoint;
using Zelk::Gui::ClientSize;
using Zelk::Gui::ContextMenu;
using Zelk::Gui::DocumentViewCore;
using Zelk::Gui::KeyRecord;
using Zelk::Gui::PagePlacement;
using Zelk::Gui::ScrollRequest;
using Zelk::Gui::Transformer;

// A window of the size the test sets, counting repaints and captures.
class InputWindow final : public Zelk::Gui::PagesWindow
{
public:
    // GetClientSize and GetClientRect both answer from this size, with nothing taken off for the
    // scroll bars. Setting it later tells the view nothing; the new size counts when the view next
    // asks for it.
    ClientSize client{400, 300};
    // Each call adds one and nothing here sets the counts back, so a test compares the values
    // before and after a step.
    int32_t invalidations = 0;
    int32_t captures = 0;
    // Both pointers are borrowed and start null. LaidOutCore sets the document before it makes the
    // core, while the hosts set the caret after the layout, so GetTextCaret answers null as long
    // as the layout runs.
    Zelk::Document* document = nullptr;
    const Zelk::CCaret* textCaret = nullptr;

    Zelk::Document* GetDocument() const override { return document; }
    ClientSize GetClientSize() const override { return client; }
    ClientSize GetScrollBarSizes() const override { return {17, 17}; }
    Zelk::WindowRect GetClientRect() const override { return {0, 0, client.width, client.height}; }
    void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override
    {
        // Both bars are reported whatever the page size and zoom, so this answer does not change
        // as a test zooms or scrolls.
        hasHorizontal = true;
        hasVertical = true;
    }
    void Invalidate() override { ++invalidations; }
    void GetFocusPoint(int32_t&, Zelk::Point&) const override {}
    void OnCurrentPageChanged() override {}
    // The scroll calls are dropped because no bar has to follow them; the position itself is kept
    // in the core's layout state, where ViewInputHost::Scroll reads it.
    void SetScrollPos(int32_t, int32_t) override {}
    void SetScrollRanges(const ClientSize&) override {}
    void SetScrollSizes(const ClientSize&) override {}
    void ShowHorzScrollBar(bool) override {}
    void ShowVertScrollBar(bool) override {}
    // The client area starts at 0,0, so this point lies outside it and the cursor is over no page.
    ClientPoint GetCursorPos() const override { return {-1, -1}; }
    void CaptureMouse() override { ++captures; }
    const Zelk::CCaret* GetTextCaret() const override { return textCaret; }
};

// The view core over the document in the window, laid out at the zoom in a client of the size,
// rulers hidden; the pages measured for the screen first.
inline std::unique_ptr<DocumentViewCore> LaidOutCore(InputWindow& window, Zelk::Document& document,
                                                     ClientSize client, float zoom)
{
    // The pages take the device's scale from the canvas the view paints on.
    Zelk::CairoCanvas screen(Zelk::Image::CreateBlank(1, 1));
    // A page the document does not return is skipped and stays unmeasured. The one-pixel canvas
    // serves the measuring alone and is gone when this function returns.
    for (int32_t index = 0; index < document.GetPageCount(); ++index)
        if (Zelk::Page* page = document.GetPage(index))
            page->MeasureDevice(screen);
    // The size and the document go in before the core is made, because the core gets its window in
    // the constructor and asks it for both. The window must outlive the returned core.
    window.client = client;
    window.document = &document;
    auto view = std::make_unique<DocumentViewCore>(window);
    // A drag that ends at the point where it began is the one thing done to the rulers here. It
    // comes before InitialUpdate, so the first layout already follows from it.
    view->GetRulers().BeginDrag({5, 5});
    view->GetRulers().EndDrag({5, 5});
    view->InitialUpdate();
    view->SetZoom(zoom);
    return view;
}

// One object fills three roles. Where several bases declare a method with the same signature, the
// single override below answers for each of them, so a change to it reaches every handler that
// asks.
class ViewInputHost : public Zelk::Gui::KeyboardHost,
                      public Zelk::Gui::ContextMenuHost,
                      public Zelk::Gui::DoubleClickHost
{
public:
    // The document laid out at the zoom in a client of the size, rulers hidden.
    ViewInputHost(Zelk::App::PDFDocument& app, Zelk::Document& document, Zelk::CCaret& caret,
                  ClientSize client, float zoom = 100.0f)
        : view(LaidOutCore(window, document, client, zoom)), m_app(app), m_document(document), m_caret(caret)
    {
        // Set once the view exists, so the core finds no text caret while it is being laid out.
        // The initializer list passes the constructor's own document parameter, since m_document
        // is declared after view and is not bound yet at that point.
        window.textCaret = &caret;
    }

    Zelk::CCaret& Caret() const { return m_caret; }
    Zelk::PageList& Pages() const { return m_document.GetPageList(); }
    // This is the core's live state, not a copy: what a caller changes through it changes the
    // view. Scroll below returns a copy of the position.
    Zelk::Gui::LayoutState& State() const { return view->GetManager().GetState(); }
    ClientPoint Scroll() const { return {State().GetScrollX(), State().GetScrollY()}; }
    bool Logged(const std::string& entry) const
    {
        // An entry must match as a whole: "group 2234" is found, "group" alone is not.
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    // ---- Both ----
    bool IsInputEnabled() const override { return view->IsInputEnabled(); }
    Zelk::App::PDFDocument* GetDocument() const override { return &m_app; }
    int32_t GetMode() const override { return mode; }
    Zelk::CCaret* GetEngineCaret() const override { return &Caret(); }
    Transformer* GetTransformer() const override { return view->GetTransformer(); }
    void UpdateLayout() override
    {
        // The entry is written before the real update runs, so whatever the update causes to be
        // logged follows it.
        log.push_back("layout");
        view->Update();
    }
    void RefreshGroup(uint32_t group) override { log.push_back("group " + std::to_string(group)); }

    // ---- The keys ----
    bool IsAllowed(Zelk::App::PermissionOperation operation) override
    {
        // The question is logged whether it is granted or not. Clearing allowed refuses
        // everything; otherwise just the operations in refused are turned down.
        log.push_back("permission");
        return allowed && refused.count(operation) == 0;
    }
    // When widgetTakes is set, the three key calls report the record as taken by a field; none of
    // them writes to the log.
    bool WidgetKeyDown(const KeyRecord&) override { return widgetTakes; }
    bool WidgetKeyUp(const KeyRecord&) override { return widgetTakes; }
    bool WidgetChar(const CharRecord&) override { return widgetTakes; }
    bool DeleteSelectedWidget() override { return Deleted("widget", widgetSelected); }
    bool DeleteSelectedHighlight() override { return Deleted("highlight", highlightSelected); }
    bool DeleteSelectedClip() override { return Deleted("clip", clipSelected); }
    bool DeleteSelectedAnnotation(uint32_t kind) override
    {
        // Unlike the three deletions above, this logs the attempt even when nothing is selected,
        // and leaves annotationSelected as it was, so a second call gives the same answer.
        log.push_back("delete annotation " + std::to_string(kind));
        return annotationSelected;
    }
    void RebuildWidgets() override { log.push_back("widgets"); }
    void InvalidateAnnotations(bool drop) override
    {
        log.push_back(drop ? "annotations dropped" : "annotations");
    }
    void DeleteTransformer() override { view->DeleteTransformer(); }
    void CreateTextBlockTransformer(int32_t pageIndex, bool activate) override
    {
        view->CreateTextBlockTransformer(&m_app, Pages(), Caret(), {}, pageIndex, activate);
    }
    // This asks the view's drawn caret, not the engine's. After HideCaret it can be false while
    // the engine caret is still placed in the text.
    bool IsCaretShown() const override { return view->GetCaret().IsVisible(); }
    void UpdateCaret() override
    {
        // The first two points of the caret rectangle are the ends of the line the view draws.
        // They are used just when the caret is placed; otherwise the view's caret page is cleared,
        // so no old line stays on screen.
        const auto line = Caret().GetCaretRect();
        if (Caret().IsPlaced())
            view->SetCaretPagePoints(Caret().GetPageIndex(), line[0], line[1]);
        else
            view->ClearCaretPage();
    }
    void HideCaret() override { view->ClearCaretPage(); }
    void Invalidate() override { view->Invalidate(); }
    void RefreshCommand(uint32_t id) override { log.push_back("command " + std::to_string(id)); }
    bool IsPageLaidOut(int32_t pageIndex) const override
    {
        return view->GetManager().IsPagePlaced(pageIndex);
    }
    ClientPoint PagePointToClient(int32_t pageIndex, const Zelk::Point& point) const override
    {
        return view->PagePointToClientByIndex(pageIndex, point);
    }
    ClientSize GetClientSize() const override { return view->GetClientSize(); }
    bool ScrollLine(bool horizontal, bool back) override
    {
        // LineUp means back and LineDown forward on both axes; the view's answer is returned as it
        // is.
        const ScrollRequest request = back ? ScrollRequest::LineUp : ScrollRequest::LineDown;
        return horizontal ? view->ScrollHorizontal(request) : view->ScrollVertical(request);
    }
    void ScrollBy(const ClientPoint& delta) override { view->GetManager().ScrollBy(delta); }
    void ScrollToPagePoint(int32_t pageIndex, const Zelk::Point& point) override
    {
        log.push_back("scroll to page " + std::to_string(pageIndex));
        view->ScrollToPagePoint(pageIndex, point, true);
    }
    void WarnMissingGlyph() override { log.push_back("warn"); }
    void OpenContextMenuAt(const ClientPoint& point) override
    {
        log.push_back("menu at " + std::to_string(point.x) + "," + std::to_string(point.y));
    }

    // ---- The double click ----
    // Links hit when linkHit is set; the dialog's answer is editAnswer.
    Zelk::LinkAnnotation* HitLink(int32_t, const Zelk::Point&) override { return linkHit; }
    int32_t EditLink(const PagePlacement& placement, Zelk::LinkAnnotation&) override
    {
        log.push_back("edit link on " + std::to_string(placement.pageIndex));
        return editAnswer;
    }
    void SetCursor(int32_t code) override { log.push_back("cursor " + std::to_string(code)); }
    bool HasAnnotationAt(Zelk::Gui::PopupAnnotationKind kind, int32_t, const Zelk::Point&) override
    {
        // The answer depends on the kind alone: page and point are ignored, so a kind in popupsHit
        // is hit everywhere.
        return popupsHit.count(kind) != 0;
    }
    void OpenAnnotationPopup(Zelk::Gui::PopupAnnotationKind kind, int32_t, const Zelk::Point&) override
    {
        log.push_back("popup " + std::to_string(static_cast<int>(kind)));
    }
    void BuildTextBlocks(int32_t pageIndex) override
    {
        log.push_back("build " + std::to_string(pageIndex));
        // The call needs its namespace: inside this class the plain name finds the member, which
        // takes an index and hides the engine's function. The entry is logged even for an index
        // without a page.
        if (Zelk::Page* page = m_document.GetPage(pageIndex))
            Zelk::BuildTextBlocks(*page);
    }
    Zelk::TextAttributes GetNewTextAttributes() override { return newText; }

    // ---- The right press ----
    bool AreCommentsHidden() const override { return commentsHidden; }
    bool IsInMainFrame() const override { return true; }
    void SetContextPoint(const ClientPoint& point) override { contextPoint = point; }
    void SetPasteTarget(float x, float y, const PagePlacement& placement) override
    {
        // The cast cuts the fraction off towards zero, so 12.9 is kept as 12.
        pasteOffset = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        pastePage = placement.pageIndex;
    }
    PagePlacement FindPlacement(const ClientPoint& point) const override
    {
        return view->GetManager().HitTest(point);
    }
    Zelk::Point ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const override
    {
        return view->ClientPointToPage(placement, point);
    }
    void ClearContextAnnotation(AnnotationMenuKind) override {}
    bool TakeContextAnnotation(AnnotationMenuKind kind, int32_t, const Zelk::Point&) override
    {
        return annotationsHit.count(kind) != 0;
    }
    bool TakeContextHighlight(int32_t, const Zelk::Point&) override { return highlightHit; }
    bool TakeContextSignature(const ClientPoint&) override { return signatureHit; }
    void ClearSelection() override
    {
        // The selection frame goes first, then the engine caret is reset, and last the line the
        // view draws, so neither a frame nor a line is left for a caret that has no place.
        log.push_back("clear selection");
        view->DeleteTransformer();
        Caret().Reset();
        view->ClearCaretPage();
    }
    // As a press on text: the caret goes to the run under the point and its block is selected.
    void PlaceCaret(const ClientPoint& point) override
    {
        const PagePlacement placement = FindPlacement(point);
        const Zelk::Point at = ClientPointToPage(placement, point);
        Zelk::PageElement* hit = nullptr;
        int32_t stamp = 0;
        // No page under the point, nothing hit, or a hit that is not a phrase leaves caret and
        // selection untouched. The kind is checked before the cast to CPhrase below, which checks
        // nothing itself.
        if (!m_document.GetPage(placement.pageIndex) ||
            !m_document.GetPage(placement.pageIndex)->HitTest(at, hit, stamp) ||
            hit->GetKind() != Zelk::kElementPhrase)
            return;
        // The caret must be placed first: the text block frame is made from the caret, and
        // UpdateCaret reads its new position.
        Caret().PlaceAt(Pages(), placement.pageIndex, static_cast<Zelk::CPhrase*>(hit), at);
        CreateTextBlockTransformer(placement.pageIndex, true);
        UpdateCaret();
    }
    void SelectImage(int32_t pageIndex, Zelk::GraphicsObject& image) override
    {
        // The frame refers to the image and the view takes over the frame, so the image must live
        // as long as it is selected.
        auto frame = std::make_unique<Zelk::Gui::GraphicObjectsTransformer>(&m_app, pageIndex, image);
        frame->SetEditable(true);
        view->SetTransformer(std::move(frame));
    }
    bool SyncTransformer() override { return view->SyncTransformer(); }
    void CaptureMouse() override { log.push_back("capture"); }
    void TrackMenu(const ContextMenu& menu, const ClientPoint& point) override
    {
        // OpenContextMenuAt writes the same log text, so an entry alone does not tell the two
        // apart; just this one adds to menus.
        menus.push_back(menu);
        log.push_back("menu at " + std::to_string(point.x) + "," + std::to_string(point.y));
    }

    // The window is declared before the view so that it is built first and destroyed last; the
    // core refers to it all its life.
    InputWindow window;
    std::unique_ptr<DocumentViewCore> view;
    std::vector<std::string> log;
    int32_t mode = 0;
    bool allowed = true;
    std::set<Zelk::App::PermissionOperation> refused;
    bool widgetTakes = false;
    bool widgetSelected = false;
    bool highlightSelected = false;
    bool clipSelected = false;
    // The annotation managers hold the annotation the selection's frame shows.
    bool annotationSelected = true;
    bool commentsHidden = false;
    bool highlightHit = false;
    bool signatureHit = false;
    std::set<AnnotationMenuKind> annotationsHit;
    std::set<Zelk::Gui::PopupAnnotationKind> popupsHit;
    // Borrowed: the test keeps the link alive as long as it is set here.
    Zelk::LinkAnnotation* linkHit = nullptr;
    int32_t editAnswer = 0;
    Zelk::TextAttributes newText;
    std::vector<ContextMenu> menus;
    // The -1 values here and below mean that no right press has set them yet.
    ClientPoint contextPoint{-1, -1};
    ClientPoint pasteOffset{-1, -1};
    int32_t pastePage = -1;

private:
    bool Deleted(const std::string& what, bool& selected)
    {
        // Works once per setting. With widgetSelected true, the first call clears it, logs "delete
        // widget" and returns true; the second returns false and logs nothing.
        if (!selected)
            return false;
        selected = false;
        log.push_back("delete " + what);
        return true;
    }

    Zelk::App::PDFDocument& m_app;
    Zelk::Document& m_document;
    Zelk::CCaret& m_caret;
};

} // namespace ZelkTest

#pragma once

// DocumentViewCore: the document window's pages view without the toolkit. It paints the laid-out
// pages onto an offscreen canvas (background, render requests, frames, cached page images and the
// live layer, the overlays, rulers and caret), turns scroll-bar requests and wheel notches into
// page-manager calls, and keeps the caret. The window (DocumentView) implements PagesWindow, owns
// the offscreen surface and puts the picture on the screen. The core owns its page manager (the
// view's), rulers and caret; it borrows the window and, through it, the document.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/view/core/CaretTextStyle.h"
#include "app/view/core/CaretView.h"
#include "app/view/core/PageManager.h"
#include "app/view/core/PagesView.h"
#include "app/view/core/Transformer.h"
#include "engine/interactive/annotations/AnnotationsManager.h"

namespace Zelk {
class ZelkColontitleMng;
class Canvas;
class CCaret;
class Document;
class Page;
class PageList;
class RenderTarget;
} // namespace Zelk

namespace Zelk::Gui {

class GUIAnnotationsManager;

// The engine's page images as the paint uses them; the engine document answers through
// EngineScreenPages, tests through a fake.
class ScreenPages
{
public:
    virtual ~ScreenPages() = default;
    // Whether the render thread is idle or renders this page.
    virtual bool IsRenderThreadFreeFor(int32_t pageIndex) const = 0;
    // Whether the page's image is current for the zoom, rotation and visible rectangle (relative
    // to the page's origin); false when its rendering was started or another page renders.
    virtual bool DrawOnScreen(int32_t pageIndex, float& zoom, float& rotation, const WindowRect& visible) = 0;
    // Copies the page's image with its origin at (x, y); false without one.
    virtual bool PagePixelCopy(int32_t pageIndex, Canvas& canvas, float zoom, float rotation,
                               const WindowRect& visible, int32_t x, int32_t y) = 0;
    // The page's live layer (highlights) over its copied image.
    virtual void DrawLiveLayer(int32_t pageIndex, Canvas& canvas, int32_t x, int32_t y) = 0;
};

class EngineScreenPages final : public ScreenPages
{
public:
    // shown: the annotations the page images show (all of them for a view that paints none).
    EngineScreenPages(Document& document, RenderTarget& target,
                      const AnnotationsManager::ScreenAnnotations& shown = {})
        : m_document(document), m_target(target), m_shown(shown)
    {
    }
    bool IsRenderThreadFreeFor(int32_t pageIndex) const override;
    bool DrawOnScreen(int32_t pageIndex, float& zoom, float& rotation, const WindowRect& visible) override;
    bool PagePixelCopy(int32_t pageIndex, Canvas& canvas, float zoom, float rotation,
                       const WindowRect& visible, int32_t x, int32_t y) override;
    void DrawLiveLayer(int32_t pageIndex, Canvas& canvas, int32_t x, int32_t y) override;

private:
    Document& m_document;
    RenderTarget& m_target;
    AnnotationsManager::ScreenAnnotations m_shown;
};

// The render requests of a paint, from the page manager's render cursor on: pages whose images
// are current move the cursor on; the first that is not stops the walk, its render started or
// another page's still running. True when this call started a render.
bool RequestPageRenders(PageManager& manager, ScreenPages& pages, float zoom, float rotation);

// The scroll-bar requests, as the bars and keys give them.
enum class ScrollRequest
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbTrack,
    ThumbPosition,
    Top,
    Bottom,
};

class DocumentViewCore : public PagesView
{
public:
    // What a paint found.
    struct PaintResult
    {
        // Every laid-out page came from a current image.
        bool allCurrent = false;
        // The pages whose render this paint started (at most one).
        int32_t rendersStarted = 0;
        // A fault other than the engine's, to be shown once.
        std::string error;
    };

    // The zoom in steps a line of the bars moves: across trunc(zoom x 0.1), down max(1, zoom x 0.5).
    static int32_t HorizontalLine(float zoom);
    static float VerticalLine(float zoom);

    // Over the window given; the page manager lays out the pages of the source (the window's
    // document when none) and scrolls by the timer given, the caret blinks by its own.
    DocumentViewCore(PagesWindow& window, std::unique_ptr<PageSource> pages = nullptr,
                     std::unique_ptr<ViewTimer> scrollTimer = nullptr,
                     std::unique_ptr<ViewTimer> caretTimer = nullptr);
    ~DocumentViewCore() override;

    PageManager& GetManager() const { return static_cast<PageManager&>(GetLayoutManager()); }
    CCaret_View& GetCaret() { return m_caret; }
    const CCaret_View& GetCaret() const { return m_caret; }

    // ---- The window's operations, passed on ----
    Document* GetDocument() const override { return m_window.GetDocument(); }
    ClientSize GetClientSize() const override { return m_window.GetClientSize(); }
    ClientSize GetScrollBarSizes() const override { return m_window.GetScrollBarSizes(); }
    WindowRect GetClientRect() const override { return m_window.GetClientRect(); }
    void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override
    {
        m_window.CheckScrollBars(hasHorizontal, hasVertical);
    }
    void Invalidate() override { m_window.Invalidate(); }
    // The caret, when its line is in the client area: its page and the middle of its left edge;
    // else the centre of an editable selection on a laid-out page.
    void GetFocusPoint(int32_t& pageIndex, Point& point) const override;
    void OnCurrentPageChanged() override { m_window.OnCurrentPageChanged(); }
    void SetScrollPos(int32_t bar, int32_t position) override { m_window.SetScrollPos(bar, position); }
    void SetScrollRanges(const ClientSize& size) override { m_window.SetScrollRanges(size); }
    void SetScrollSizes(const ClientSize& size) override { m_window.SetScrollSizes(size); }
    void ShowHorzScrollBar(bool show) override { m_window.ShowHorzScrollBar(show); }
    void ShowVertScrollBar(bool show) override { m_window.ShowVertScrollBar(show); }
    ClientPoint GetCursorPos() const override { return m_window.GetCursorPos(); }

    // Shows the page; one too short to reach the window's centre from the top is centred, so that
    // the page field (the page under the centre) names the page asked for.
    bool GoToPage(int32_t pageNumber) override;
    // The page before or after the one the page field names, shown as GoToPage shows it.
    void GoToPreviousPage() override;
    void GoToNextPage() override;

    // ---- Layout ----
    // The first relayout; the rulers take the document window's colour and face.
    void InitialUpdate();
    // A size change: flagged for the next paint, and a relayout unless one runs.
    void OnSize();
    // Relayout, then the caret follows.
    void Update() override;
    // The selection's objects belong to their page: the current transformer's page and the page
    // the keeper names (the clipping work's picture) stay loaded while the others are released.
    void ReleaseHiddenPages() override;
    // What the window does after each relayout (the zoom field refreshed, a finished band dropped).
    void SetAfterUpdate(std::function<void()> follow) { m_afterUpdate = std::move(follow); }
    // Names the page, besides the transformer's, whose objects the view's work holds (-1 for none).
    void SetPageKeeper(std::function<int32_t()> keeper) { m_pageKeeper = std::move(keeper); }
    // The caret follows the layout: placed at its client points, hidden when its page is not laid
    // out. While it shows, the font commands show the style at the window's text caret.
    void SetCaretPagePoints(int32_t pageIndex, const Point& top, const Point& bottom);
    void ClearCaretPage();
    void UpdateCaret();

    // ---- Scrolling ----
    // Whether the position changed (a refused or unchanged request repaints nothing).
    bool ScrollVertical(ScrollRequest request, int32_t trackPosition = 0);
    bool ScrollHorizontal(ScrollRequest request, int32_t trackPosition = 0);
    // A wheel message of the rotation (delta per notch): one line per notch, the smooth
    // scrolling's small rotations added up to a notch first; with Control the zoom command's id
    // (2324 in, 2325 out) to run, else 0. Nothing while input is off.
    uint32_t OnWheel(int32_t rotation, int32_t delta, bool control);
    bool AreCommentsHidden() const { return m_commentsHidden; }
    // Hiding the comments lets go of a selected annotation; a change lays the pages out again, so
    // that each page's image is asked for with the annotations it shows now.
    void SetCommentsHidden(bool hidden);
    // The managers that paint annotations over the page images, in paint order (borrowed: the
    // window owns them), and the annotation types they paint (a set of AnnotationsManager's
    // TypeBit), which the page images leave out.
    void SetAnnotationLayer(std::vector<GUIAnnotationsManager*> painters, uint32_t paintedTypes);
    // What the page images show: the screen's annotations but those the layer paints; none while
    // the comments are hidden.
    AnnotationsManager::ScreenAnnotations GetScreenAnnotations() const;
    // The layer's visible annotations on the canvas, each manager's in turn; nothing while the
    // comments are hidden.
    void PaintAnnotationLayer(Canvas& canvas) const;
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    // Runs the work with input off (a modal worker such as the text-block builder), input on
    // again afterwards, also when the work throws.
    void RunWithInputOff(const std::function<void()>& work);

    // ---- Conversions ----
    // The client point of a page-space point of the 0-based page; (0, 0) when it is not laid out.
    ClientPoint PagePointToClientByIndex(int32_t pageIndex, const Point& point) const;
    // The page-space point under a client point of the placement's page; (0, 0) without a
    // document, for a placement without a page or a page that cannot be loaded.
    Point ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const;
    // The same for the laid-out page of the 0-based index; (0, 0) when it is not laid out.
    Point ClientPointToPageByIndex(const ClientPoint& point, int32_t pageIndex) const;
    // The client rectangle covering a page-space rectangle of the placement's page (both corners
    // mapped, ordered, rounded to whole pixels); empty without a document or page.
    WindowRect PageRectToClient(const PagePlacement& placement, const Rectangle& rect) const;
    // The same for the laid-out page of the 0-based index into result; false, result untouched,
    // when the page is not laid out.
    bool PageRectToClientByIndex(const Rectangle& rect, int32_t pageIndex, WindowRect& result) const;
    // The first laid-out page showing more than a strip of 10 pixels; null when none.
    const PagePlacement* GetFirstUsablePlacement() const;

    // ---- The current transformer ----
    // The editor of the selection, at most one: a new one is stored before the old one is deleted.
    void SetTransformer(std::unique_ptr<Transformer> transformer);
    void DeleteTransformer() { SetTransformer(nullptr); }
    Transformer* GetTransformer() const { return m_transformer.get(); }
    // The transformer's kind bit, 0 without one.
    uint32_t GetTransformerType() const;
    bool IsTransformerEditable() const;
    // The interaction mode; the text-copy mode shows no transformer.
    void SetInteractionMode(int32_t mode) { m_mode = mode; }
    // Page space of the laid-out page to client pixels; false when the page is not laid out.
    bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const;
    // Page space of the laid-out page to pixels at the zoom and rotation, the page's top-left
    // corner at the origin (what the annotation wrappers add their placement to); false when the
    // page is not laid out.
    bool GetPageMatrix(int32_t pageIndex, Matrix& matrix) const;
    // The loaded document's header/footer blocks; null without any manager of them.
    ZelkColontitleMng* GetHeaderFooterManager() const;
    // A press (select) or the pointer (highlight) at the client point over the laid-out page: the
    // header/footer block framed there becomes the selected (highlighted) one, none off every
    // block; whether that changed (the view is repainted then). Off every page both are cleared.
    bool PointAtHeaderFooter(const ClientPoint& point, const PagePlacement& placement, bool press);
    // Drops the selected and highlighted blocks; whether there was a manager to ask.
    bool ClearHeaderFooterSelection();
    // Gives the transformer the device matrix of its page (and its handles their places there);
    // false when its page is not laid out.
    bool SyncTransformer();
    // Starts dragging the current transformer at a page point: it becomes editable, takes its
    // page's matrix and the press, the pointer is captured and the view repainted. Answers the
    // transformer's cursor code at the point (kCursorNone without a transformer).
    int32_t BeginTransform(const Point& point);
    // Makes the text block holding the caret the current selection: a header/footer block's frame
    // on the first of the header/footer lists the caret can work in (detached, or already in it),
    // else a frame on the document's pages; editable when activate.
    void CreateTextBlockTransformer(App::PDFDocument* document, PageList& pages, const CCaret& caret,
                                    const std::vector<PageList*>& headerFooterLists, int32_t pageIndex,
                                    bool activate);
    // A new multi-selection on the page of the page list: over a header/footer block's own list
    // (shown on the document's page of that index) when inHeaderFooter, else over the document's.
    static std::unique_ptr<Transformer> NewMultiSelectionTransformer(bool inHeaderFooter,
                                                                     App::PDFDocument* document,
                                                                     PageList& pages, int32_t pageIndex);

    // ---- The paint ----
    // Paints the view onto the offscreen canvas, of the client's size; pages null when the
    // document failed to load. The engine's exceptions end the paint quietly.
    PaintResult Paint(Canvas& canvas, ScreenPages* pages);

protected:
    // The overlays later tools draw over the annotation layer: per page the header/footer
    // selection, transformer and clipping, then the view selection.
    virtual void DrawPageOverlays(Canvas&, const PagePlacement&) {}
    virtual void DrawSelection(Canvas&) {}

private:
    // The page of the 0-based index; null without a document or when it cannot be had.
    Page* FindLoadablePage(int32_t pageIndex) const;
    // Page space of the page to client pixels, its origin at the placement's page rectangle.
    Matrix PlacedDeviceMatrix(const Page& page, const PagePlacement& placement) const;
    void PaintPages(Canvas& canvas, ScreenPages& pages, PaintResult& result);
    void PaintRulers(Canvas& canvas);

    PagesWindow& m_window;
    CCaret_View m_caret;
    bool m_inputEnabled = true;
    bool m_commentsHidden = false;
    std::vector<GUIAnnotationsManager*> m_annotationPainters;
    uint32_t m_paintedTypes = 0;
    int32_t m_wheelRotation = 0;
    // The caret's page and its two page-space corners (page -1 when none).
    int32_t m_caretPage = -1;
    Point m_caretTop;
    Point m_caretBottom;
    // The caret line went into the last picture: the next paint draws the background afresh.
    bool m_caretInPicture = false;
    // The font commands show the style at the caret once per place of it.
    CaretStyleFollower m_caretStyle;
    bool m_errorShown = false;
    std::unique_ptr<Transformer> m_transformer;
    std::function<int32_t()> m_pageKeeper;
    std::function<void()> m_afterUpdate;
    // The transformer was drawn into the last picture: the next paint draws the background afresh.
    bool m_transformerInPicture = false;
    int32_t m_mode = 0;
};

} // namespace Zelk::Gui

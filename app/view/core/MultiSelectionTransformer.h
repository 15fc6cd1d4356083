#pragma once

// A selection of several images and text blocks of one page, moved or scaled as one group inside a
// common frame. The frame is a matrix mapping the unit square onto the selection's bounds; a drag
// changes only the frame, and the release applies the frame's change to every image as a new
// matrix and to every text block as a move and a uniform scale, in one undoable composite. The
// selected images and blocks are highlighted while selected. The header/footer variant selects
// elements of a header or footer block, whose page list holds that block's one page.
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/view/core/Transformer.h"
#include "engine/editing/text/TextIterator.h"

namespace Zelk {
class GraphicsObject;
class Page;
class PageElement;
class PageList;
} // namespace Zelk

namespace Zelk::Gui {

class MultiSelectionTransformer : public MatrixTransformer
{
public:
    static constexpr uint32_t kFrameColour = 0xFF0000FFu;
    // The band around the selection that takes the frame, in page units; how far outside the
    // selection the corner handles sit, in page units; how far outside it the frame is drawn, in
    // pixels.
    static constexpr float kBand = 10.0f;
    static constexpr float kHandleMargin = 5.0f;
    static constexpr float kDrawMargin = 5.0f;

    // Starts empty and editable.
    MultiSelectionTransformer(App::PDFDocument* document, PageList& pages, int32_t pageIndex);
    // Clears every highlight.
    ~MultiSelectionTransformer() override;

    uint32_t GetKind() const override { return App::kMultiSelectionTransformer; }
    // The corner handles, then the move cursor in the band around the selection; kCursorNone
    // outside the band and inside the selection (where the view toggles what lies there).
    int32_t HitTest(const Point& point) override;
    int32_t OnMouseDown(const Point& point) override;
    void OnMouseMove(const Point& point) override;
    // Applies the frame's change to every image and text block as one undoable composite.
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    // Moves the group: never takes a handle.
    void Nudge(int32_t direction, const Rectangle& pageBox) override;
    // The selection's bounds grown by kDrawMargin pixels, as a rounded blue frame.
    void Draw(Canvas& canvas) override;
    // The frame's centre, which the view keeps in sight.
    Point GetCenter() const override;
    // The bounds of the selected images' corners and blocks' quadrangles.
    Rectangle GetBounds() const override;

    // Each adds the object or block when not selected, else removes it, with its highlight; the
    // frame is fitted again.
    void ToggleObject(GraphicsObject& object);
    void ToggleBlock(int32_t blockIndex);
    // Appends the block without highlight or refit; HighlightBlocks highlights all selected blocks.
    void AddBlock(int32_t blockIndex);
    void HighlightBlocks();
    // The frame becomes the selection's bounds; the handles follow.
    void FitToSelection();
    void UpdateAnchors();

    // No image selected (blocks do not count).
    bool IsEmpty() const { return m_objects.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_objects.size() + m_blocks.size()); }
    // The first image, else the run holding the first character of the first block; null when
    // nothing is selected.
    PageElement* GetFirstElement() const;
    // Whether a selected image is the element, or a selected block holds the run (the page's
    // blocks are built first).
    bool Contains(const PageElement* element);
    // Each block's (start, position after its end), sorted by start.
    std::vector<std::pair<TextIterator, TextIterator>> GetTextRanges(bool ascending) const;
    std::vector<GraphicsObject*> GetObjects() const { return m_objects; }
    const std::vector<int32_t>& GetBlocks() const { return m_blocks; }
    PageList& GetPageList() const { return m_pages; }
    const Matrix& GetFrame() const { return m_frame; }
    // Clears every highlight and empties the selection.
    void Clear();
    // Removes the selected images and blocks from the page as one undoable composite and empties
    // the selection.
    void DeleteSelection();

    // How the page's text blocks are built when Contains needs them (the view shows a progress
    // dialog meanwhile); built directly by default.
    void SetBlockBuilder(std::function<void(Page&)> builder) { m_buildBlocks = std::move(builder); }

protected:
    Page& GetPage() const;

private:
    void HighlightObject(GraphicsObject& object, bool on) const;
    void HighlightBlock(int32_t blockIndex, bool on) const;

    App::PDFDocument* m_document;
    PageList& m_pages;
    Matrix m_frame;
    std::array<Anchor, 4> m_anchors;
    int32_t m_activeAnchor = -1;
    bool m_nudging = false;
    std::vector<int32_t> m_blocks;
    std::vector<GraphicsObject*> m_objects;
    std::function<void(Page&)> m_buildBlocks;
};

class ColontitleMultiTransformer final : public MultiSelectionTransformer
{
public:
    // The pages are the header/footer block's own list; the display page is the document's page
    // the selection is shown on.
    ColontitleMultiTransformer(App::PDFDocument* document, PageList& pages, int32_t displayPage)
        : MultiSelectionTransformer(document, pages, 0), m_displayPage(displayPage)
    {
    }
    int32_t GetPageIndex() const override { return m_displayPage; }

private:
    int32_t m_displayPage;
};

} // namespace Zelk::Gui

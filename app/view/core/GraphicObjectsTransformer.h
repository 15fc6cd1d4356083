#pragma once

// The transformers of one graphic object of a page (an image in practice): the plain one moves and
// resizes it, the crop one drags the rectangle the image is cropped to. Each finished drag that
// changes the object is performed and recorded as one undoable action, through the header/footer
// manager when the object belongs to a header or footer. The object is borrowed from the page.
#include "app/view/core/Transformer.h"

namespace Zelk {
class GraphicsObject;
class PageElement;
class RollableAction;
} // namespace Zelk

namespace Zelk::Gui {

// Records an edit of an element of the page: through the header/footer manager when a header or
// footer block holds the element (every page showing it is drawn again); otherwise pushed onto the
// document's history with the page flagged modified and drawn again. Performed first when asked.
// The document is flagged modified either way.
void RecordPageEdit(App::PDFDocument& document, int32_t pageIndex, const PageElement* element,
                    std::unique_ptr<RollableAction> action, bool perform);

class GraphicObjectsTransformer : public AnchoredObjectsTransformer
{
public:
    static constexpr uint32_t kFrameColour = 0xFF0000u;

    // The frame starts on the object's matrix.
    GraphicObjectsTransformer(App::PDFDocument* document, int32_t pageIndex, GraphicsObject& object,
                              uint32_t frameColour = kFrameColour);

    uint32_t GetKind() const override { return App::kGraphicObjectsTransformer; }
    // The handles first, then the move cursor inside the object as it is now.
    int32_t HitTest(const Point& point) override;
    // Ends the drag; a matrix that differs from the object's by 0.01 or more is given to it.
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    Point GetCenter() const override;

    Rectangle GetObjectBounds() const;
    GraphicsObject& GetObject() const { return m_object; }

protected:
    GraphicsObject& m_object;
};

class CropTransformer : public GraphicObjectsTransformer
{
public:
    // Only the RGB part counts: a dark red frame.
    static constexpr uint32_t kCropFrameColour = 0x102F0000u;
    static constexpr uint32_t kImageOutlineColour = 0x64FF0000u;

    // The crop frame starts as the whole image.
    CropTransformer(App::PDFDocument* document, int32_t pageIndex, GraphicsObject& object,
                    uint32_t frameColour = kCropFrameColour);

    uint32_t GetKind() const override { return App::kCropTransformer; }
    // The handles first, then the move cursor inside the crop frame.
    int32_t HitTest(const Point& point) override;
    // Ends the drag; a frame that differs from the present crop is recorded as a crop.
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    // The frame and handles, then the whole image's outline.
    void Draw(Canvas& canvas) override;

    // The crop as fractions of the image, held to 0..1: x from the left edge, y from the top edge,
    // as (left, top, right, bottom) in x1, y1, x2, y2.
    Rectangle GetCropFractions() const;
    // The matrix of the crop frame clipped to the image.
    Matrix GetCropMatrix() const;

private:
    // The crop frame in the image's unit space, clipped to the unit square: left, lower, right, upper.
    std::array<float, 4> ClippedFrame() const;
};

} // namespace Zelk::Gui

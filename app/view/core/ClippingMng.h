#pragma once

// Editing the clip paths of one graphic object in the clipping mode. A rubber band on the page adds
// a rectangular clip to the object; a press inside a clip's bounding box selects that clip, which a
// frame of eight handles then moves and resizes; Delete removes it. A clip that other elements
// share is copied for the dragged element first, so that the others keep theirs. Every change is
// one undoable action, recorded through the header/footer manager for an object of a header or
// footer. Window-free: the view lends its document, page geometry and transformer slot through
// ClippingView.
#include <memory>

#include "app/view/core/Transformer.h"
#include "app/view/core/ViewSelection.h"

namespace Zelk {
class CClip_Object;
class ClippingReplaceAction;
class GraphicsObject;
} // namespace Zelk

namespace Zelk::Gui {

// What the clipping manager asks of its view.
class ClippingView
{
public:
    virtual ~ClippingView() = default;
    // The view's document while it is loaded, else null.
    virtual App::PDFDocument* GetLoadedDocument() const = 0;
    // Page space of the page to client pixels; false when the page is not laid out.
    virtual bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const = 0;
    // Makes the transformer the view's current one (the previous one is deleted).
    virtual void SetTransformer(std::unique_ptr<Transformer> transformer) = 0;
};

class ClippingTransformer final : public AnchoredObjectsTransformer
{
public:
    // Only the RGB part counts: dark red.
    static constexpr uint32_t kFrameColour = 0x1A00A0Au;

    ClippingTransformer(App::PDFDocument* document, int32_t pageIndex, const Matrix& matrix,
                        GraphicsObject& element, uint32_t frameColour = kFrameColour);
    ~ClippingTransformer() override;

    uint32_t GetKind() const override { return App::kClippingTransformer; }
    // The handles first, then the move cursor inside the frame (edges included).
    int32_t HitTest(const Point& point) override;
    // The frame follows the drag; the first move of a clip other elements share gives the element
    // a private copy (performed at once, recorded with the commit).
    void OnMouseMove(const Point& point) override;
    Point GetCenter() const override;

    // Ends the drag: a clip path whose matrix changes by 0.01 or more gets the frame's change, as
    // one undoable action together with a pending private copy.
    void Finish(const Point& point, App::PDFDocument* document, int32_t pageIndex, const Rectangle& pageBox);

    void SetClip(std::shared_ptr<CClip_Object> clip)
    {
        m_clip = std::move(clip);
        m_shareChecked = false;
    }
    std::shared_ptr<CClip_Object> GetClip() const { return m_clip; }
    bool HasPendingCopy() const { return m_pending != nullptr; }

private:
    std::shared_ptr<CClip_Object> m_clip;
    GraphicsObject& m_element;
    std::unique_ptr<ClippingReplaceAction> m_pending;
    // Whether the clip's sharing was looked at: once, at the first move.
    bool m_shareChecked = false;
};

// The rubber band is a BaseSelection of its own: the band's start resets the band alone, not the
// manager's object and clip.
class ClippingMng
{
public:
    static constexpr uint32_t kBandOutline = 0xFFA00A0Au;
    static constexpr uint32_t kBandFill = 0x33A00A0Au;
    // The cursor where a rubber band would add a clip.
    static constexpr int32_t kCursorCrosshair = 7;

    ClippingMng();
    ~ClippingMng();

    // Arms the manager on the object of the page when the mode starts.
    void SetObject(GraphicsObject* object, int32_t pageIndex);
    // Drops the clip's frame, the object and the band.
    void Reset();
    // With a loaded document and an object, makes an editable frame of the object the view's
    // transformer again (when the mode ends, and before an Undo or Redo).
    void RestoreObjectTransformer(ClippingView& view);
    // The clip's frame gets the device matrix of its page.
    void UpdateDeviceMatrix(const ClippingView& view);

    // The clip frame's cursor; else the crosshair without clips, the move cursor inside a clip's
    // bounding box, the crosshair elsewhere.
    int32_t HitTest(const Point& point) const;
    // The clip frame's handle or inside, else the first clip whose bounding box holds the point
    // (selected with a new frame), else a rubber band from the client point.
    void OnMouseDown(const Point& pagePoint, const ClientPoint& clientPoint, App::PDFDocument* document,
                     int32_t pageIndex);
    void OnMouseMove(const Point& pagePoint, const ClientPoint& clientPoint, const ClientSize& clientSize,
                     bool buttonDown);
    // Commits the frame's drag, or ends the rubber band and adds its clip.
    void OnMouseUp(const Point& pagePoint, const ClientPoint& clientPoint, const ClientSize& clientSize,
                   ClippingView& view);
    // Removes the selected clip, undoably; false without one.
    bool DeleteClip(App::PDFDocument* document);
    // The clip's frame when editable; the rubber band while it is drawn.
    void Draw(Canvas& canvas) const;

    // The bounding box of the clip's path in page space; false for no path clip, or a box without
    // width or height.
    static bool GetClipBounds(const CClip_Object& clip, Rectangle& bounds);

    GraphicsObject* GetObject() const { return m_object; }
    int32_t GetPageIndex() const { return m_pageIndex; }
    ClippingTransformer* GetClipTransformer() const { return m_clipTransformer.get(); }
    const BaseSelection& GetBand() const { return m_band; }

private:
    // Adds the rubber band's rectangle as a clip of the object and selects it.
    void CreateClip(ClippingView& view);
    // A new editable frame on the clip whose bounding box the matrix maps the unit square onto.
    void SelectClip(App::PDFDocument* document, std::shared_ptr<CClip_Object> clip);

    BaseSelection m_band;
    int32_t m_pageIndex = -1;
    GraphicsObject* m_object = nullptr;
    std::unique_ptr<ClippingTransformer> m_clipTransformer;
    Matrix m_clipMatrix;
};

} // namespace Zelk::Gui

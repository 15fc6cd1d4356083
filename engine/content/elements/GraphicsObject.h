#pragma once

// GraphicsObject: the base of every page element painted under a graphics state (text runs,
// paths, images, shadings). It has the state in force when it was painted (its clip list,
// colours and soft mask shared with the states it was copied from), and may carry a crop clip set
// by the editor. Draw sets up the clips, opacities, blend mode and CTM of the element on the
// canvas and calls DrawInternal for the element's own painting. Paths, images and shadings own a
// full copy of the state (OwnStateObject); a text run shares the state with the runs shown in the
// same and keeps its own matrix apart (CPhrase).
#include <memory>

#include "engine/content/elements/PageElement.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

class CClip_Object;
class CText_Params;

class GraphicsObject : public PageElement
{
public:
    // Skips an element outside the cull rectangle before touching the canvas; otherwise applies
    // the crop clip and the clip list, multiplies the canvas's opacities by the state's, sets its
    // blend mode, puts the CTM before the canvas transform and calls DrawInternal with the cull
    // rectangle in the element's own space; under a soft mask with a group the mask draws the
    // element instead. The canvas's state is restored afterwards.
    void Draw(const DrawContext& context) override;
    // The state's differences from the state established in the stream, nothing else.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;

    // The element's own painting, in its user space (the canvas transform already holds the CTM).
    virtual void DrawInternal(const DrawContext& context) = 0;
    // Whether DrawInternal puts the CTM before the canvas transform itself (text runs do), so
    // that whoever draws the element leaves it out.
    virtual bool PlacesItself() const { return false; }

    // Whether the bounds and the rectangle, each normalised, overlap.
    bool IntersectsCullRect(const Rectangle& rectangle) const;

    // The element's whole state, its CTM the element's own. A run that shares its state makes
    // its whole state when first asked (see CPhrase).
    GraphicsState& GetState() { return WholeState(); }
    const GraphicsState& GetState() const { return WholeState(); }
    // What drawing and writing read, made of nothing: the state's parameters other than the CTM
    // (whose own CTM is not the element's for a run that shares it), and the element's CTM.
    virtual const GraphicsState& GetPaintState() const = 0;
    virtual const Matrix& GetCtm() const = 0;
    // The crop clip (null when none) and its matrix (the identity until set).
    const std::shared_ptr<CClip_Object>& GetCropClip() const;
    void SetCropClip(std::shared_ptr<CClip_Object> clip);
    const Matrix& GetCropMatrix() const;
    Matrix& CropMatrixRef();

protected:
    // No crop clip, the identity crop matrix.
    explicit GraphicsObject(int32_t kind) : PageElement(kind) {}
    ~GraphicsObject() override;

    virtual GraphicsState& WholeState() = 0;
    virtual const GraphicsState& WholeState() const = 0;

    // For the elements placed on the unit square (images, shadings): counts a hit test, and hits
    // when the point, mapped through the inverse of the CTM, lies in the closed unit square.
    bool HitTestUnitSquare(const Point& point, PageElement*& hit, int32_t& stamp);
    // The state's operators, then (when given) what brings the text state in force to the given
    // one, for a form that shows text in the state at its Do, then the element's own operator
    // (none when null) bracketed by q, cm of the CTM and Q when the CTM is not the identity.
    void WriteUnderCtm(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                       CPDF_File& file, std::unique_ptr<PDFOperator> own, CText_Params* textState = nullptr);
    // Inverts the device pixels of the unit square under the CTM: the highlight of a selection.
    void InvertUnitSquare(const DrawContext& context) const;
    // The box of the rectangle's corners mapped through the CTM.
    Rectangle MapThroughCtm(const Rectangle& box) const;

private:
    // Only the editor crops: an element carries the room for a crop once it has one.
    struct Crop
    {
        std::shared_ptr<CClip_Object> clip;
        Matrix matrix;
    };

    std::unique_ptr<Crop> m_crop;
};

// A graphics object that owns a full copy of its state: a path, an image, a shading.
class OwnStateObject : public GraphicsObject
{
public:
    GraphicsState& GetState() { return m_state; }
    const GraphicsState& GetState() const { return m_state; }
    const GraphicsState& GetPaintState() const final { return m_state; }
    const Matrix& GetCtm() const final { return m_state.ctm; }

protected:
    // A copy of the state (shared members shared).
    OwnStateObject(const GraphicsState& state, int32_t kind) : GraphicsObject(kind), m_state(state) {}
    ~OwnStateObject() override;

    GraphicsState& WholeState() final { return m_state; }
    const GraphicsState& WholeState() const final { return m_state; }

private:
    GraphicsState m_state;
};

} // namespace Zelk

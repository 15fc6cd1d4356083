#pragma once

// The transformers of one annotation on its page. Links, stamps, ink and form widgets get a red
// frame with eight handles that move and resize them; notes are only moved, without a frame. The
// new rectangle is written into the annotation at every move, so that it is drawn where it goes;
// the finished drag is recorded as one undoable move of the annotation (already applied, so pushed
// without being performed), and the page, its annotation store and the document are flagged
// modified. The wrapper is borrowed; the transformer clears its selected and transforming flags
// when it goes.
#include "app/view/core/Transformer.h"

namespace Zelk::Gui {

class GUIAnnotation;

class AnnotationTransformer : public AnchoredObjectsTransformer
{
public:
    static constexpr uint32_t kFrameColour = 0xFF0000u;

    ~AnnotationTransformer() override;

    // The handles first, then the move cursor inside the annotation as it is now (edges included).
    int32_t HitTest(const Point& point) override;
    // Selects the wrapper, then takes a handle or the whole annotation.
    int32_t OnMouseDown(const Point& point) override;
    void OnMouseMove(const Point& point) override;
    // Ends the drag (an annotation entirely off the page comes back onto it) and records the move
    // when the rectangle differs from the one at the press.
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    Point GetCenter() const override;

    // The unit square through the working matrix becomes the annotation's Rect: x ordered, y in
    // the order of the corners (0, 0) and (1, 1).
    virtual void ApplyToAnnotation();

    GUIAnnotation& GetAnnotation() const { return m_annotation; }

protected:
    // The document is the view's when it is loaded; the frame starts on the annotation's matrix.
    AnnotationTransformer(int32_t pageIndex, GUIAnnotation& annotation, uint32_t frameColour = kFrameColour);

    // The rectangle ApplyToAnnotation writes for the matrix.
    static Rectangle RectOf(const Matrix& matrix);

    GUIAnnotation& m_annotation;
};

class LinkAnnotationsTransformer final : public AnnotationTransformer
{
public:
    LinkAnnotationsTransformer(int32_t pageIndex, GUIAnnotation& annotation)
        : AnnotationTransformer(pageIndex, annotation)
    {
    }
    uint32_t GetKind() const override { return App::kLinkTransformer; }
};

class StampAnnotationsTransformer final : public AnnotationTransformer
{
public:
    StampAnnotationsTransformer(int32_t pageIndex, GUIAnnotation& annotation)
        : AnnotationTransformer(pageIndex, annotation)
    {
    }
    uint32_t GetKind() const override { return App::kStampTransformer; }
};

class InkAnnotationsTransformer final : public AnnotationTransformer
{
public:
    InkAnnotationsTransformer(int32_t pageIndex, GUIAnnotation& annotation)
        : AnnotationTransformer(pageIndex, annotation)
    {
    }
    uint32_t GetKind() const override { return App::kInkTransformer; }
};

class GUIWidgetAnnotation;

// The rectangle goes through the widget's wrapper, which builds the appearance again for a new size.
class WidgetAnnotationsTransformer final : public AnnotationTransformer
{
public:
    WidgetAnnotationsTransformer(int32_t pageIndex, GUIWidgetAnnotation& widget);
    uint32_t GetKind() const override { return App::kWidgetTransformer; }
    void ApplyToAnnotation() override;

private:
    GUIWidgetAnnotation& m_widget;
};

// A note: moved only, no frame and no handles; the note's icon shows where it is.
class TextAnnotationTransformer final : public MatrixTransformer
{
public:
    TextAnnotationTransformer(int32_t pageIndex, GUIAnnotation& annotation);
    ~TextAnnotationTransformer() override;

    uint32_t GetKind() const override { return App::kTextAnnotationTransformer; }
    // The move cursor inside the note (edges included).
    int32_t HitTest(const Point& point) override;
    int32_t OnMouseDown(const Point& point) override;
    // The note follows the pointer: its Rect becomes the working matrix's (e, f, e + a, f + d).
    void OnMouseMove(const Point& point) override;
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    void Draw(Canvas&) override {}
    Point GetCenter() const override;

    GUIAnnotation& GetAnnotation() const { return m_annotation; }

private:
    void WriteRect();

    GUIAnnotation& m_annotation;
    Matrix m_objectMatrixStorage;
};

} // namespace Zelk::Gui

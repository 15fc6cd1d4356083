#pragma once

// InkAnnotation: the freehand drawing (Subtype Ink): its strokes as lists of points in page
// space, and an optional border style (BS) that gives the pen's width and dashes. It draws the
// file's appearance, or a stroked path of its own when the file has none or the view makes a new
// drawing, and moves and scales its strokes with its rectangle. Held by shared pointer (the
// page's store, the GUI, undo actions); the strokes and the border style are shared with whoever
// edits them; the document is borrowed and outlives it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class BorderStyle;

class InkAnnotation : public MarkupAnnotation
{
public:
    using Stroke = std::vector<Point>;
    using Strokes = std::vector<std::shared_ptr<Stroke>>;
    // How far a new drawing's rectangle reaches beyond its points, so that the pen's width fits.
    static constexpr float kInkMargin = 12.0f;

    // Empty, to be loaded: no border style, no strokes.
    explicit InkAnnotation(Document& document);
    // A new drawing of the strokes (copied) with a solid pen of the width: Rect around the points
    // grown by kInkMargin, the popup beside it (GetDefaultPopupRect), no Contents or NM, the
    // modification date (now), the title, Subj "Pencil", the colour (packed RGB: red in the low
    // byte) on both, and the stroked appearance. Modified.
    InkAnnotation(Document& document, const Strokes& strokes, const CUString& title, uint32_t color,
                  float width);
    ~InkAnnotation() override;

    const Strokes& GetStrokes() const { return m_strokes; }
    std::shared_ptr<BorderStyle> GetBorderStyle() const { return m_borderStyle; }
    // The border style's width when there is one, else the Border width.
    float GetInkBorderWidth() const;
    // The width the strokes are drawn with: the ink border width.
    float GetBorderWidth() const override { return GetInkBorderWidth(); }
    // A new solid border style of the width; marks modified.
    void SetBorderStyleWidth(float width);

    // The markup keys, then BS (a dictionary, also by reference) and InkList, which must be an
    // array (also by reference) of arrays of numbers read in pairs as points (an odd last number
    // is dropped). False when InkList is absent or of another kind, or a stroke is no array or
    // holds anything but numbers. Without an appearance of its own for AS, the stroked one is
    // built, and false when there is nothing to build it from (no strokes). Unmodified afterwards.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // When new or modified: the markup dictionary with Subtype Ink, InkList (one array of reals
    // x y x y ... per stroke) and BS when a border style is held. The popup saves itself every
    // time, with this annotation as its Parent, and is written as Popup; the array (when given)
    // gets the popup's reference, then this one's, then its replies'. Clears modified.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override;
    // Maps the strokes from the old rectangle onto the new one (each axis scaled by the ratio of
    // the sizes; an axis of no size in the old rectangle is moved, not scaled), then sets it.
    // Nothing when the rectangle stays. The appearance is not rebuilt.
    void SetRect(const Rectangle& rect) override;
    // Sets Rect (without moving the strokes) around every point grown by kInkMargin; false, and
    // no change, without strokes or when the first stroke has no point.
    bool FitRectToInk();
    // Makes the appearance: every stroke a subpath of lines through its points, stroked in the
    // annotation's colour with the border style's width (1 without one) and, for a dashed style,
    // its dashes, with round caps and joins, in the form of Rect; a loaded annotation's at the
    // opacity it was read with. False, and no change, without strokes.
    bool BuildAppearance();

private:
    std::shared_ptr<BorderStyle> m_borderStyle;
    Strokes m_strokes;
};

} // namespace Zelk

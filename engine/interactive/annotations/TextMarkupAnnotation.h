#pragma once

// TextMarkupAnnotation: the four text markup kinds (Highlight, Underline, Squiggly, StrikeOut).
// A loaded one keeps the appearance and the QuadPoints its file gives; a new one, made over
// selected text (by the view or the document comparison), is a Highlight that draws itself as one
// translucent shape with rounded ends per text line. Texts stay wide and are written as PDF text
// strings, so that no character is lost. Held by shared pointer (the page's store, the GUI, undo
// actions); the document is borrowed and outlives it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

class TextMarkupAnnotation : public MarkupAnnotation
{
public:
    // The kinds, from Subtype; kNone only for an empty annotation that was never loaded.
    enum Kind : int32_t
    {
        kNone = 0,
        kHighlight = 1,
        kUnderline = 2,
        kSquiggly = 3,
        kStrikeOut = 4,
    };
    // The opacity of the shape a new highlight draws.
    static constexpr float kHighlightAlpha = 0.35f;

    // Empty, to be loaded: kind none, no quadrilaterals.
    explicit TextMarkupAnnotation(Document& document);
    // A new Highlight over the text bounds and one quadrilateral per text line (page space, each
    // running from the line's lower-left corner up, across and down): Rect is the bounds grown on
    // every side by a tenth of the first line's height, the popup opens beside it
    // (GetDefaultPopupRect), the texts, the modification date (now) and the colour (packed RGB:
    // red in the low byte) on both, and the appearance built from the quadrilaterals (none
    // without any). Modified.
    TextMarkupAnnotation(const Rectangle& textBounds, const CUString& contents, const CUString& name,
                         const CUString& title, uint32_t color, std::vector<Quadrangle> quads,
                         Document& document);

    int32_t GetKind() const { return m_kind; }
    // The packed colour last given (the colour object is Annotation::GetColor's).
    uint32_t GetColor() const { return m_colorRef; }
    void SetColor(uint32_t color) override;
    // The quadrilaterals a new annotation was made over; empty for a loaded one, which keeps its
    // file's QuadPoints as read.
    const std::vector<Quadrangle>& GetQuads() const { return m_quads; }

    // The markup keys, then the kind from Subtype (a reference followed; another name keeps the
    // kind). QuadPoints stays in the loaded dictionary, as the file gave it. Unmodified afterwards.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // When new or modified: the markup dictionary with Subtype and Subj of the kind's name and
    // QuadPoints: a loaded annotation's as read; a new one's quadrilaterals, each as P0 P1 P3 P2,
    // or the quadrilateral of the text bounds when it was given none. The popup saves itself every
    // time, with this annotation as its Parent, and is written as Popup; the array (when given)
    // gets the popup's reference, then this one's, then its replies'. Clears modified. An
    // annotation of kind none writes and appends nothing and stays modified (null).
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override;
    // Makes the highlight's appearance over the quadrilaterals (page space) in the form of the
    // rectangle: one filled subpath per quadrilateral whose two ends bulge outward by a tenth of
    // its height, in the annotation's colour at kHighlightAlpha. Nothing for an empty list.
    void BuildAppearance(const std::vector<Quadrangle>& quads, const Rectangle& rect);

private:
    Quadrangle m_quad;
    int32_t m_kind = kNone;
    uint32_t m_colorRef = 0;
    std::vector<Quadrangle> m_quads;
};

} // namespace Zelk

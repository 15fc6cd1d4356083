#pragma once

// TextMarkupAnnotation: a Highlight over a list of quadrilaterals, with its popup, as the document
// comparison marks its findings. For now it is only built and written: it saves through the
// markup keys, with Subtype Highlight and its QuadPoints. Texts stay wide and are written as PDF
// text strings, so that no character is lost. Held by shared pointer (the page's store, the
// comparison); the document is borrowed and outlives it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

class TextMarkupAnnotation : public MarkupAnnotation
{
public:
    // The colour is packed RGB: red in the low byte, then green, then blue. The rectangle is the
    // text's bounds; the popup opens beside it (GetDefaultPopupRect). Printable; modified.
    TextMarkupAnnotation(const Rectangle& rectangle, const CUString& contents, const CUString& name,
                         const CUString& title, uint32_t color, std::vector<Quadrangle> quads,
                         Document& document);

    // The packed colour last given (the colour object is Annotation::GetColor's).
    uint32_t GetColor() const { return m_colorRef; }
    void SetColor(uint32_t color) override;
    const std::vector<Quadrangle>& GetQuads() const { return m_quads; }

    // When new or modified, writes the markup dictionary with Subtype Highlight and QuadPoints
    // (top-left, top-right, bottom-left, bottom-right of each quadrilateral); the popup saves
    // itself every time, with this annotation as its Parent, and is written as Popup. The array
    // (when given) gets the popup's reference, then this one's, then its replies'. Clears modified.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override;

private:
    uint32_t m_colorRef = 0;
    std::vector<Quadrangle> m_quads;
};

} // namespace Zelk

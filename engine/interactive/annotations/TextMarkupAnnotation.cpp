#include "engine/interactive/annotations/TextMarkupAnnotation.h"

#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// Shown when printed.
constexpr int32_t kFlagPrint = 0x4;

} // namespace

TextMarkupAnnotation::TextMarkupAnnotation(const Rectangle& rectangle, const CUString& contents,
                                           const CUString& name, const CUString& title, uint32_t color,
                                           std::vector<Quadrangle> quads, Document& document)
    : MarkupAnnotation(kTextMarkup, document), m_quads(std::move(quads))
{
    Rectangle rect = rectangle;
    rect.Normalize();
    SetRect(rect);
    SetPopup(std::make_shared<PopupAnnotation>(document, GetDefaultPopupRect()));
    SetContents(contents);
    SetName(name);
    SetTitle(title);
    SetFlags(kFlagPrint);
    SetColor(color);
}

void TextMarkupAnnotation::SetColor(uint32_t color)
{
    m_colorRef = color;
    MarkupAnnotation::SetColor(color);
}

std::unique_ptr<PDFObjectReference> TextMarkupAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                      const PDFObject* inReplyTo)
{
    std::unique_ptr<PDFObjectDictionary> dictionary;
    if (!GetReference() || IsModified()) {
        dictionary = SaveMarkup(inReplyTo);
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Highlight"));
        // Each quadrilateral as readers take it: top-left, top-right, bottom-left, bottom-right.
        // The corners of a quadrangle run bottom-left, top-left, top-right, bottom-right.
        auto points = std::make_unique<PDFObjectArray>();
        for (const Quadrangle& quad : m_quads)
            for (int corner : {1, 2, 0, 3}) {
                points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].x));
                points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].y));
            }
        dictionary->Set(CAString("QuadPoints"), std::move(points));
    }
    return WriteWithPopup(std::move(dictionary), annots);
}

} // namespace Zelk

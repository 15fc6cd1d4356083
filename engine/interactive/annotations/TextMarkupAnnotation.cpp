#include "engine/interactive/annotations/TextMarkupAnnotation.h"

#include "engine/document/structure/PdfTextString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

std::unique_ptr<PDFObject> TextString(const CUString& text)
{
    return std::make_unique<PDFObjectLiteral>(EncodePdfTextString(text));
}

std::unique_ptr<PDFObject> Name(const char* name)
{
    return std::make_unique<PDFObjectName>(name);
}

} // namespace

TextMarkupAnnotation::TextMarkupAnnotation(const Rectangle& rectangle, const CUString& contents,
                                           const CUString& name, const CUString& title, uint32_t color,
                                           std::vector<Quadrangle> quads)
    : m_rect(rectangle), m_contents(contents), m_name(name), m_title(title), m_color(color),
      m_quads(std::move(quads))
{
}

std::shared_ptr<PDFObjectReference> TextMarkupAnnotation::Save(CPDF_File& file) const
{
    Rectangle rect = m_rect;
    rect.Normalize();
    auto annotation = std::make_shared<PDFObjectDictionary>();
    annotation->Set("Type", Name("Annot"));
    annotation->Set("Subtype", Name("Highlight"));
    annotation->Set("Rect", rect.ToPDFArray()->Clone());
    annotation->Set("Contents", TextString(m_contents));
    annotation->Set("NM", TextString(m_name));
    annotation->Set("T", TextString(m_title));
    // Printable.
    annotation->Set("F", std::make_unique<PDFObjectInt>(4));
    auto color = std::make_unique<PDFObjectArray>();
    for (int shift = 0; shift < 24; shift += 8)
        color->Add(std::make_unique<PDFObjectReal>(static_cast<float>((m_color >> shift) & 0xFFu) / 255.0f));
    annotation->Set("C", std::move(color));
    // Each quadrilateral as readers take it: top-left, top-right, bottom-left, bottom-right. The
    // corners of a quadrangle run bottom-left, top-left, top-right, bottom-right.
    auto points = std::make_unique<PDFObjectArray>();
    for (const Quadrangle& quad : m_quads)
        for (int corner : {1, 2, 0, 3}) {
            points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].x));
            points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].y));
        }
    annotation->Set("QuadPoints", std::move(points));
    std::shared_ptr<PDFObjectReference> reference = file.Add_Object(annotation);

    auto popup = std::make_shared<PDFObjectDictionary>();
    popup->Set("Type", Name("Annot"));
    popup->Set("Subtype", Name("Popup"));
    popup->Set("Parent", reference->Clone());
    // Opened beside the marked text, to its right.
    Rectangle popupRect =
        Rectangle::ConstructFromValues(rect.x2, rect.y2, rect.x2 + 180.0f, rect.y2 - 120.0f);
    popupRect.Normalize();
    popup->Set("Rect", popupRect.ToPDFArray()->Clone());
    popup->Set("Open", std::make_unique<PDFObjectBool>(false));
    std::shared_ptr<PDFObjectReference> popupReference = file.Add_Object(popup);
    annotation->Set("Popup", popupReference->Clone());
    return reference;
}

} // namespace Zelk

#pragma once

// TextMarkupAnnotation: a Highlight annotation over a list of quadrilaterals, with its popup, as
// the document comparison marks its findings. Until the annotation layer comes it is only built
// and written: Save makes the annotation and popup objects in the file and gives the annotation's
// reference for the page's Annots. Texts stay wide and are written as PDF text strings, so that
// no character is lost.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPDF_File;
class PDFObjectReference;

class TextMarkupAnnotation
{
public:
    // The colour is packed RGB: red in the low byte, then green, then blue.
    TextMarkupAnnotation(const Rectangle& rectangle, const CUString& contents, const CUString& name,
                         const CUString& title, uint32_t color, std::vector<Quadrangle> quads);

    const Rectangle& GetRect() const { return m_rect; }
    const CUString& GetContents() const { return m_contents; }
    const CUString& GetName() const { return m_name; }
    const CUString& GetTitle() const { return m_title; }
    uint32_t GetColor() const { return m_color; }
    void SetColor(uint32_t color) { m_color = color; }
    const std::vector<Quadrangle>& GetQuads() const { return m_quads; }

    // Writes the annotation and its closed popup as new objects of the file; the annotation's
    // reference.
    std::shared_ptr<PDFObjectReference> Save(CPDF_File& file) const;

private:
    Rectangle m_rect;
    CUString m_contents;
    CUString m_name;
    CUString m_title;
    uint32_t m_color;
    std::vector<Quadrangle> m_quads;
};

} // namespace Zelk

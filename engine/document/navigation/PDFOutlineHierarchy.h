#pragma once
// PDFOutlineHierarchy: the document's outline (bookmarks) as the document holds it. This form
// checks and keeps the catalog's Outlines dictionary and holds no items yet: the items come with
// the outline editor. The document owns it; the file is borrowed and must outlive it.
#include <memory>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class PDFOutlineHierarchy
{
public:
    // The outline whose Outlines dictionary the reference leads to. Raises
    // COutline_Hierarchy_Exception 36 "Outlines not dictionary" when it leads to no dictionary,
    // "Outline key /Type isn't name object" for a Type that is no name and "Outline key /Type
    // doesn't have /Outlines value" for another Type.
    PDFOutlineHierarchy(CPDF_File& file, const PDFObjectReference& outlines);

    const PDFObjectReference& GetReference() const { return m_reference; }
    // The items at the top of the outline.
    int32_t GetCount() const { return 0; }

private:
    PDFObjectReference m_reference;
};

} // namespace Zelk

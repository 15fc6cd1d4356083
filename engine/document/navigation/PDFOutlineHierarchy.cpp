#include "engine/document/navigation/PDFOutlineHierarchy.h"

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

PDFOutlineHierarchy::PDFOutlineHierarchy(CPDF_File& file, const PDFObjectReference& outlines)
    : m_reference(outlines.GetObjectNumber(), outlines.GetGeneration())
{
    const std::shared_ptr<PDFObject> held = file.LoadObjByRef(outlines);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(held.get());
    if (!dictionary)
        ThrowDecorated<COutline_Hierarchy_Exception>(36, "Outlines not dictionary");
    if (const PDFObject* type = dictionary->Get("Type")) {
        const auto* name = ObjectCast<PDFObjectName>(type);
        if (!name)
            ThrowDecorated<COutline_Hierarchy_Exception>(36, "Outline key /Type isn't name object");
        if (!name->GetName().EqualsText("Outlines"))
            ThrowDecorated<COutline_Hierarchy_Exception>(36, "Outline key /Type doesn't have /Outlines value");
    }
}

} // namespace Zelk

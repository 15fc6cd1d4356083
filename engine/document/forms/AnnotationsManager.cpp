#include "engine/document/forms/AnnotationsManager.h"

namespace Zelk {

void AnnotationsManager::LoadAnnotations(const CPDF_Array*, CPDF_File&, Repository*, AcroForm*)
{
    m_loaded = true;
}

std::shared_ptr<PDFObject> AnnotationsManager::SaveAnnotations(CPDF_File&)
{
    return nullptr;
}

} // namespace Zelk

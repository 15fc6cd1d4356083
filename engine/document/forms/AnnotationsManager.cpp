/*
 * Queues text markup annotations for a page and writes them into a fresh Annots array on save.
 * AddMarkupAnnotation fills the queue and sets the modified flag; SaveAnnotations clones the
 * current entries, lets the queued annotations add themselves behind them, then resets both.
 */
#include "engine/document/forms/AnnotationsManager.h"

#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

void AnnotationsManager::LoadAnnotations(const CPDF_Array*, CPDF_File&, Repository*, AcroForm*)
{
    m_loaded = true;
}

void AnnotationsManager::AddMarkupAnnotation(std::shared_ptr<TextMarkupAnnotation> annotation)
{
    if (!annotation)
        return;
    m_markups.push_back(std::move(annotation));
    m_modified = true;
}

std::shared_ptr<PDFObject> AnnotationsManager::SaveAnnotations(CPDF_File& file, const CPDF_Array* current)
{
    if (m_markups.empty())
        return nullptr;
    auto annots = std::make_shared<PDFObjectArray>();
    if (current) {
        std::shared_ptr<PDFObjectArray> existing;
        try {
            existing = current->Get_Array(file);
        } catch (const CZelk_Exception&) {
            // An Annots entry that leads to no array holds no annotation to keep.
        }
        if (existing)
            for (const auto& entry : *existing)
                annots->AddClone(*entry);
    }
    for (const auto& markup : m_markups)
        markup->SaveSubtype(annots.get(), nullptr);
    // The returned array now carries these annotations; if they stayed queued, the next save would
    // append them a second time.
    m_markups.clear();
    m_modified = false;
    return annots;
}

} // namespace Zelk

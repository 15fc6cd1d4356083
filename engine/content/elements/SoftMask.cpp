/*
 * Turns an SMask entry into a Source shared by all copies of a mask, and back into a reference for
 * writing. Load clones what it keeps, so the mask does not depend on the caller's object.
 */
#include "engine/content/elements/SoftMask.h"

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/resources/Repository.h"

namespace Zelk {

std::shared_ptr<SoftMask> SoftMask::Load(const PDFObject& object, Repository& repository)
{
    auto source = std::make_shared<Source>();
    // Keeps the loaded object alive while resolved points into it.
    std::shared_ptr<PDFObject> held;
    const PDFObject* resolved = &object;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&object)) {
        held = repository.LoadObject(*reference);
        resolved = held.get();
        source->reference = CloneAs(*reference);
    }
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(resolved);
    if (!dictionary)
        return nullptr;
    source->dictionary = CloneAs(*dictionary);
    const auto* kind = ObjectCast<PDFObjectName>(dictionary->Get("S"));
    source->luminosity = kind && kind->GetName() == CAString("Luminosity");
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<SoftMask>(new SoftMask(std::move(source)));
}

std::shared_ptr<SoftMask> SoftMask::WithMatrix(const Matrix& matrix) const
{
    std::shared_ptr<SoftMask> copy(new SoftMask(m_source));
    copy->m_matrix = matrix;
    return copy;
}

std::unique_ptr<PDFObject> SoftMask::Save(CPDF_File& file) const
{
    // Check and add share one lock, so copies saved from two threads still add the dictionary
    // once.
    std::lock_guard<std::mutex> lock(m_source->saveMutex);
    if (!m_source->reference) {
        std::shared_ptr<PDFObjectReference> added = file.Add_Object(m_source->dictionary->Clone());
        m_source->reference = CloneAs(*added);
    }
    return m_source->reference->Clone();
}

} // namespace Zelk

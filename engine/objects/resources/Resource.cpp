#include "engine/objects/resources/Resource.h"

#include "engine/objects/resources/Repository.h"

namespace Zelk {

Resource::~Resource() = default;

void Resource::SetReference(const PDFObjectReference& reference)
{
    m_reference =
        std::make_unique<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration());
}

void Resource::Load(PDFObject& object, Repository& repository)
{
    if (m_loaded)
        return;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&object)) {
        // A copy first: the reference given may be this resource's own, which SetReference
        // replaces.
        const PDFObjectReference copy(reference->GetObjectNumber(), reference->GetGeneration());
        SetReference(copy);
        // The file's cache owns the object; holding it keeps it alive while it is read.
        const std::shared_ptr<PDFObject> target = repository.LoadObject(copy);
        DoLoad(*target, repository);
    } else {
        DoLoad(object, repository);
    }
    m_loaded = true;
}

std::unique_ptr<PDFObject> Resource::Save(Repository& repository)
{
    std::unique_ptr<PDFObject> saved = DoSave(repository);
    if (const auto* reference = ObjectCast<PDFObjectReference>(saved.get()))
        SetReference(*reference);
    return saved;
}

void Resource::Unload()
{
    if (!m_loaded || !m_reference)
        return;
    DoUnload();
    m_loaded = false;
}

std::unique_ptr<PDFObject> Resource::CloneReference() const
{
    if (!m_reference)
        return nullptr;
    return std::make_unique<PDFObjectReference>(m_reference->GetObjectNumber(), m_reference->GetGeneration());
}

} // namespace Zelk

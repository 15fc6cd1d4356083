/*
 * Reads, changes and writes a popup's open state on top of the common annotation keys. Loading
 * fills the state without marking a change, while the setter marks one, and that mark decides
 * whether saving rewrites the dictionary or just hands out the existing reference.
 */
#include "engine/interactive/annotations/PopupAnnotation.h"

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

PopupAnnotation::PopupAnnotation(Document& document) : Annotation(kPopup, document) {}

PopupAnnotation::PopupAnnotation(Document& document, const Rectangle& rect) : Annotation(kPopup, document)
{
    SetRect(rect);
}

void PopupAnnotation::SetOpen(bool open)
{
    m_open = open;
    SetModified(true);
}

bool PopupAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!Annotation::Load(dictionary, reference))
        return false;
    if (const auto* open = ObjectCast<PDFObjectBool>(dictionary.Get("Open")))
        m_open = open->GetValue();
    return true;
}

std::unique_ptr<PDFObjectReference> PopupAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                 const PDFObject* parent)
{
    // A popup that is already in the file and unchanged skips this block, so the parent passed in
    // is then not written.
    if (!GetReference() || IsModified()) {
        std::unique_ptr<PDFObjectDictionary> dictionary = Save();
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Popup"));
        dictionary->Set(CAString("Open"), std::make_unique<PDFObjectBool>(m_open));
        if (parent)
            dictionary->Set(CAString("Parent"), *parent);
        WriteDictionary(std::move(dictionary));
    }
    SetModified(false);
    if (!GetReference())
        return nullptr;
    if (annots)
        annots->AddClone(*GetReference());
    // The array holds its own clone, so this copy belongs to the caller alone.
    return CloneAs(*GetReference());
}

} // namespace Zelk

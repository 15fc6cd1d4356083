#pragma once

// AnnotationsManager: the annotations of one page as the document model sees them. Until the
// annotation layer builds annotation objects, the page's Annots entry is left as read: loading
// only records that the annotations were looked at. The one kind it adds is the text markup
// annotation given to it (the document comparison's findings): the next save appends them to the
// page's Annots. Owned by its page; the built-in appearance manager and the document are borrowed
// from the document, the markup annotations are shared with whoever made them.
#include <memory>
#include <vector>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class AcroForm;
class CPDF_Array;
class Document;
class CPDF_File;
class PredefinedAppStreamsMan;
class Repository;
class TextMarkupAnnotation;

class AnnotationsManager
{
public:
    explicit AnnotationsManager(PredefinedAppStreamsMan* appStreams) : m_appStreams(appStreams) {}

    // Marks the page's annotations loaded; the Annots array itself stays with the page.
    void LoadAnnotations(const CPDF_Array* annots, CPDF_File& file, Repository* repository, AcroForm* form);
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool IsModified() const { return m_modified; }
    // The document the page belongs to, which new annotations of the page are made for; null for a
    // page of none.
    Document* GetDocument() const { return m_document; }
    void SetDocument(Document* document) { m_document = document; }

    // Appends the annotation to the page's markup annotations and flags the manager modified.
    void AddMarkupAnnotation(std::shared_ptr<TextMarkupAnnotation> annotation);
    // The markup annotations added since the last save.
    const std::vector<std::shared_ptr<TextMarkupAnnotation>>& GetMarkupAnnotations() const
    {
        return m_markups;
    }

    // The page's new Annots array: the entries of its current one (current, null when it has none)
    // followed by the markup annotations added, each writing itself and its popup; the
    // added ones are then part of the page's array and the manager is no longer modified. Null
    // when nothing was added, and the Annots entry stays as it is.
    std::shared_ptr<PDFObject> SaveAnnotations(CPDF_File& file, const CPDF_Array* current);

private:
    PredefinedAppStreamsMan* m_appStreams;
    Document* m_document = nullptr;
    bool m_loaded = false;
    bool m_modified = false;
    std::vector<std::shared_ptr<TextMarkupAnnotation>> m_markups;
};

} // namespace Zelk

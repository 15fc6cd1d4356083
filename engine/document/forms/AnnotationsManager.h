#pragma once

// AnnotationsManager: the annotations of one page as the document model sees them. Until the
// annotation layer builds annotation objects, the page's Annots entry is left exactly as read:
// loading only records that the annotations were looked at, and saving writes nothing. Owned by
// its page; the built-in appearance manager is borrowed from the document.
#include <memory>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class AcroForm;
class CPDF_Array;
class CPDF_File;
class PredefinedAppStreamsMan;
class Repository;

class AnnotationsManager
{
public:
    explicit AnnotationsManager(PredefinedAppStreamsMan* appStreams) : m_appStreams(appStreams) {}

    // Marks the page's annotations loaded; the Annots array itself stays with the page.
    void LoadAnnotations(const CPDF_Array* annots, CPDF_File& file, Repository* repository, AcroForm* form);
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool IsModified() const { return m_modified; }

    // The page's new Annots array, or null when the page's Annots entry stays as it is (always,
    // while no annotation can be changed).
    std::shared_ptr<PDFObject> SaveAnnotations(CPDF_File& file);

private:
    PredefinedAppStreamsMan* m_appStreams;
    bool m_loaded = false;
    bool m_modified = false;
};

} // namespace Zelk

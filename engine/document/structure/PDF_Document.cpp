/*
 * Opens a PDF's object structure in a fixed order, catalog first, then page tree, then
 * information, because the tree is found through the catalog. A step that raises ends the
 * construction, so a finished object has all three. Saving hands the work to these parts and
 * returns the new catalog's reference, leaving the trailer to the caller.
 */
#include "engine/document/structure/PDF_Document.h"

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

CPDF_Document::CPDF_Document(CPDF_File& file, const DocumentInfoDefaults& defaults) : m_file(&file)
{
    Load_Root();
    Load_Pages_Tree();
    Load_Info(defaults);
}

CPDF_Document::~CPDF_Document() = default;

void CPDF_Document::Load_Root()
{
    const auto* reference = ObjectCast<PDFObjectReference>(m_file->GetXrefTable()->GetRoot());
    // A Root that is no reference is turned into the shared null object, so it raises the same
    // error as a reference that leads to a null object.
    const std::shared_ptr<PDFObject> root =
        reference ? m_file->LoadObjByRef(*reference) : CPDF_File::SharedNull();
    if (root->GetType() == EPOT_Null)
        ThrowDecorated<CRoot_Exception>(kErrorNoCatalog, "Document Catalog root entry not found");
    const auto* catalog = ObjectCast<PDFObjectDictionary>(root.get());
    if (!catalog)
        ThrowDecorated<CRoot_Exception>(kErrorMalformedCatalog, "Root object type isn't dictionary");
    // The reference can be dereferenced here: without one, root would be the null object and the
    // check above would have raised.
    m_root = std::make_unique<CPDF_Root>(*m_file, *catalog, *reference);
}

void CPDF_Document::Load_Pages_Tree()
{
    // Needs m_root, so Load_Root must have succeeded before this is called.
    const PDFObjectReference* pages = m_root->GetPages();
    if (!pages)
        ThrowDecorated<CPages_Tree_Root_Exception>(kErrorNoPageTree, "Missing pages tree root");
    const std::shared_ptr<PDFObject> object = m_file->LoadObjByRef(*pages);
    if (object->GetType() == EPOT_Null)
        ThrowDecorated<CPages_Tree_Root_Exception>(kErrorPageTreeRootAbsent, "Pages tree root not found");
    if (object->GetType() != EPOT_Dictionary)
        ThrowDecorated<CPages_Tree_Root_Exception>(kErrorPageTreeRootUnreadable,
                                                   "Can't load pages tree root");
    m_pagesTree = std::make_unique<CPDF_Pages_Tree>(*pages, *m_file);
}

void CPDF_Document::Load_Info(const DocumentInfoDefaults& defaults)
{
    const auto* reference = ObjectCast<PDFObjectReference>(m_file->GetXrefTable()->GetInfo());
    const std::shared_ptr<PDFObject> info = reference ? m_file->LoadObjByRef(*reference) : nullptr;
    // Information is optional: a missing, null or non-dictionary Info falls back to the defaults
    // alone instead of ending the opening.
    if (info && info->GetType() == EPOT_Dictionary)
        m_info = std::make_shared<FileInfo>(*m_file, info.get(), defaults);
    else
        m_info = std::make_shared<FileInfo>(*m_file, defaults);
}

std::shared_ptr<PDFObjectReference> CPDF_Document::Save(const DocumentInfoDefaults& defaults)
{
    if (!m_pagesTree || !m_pagesTree->GetRoot())
        ThrowDecorated<CRoot_Exception>(kErrorCatalogCannotSave, "CPDF_Document::Save");
    // The catalog is saved last, with the tree root's reference as it stands once the tree has
    // been saved.
    m_pagesTree->Save();
    m_info->Save(defaults);
    return m_root->Save(m_pagesTree->GetRoot()->GetOwnReference());
}

int32_t CPDF_Document::CountPages() const
{
    return m_pagesTree && m_pagesTree->GetRoot() ? m_pagesTree->GetRoot()->CountPages() : 0;
}

} // namespace Zelk

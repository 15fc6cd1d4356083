#pragma once

// CPDF_Document: one open PDF file seen at object level: its catalog, its page tree and its
// document information, read when it is made and written by Save. It owns the catalog and the
// tree and shares the information with whoever shows it; the file is borrowed and must outlive it.
#include <memory>

#include "engine/document/structure/PDF_File_Info.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/document/structure/PDF_Root.h"

namespace Zelk {

class CPDF_File;

class CPDF_Document
{
public:
    // Reads the catalog, the page tree and the information, in this order; what any step raises
    // ends the construction.
    CPDF_Document(CPDF_File& file, const DocumentInfoDefaults& defaults);
    ~CPDF_Document();
    CPDF_Document(const CPDF_Document&) = delete;
    CPDF_Document& operator=(const CPDF_Document&) = delete;

    // The trailer's Root. Raises CRoot_Exception 33 "Document Catalog root entry not found" when
    // it leads to nothing, 34 "Root object type isn't dictionary" when it is no dictionary.
    void Load_Root();
    // Raises CPages_Tree_Root_Exception 42 "Missing pages tree root" for a catalog without Pages,
    // 43 "Pages tree root not found" when Pages leads to nothing, 44 "Can't load pages tree root"
    // when it is no dictionary; and what loading the tree raises.
    void Load_Pages_Tree();
    // The information of the trailer's Info dictionary, or of the defaults alone without one.
    void Load_Info(const DocumentInfoDefaults& defaults);

    // Writes the changed page-tree nodes, the information and a new catalog; the new catalog's
    // reference, which the caller makes the trailer's Root. Raises CRoot_Exception 35 when there is
    // no page tree, and what the writing raises.
    std::shared_ptr<PDFObjectReference> Save(const DocumentInfoDefaults& defaults);

    CPDF_Root* GetRoot() const { return m_root.get(); }
    CPDF_Pages_Tree* GetPagesTree() const { return m_pagesTree.get(); }
    const std::shared_ptr<FileInfo>& GetInfo() const { return m_info; }
    CPDF_File& GetFile() const { return *m_file; }
    // The pages under the tree's root.
    int32_t CountPages() const;

private:
    std::unique_ptr<CPDF_Root> m_root;
    std::unique_ptr<CPDF_Pages_Tree> m_pagesTree;
    std::shared_ptr<FileInfo> m_info;
    CPDF_File* m_file;
};

} // namespace Zelk

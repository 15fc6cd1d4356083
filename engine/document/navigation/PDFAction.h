#pragma once

// PDFAction: one PDF action (a dictionary with S naming what to do), read into the class of its
// kind. The user interface switches on the kind to run it; links, outline items, form fields and
// the document's scripts share actions by pointer through their PDFActionTree. Every action
// keeps the dictionary it was read from, so that a kind not modelled here is written back whole.
#include <cstdint>
#include <memory>

#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class CPDF_Name_Tree;
class CPDF_Named_Destinations;
class PDFFileSpecification;

// The kinds of action; the user interface switches on these values.
enum PDFActionKind : int32_t
{
    kActionPlain = 0, // any other S: kept as read
    kActionGoTo = 1,
    kActionGoToR = 2,
    kActionGoToE = 3,
    kActionLaunch = 4,
    kActionURI = 6,
    kActionResetForm = 11,
    kActionSubmitForm = 12,
    kActionImportData = 13,
    kActionJavaScript = 14,
};

// What actions reach of the document through its catalog: the open file, the Dests name tree
// of the Names dictionary and the catalog's Dests dictionary. The catalog fills it; everything
// it points to belongs to the open document and outlives the actions.
struct ActionCatalog
{
    CPDF_File* file = nullptr;
    const CPDF_Name_Tree* dests = nullptr;
    const CPDF_Named_Destinations* namedDestinations = nullptr;
};

class PDFAction
{
public:
    // A plain action over the dictionary (kind 0): written back as read.
    PDFAction(const CPDF_Dictionary& source, const ActionCatalog& catalog)
        : PDFAction(kActionPlain, source, catalog)
    {
    }
    virtual ~PDFAction() = default;
    PDFAction(const PDFAction&) = delete;
    PDFAction& operator=(const PDFAction&) = delete;

    // The kind read; a go-to action whose destination turns out missing when first asked for
    // says plain, as it would have had it been read at once.
    virtual int32_t GetKind() const { return m_kind; }
    // The dictionary the action was read from; empty for an action made in the editor.
    const CPDF_Dictionary& GetSource() const { return m_source; }
    const ActionCatalog& GetCatalog() const { return m_catalog; }

    // Writes the action as a new indirect object of the file (Save given the next action's
    // reference, or null); a new reference to it.
    std::shared_ptr<PDFObjectReference> SaveIndirect(const PDFObjectReference* next) const;
    // The action's dictionary with Type Action and, when given, Next. The plain action writes the
    // entries it was read with (Next replaced).
    virtual std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const;

protected:
    PDFAction(int32_t kind, const CPDF_Dictionary& source, const ActionCatalog& catalog)
        : m_kind(kind), m_source(source), m_catalog(catalog)
    {
    }

    CPDF_File& File() const { return *m_catalog.file; }
    // The source dictionary (loaded through the file when held by reference); null for none.
    std::shared_ptr<PDFObjectDictionary> SourceDictionary() const;
    // A new dictionary with Type Action and the Next reference when given.
    static std::unique_ptr<PDFObjectDictionary> SaveBase(const PDFObjectReference* next);
    // A copy of the source's entries with Type Action and Next replaced: for the kinds whose
    // keys are not all modelled.
    std::unique_ptr<PDFObjectDictionary> SaveKept(const PDFObjectReference* next) const;

private:
    int32_t m_kind;
    CPDF_Dictionary m_source;
    ActionCatalog m_catalog;
};

// The bytes of a string value (a reference is loaded): literal or hex. False for anything else.
bool ActionStringBytes(const PDFObject* value, CPDF_File& file, CAString& bytes);
// The file specification an action's F names: a dictionary or a string, also by reference; null
// for anything else.
std::shared_ptr<PDFFileSpecification> LoadActionFileSpecification(const PDFObject* value, CPDF_File& file);

} // namespace Zelk

#pragma once

// AcroForm: the document's interactive form, the AcroForm dictionary of the catalog. It owns the
// root fields of the field tree and the form-wide entries, loads the tree when the document
// opens and writes it when the document is saved, finds fields by name or object, makes new
// fields, and serves the form actions (reset, import, export). The document owns the form; the
// catalog's file and the resource cache are borrowed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/ActionFormServices.h"
#include "engine/document/navigation/PDFAction.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

class PageRepository;
class Repository;
class SignatureData;
class SignatureValidator;

class AcroForm : public ActionFormServices
{
public:
    // Names of new fields: the prefix and a number.
    static constexpr const char* kTextPrefix = "text";
    static constexpr const char* kChoicePrefix = "choice";
    static constexpr const char* kButtonPrefix = "button";
    static constexpr const char* kSignaturePrefix = "signature";

    // An empty form without default resources, to be loaded.
    AcroForm();
    // An empty form with empty default resources over the document's resource cache.
    explicit AcroForm(Repository& repository);
    ~AcroForm() override;
    AcroForm(const AcroForm&) = delete;
    AcroForm& operator=(const AcroForm&) = delete;

    // Reads the catalog's AcroForm entry (a dictionary, or a reference to one; anything else
    // leaves the form empty): DR, Fields (each root made by its FT), NeedAppearances, SigFlags,
    // CO, DA and Q. Entries of another type are resolved when a reference leads to the right
    // type, else skipped. Errors of the file and of the fields' actions pass on.
    void Load(const ActionCatalog& catalog, const CPDF_Dictionary& entry, Repository& repository);
    // The catalog a form made on request works over.
    void SetCatalog(const ActionCatalog& catalog) { m_catalog = catalog; }
    const ActionCatalog& GetCatalog() const { return m_catalog; }
    CPDF_File& GetFile() const { return *m_catalog.file; }

    // Writes the modified fields and a new AcroForm dictionary (DR, Fields, NeedAppearances when
    // true, SigFlags, CO, DA, Q); its reference. Null without root fields, unless a root that has
    // an object (read from the file or written by a save) was removed: the catalog's entry then
    // stays as it was; after such a removal an empty Fields is written, so that the file no
    // longer lists the removed fields. Entries this form does not read (XFA among them) are not
    // written.
    std::shared_ptr<PDFObjectReference> Save();

    const std::vector<std::shared_ptr<FormField>>& GetRootFields() const { return m_roots; }
    // The field of a full name (bytes, partial names apart by "."): the last root of the first
    // part, then at each further part the first kid of that partial name; null when none.
    std::shared_ptr<FormField> FindField(const CAString& fullName) const;
    // FindField over the names as shown: each partial name read as a PDF text string.
    std::shared_ptr<FormField> FindShownField(const CUString& fullName) const;
    // The field a widget annotation belongs to: the field whose object is the widget's, else the
    // field of the widget's Parent chain; null when none.
    std::shared_ptr<FormField> FindFieldForWidget(const PDFObjectReference& widget);
    // Removes the widget from the field that holds it; true when removed.
    bool RemoveWidget(const std::shared_ptr<WidgetAnnotation>& widget);
    // Removes the field from the roots when it is one; true when removed.
    bool RemoveRootField(const std::shared_ptr<FormField>& field);
    // Puts a removed root field back at the end of the roots and marks it; false when it is one.
    bool RestoreRootField(const std::shared_ptr<FormField>& field);

    std::vector<std::shared_ptr<FormField>> GetCalculationOrder() const { return m_calculationOrder; }
    // Appends the field when its calculate chain holds an action.
    void AddToCalculationOrder(const std::shared_ptr<FormField>& field);
    void RemoveFromCalculationOrder(const std::shared_ptr<FormField>& field);

    // New fields, named by their kind's prefix and the smallest number from the root count up
    // that names no root; under the parent when one is given, else a root. Marked modified.
    std::shared_ptr<FormField> CreateTextField(const std::shared_ptr<FormField>& parent, uint32_t flags);
    std::shared_ptr<FormField> CreateChoiceField(const std::shared_ptr<FormField>& parent, uint32_t flags);
    std::shared_ptr<FormField> CreateButtonField(const std::shared_ptr<FormField>& parent, uint32_t flags);
    std::shared_ptr<FormField> CreateSignatureField(const std::shared_ptr<FormField>& parent);

    const std::shared_ptr<PageRepository>& GetDefaultResources() const { return m_defaultResources; }
    CAString GetDefaultAppearance() const { return m_defaultAppearance; }
    int32_t GetQuadding() const { return m_quadding; }
    bool GetNeedAppearances() const { return m_needAppearances; }
    void SetNeedAppearances(bool needAppearances) { m_needAppearances = needAppearances; }
    int32_t GetSignatureFlags() const { return m_signatureFlags; }
    // SigFlags: 1 the document holds signatures, 2 it is to be changed only by appending.
    void SetSignatureFlags(int32_t flags) { m_signatureFlags = flags; }

    // True when a field of the tree holds a finished signature: saves then append an update,
    // so that the bytes it signed stay as they are.
    bool HasSignedFields() const;
    // True when the file must only be appended to, whatever the form loaded from it: AppendOnly
    // in SigFlags, or a signature field's value of any kind; asked of the file as read, before
    // the form changes it. With searchTable, instead: whether any object of a file of several
    // revisions is a signature (one the current form may no longer reach).
    static bool FileMustAppend(CPDF_File& file, bool searchTable);

    // Validates every signature of the field tree again, against the file as it is now (after a
    // save or a signing): each validator once, however many fields share it.
    void ValidateSignatures();
    // The validator of the signature dictionary, shared by every field read with it as its
    // value: made over the data the first time, the same one after.
    std::shared_ptr<SignatureValidator> SharedValidator(const PDFObjectReference& signature,
                                                        const SignatureData& data, CPDF_File& file);

    // Resets each root field whose being listed (by its full name, or by its object's number)
    // equals include; how many roots were reset.
    int32_t ResetFields(const ActionFieldSelection& fields, bool include) override;
    // Sets each field the document names, in its order, found by full name as shown (partial
    // names read as text strings): the value is set as typed, so that every widget shows it, and
    // the field is marked modified. A list box taking several selections takes an array whole,
    // any other field its first element. A name no field has, a signature field and a push button
    // are skipped; a field with kid fields passes the value to each.
    FdfImportReport ImportFdf(const FdfDocument& data) override;
    // For every exported field of the roots taking part (fields without kid fields, no signature,
    // neither it nor a field above it excluded from export by flag 8), depth first in kid order:
    // the escaped full name as shown, "=", the escaped value and "&", a list box with several
    // selected once per value. Names and values are the bytes FormDataText gives (UTF-8 unless a
    // code page is set).
    CAString ExportUrlEncoded(const ActionFieldSelection& fields, bool include) const override;
    // The same fields in the same order, each a text value (a check box its state name, a list box
    // with several selected an array of them) under its full name as shown.
    std::unique_ptr<FdfDocument> ExportFdf(const ActionFieldSelection& fields, bool include) const override;
    // The steps of the two exports for one field's subtree: its exported fields' pairs appended
    // to the text (names and values in the code page, empty for UTF-8), or their values set in
    // the document.
    static void ExportFieldUrlEncoded(std::string& text, const FormField& field, const std::string& codePage);
    static void ExportFieldFdf(FdfDocument& document, const FormField& field);
    // The values a field exports: every selected value of a list box, else the one value.
    static std::vector<CUString> ExportedValues(const FormField& field);

private:
    // A root field of a Fields entry, loaded; null for an entry that is no reference to a
    // dictionary or names a field met before.
    std::shared_ptr<FormField> LoadRoot(const PDFObject& entry, FieldLoader& loader);
    void LoadCalculationOrder(const PDFObject* entry);
    // The partial name for a new field of the prefix.
    CAString NewFieldName(const char* prefix) const;
    // Adds a new field to its parent or the roots and marks it.
    std::shared_ptr<FormField> Adopt(std::shared_ptr<FormField> field,
                                     const std::shared_ptr<FormField>& parent);
    bool IsListed(const FormField& root, const ActionFieldSelection& fields) const;
    // The exported fields of the field's subtree (itself when it has no kid fields), in walk
    // order: no signature, none excluded from export with a field above it.
    static std::vector<const FormField*> ExportedFields(const FormField& field);
    // The DR entry to write: the entry as read, with the names the default resources entered.
    std::unique_ptr<PDFObject> SaveDefaultResources();

    std::vector<std::shared_ptr<FormField>> m_roots;
    // A root with an object was removed: the Fields the file holds list a field no longer there.
    bool m_listedRootRemoved = false;
    bool m_needAppearances = false;
    int32_t m_signatureFlags = 0;
    std::vector<std::shared_ptr<FormField>> m_calculationOrder;
    // The validators of the signature dictionaries read, by object number and generation.
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<SignatureValidator>> m_validators;
    std::shared_ptr<PageRepository> m_defaultResources;
    // DR as read (a copy of a direct dictionary, or the reference), written back with the names
    // added: the default resources name only what was asked of them.
    std::unique_ptr<PDFObject> m_readResources;
    CAString m_defaultAppearance;
    int32_t m_quadding = 0;
    ActionCatalog m_catalog;
};

} // namespace Zelk

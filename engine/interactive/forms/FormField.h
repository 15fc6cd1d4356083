#pragma once

// FormField: one node of the interactive form's field tree. A node either groups kid fields
// under a partial name or holds a value shown by its widget annotations. The text, choice,
// button and signature kinds derive from it (FormFieldKinds.h). A field always lives in a
// shared pointer: the form owns the roots, each field its kids and (with the page's annotation
// store) its widgets; a widget points back weakly. The form is borrowed.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "engine/document/navigation/PDFAction.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class AcroForm;
class CPDF_Root;
class CPDF_File;
class Document;
class PDFActionTree;
class WidgetAnnotation;

// The field flags the program tests or sets: the PDF values, except that a field excluded from
// export carries 8.
namespace FieldFlags {
constexpr uint32_t kReadOnly = 0x1;
constexpr uint32_t kRequired = 0x2;
constexpr uint32_t kNoExport = 0x8;
constexpr uint32_t kMultiline = 0x1000;
constexpr uint32_t kPassword = 0x2000;
constexpr uint32_t kNoToggleToOff = 0x4000;
constexpr uint32_t kRadio = 0x8000;
constexpr uint32_t kPushButton = 0x10000;
constexpr uint32_t kCombo = 0x20000;
constexpr uint32_t kEdit = 0x40000;
constexpr uint32_t kMultiSelect = 0x200000;
constexpr uint32_t kCommitOnSelChange = 0x4000000;
constexpr uint32_t kComb = 0x1000000;
} // namespace FieldFlags

// The four trigger chains of a field, each bound to the form's catalog. A copy shares the trees.
struct FieldAdditionalActions
{
    std::shared_ptr<PDFActionTree> keystroke; // K
    std::shared_ptr<PDFActionTree> format;    // F
    std::shared_ptr<PDFActionTree> validate;  // V
    std::shared_ptr<PDFActionTree> calculate; // C
};

// What loading a tree carries from field to field: the catalog the action trees are bound to
// (the file is reached through it), the objects already made into fields, and how deep the
// field being loaded lies. A file's tree may loop or run arbitrarily deep; no object becomes
// two fields and no field lies deeper than kMaxDepth, so loading ends whatever the file holds.
struct FieldLoader
{
    static constexpr int32_t kMaxDepth = 64;

    explicit FieldLoader(const ActionCatalog& actionCatalog) : catalog(actionCatalog) {}

    ActionCatalog catalog;
    std::set<uint32_t> visited;
    int32_t depth = 0;
};

class FormField : public std::enable_shared_from_this<FormField>
{
public:
    enum Kind : int32_t
    {
        kPlain = 0,
        kButton = 1,
        kText = 2,
        kChoice = 3,
        kSignature = 4,
    };

    // A field to be loaded: no names, no flags, no object.
    FormField(AcroForm* form, FormField* parent);
    // A new field; the form marks it modified.
    FormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags);
    virtual ~FormField();
    FormField(const FormField&) = delete;
    FormField& operator=(const FormField&) = delete;

    // The value as typed in one widget; the other widgets follow. The plain field: nothing.
    virtual void SetValueFrom(const CUString& value, WidgetAnnotation* source);
    // The plain field passes the value to each kid.
    virtual void SetValue(const CUString& value);
    // The plain field has none: empty.
    virtual CUString GetValue() const;
    // Reads the field's dictionary: its Kids (through LoadKid) first, then T, TU, TM, Ff and AA.
    // An entry of the wrong type is resolved when it is a reference to the right type, else
    // skipped. An AA trigger that is neither a dictionary nor a reference raises
    // CDocument_Exception 21; errors of the file pass on. True.
    virtual bool Load(const PDFObjectReference& reference, FieldLoader& loader);
    // The field of one Kids entry (loaded), or null: for an entry that is no reference to a
    // dictionary, one already made into a field, one too deep, and a widget (no field of its own).
    std::shared_ptr<FormField> LoadKid(const PDFObject& entry, FieldLoader& loader);
    // The widget of this kind for a page annotation of the field, loaded, bound to the field and
    // appended to its widgets (the field stays unmodified). The plain field makes none: null.
    virtual std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation,
                                                           FieldLoader& loader, Document* document);
    // Back to the default value. The plain field resets each kid.
    virtual void Reset();
    // Writes the kind's own entries into the field dictionary being written. Plain: none.
    virtual void Save(PDFObjectDictionary& dictionary);

    int32_t GetKind() const { return m_kind; }
    FormField* GetParent() const { return m_parent; }
    AcroForm* GetForm() const { return m_form; }

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags);
    const CAString& GetPartialName() const { return m_partialName; }
    void SetPartialName(const CAString& name);
    const CUString& GetAlternateName() const { return m_alternateName; }
    void SetAlternateName(const CUString& name);
    const CAString& GetMappingName() const { return m_mappingName; }
    // The partial names from the root down, joined by "." as bytes; an empty partial name still
    // adds its ".". For look-ups.
    CAString GetFullName() const;
    // The same, each partial name read as a PDF text string: the name to show people.
    CUString GetDisplayName() const;
    const FieldAdditionalActions& GetAdditionalActions() const { return m_actions; }

    bool IsModified() const { return m_modified; }
    // Sets the flag; setting it also marks the parent chain and, when the field and its one
    // widget share a dictionary, that widget.
    void SetModified(bool modified);

    const std::vector<std::shared_ptr<WidgetAnnotation>>& GetWidgets() const { return m_widgets; }
    std::shared_ptr<WidgetAnnotation> GetFirstWidget() const;
    // The widget after the one given; null after the last and for one not in the list.
    std::shared_ptr<WidgetAnnotation> GetNextWidget(const WidgetAnnotation* widget) const;
    // Appends the widget and marks the field modified.
    void AddWidget(std::shared_ptr<WidgetAnnotation> widget);
    // Removes the widget from this field or, failing that, from the first field below that
    // holds it (depth first); true when removed. Marks nothing.
    bool RemoveWidget(const WidgetAnnotation* widget);

    const std::vector<std::shared_ptr<FormField>>& GetKids() const { return m_kids; }
    std::shared_ptr<FormField> GetFirstKid() const;
    std::shared_ptr<FormField> GetNextKid(const FormField* kid) const;
    // The first kid whose partial name equals the bytes, or null.
    std::shared_ptr<FormField> FindKid(std::string_view partialName) const;
    // Appends a kid field (its parent must be this field) and marks this field modified.
    void AddKid(std::shared_ptr<FormField> kid);
    // Takes the kid field out of the Kids and marks this field modified; the index it had, or -1
    // when it is none of the kids. The kid keeps this field as its parent, to be put back.
    int32_t RemoveKid(const FormField* kid);
    // Puts a kid field (its parent must be this field) back at the index, at the end when the
    // index is past it, and marks this field modified.
    void InsertKid(size_t index, std::shared_ptr<FormField> kid);
    // True when the field holds no kid field, no widget and no other Kids entry as read.
    bool IsEmpty() const { return m_kids.empty() && m_widgets.empty() && m_otherKids.empty(); }

    // The field's object, made (an empty dictionary, the field marked modified) when it has none.
    PDFObjectReference GetReference();
    // The object as it is: none before the field was loaded or first written.
    const PDFObjectReference* GetObject() const { return m_object ? &*m_object : nullptr; }
    // Among the fields below, depth first, the first whose object has the reference's number;
    // fields without an object get one on the way.
    std::shared_ptr<FormField> FindFieldByObject(const PDFObjectReference& reference);

    // Writes the field (and, first, its modified kids) when it is modified; its reference. A
    // field with no kid fields and one widget shares the widget's dictionary; otherwise Kids
    // lists the kid fields, then the widgets. Entries the field does not model (values, widget
    // entries of a shared dictionary) are kept from the dictionary as read.
    PDFObjectReference WriteObject();

protected:
    // Makes an empty widget of a kind, to be loaded.
    using WidgetMaker = std::shared_ptr<WidgetAnnotation> (*)(Document& document, CPDF_Root& catalog);
    // A widget for the annotation (plain, or the maker's kind), loaded from the document's file,
    // bound to this field and appended to its widgets without marking the field modified. Null
    // without a document or catalog, for an annotation that is no dictionary, and when the widget
    // refuses it.
    std::shared_ptr<WidgetAnnotation> CreatePlainWidget(const PDFObjectReference& annotation,
                                                        Document* document, WidgetMaker make = nullptr);

    // The field a Kids dictionary makes under this one, not loaded yet; null for a widget. The
    // plain field chooses by FT; the kinds make their own kind for a dictionary with Kids or FT.
    virtual std::shared_ptr<FormField> CreateKid(const PDFObjectDictionary& dictionary);

    // True for a Kids dictionary that is a widget annotation of this field rather than a field:
    // no Kids, Subtype Widget, and no T or no Parent naming this field.
    bool IsWidgetOnly(const PDFObjectDictionary& dictionary) const;
    CPDF_File& File() const;
    void SetKind(int32_t kind) { m_kind = kind; }
    // Marks the field modified with its parent chain and shared widget.
    void MarkModified() { SetModified(true); }

private:
    // The root, its kid, ... down to this field.
    std::vector<const FormField*> ChainFromRoot() const;
    // True when the field and its one widget are written as one dictionary.
    bool SharesWidgetDictionary() const;

    int32_t m_kind = kPlain;
    FormField* m_parent;
    std::vector<std::shared_ptr<FormField>> m_kids;
    CAString m_partialName;
    CUString m_alternateName;
    CAString m_mappingName;
    uint32_t m_flags = 0;
    FieldAdditionalActions m_actions;
    std::optional<PDFObjectReference> m_object;
    AcroForm* m_form;
    std::vector<std::shared_ptr<WidgetAnnotation>> m_widgets;
    // Kids entries as read that are no field of this tree (widgets not attached yet, entries
    // met twice or too deep): written back as they were, so that rewriting a field loses none.
    std::vector<PDFObjectReference> m_otherKids;
    bool m_modified = false;
};

} // namespace Zelk

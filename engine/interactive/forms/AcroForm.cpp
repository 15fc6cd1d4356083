/*
 * Keeps a document's interactive form as a tree of fields under m_roots, and reads, changes and
 * writes it. Load builds the roots first and then the calculation order, whose entries are looked
 * up among them; Save writes the roots and then the form dictionary that refers to them. Lookups
 * go by name or by object number, and new fields enter the tree through Adopt. Reset and export
 * choose whole roots with IsListed and then work down from each, while import finds its fields by
 * their shown names. Signature validators are kept in m_validators and shared by signature object.
 */
#include "engine/interactive/forms/AcroForm.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/content/resources/PageRepository.h"
#include "engine/document/forms/FormDataText.h"
#include "engine/document/navigation/FormTransfer.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/signatures/FileSignatures.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// The parts of a name between its dots; "a." has an empty second part.
template <class Text, class Char> std::vector<Text> SplitAtDots(const Text& name, Char dot)
{
    // For "a.b" the first round pushes "a" and moves start to 2, the second finds no dot and
    // pushes "b". An empty name gives one empty part, so callers may use front() without a check.
    // Called with views, as here, the parts point into the name, which has to outlive them.
    std::vector<Text> parts;
    size_t start = 0;
    while (true) {
        const size_t end = name.find(dot, start);
        parts.push_back(name.substr(start, end == Text::npos ? Text::npos : end - start));
        if (end == Text::npos)
            return parts;
        // For "a." this sets start to 2, the length of the name; substr accepts that position and
        // gives the empty last part.
        start = end + 1;
    }
}

// The partial name's bytes read as a PDF text string, so that names stored in different encodings
// compare equal when they read alike.
CUString ShownPartialName(const FormField& field)
{
    return CUString::Create_Text_String(field.GetPartialName().View());
}

} // namespace

AcroForm::AcroForm() = default;

AcroForm::AcroForm(Repository& repository) : m_defaultResources(std::make_shared<PageRepository>(&repository))
{
}

AcroForm::~AcroForm() = default;

// Takes the form dictionary directly or through a reference. When there is none, only the catalog,
// the validators and the default resources have been replaced. A key that is absent or of the
// wrong type leaves its member as it was.
void AcroForm::Load(const ActionCatalog& catalog, const CPDF_Dictionary& entry, Repository& repository)
{
    m_catalog = catalog;
    // Validators are kept by object number and generation, and the same numbers may mean other
    // signatures in the form about to be read.
    m_validators.clear();
    CPDF_File& file = GetFile();
    m_defaultResources = std::make_shared<PageRepository>(&repository);
    // Owns the dictionary while form points into it, so it has to live until the last key is read.
    std::shared_ptr<PDFObject> held;
    if (const PDFObjectReference* reference = entry.GetReference())
        held = file.LoadObjByRef(*reference);
    else
        held = entry.Get_Dictionary(file);
    const auto* form = ObjectCast<PDFObjectDictionary>(held.get());
    if (!form)
        return;

    if (PDFObject* resources = form->Get("DR")) {
        if (ResolvedObject(resources, file).As<PDFObjectDictionary>()) {
            m_defaultResources->Load(resources);
            // The entry is cloned as it stands, a reference staying a reference, because held goes
            // away at the end of Load. SaveDefaultResources resolves the clone again.
            m_readResources = resources->Clone();
        }
    }

    // One loader goes through the whole form, so its visited set spans the roots: an object listed
    // twice in Fields becomes a root the first time only.
    FieldLoader loader(m_catalog);
    if (const auto* fields = ResolvedObject(form->Get("Fields"), file).As<PDFObjectArray>())
        for (const std::unique_ptr<PDFObject>& field : *fields)
            if (std::shared_ptr<FormField> root = LoadRoot(*field, loader))
                m_roots.push_back(std::move(root));

    if (const auto* need = ResolvedObject(form->Get("NeedAppearances"), file).As<PDFObjectBool>())
        m_needAppearances = need->GetValue();
    if (const auto* flags =
            dynamic_cast<const PDFObjectNumber*>(ResolvedObject(form->Get("SigFlags"), file).object))
        m_signatureFlags = static_cast<int32_t>(flags->GetInteger());
    // Needs m_roots complete, since the entries are looked up there.
    LoadCalculationOrder(form->Get("CO"));
    ResolvedObject(form->Get("DA"), file).GetStringBytes(m_defaultAppearance);
    if (const auto* quadding =
            dynamic_cast<const PDFObjectNumber*>(ResolvedObject(form->Get("Q"), file).object))
        m_quadding = static_cast<int32_t>(quadding->GetInteger());
}

// Gives null for an entry that is not a reference, repeats an object number already visited or
// does not lead to a dictionary. The number is entered before the object is read, so it stays
// taken in the last case too.
std::shared_ptr<FormField> AcroForm::LoadRoot(const PDFObject& entry, FieldLoader& loader)
{
    const auto* reference = ObjectCast<PDFObjectReference>(&entry);
    if (!reference || !loader.visited.insert(reference->GetObjectNumber()).second)
        return nullptr;
    const std::shared_ptr<PDFObject> object = GetFile().LoadObjByRef(*reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return nullptr;
    std::shared_ptr<FormField> root;
    if (const auto* type = ResolvedObject(dictionary->Get("FT"), GetFile()).As<PDFObjectName>())
        root = CreateFieldOfType(type->GetName(), this, nullptr);
    // A root of no type, or of one this form does not know, still holds its kids and keeps its
    // place in Fields.
    if (!root)
        root = std::make_shared<FormField>(this, nullptr);
    root->Load(*reference, loader);
    return root;
}

// Keeps the order of CO and drops entries that match no field. With CO holding 7 and then 5, where
// 7 is a root and 5 a kid below another root, the list becomes root 7, then kid 5. Objects are
// matched by number alone, the generation not being compared.
void AcroForm::LoadCalculationOrder(const PDFObject* entry)
{
    const auto* order = ResolvedObject(entry, GetFile()).As<PDFObjectArray>();
    if (!order)
        return;
    for (const std::unique_ptr<PDFObject>& item : *order) {
        const auto* reference = ObjectCast<PDFObjectReference>(item.get());
        if (!reference)
            continue;
        for (const std::shared_ptr<FormField>& root : m_roots) {
            if (root->GetReference().GetObjectNumber() == reference->GetObjectNumber()) {
                m_calculationOrder.push_back(root);
            } else if (std::shared_ptr<FormField> field = root->FindFieldByObject(*reference)) {
                m_calculationOrder.push_back(std::move(field));
            }
        }
    }
}

std::shared_ptr<PDFObjectReference> AcroForm::Save()
{
    // A form without roots is normally not written. When a root that had an object was removed, a
    // dictionary with an empty Fields array is still needed to take the place of the earlier list.
    if (m_roots.empty() && !m_listedRootRemoved)
        return nullptr;
    auto form = std::make_shared<PDFObjectDictionary>();
    if (std::unique_ptr<PDFObject> resources = SaveDefaultResources())
        form->Set(CAString("DR"), std::move(resources));
    auto fields = std::make_unique<PDFObjectArray>();
    // Writing the root yields what Fields has to hold for it; the array stores a clone.
    for (const std::shared_ptr<FormField>& root : m_roots)
        fields->AddClone(root->WriteObject());
    form->Set(CAString("Fields"), std::move(fields));
    // The optional entries are written only when they differ from what a PDF reader assumes
    // without them: false for NeedAppearances, 0 for SigFlags and Q.
    if (m_needAppearances)
        form->Set(CAString("NeedAppearances"), std::make_unique<PDFObjectBool>(true));
    if (m_signatureFlags != 0)
        form->Set(CAString("SigFlags"), std::make_unique<PDFObjectInt>(m_signatureFlags));
    if (!m_calculationOrder.empty()) {
        auto order = std::make_unique<PDFObjectArray>();
        for (const std::shared_ptr<FormField>& field : m_calculationOrder)
            order->AddClone(field->GetReference());
        form->Set(CAString("CO"), std::move(order));
    }
    if (!m_defaultAppearance.IsEmpty())
        form->Set(CAString("DA"), std::make_unique<PDFObjectLiteral>(m_defaultAppearance));
    if (m_quadding != 0)
        form->Set(CAString("Q"), std::make_unique<PDFObjectInt>(m_quadding));
    return GetFile().Add_Object(form);
}

// Joins the resources read from the file with those the form's own container saves, the read ones
// winning. Read Font {F1} and added Font {F1, F2} with XObject {X1} give Font {F1 as read, F2} and
// XObject {X1}. With one side absent the other is returned alone, and null when neither exists.
std::unique_ptr<PDFObject> AcroForm::SaveDefaultResources()
{
    std::unique_ptr<PDFObjectDictionary> added = m_defaultResources ? m_defaultResources->Save() : nullptr;
    if (!m_readResources)
        return added;
    if (!added)
        return m_readResources->Clone();
    const ResolvedObject read(m_readResources.get(), GetFile());
    const auto* readDictionary = read.As<PDFObjectDictionary>();
    if (!readDictionary)
        return added;
    std::unique_ptr<PDFObjectDictionary> merged = CloneAs(*readDictionary);
    for (const auto& [kind, names] : *added) {
        const auto* kept = ResolvedObject(merged->Get(kind), GetFile()).As<PDFObjectDictionary>();
        const auto* newNames = ObjectCast<PDFObjectDictionary>(names.get());
        if (kept && newNames) {
            // The read dictionary may be an object of its own reached by reference, so a copy is
            // extended and set directly in merged; the object read stays unchanged.
            std::unique_ptr<PDFObjectDictionary> both = CloneAs(*kept);
            for (const auto& [name, resource] : *newNames)
                if (!both->Get(name))
                    both->Set(name, *resource);
            // Reached when both sides are dictionaries. In the other branch, a kind already
            // present in merged is kept as read, even if it is no dictionary, and the added one is
            // left out.
            merged->Set(kind, std::move(both));
        } else if (!merged->Get(kind)) {
            merged->Set(kind, *names);
        }
    }
    return merged;
}

// Compares raw bytes, part by part: "a.b.c" picks root "a", then its kid "b", then that one's kid
// "c". A part without a match ends the descent with null. The loop over the roots runs to its end,
// so among roots of equal name the last is taken.
std::shared_ptr<FormField> AcroForm::FindField(const CAString& fullName) const
{
    // Every byte counts: a partial name in UTF-16 holds zero bytes.
    const std::vector<std::string_view> parts = SplitAtDots(fullName.View(), '.');
    std::shared_ptr<FormField> field;
    for (const std::shared_ptr<FormField>& root : m_roots)
        if (root->GetPartialName().View() == parts.front())
            field = root;
    for (size_t i = 1; field && i < parts.size(); ++i)
        field = field->FindKid(parts[i]);
    return field;
}

// The counterpart of FindField for names as a reader sees them: both sides are compared as decoded
// text, not as stored bytes. Among roots of equal name the last is taken, among kids the first.
std::shared_ptr<FormField> AcroForm::FindShownField(const CUString& fullName) const
{
    const std::vector<std::u16string_view> parts = SplitAtDots(fullName.View(), u'.');
    std::shared_ptr<FormField> field;
    for (const std::shared_ptr<FormField>& root : m_roots)
        if (ShownPartialName(*root).View() == parts.front())
            field = root;
    for (size_t i = 1; field && i < parts.size(); ++i) {
        std::shared_ptr<FormField> next;
        for (const std::shared_ptr<FormField>& kid : field->GetKids()) {
            if (ShownPartialName(*kid).View() == parts[i]) {
                next = kid;
                break;
            }
        }
        // Still null when no kid matched, which ends the outer loop and makes the result null.
        field = std::move(next);
    }
    return field;
}

// Climbs from the widget until an object is known to the tree. If widget 12 is unknown, its Parent
// is 9, and 9 is a field below root 4, the first round finds nothing and the second returns field
// 9. Null when the chain ends, repeats an object or grows too long.
std::shared_ptr<FormField> AcroForm::FindFieldForWidget(const PDFObjectReference& widget)
{
    // The Parent chain of a file may loop or run deep: each object is looked at once, and no
    // deeper than a field tree may lie.
    std::set<uint32_t> visited;
    PDFObjectReference current = widget;
    for (int32_t depth = 0; depth <= FieldLoader::kMaxDepth; ++depth) {
        if (!visited.insert(current.GetObjectNumber()).second)
            return nullptr;
        for (const std::shared_ptr<FormField>& root : m_roots) {
            if (root->GetReference().GetObjectNumber() == current.GetObjectNumber())
                return root;
            if (std::shared_ptr<FormField> field = root->FindFieldByObject(current))
                return field;
        }
        const std::shared_ptr<PDFObject> object = GetFile().LoadObjByRef(current);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        // Only a Parent given as a reference can be followed, because the search goes by object
        // number.
        const auto* parent = dictionary ? ObjectCast<PDFObjectReference>(dictionary->Get("Parent")) : nullptr;
        if (!parent)
            return nullptr;
        current = *parent;
    }
    return nullptr;
}

// Asks the roots in turn and stops at the first that reports the widget removed.
bool AcroForm::RemoveWidget(const std::shared_ptr<WidgetAnnotation>& widget)
{
    for (const std::shared_ptr<FormField>& root : m_roots)
        if (root->RemoveWidget(widget.get()))
            return true;
    return false;
}

// Takes the field out of the roots only; the calculation order is a list of its own, changed
// through RemoveFromCalculationOrder. A field that is a kid is not found here and gives false.
bool AcroForm::RemoveRootField(const std::shared_ptr<FormField>& field)
{
    auto at = std::find(m_roots.begin(), m_roots.end(), field);
    if (at == m_roots.end())
        return false;
    // Only a field with an object can stand in a Fields array already written. One created and
    // removed before it got an object leaves nothing for Save to replace.
    if (field->GetObject())
        m_listedRootRemoved = true;
    m_roots.erase(at);
    return true;
}

// Puts the field back at the end, not at its former place. Null, or a field that is already a
// root, is refused, so a root cannot be listed twice this way.
bool AcroForm::RestoreRootField(const std::shared_ptr<FormField>& field)
{
    if (!field || std::find(m_roots.begin(), m_roots.end(), field) != m_roots.end())
        return false;
    m_roots.push_back(field);
    field->SetModified(true);
    return true;
}

// A field without a calculate action is not entered. A new entry goes last, after the fields
// already in the order.
void AcroForm::AddToCalculationOrder(const std::shared_ptr<FormField>& field)
{
    if (field && field->GetAdditionalActions().calculate->GetFirstAction())
        m_calculationOrder.push_back(field);
}

// Erases the first entry for the field and does nothing when it has none.
void AcroForm::RemoveFromCalculationOrder(const std::shared_ptr<FormField>& field)
{
    auto at = std::find(m_calculationOrder.begin(), m_calculationOrder.end(), field);
    if (at != m_calculationOrder.end())
        m_calculationOrder.erase(at);
}

CAString AcroForm::NewFieldName(const char* prefix) const
{
    // Counting from the number of roots keeps the names a form that never removes a root has
    // always had; a name already taken moves on to the next number.
    for (size_t number = m_roots.size();; ++number) {
        // With two roots named "T0" and "T2" and the prefix "T", counting starts at 2; "T2" is
        // taken, so "T3" is returned. The loop ends because finitely many roots can occupy only
        // finitely many numbers.
        const CAString name = CAString(prefix) + CAString(std::to_string(number));
        if (std::none_of(m_roots.begin(), m_roots.end(),
                         [&](const auto& root) { return root->GetPartialName() == name; }))
            return name;
    }
}

// Gives the new field its owner: the parent's kids or, without a parent, the roots. The
// constructor received the parent as a plain pointer, which must be the same parent passed here.
std::shared_ptr<FormField> AcroForm::Adopt(std::shared_ptr<FormField> field,
                                           const std::shared_ptr<FormField>& parent)
{
    if (parent)
        parent->AddKid(field);
    else
        m_roots.push_back(field);
    field->SetModified(true);
    return field;
}

// The name is made before Adopt adds the field, so the count in NewFieldName does not include it:
// in a form with three roots the numbering starts at 3. The other Create methods work the same
// way.
std::shared_ptr<FormField> AcroForm::CreateTextField(const std::shared_ptr<FormField>& parent, uint32_t flags)
{
    return Adopt(std::make_shared<TextFormField>(this, parent.get(), NewFieldName(kTextPrefix), flags),
                 parent);
}

std::shared_ptr<FormField> AcroForm::CreateChoiceField(const std::shared_ptr<FormField>& parent,
                                                       uint32_t flags)
{
    return Adopt(std::make_shared<ChoiceFormField>(this, parent.get(), NewFieldName(kChoicePrefix), flags),
                 parent);
}

std::shared_ptr<FormField> AcroForm::CreateButtonField(const std::shared_ptr<FormField>& parent,
                                                       uint32_t flags)
{
    return Adopt(std::make_shared<ButtonFormField>(this, parent.get(), NewFieldName(kButtonPrefix), flags),
                 parent);
}

std::shared_ptr<FormField> AcroForm::CreateSignatureField(const std::shared_ptr<FormField>& parent)
{
    return Adopt(std::make_shared<SignatureFormField>(this, parent.get(), NewFieldName(kSignaturePrefix), 0),
                 parent);
}

// Walks the whole tree with a stack of its own instead of recursion, so depth costs no call stack,
// and stops at the first signed field. The pointers are borrowed from the tree, which must not
// change meanwhile.
bool AcroForm::HasSignedFields() const
{
    std::vector<const FormField*> pending;
    for (const std::shared_ptr<FormField>& root : m_roots)
        pending.push_back(root.get());
    while (!pending.empty()) {
        const FormField* field = pending.back();
        pending.pop_back();
        if (const auto* signature = dynamic_cast<const SignatureFormField*>(field);
            signature && signature->IsSigned())
            return true;
        for (const std::shared_ptr<FormField>& kid : field->GetKids())
            pending.push_back(kid.get());
    }
    return false;
}

bool AcroForm::FileMustAppend(CPDF_File& file, bool searchTable)
{
    // The qualifier is needed: inside the class the plain name finds this member first and hides
    // the namespace function.
    return searchTable ? RevisionsHoldSignatures(file) : Zelk::FileMustAppend(file);
}

void AcroForm::ValidateSignatures()
{
    // The whole tree, not only the roots: signature fields often sit below a grouping field.
    std::vector<FormField*> pending;
    for (const std::shared_ptr<FormField>& root : m_roots)
        pending.push_back(root.get());
    // Fields whose signatures are the same object can share one validator through SharedValidator;
    // the set makes it run once per call.
    std::set<SignatureValidator*> validated;
    while (!pending.empty()) {
        FormField* field = pending.back();
        pending.pop_back();
        if (auto* signature = dynamic_cast<SignatureFormField*>(field))
            if (SignatureValidator* validator = signature->GetSignatureValidator())
                if (validated.insert(validator).second)
                    validator->Validate();
        for (const std::shared_ptr<FormField>& kid : field->GetKids())
            pending.push_back(kid.get());
    }
}

// The first request for a signature object builds its validator from data and file; later ones
// with the same number and generation get that validator, and their data is not used. Two fields
// that both refer to object 20, generation 0, so share one result.
std::shared_ptr<SignatureValidator> AcroForm::SharedValidator(const PDFObjectReference& signature,
                                                              const SignatureData& data, CPDF_File& file)
{
    // A reference to the map's slot, created empty on first use, so the assignment below also
    // stores the validator.
    std::shared_ptr<SignatureValidator>& validator =
        m_validators[{signature.GetObjectNumber(), signature.GetGeneration()}];
    if (!validator)
        validator = std::make_shared<SignatureValidator>(data, file, &signature);
    return validator;
}

// A root counts as listed by its full shown name or by its object number; either is enough. Fields
// below the root are not compared.
bool AcroForm::IsListed(const FormField& root, const ActionFieldSelection& fields) const
{
    const CUString name = root.GetDisplayName();
    if (std::find(fields.names.begin(), fields.names.end(), name) != fields.names.end())
        return true;
    // A field without an object yet cannot be named by number.
    const PDFObjectReference* object = root.GetObject();
    return object && std::find(fields.objectNumbers.begin(), fields.objectNumbers.end(),
                               object->GetObjectNumber()) != fields.objectNumbers.end();
}

// With include set the listed roots are reset, otherwise the others. For roots A, B and C and a
// list of A, include resets A and returns 1; without it B and C are reset and the result is 2. An
// empty list without include therefore resets every root.
int32_t AcroForm::ResetFields(const ActionFieldSelection& fields, bool include)
{
    int32_t reset = 0;
    for (const std::shared_ptr<FormField>& root : m_roots) {
        if (IsListed(*root, fields) == include) {
            root->Reset();
            ++reset;
        }
    }
    return reset;
}

FdfImportReport AcroForm::ImportFdf(const FdfDocument& data)
{
    // A value goes into the field as typed, so that every widget shows it (a value stored alone
    // would leave the widgets showing, and a save writing, the old text). Fields without a value
    // of their own are left alone.
    // A list box that takes several selections takes an array whole; any other field its first
    // value.
    auto import = [](auto& self, FormField& field, const FdfField& entry) -> bool {
        // Signatures and push buttons take no value from the data, so an entry that names one ends
        // up among the skipped.
        if (field.GetKind() == FormField::kSignature ||
            (field.GetKind() == FormField::kButton && (field.GetFlags() & FieldFlags::kPushButton)))
            return false;
        // A plain field passes the entry on to its kids and counts as imported when at least one
        // of them took it.
        if (field.GetKind() == FormField::kPlain) {
            bool any = false;
            for (const std::shared_ptr<FormField>& kid : field.GetKids())
                any = self(self, *kid, entry) || any;
            return any;
        }
        auto* choice = dynamic_cast<ChoiceFormField*>(&field);
        if (choice && choice->IsMultiSelect())
            choice->SetValuesFrom(entry.values, nullptr);
        else
            field.SetValueFrom(entry.values.empty() ? CUString() : entry.values.front(), nullptr);
        field.SetModified(true);
        return true;
    };
    FdfImportReport report;
    for (const FdfField& entry : data.GetFields()) {
        // Found by shown name, since the entry's name is text rather than the bytes of a partial
        // name.
        const std::shared_ptr<FormField> field = FindShownField(entry.name);
        if (field && import(import, *field, entry))
            report.imported.push_back(entry.name);
        else
            report.skipped.push_back(entry.name);
    }
    return report;
}

// Collects the end fields that carry values: a field with kids contributes its kids and not
// itself, and a signature without kids is left out. A group with kids "street" and "city", where
// "city" has kNoExport, gives "street" alone. The pointers are borrowed and hold as long as the
// fields do.
std::vector<const FormField*> AcroForm::ExportedFields(const FormField& field)
{
    std::vector<const FormField*> exported;
    // Depth first; a field excluded from export takes its kids with it.
    auto walk = [&](auto& self, const FormField& at) -> void {
        if (at.GetFlags() & FieldFlags::kNoExport)
            return;
        if (!at.GetKids().empty()) {
            for (const std::shared_ptr<FormField>& kid : at.GetKids())
                self(self, *kid);
        } else if (at.GetKind() != FormField::kSignature) {
            exported.push_back(&at);
        }
    };
    walk(walk, field);
    return exported;
}

// Appends to text, each pair closed by "&", the last one included, so that the output of several
// roots can follow on directly. A list "n" with 1 and 2 selected gives "n=1&n=2&"; a choice field
// without values adds nothing.
void AcroForm::ExportFieldUrlEncoded(std::string& text, const FormField& field, const std::string& codePage)
{
    // Names are escaped like values: a name holding "&", "=" or "%" would otherwise break the
    // text into other pairs.
    // A multiple selection is one pair per selected value, as an HTML form submits it.
    for (const FormField* exported : ExportedFields(field)) {
        // Encoded first and escaped second, so that the escapes stand for the bytes of the code
        // page.
        const std::string name(
            EscapeUrlText(FormDataText::Encode(exported->GetDisplayName(), codePage)).View());
        for (const CUString& value : ExportedValues(*exported)) {
            text += name;
            text += '=';
            text += EscapeUrlText(FormDataText::Encode(value, codePage)).View();
            text += '&';
        }
    }
}

void AcroForm::ExportFieldFdf(FdfDocument& document, const FormField& field)
{
    for (const FormField* exported : ExportedFields(field)) {
        std::vector<CUString> values = ExportedValues(*exported);
        // Exactly one value is stored as a plain value. None or several become an array, so an
        // empty selection is still recorded under the field's name.
        if (values.size() == 1) {
            document.SetValue(exported->GetDisplayName(), values.front());
            continue;
        }
        FdfField entry;
        entry.name = exported->GetDisplayName();
        entry.kind = FdfField::Kind::Array;
        entry.values = std::move(values);
        document.SetValue(entry);
    }
}

// A choice field gives its list, which may be empty; any other field gives exactly one value, even
// an empty one, and so still appears in an export, as "name=&" in URL text.
std::vector<CUString> AcroForm::ExportedValues(const FormField& field)
{
    if (const auto* choice = dynamic_cast<const ChoiceFormField*>(&field))
        return choice->GetValues();
    return {field.GetValue()};
}

CAString AcroForm::ExportUrlEncoded(const ActionFieldSelection& fields, bool include) const
{
    // Looked up once, so that names and values of the whole text share one encoding.
    const std::string codePage = FormDataText::ConfiguredCodePage();
    std::string text;
    for (const std::shared_ptr<FormField>& root : m_roots)
        if (IsListed(*root, fields) == include)
            ExportFieldUrlEncoded(text, *root, codePage);
    return CAString(std::move(text));
}

// Chooses roots by the same rule as ResetFields; kNoExport is then applied inside each chosen
// root. The caller owns the new document.
std::unique_ptr<FdfDocument> AcroForm::ExportFdf(const ActionFieldSelection& fields, bool include) const
{
    std::unique_ptr<FdfDocument> document = FdfDocument::Create();
    for (const std::shared_ptr<FormField>& root : m_roots)
        if (IsListed(*root, fields) == include)
            ExportFieldFdf(*document, *root);
    return document;
}

} // namespace Zelk

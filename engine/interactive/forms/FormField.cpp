/*
 * Keeps a tree of form fields in step with the PDF objects behind it. Load reads a field's
 * dictionary and descends through Kids, turning entries that are fields into kids and remembering
 * the other references; widgets are attached later through CreatePlainWidget or AddWidget. Setters
 * mark the field and its ancestors modified, and WriteObject walks down from a marked field,
 * rebuilding dictionaries from what the file holds. A field with a single widget and no kids may
 * share one dictionary with it, which decides where the field is written and whether Kids exists.
 * Derived types add their own entries by overriding Load and Save.
 */
#include "engine/interactive/forms/FormField.h"

#include <algorithm>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

// The entries a field writes itself; a rewritten dictionary drops what it held under them. AA is
// not among them: only the field's triggers in it are the field's.
constexpr const char* kModelledKeys[] = {"T", "TU", "TM", "Ff", "Kids", "Parent"};

// The trigger keys of a field's AA, in the order they are written.
constexpr const char* kTriggerKeys[] = {"K", "F", "V", "C"};

// The item after the given one in the list; null after the last and for one not in the list.
template <class T> std::shared_ptr<T> ItemAfter(const std::vector<std::shared_ptr<T>>& list, const T* item)
{
    // The search compares addresses, so an equal but distinct object is not found. The test for
    // the end comes before the increment, since an end iterator must not be advanced.
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& held) { return held.get() == item; });
    if (at == list.end() || ++at == list.end())
        return nullptr;
    return *at;
}

ActionCatalog CatalogOf(const AcroForm* form)
{
    return form ? form->GetCatalog() : ActionCatalog{};
}

// Maps a position in kTriggerKeys to the field's action tree: 0 is K, 1 is F, 2 is V, and 3 falls
// to the default, C. The order here and in kTriggerKeys must stay the same, or actions would be
// read from one trigger and saved under another. A new key also needs the loops that count to 4
// changed.
std::shared_ptr<PDFActionTree>* TriggerTree(FieldAdditionalActions& actions, int index)
{
    switch (index) {
    case 0:
        return &actions.keystroke;
    case 1:
        return &actions.format;
    case 2:
        return &actions.validate;
    default:
        return &actions.calculate;
    }
}

} // namespace

FormField::FormField(AcroForm* form, FormField* parent) : m_parent(parent), m_form(form)
{
    // The four trees are made here even when the field has no actions, because Load and
    // WriteObject dereference them without a test. A null form is accepted at this point and gives
    // them an empty catalog.
    const ActionCatalog catalog = CatalogOf(form);
    for (int i = 0; i < 4; ++i)
        *TriggerTree(m_actions, i) = std::make_shared<PDFActionTree>(catalog);
}

FormField::FormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags)
    : FormField(form, parent)
{
    m_partialName = partialName;
    m_flags = flags;
}

FormField::~FormField() = default;

// The form must not be null here, though the constructor takes a null one. GetReference and
// WriteObject come through this method, so a field without a form cannot be written.
CPDF_File& FormField::File() const
{
    return m_form->GetFile();
}

void FormField::SetValueFrom(const CUString&, WidgetAnnotation*) {}

// The base field holds no value of its own and hands the text down to its kids, so setting a group
// sets the fields below it. Types with a value override this, as ChoiceFormField does.
void FormField::SetValue(const CUString& value)
{
    for (const std::shared_ptr<FormField>& kid : m_kids)
        kid->SetValue(value);
}

CUString FormField::GetValue() const
{
    return CUString();
}

void FormField::Reset()
{
    for (const std::shared_ptr<FormField>& kid : m_kids)
        kid->Reset();
}

void FormField::Save(PDFObjectDictionary&) {}

std::shared_ptr<WidgetAnnotation> FormField::CreateWidget(const PDFObjectReference&, FieldLoader&, Document*)
{
    return nullptr;
}

// Builds a widget for an annotation of the file and attaches it once it has loaded; null when
// there is no document or catalog, or the reference leads to no dictionary. A null make gives a
// plain WidgetAnnotation. The field must already be held by a shared pointer, as shared_from_this
// needs one. Unlike AddWidget, this does not mark the field modified.
std::shared_ptr<WidgetAnnotation> FormField::CreatePlainWidget(const PDFObjectReference& annotation,
                                                               Document* document, WidgetMaker make)
{
    CPDF_Root* catalog =
        document && document->GetPDFDocument() ? document->GetPDFDocument()->GetRoot() : nullptr;
    if (!catalog)
        return nullptr;
    const std::shared_ptr<PDFObject> object = document->GetFile().LoadObjByRef(annotation);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return nullptr;
    std::shared_ptr<WidgetAnnotation> widget =
        make ? make(*document, *catalog) : std::make_shared<WidgetAnnotation>(*document, *catalog);
    // The field is set before Load runs, so the widget has it while reading its dictionary.
    widget->SetField(shared_from_this());
    // A widget the annotation layer cannot read is not attached: saving it would write a
    // dictionary it never read over the file's.
    if (!widget->Load(*dictionary, &annotation))
        return nullptr;
    // The same reference may also stand in m_otherKids from Load; WriteObject lists it once.
    m_widgets.push_back(widget);
    return widget;
}

bool FormField::Load(const PDFObjectReference& reference, FieldLoader& loader)
{
    // Set before the kids are read, because IsWidgetOnly compares a kid's Parent with this number.
    // Without it, a kid widget with a T would be taken for a widget of this field.
    m_object = PDFObjectReference(reference.GetObjectNumber(), reference.GetGeneration());
    CPDF_File& file = *loader.catalog.file;
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    // A reference that leads to no dictionary is not a failure: the field keeps its number and its
    // constructed values.
    if (!dictionary)
        return true;

    const ResolvedObject kids(dictionary->Get("Kids"), file);
    if (const auto* array = kids.As<PDFObjectArray>()) {
        // The depth is raised for this level of kids and lowered after it, so it measures nesting
        // and not the number of fields read. The kids load before this field's own name and flags,
        // so a kid's Load must not rely on those of its parent.
        ++loader.depth;
        for (const std::unique_ptr<PDFObject>& entry : *array) {
            // A reference that yields no field, be it a widget, a field already visited or one too
            // deep, is remembered so that WriteObject can list it again.
            if (std::shared_ptr<FormField> kid = LoadKid(*entry, loader))
                m_kids.push_back(std::move(kid));
            else if (const auto* other = ObjectCast<PDFObjectReference>(entry.get()))
                m_otherKids.emplace_back(other->GetObjectNumber(), other->GetGeneration());
        }
        --loader.depth;
    }

    ResolvedObject(dictionary->Get("T"), file).GetStringBytes(m_partialName);
    const ResolvedObject alternate(dictionary->Get("TU"), file);
    if (dynamic_cast<const PDFObjectString*>(alternate.object))
        m_alternateName = CUString::Create_Text_String(*alternate.object);
    ResolvedObject(dictionary->Get("TM"), file).GetStringBytes(m_mappingName);
    if (const auto* flags =
            dynamic_cast<const PDFObjectNumber*>(ResolvedObject(dictionary->Get("Ff"), file).object))
        m_flags = static_cast<uint32_t>(flags->GetInteger());

    const ResolvedObject actions(dictionary->Get("AA"), file);
    if (const auto* triggers = actions.As<PDFObjectDictionary>()) {
        for (int i = 0; i < 4; ++i) {
            const PDFObject* entry = triggers->Get(kTriggerKeys[i]);
            if (!entry)
                continue;
            const CPDF_Dictionary action(entry, 21, "");
            (*TriggerTree(m_actions, i))->LoadActionChain(action);
        }
    }
    return true;
}

// Reads one Kids entry as a field, or gives null when it is a direct object, too deep, already
// visited, no dictionary, or a widget of this field. Load then decides what to do with a refused
// reference.
std::shared_ptr<FormField> FormField::LoadKid(const PDFObject& entry, FieldLoader& loader)
{
    const auto* reference = ObjectCast<PDFObjectReference>(&entry);
    if (!reference || loader.depth >= FieldLoader::kMaxDepth ||
        loader.visited.count(reference->GetObjectNumber()) != 0)
        return nullptr;
    const std::shared_ptr<PDFObject> object = loader.catalog.file->LoadObjByRef(*reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return nullptr;
    std::shared_ptr<FormField> kid = CreateKid(*dictionary);
    if (!kid)
        return nullptr;
    // The number is entered before the kid's own kids are read. If kid 12 lists 12 again, or a
    // descendant does, the second meeting is refused and the recursion ends. Refused widgets are
    // not entered.
    loader.visited.insert(reference->GetObjectNumber());
    kid->Load(*reference, loader);
    return kid;
}

bool FormField::IsWidgetOnly(const PDFObjectDictionary& dictionary) const
{
    if (dictionary.Get("Kids"))
        return false;
    const auto* subtype = ObjectCast<PDFObjectName>(dictionary.Get("Subtype"));
    if (!subtype || !subtype->GetName().EqualsText("Widget"))
        return false;
    // A widget that repeats its field's FT, or carries a T without naming this field as its
    // Parent, shows this field; it is no field of its own.
    const auto* parent = ObjectCast<PDFObjectReference>(dictionary.Get("Parent"));
    // Under field 7, a widget with a T and Parent 7 0 R is a field of its own. The same widget
    // with no T, or with Parent 9 0 R, belongs to this field. A Parent that is not a reference
    // counts as missing.
    return !dictionary.Get("T") || !parent || !m_object ||
           parent->GetObjectNumber() != m_object->GetObjectNumber();
}

// Picks the class for a kid, with this field as its parent. The widget test comes first, since a
// widget repeating FT would otherwise become a second field. An FT name decides next, and Kids
// alone gives a plain grouping field.
std::shared_ptr<FormField> FormField::CreateKid(const PDFObjectDictionary& dictionary)
{
    if (IsWidgetOnly(dictionary))
        return nullptr;
    CPDF_File& file = *m_form->GetCatalog().file;
    const ResolvedObject type(dictionary.Get("FT"), file);
    if (const auto* name = type.As<PDFObjectName>())
        return CreateFieldOfType(name->GetName(), m_form, this);
    // A kid without a type of its own groups further kids, or is a widget of this field.
    if (dictionary.Get("Kids"))
        return std::make_shared<FormField>(m_form, this);
    return nullptr;
}

void FormField::SetFlags(uint32_t flags)
{
    m_flags = flags;
    MarkModified();
}

void FormField::SetPartialName(const CAString& name)
{
    m_partialName = name;
    MarkModified();
}

void FormField::SetAlternateName(const CUString& name)
{
    m_alternateName = name;
    MarkModified();
}

// Walks up through m_parent and puts each field in front, so the root comes first. The pointers
// are borrowed and hold while the fields live.
std::vector<const FormField*> FormField::ChainFromRoot() const
{
    std::vector<const FormField*> chain;
    for (const FormField* field = this; field; field = field->m_parent)
        chain.insert(chain.begin(), field);
    return chain;
}

CAString FormField::GetFullName() const
{
    CAString name;
    for (const FormField* field : ChainFromRoot()) {
        // The root has no parent and gets no dot before it: root a with kid b gives a.b.
        if (field->m_parent)
            name.AppendChar('.');
        name.Append(field->m_partialName);
    }
    return name;
}

CUString FormField::GetDisplayName() const
{
    CUString name;
    for (const FormField* field : ChainFromRoot()) {
        if (field->m_parent)
            name += u'.';
        // Parts are converted one by one, because a PDF text string may open with its own byte
        // order mark and the joined bytes could not be read as one string.
        name += CUString::Create_Text_String(field->m_partialName.View());
    }
    return name;
}

// True when field and widget can be one object: no kids, one attached widget, and no remembered
// reference to another object. With widget 8 attached, m_otherKids of {8} passes and {8, 9} does
// not. A widget without a reference passes when m_otherKids is empty, so WriteObject tests for the
// reference as well.
bool FormField::SharesWidgetDictionary() const
{
    if (!m_kids.empty() || m_widgets.size() != 1)
        return false;
    // Widgets of the file not attached yet are widgets all the same.
    const PDFObjectReference* widget = m_widgets.front()->GetReference();
    return std::all_of(m_otherKids.begin(), m_otherKids.end(), [&](const PDFObjectReference& other) {
        return widget && other.GetObjectNumber() == widget->GetObjectNumber();
    });
}

void FormField::SetModified(bool modified)
{
    m_modified = modified;
    if (!modified)
        return;
    // The mark goes up to the root because WriteObject returns early at an unmarked field that has
    // an object; a change below one would not be reached. A widget sharing the dictionary is
    // marked along with its field. Clearing, in contrast, touches this field alone.
    for (FormField* field = this; field; field = field->m_parent) {
        field->m_modified = true;
        if (field->SharesWidgetDictionary())
            field->m_widgets.front()->SetModified(true);
    }
}

std::shared_ptr<WidgetAnnotation> FormField::GetFirstWidget() const
{
    return m_widgets.empty() ? nullptr : m_widgets.front();
}

std::shared_ptr<WidgetAnnotation> FormField::GetNextWidget(const WidgetAnnotation* widget) const
{
    return ItemAfter(m_widgets, widget);
}

void FormField::AddWidget(std::shared_ptr<WidgetAnnotation> widget)
{
    if (!widget)
        return;
    m_widgets.push_back(std::move(widget));
    MarkModified();
}

bool FormField::RemoveWidget(const WidgetAnnotation* widget)
{
    auto at =
        std::find_if(m_widgets.begin(), m_widgets.end(), [&](const auto& w) { return w.get() == widget; });
    if (at != m_widgets.end()) {
        // A widget taken out must not come back through the Kids entries as read.
        if (const PDFObjectReference* reference = (*at)->GetReference())
            std::erase_if(m_otherKids, [&](const PDFObjectReference& other) {
                return other.GetObjectNumber() == reference->GetObjectNumber();
            });
        m_widgets.erase(at);
        return true;
    }
    // A widget not held here is looked for in the kids, depth first, ending at the first field
    // that gives it up.
    for (const std::shared_ptr<FormField>& kid : m_kids)
        if (kid->RemoveWidget(widget))
            return true;
    return false;
}

std::shared_ptr<FormField> FormField::GetFirstKid() const
{
    return m_kids.empty() ? nullptr : m_kids.front();
}

std::shared_ptr<FormField> FormField::GetNextKid(const FormField* kid) const
{
    return ItemAfter(m_kids, kid);
}

// Looks at direct kids and compares the name's bytes exactly; of several with the same name the
// first is returned.
std::shared_ptr<FormField> FormField::FindKid(std::string_view partialName) const
{
    for (const std::shared_ptr<FormField>& kid : m_kids)
        if (kid->m_partialName.View() == partialName)
            return kid;
    return nullptr;
}

// The kid's m_parent is not changed here, so it must have been constructed with this field as its
// parent. Its full name, its modified marks and its Parent entry all follow that pointer.
void FormField::AddKid(std::shared_ptr<FormField> kid)
{
    if (!kid)
        return;
    m_kids.push_back(std::move(kid));
    MarkModified();
}

// Returns the position the kid had, which InsertKid can take to put it back in place, or -1 when
// it is not a direct kid. The list may hold the last shared pointer, so the caller needs its own
// to go on using the kid.
int32_t FormField::RemoveKid(const FormField* kid)
{
    auto at = std::find_if(m_kids.begin(), m_kids.end(), [&](const auto& k) { return k.get() == kid; });
    if (at == m_kids.end())
        return -1;
    const auto index = static_cast<int32_t>(at - m_kids.begin());
    // A kid taken out must not come back through the Kids entries as read.
    if (const PDFObjectReference* reference = kid->GetObject())
        std::erase_if(m_otherKids, [&](const PDFObjectReference& other) {
            return other.GetObjectNumber() == reference->GetObjectNumber();
        });
    m_kids.erase(at);
    MarkModified();
    return index;
}

void FormField::InsertKid(size_t index, std::shared_ptr<FormField> kid)
{
    if (!kid)
        return;
    // An index past the end is brought down to the count: 9 in a list of 3 appends at 3.
    m_kids.insert(m_kids.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_kids.size())),
                  std::move(kid));
    MarkModified();
}

// Gives the field an object number on demand. A field with none gets an empty dictionary in the
// file as a placeholder and is marked modified, so that a later WriteObject fills it.
PDFObjectReference FormField::GetReference()
{
    if (!m_object) {
        m_object = *File().Add_Object(std::make_shared<PDFObjectDictionary>());
        MarkModified();
    }
    return *m_object;
}

std::shared_ptr<FormField> FormField::FindFieldByObject(const PDFObjectReference& reference)
{
    for (const std::shared_ptr<FormField>& kid : m_kids) {
        // GetReference adds a placeholder object for a kid that has none, so a search can change
        // the file and mark fields modified.
        if (kid->GetReference().GetObjectNumber() == reference.GetObjectNumber())
            return kid;
        if (std::shared_ptr<FormField> found = kid->FindFieldByObject(reference))
            return found;
    }
    return nullptr;
}

// Writes the field and its kids and returns the reference under which it now stands, which may
// differ from the one it had. Callers must use the returned reference.
PDFObjectReference FormField::WriteObject()
{
    // An unmodified field is skipped together with everything below it, which relies on
    // SetModified marking the ancestors.
    if (!m_modified && m_object)
        return *m_object;
    CPDF_File& file = File();

    // The dictionary as read is the start, so that what the field does not model stays.
    std::shared_ptr<PDFObjectDictionary> stored;
    if (m_object)
        if (auto* read = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(*m_object).get()))
            stored = CloneAs(*read);
    // Decided once, before m_object changes below, since the same answer later rules out Kids.
    const bool shared = SharesWidgetDictionary() && m_widgets.front()->GetReference();
    std::shared_ptr<PDFObjectDictionary> dictionary;
    if (shared) {
        const PDFObjectReference& widget = *m_widgets.front()->GetReference();
        if (auto* read = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(widget).get()))
            dictionary = CloneAs(*read);
        else
            dictionary = std::make_shared<PDFObjectDictionary>();
        // The field's own dictionary, when it had another, gives what the widget's lacks.
        if (stored && m_object->GetObjectNumber() != widget.GetObjectNumber())
            for (const auto& [key, value] : *stored)
                if (!dictionary->Get(key))
                    dictionary->Set(key, *value);
        // The field moves to the widget's object, so its parent lists that number from now on.
        m_object = widget;
    } else {
        // Say field 12 was merged with widget 12 and a second widget was added: 12 stays the
        // widget's, and the field starts from an empty dictionary under a new number.
        const bool ownedByWidget =
            m_object && std::any_of(m_widgets.begin(), m_widgets.end(), [&](const auto& w) {
                return w->GetReference() &&
                       w->GetReference()->GetObjectNumber() == m_object->GetObjectNumber();
            });
        if (ownedByWidget) {
            // The field shared its widget's dictionary and no longer can: it takes an object of
            // its own and leaves the widget's.
            m_object.reset();
            stored.reset();
        }
        dictionary = stored ? stored : std::make_shared<PDFObjectDictionary>();
    }
    // Keys go before they are set again, so a name or flag that was cleared does not survive from
    // the dictionary as read.
    for (const char* key : kModelledKeys)
        dictionary->Detach(key);

    if (!m_partialName.IsEmpty())
        dictionary->Set(CAString("T"), std::make_unique<PDFObjectLiteral>(m_partialName));
    if (!m_alternateName.IsEmpty())
        dictionary->Set(CAString("TU"), std::make_unique<PDFObjectLiteral>(m_alternateName));
    if (!m_mappingName.IsEmpty())
        dictionary->Set(CAString("TM"), std::make_unique<PDFObjectLiteral>(m_mappingName));
    if (m_flags != 0)
        dictionary->Set(CAString("Ff"), std::make_unique<PDFObjectInt>(m_flags));
    // A widget merged with the field holds its own triggers (E, X, D, U, Fo, Bl, ...) in the same
    // AA: they stay as read, and only the field's are written anew.
    std::unique_ptr<PDFObjectDictionary> triggers;
    if (const auto* read = ResolvedObject(dictionary->Get("AA"), file).As<PDFObjectDictionary>())
        triggers = CloneAs(*read);
    else
        triggers = std::make_unique<PDFObjectDictionary>();
    for (const char* key : kTriggerKeys)
        triggers->Detach(key);
    for (int i = 0; i < 4; ++i)
        if (std::shared_ptr<PDFObjectReference> first = (*TriggerTree(m_actions, i))->SaveChain())
            triggers->Set(CAString(kTriggerKeys[i]), *first);
    if (triggers->Count() > 0)
        dictionary->Set(CAString("AA"), std::move(triggers));
    else
        dictionary->Detach("AA");
    // The derived type writes its entries into a dictionary that still holds the old ones, so Save
    // has to detach what it no longer wants.
    Save(*dictionary);
    if (m_parent)
        dictionary->Set(CAString("Parent"), m_parent->GetReference());

    if (!shared) {
        auto kids = std::make_unique<PDFObjectArray>();
        std::set<uint32_t> listed;
        for (const std::shared_ptr<FormField>& kid : m_kids) {
            // The kid is written before it is listed, as writing can change its number. It also
            // asks this field for its reference to fill Parent, which may give this field its
            // object in the middle of the write.
            const PDFObjectReference written = kid->WriteObject();
            listed.insert(written.GetObjectNumber());
            kids->AddClone(written);
        }
        // Widgets follow the kids, then the remembered references; the set drops repeats. Widget 8
        // with m_otherKids of {8, 9} gives 8 and 9. A widget without a reference cannot be listed.
        for (const std::shared_ptr<WidgetAnnotation>& widget : m_widgets)
            if (const PDFObjectReference* reference = widget->GetReference())
                if (listed.insert(reference->GetObjectNumber()).second)
                    kids->AddClone(*reference);
        for (const PDFObjectReference& other : m_otherKids)
            if (listed.insert(other.GetObjectNumber()).second)
                kids->AddClone(other);
        if (kids->Count() > 0)
            dictionary->Set(CAString("Kids"), std::move(kids));
    }

    // Tested this late because a kid may have had the placeholder made above; the finished
    // dictionary then replaces it instead of becoming a second object.
    if (m_object)
        file.Replace_Object(m_object->GetObjectNumber(), dictionary);
    else
        m_object = *file.Add_Object(dictionary);
    // Cleared last, since making that placeholder marks this field again.
    m_modified = false;
    return *m_object;
}

} // namespace Zelk

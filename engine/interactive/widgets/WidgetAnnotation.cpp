/*
 * Loads a form widget's dictionary into members, writes them back, and rebuilds the widget's
 * appearance when a property changes. Load lays what it finds over the values the members already
 * hold; SaveSubtype starts from the base class's dictionary, replaces the keys modelled here and
 * ties the widget to its field. Property setters mostly end in Rebuild, which drops the selected
 * appearance before BuildAppearance makes another. Text styling takes a round trip:
 * ParseDefaultAppearance runs a DA string as content to obtain graphics and text state,
 * ApplyTextAttributes changes those states, and WriteDefaultAppearance turns them back into
 * operators. ResourcesFor supplies the resources for all three steps.
 */
#include "engine/interactive/widgets/WidgetAnnotation.h"

#include <cmath>
#include <iterator>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Name_Tree.h"
#include "engine/document/structure/PDF_Names.h"
#include "engine/document/structure/PDF_Root.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/resources/Resource.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The keys this class writes; a rewrite replaces them and keeps every other key of the widget's
// dictionary. Parent is not among them: it is written only for a widget of another object than
// its field's, and a widget merged with its field keeps the Parent of the field.
constexpr const char* kWidgetKeys[] = {"Subtype", "H", "MK", "A", "AA", "BS"};
// Indexed by icon kind, 0 to 2, in step with m_icons; loading and saving both rely on this order,
// so reordering one side would swap the icons.
constexpr const char* kIconKeys[] = {"I", "RI", "IX"};
// The entries of MK and IF the widget models; others stay as read.
constexpr const char* kCharacteristicsKeys[] = {"R", "BC", "BG", "CA", "RC", "AC",
                                                "I", "RI", "IX", "IF", "TP"};
// The A here is the icon's position inside IF, not the widget's action, which is the A of
// kWidgetKeys.
constexpr const char* kIconFitKeys[] = {"SW", "S", "A", "FB"};

// A copy of the dictionary the key holds (a reference is loaded first); an empty one when the
// dictionary is null or the key holds no dictionary.
std::unique_ptr<PDFObjectDictionary> CopyOfEntry(const PDFObjectDictionary* dictionary, const char* key,
                                                 CPDF_File& file)
{
    if (dictionary)
        if (const PDFObject* value = dictionary->Get(key)) {
            const ResolvedObject held(value, file);
            // Callers detach keys from the result, so they get a clone and the loaded dictionary
            // keeps its entries.
            if (const auto* entry = held.As<PDFObjectDictionary>())
                return CloneAs(*entry);
        }
    return std::make_unique<PDFObjectDictionary>();
}

// Bundles what an action tree needs to resolve destinations. The file and the Dests tree go in by
// address, so both must outlive the trees built from them.
ActionCatalog CatalogOf(CPDF_File& file, CPDF_Root& root)
{
    return ActionCatalog{&file, &root.GetNames().GetTree(CPDF_Names::kDests), root.GetNamedDestinations()};
}

// Null for a null object as well as for one of another type, so callers treat a missing caption
// and a wrongly typed one alike.
const PDFObjectString* AsString(const PDFObject* object)
{
    return dynamic_cast<const PDFObjectString*>(object);
}

// A name's first character as its code, or keep the value for anything else.
void ReadFirstCharacter(const PDFObject* object, int32_t& value)
{
    // Only the first letter counts: a name P and a longer one starting with P both give 80. Going
    // through unsigned char keeps bytes above 127 positive, so 0xC1 becomes 193 and not -63.
    const auto* name = ObjectCast<PDFObjectName>(object);
    if (name && !name->GetName().IsEmpty())
        value = static_cast<unsigned char>(name->GetName().GetData()[0]);
}

// Leaves the value as it was when the key is absent or holds no number, so the member's initial
// value serves as the default.
void ReadInteger(const PDFObject* object, int32_t& value)
{
    if (const auto* number = dynamic_cast<const PDFObjectNumber*>(object))
        value = static_cast<int32_t>(number->GetInteger());
}

// The reverse of ReadFirstCharacter: 65 becomes the name A. Just the low byte of the code is kept.
std::unique_ptr<PDFObjectName> OneCharacterName(int32_t code)
{
    const char text[2] = {static_cast<char>(code), '\0'};
    return std::make_unique<PDFObjectName>(text);
}

} // namespace

// The action tree and one tree per trigger exist from the start, so Load and SaveSubtype can use
// them without testing for null; a tree without actions is simply one whose chain was not loaded.
WidgetAnnotation::WidgetAnnotation(Document& document, CPDF_Root& catalog)
    : Annotation(kWidget, document), m_catalog(catalog)
{
    const ActionCatalog actions = CatalogOf(document.GetFile(), catalog);
    m_action = std::make_shared<PDFActionTree>(actions);
    for (std::shared_ptr<PDFActionTree>& trigger : m_additionalActions.triggers)
        trigger = std::make_shared<PDFActionTree>(actions);
}

WidgetAnnotation::~WidgetAnnotation() = default;

// Keys that are absent leave their members alone rather than resetting them, so this expects a
// freshly constructed widget. It fails when the base class refuses the dictionary or when MK is
// present but is no dictionary; an H, A, AA or BS of the wrong kind is passed over.
bool WidgetAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!Annotation::Load(dictionary, reference))
        return false;
    CPDF_File& file = GetDocument().GetFile();

    // A negative result means no usable mode was read, and the highlight already held stays.
    if (const int32_t mode = ReadHighlightMode(dictionary.Get("H"), kHighlightToggle); mode >= 0)
        m_highlight = mode;

    if (const PDFObject* value = dictionary.Get("MK")) {
        const ResolvedObject characteristics(value, file);
        const auto* mk = characteristics.As<PDFObjectDictionary>();
        // By now the base class and the highlight have been loaded, so a widget whose Load
        // returned false may be partly filled.
        if (!mk)
            return false;
        LoadAppearanceCharacteristics(*mk);
    }

    if (const PDFObject* action = dictionary.Get("A")) {
        // The resolved object serves only to check the type. The chain is loaded from the value as
        // it stands in the dictionary, which may still be a reference.
        const ResolvedObject held(action, file);
        if (ObjectCast<PDFObjectDictionary>(held.object))
            m_action->LoadActionChain(CPDF_Dictionary(action, 21, ""));
    }

    if (const PDFObject* value = dictionary.Get("AA")) {
        const ResolvedObject held(value, file);
        // Triggers and kKeys share one index, here and in SaveSubtype. Keys of AA outside kKeys
        // are not read; saving carries them over from the loaded dictionary.
        if (const auto* triggers = held.As<PDFObjectDictionary>())
            for (int32_t i = 0; i < WidgetAdditionalActions::kTriggerCount; ++i)
                if (const PDFObject* entry = triggers->Get(WidgetAdditionalActions::kKeys[i]))
                    m_additionalActions.triggers[i]->LoadActionChain(CPDF_Dictionary(entry, 21, ""));
    }

    if (const PDFObject* style = dictionary.Get("BS")) {
        const ResolvedObject held(style, file);
        // Without a BS dictionary m_borderStyle stays null, and that null is what sends
        // GetBorderWidth and GetBorderStyle to the base class's border.
        if (const auto* styleDictionary = held.As<PDFObjectDictionary>()) {
            m_borderStyle = std::make_shared<BorderStyle>();
            m_borderStyle->Load(*styleDictionary);
        }
    }
    return true;
}

void WidgetAnnotation::LoadAppearanceCharacteristics(const PDFObjectDictionary& mk)
{
    ReadInteger(mk.Get("R"), m_rotation);
    // Colours and icons are built through the repository, so without one they are skipped while
    // rotation, captions, icon fit and text position are still read. An icon resource that is no
    // form leaves its slot null.
    if (Repository* repository = GetDocument().GetRepository()) {
        if (PDFObject* color = mk.Get("BC"))
            m_borderColor = Color::FromArray(color, *repository);
        if (PDFObject* color = mk.Get("BG"))
            m_backgroundColor = Color::FromArray(color, *repository);
        for (int32_t kind = 0; kind < 3; ++kind)
            if (PDFObject* icon = mk.Get(kIconKeys[kind]))
                m_icons[kind] =
                    std::dynamic_pointer_cast<XObjectForm>(repository->GetResource(icon, ERK_XObject, 0));
    }
    if (const PDFObjectString* caption = AsString(mk.Get("CA")))
        m_normalCaption = CUString::Create_Text_String(*caption);
    if (const PDFObjectString* caption = AsString(mk.Get("RC")))
        m_rolloverCaption = CUString::Create_Text_String(*caption);
    if (const PDFObjectString* caption = AsString(mk.Get("AC")))
        m_downCaption = CUString::Create_Text_String(*caption);
    if (const PDFObject* fit = mk.Get("IF"))
        LoadIconFit(*fit);
    ReadInteger(mk.Get("TP"), m_textPosition);
}

// Each entry is judged by itself: one of the wrong type keeps the current value and does not stop
// the others from being read.
void WidgetAnnotation::LoadIconFit(const PDFObject& value)
{
    const ResolvedObject held(&value, GetDocument().GetFile());
    const auto* fit = held.As<PDFObjectDictionary>();
    if (!fit)
        return;
    ReadFirstCharacter(fit->Get("SW"), m_scaleWhen);
    ReadFirstCharacter(fit->Get("S"), m_scaleType);
    // A position of anything but two numbers keeps the centre.
    if (const auto* position = ObjectCast<PDFObjectArray>(fit->Get("A"))) {
        const auto* x = dynamic_cast<const PDFObjectNumber*>(position->At(0));
        const auto* y = dynamic_cast<const PDFObjectNumber*>(position->At(1));
        if (x && y) {
            m_iconPosition[0] = x->GetReal();
            m_iconPosition[1] = y->GetReal();
        }
    }
    if (const auto* bounds = ObjectCast<PDFObjectBool>(fit->Get("FB")))
        m_fitBounds = bounds->GetValue();
}

// Builds the MK dictionary from the members, with IF nested in it. The result may be empty, in
// which case SaveSubtype writes no MK.
std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveAppearanceCharacteristics()
{
    // Entries of MK and IF the widget does not model stay as read.
    CPDF_File& file = GetDocument().GetFile();
    std::unique_ptr<PDFObjectDictionary> mk = CopyOfEntry(GetLoadedDictionary(), "MK", file);
    // IF has to be copied before the loop below detaches it from mk; afterwards its entries that
    // are not modelled would be gone.
    std::unique_ptr<PDFObjectDictionary> fit = CopyOfEntry(mk.get(), "IF", file);
    // Detaching first lets a value disappear: a rotation read as 90 and since set to 0 is not
    // written below, and without this the old R of 90 would survive from the copy.
    for (const char* key : kCharacteristicsKeys)
        mk->Detach(key);
    for (const char* key : kIconFitKeys)
        fit->Detach(key);
    if (m_rotation != 0)
        mk->Set(CAString("R"), std::make_unique<PDFObjectInt>(int64_t{m_rotation}));
    if (m_borderColor)
        mk->Set(CAString("BC"), m_borderColor->ToPDFArray());
    if (m_backgroundColor)
        mk->Set(CAString("BG"), m_backgroundColor->ToPDFArray());
    const std::pair<const char*, const CUString*> captions[] = {
        {"CA", &m_normalCaption}, {"RC", &m_rolloverCaption}, {"AC", &m_downCaption}};
    for (const auto& [key, caption] : captions)
        if (!caption->IsEmpty())
            mk->Set(CAString(key), std::make_unique<PDFObjectLiteral>(*caption));
    if (Repository* repository = GetDocument().GetRepository())
        for (int32_t kind = 0; kind < 3; ++kind)
            if (m_icons[kind])
                if (std::unique_ptr<PDFObject> saved = m_icons[kind]->Save(*repository)) {
                    // The reference is read before the object is moved into mk. Registering ties
                    // the object number the icon was saved under to the live form. An icon saved
                    // as something other than a reference has no number to register.
                    if (const auto* reference = ObjectCast<PDFObjectReference>(saved.get()))
                        repository->Register(reference->GetObjectNumber(), m_icons[kind]);
                    mk->Set(CAString(kIconKeys[kind]), std::move(saved));
                }

    if (m_scaleWhen != 'N')
        fit->Set(CAString("SW"), OneCharacterName(m_scaleWhen));
    if (m_scaleType != 'P')
        fit->Set(CAString("S"), OneCharacterName(m_scaleType));
    if (m_iconPosition[0] != 0.5f || m_iconPosition[1] != 0.5f) {
        auto position = std::make_unique<PDFObjectArray>();
        position->Add(std::make_unique<PDFObjectReal>(m_iconPosition[0]));
        position->Add(std::make_unique<PDFObjectReal>(m_iconPosition[1]));
        fit->Set(CAString("A"), std::move(position));
    }
    if (m_fitBounds)
        fit->Set(CAString("FB"), std::make_unique<PDFObjectBool>(true));
    // The copy counts too: an IF holding just entries that are not modelled is still written back.
    if (fit->Count() > 0)
        mk->Set(CAString("IF"), std::move(fit));
    if (m_textPosition != 0)
        mk->Set(CAString("TP"), std::make_unique<PDFObjectInt>(int64_t{m_textPosition}));
    return mk;
}

// Returns a clone of the widget's reference, which also goes into annots when given, or null when
// the widget has no reference even after the write.
std::unique_ptr<PDFObjectReference> WidgetAnnotation::SaveSubtype(PDFObjectArray* annots, const PDFObject*)
{
    std::unique_ptr<PDFObjectDictionary> saved = Save();
    // Keys are removed before being set again so that a property that is now empty leaves nothing
    // behind, such as an A whose action chain no longer saves to anything.
    for (const char* key : kWidgetKeys)
        saved->Detach(key);
    saved->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Widget"));
    // Invert is the PDF default for H, so leaving the key out says the same.
    if (const char* mode = HighlightModeName(m_highlight, kHighlightToggle);
        mode && m_highlight != kHighlightInvert)
        saved->Set(CAString("H"), std::make_unique<PDFObjectName>(mode));
    if (std::unique_ptr<PDFObjectDictionary> mk = SaveAppearanceCharacteristics(); mk->Count() > 0)
        saved->Set(CAString("MK"), std::move(mk));
    // SaveChain gives the reference of the chain's first action, or null when there is nothing to
    // write, and then the key stays absent.
    if (const std::shared_ptr<PDFObjectReference> first = m_action->SaveChain())
        saved->Set(CAString("A"), *first);
    // A widget merged with its field holds the field's triggers (K, F, V, C) in the same AA: they
    // stay as read.
    std::unique_ptr<PDFObjectDictionary> triggers =
        CopyOfEntry(GetLoadedDictionary(), "AA", GetDocument().GetFile());
    for (const char* key : WidgetAdditionalActions::kKeys)
        triggers->Detach(key);
    for (int32_t i = 0; i < WidgetAdditionalActions::kTriggerCount; ++i)
        if (const std::shared_ptr<PDFObjectReference> first = m_additionalActions.triggers[i]->SaveChain())
            triggers->Set(CAString(WidgetAdditionalActions::kKeys[i]), *first);
    if (triggers->Count() > 0)
        saved->Set(CAString("AA"), std::move(triggers));
    if (m_borderStyle)
        saved->Set(CAString("BS"), m_borderStyle->ToPDFDictionary());

    // The field is given its object before the widget is written, so that Parent goes into the
    // same write; a widget that is its field's own dictionary keeps what it holds.
    if (const std::shared_ptr<FormField> field = GetField()) {
        field->SetModified(true);
        if (field->GetWidgets().size() == 1)
            field->GetWidgets().front()->SetModified(true);
        const PDFObjectReference parent = field->GetReference();
        const PDFObjectReference* own = GetReference();
        // A widget without a reference of its own has no object yet and so cannot be the field's
        // dictionary; it gets a Parent as well.
        if (!own || own->GetObjectNumber() != parent.GetObjectNumber())
            saved->Set(CAString("Parent"), parent);
    }
    WriteDictionary(std::move(saved));

    // Asked again instead of using the pointer above, which may have been null for a new widget
    // before the dictionary was written.
    if (!GetReference())
        return nullptr;
    if (annots)
        annots->AddClone(*GetReference());
    return CloneAs(*GetReference());
}

// Deselects the current appearance without building another; Rebuild adds that step.
void WidgetAnnotation::DropAppearance()
{
    SelectAppearance(nullptr);
    SetModified(true);
}

// The old appearance is deselected first, so BuildAppearance does not start with it selected.
// Setting the modified flag again afterwards makes it hold whatever the build did to it.
void WidgetAnnotation::Rebuild()
{
    DropAppearance();
    BuildAppearance();
    SetModified(true);
}

void WidgetAnnotation::SetHighlight(int32_t mode)
{
    if (mode == m_highlight)
        return;
    m_highlight = mode;
    Rebuild();
}

// Colours are not compared, so every call rebuilds, even with the same one. A null colour means
// none, and the next save then writes no BC.
void WidgetAnnotation::SetBorderColor(std::shared_ptr<Color> color)
{
    m_borderColor = std::move(color);
    Rebuild();
}

void WidgetAnnotation::SetBackgroundColor(std::shared_ptr<Color> color)
{
    m_backgroundColor = std::move(color);
    Rebuild();
}

// Changes the normal caption alone; the rollover and down captions keep their text.
void WidgetAnnotation::SetCaption(const CUString& caption)
{
    m_normalCaption = caption;
    Rebuild();
}

// A kind out of range, such as 5, falls back to the normal icon, whereas SetIcon ignores such a
// kind.
std::shared_ptr<XObjectForm> WidgetAnnotation::GetIcon(int32_t kind) const
{
    return kind >= kIconNormal && kind <= kIconDown ? m_icons[kind] : m_icons[kIconNormal];
}

void WidgetAnnotation::SetIcon(int32_t kind, std::shared_ptr<XObjectForm> icon)
{
    // Icons are compared by pointer: passing the same form again after changing its content brings
    // no rebuild.
    if (kind < kIconNormal || kind > kIconDown || m_icons[kind] == icon)
        return;
    m_icons[kind] = std::move(icon);
    Rebuild();
}

void WidgetAnnotation::SetIconScaleWhen(int32_t when)
{
    if (when == m_scaleWhen)
        return;
    m_scaleWhen = when;
    Rebuild();
}

void WidgetAnnotation::SetIconScaleType(int32_t type)
{
    if (type == m_scaleType)
        return;
    m_scaleType = type;
    Rebuild();
}

void WidgetAnnotation::SetTextPosition(int32_t position)
{
    if (position == m_textPosition)
        return;
    m_textPosition = position;
    Rebuild();
}

// The border style of BS, when there is one, takes precedence over the base class's border.
// SetBorderWidth chooses its target by the same test, and the two must stay in step.
float WidgetAnnotation::GetBorderWidth() const
{
    return m_borderStyle ? m_borderStyle->GetWidth() : Annotation::GetBorderWidth();
}

void WidgetAnnotation::SetBorderWidth(float width)
{
    // Read before the assignments below, which overwrite the value it is compared with.
    const float current = GetBorderWidth();
    if (!m_borderStyle)
        GetBorder()->width = width;
    else if (width >= 0.0f)
        m_borderStyle->SetWidth(width);
    if (current != width)
        Rebuild();
}

// The base class's border can express two kinds only: a dash array means dashed, an empty one
// solid. The other kinds need a BS style.
int32_t WidgetAnnotation::GetBorderStyle() const
{
    if (m_borderStyle)
        return m_borderStyle->GetStyle();
    return GetBorder()->dash.empty() ? BorderStyle::kSolid : BorderStyle::kDashed;
}

void WidgetAnnotation::SetBorderStyle(int32_t kind)
{
    // Taken before a style object is created, since from then on GetBorderStyle would answer from
    // that new object.
    const int32_t current = GetBorderStyle();
    if (!m_borderStyle) {
        m_borderStyle = std::make_shared<BorderStyle>();
        // Once m_borderStyle exists GetBorderWidth reads from it, so the width is carried over: a
        // border 3 wide stays 3 wide when it becomes, say, dashed. A negative width is not copied
        // and the new style keeps its own.
        if (GetBorder()->width >= 0.0f)
            m_borderStyle->SetWidth(GetBorder()->width);
    }
    m_borderStyle->SetStyle(kind);
    if (kind != current)
        Rebuild();
}

// Replaces the stored attributes as a whole rather than merging them, and ignores an empty set.
// Unlike Rebuild it does not deselect the current appearance before building.
void WidgetAnnotation::SetTextAttributes(const TextAttributes& attributes)
{
    if (attributes.IsEmpty())
        return;
    m_textAttributes = attributes;
    BuildAppearance();
    SetModified(true);
}

// The flags live in the field, not in the widget, so a widget without a field reports every flag
// as off.
bool WidgetAnnotation::FieldFlag(uint32_t flag) const
{
    const std::shared_ptr<FormField> field = GetField();
    return field && (field->GetFlags() & flag) != 0;
}

// Since the field holds the flags, a change made here shows on all its widgets. Other bits are
// preserved: switching off flag 2 in flags 3 leaves 1. Without a field nothing happens. Marking
// the widget modified matters to the field too, as SaveSubtype marks the field in turn.
void WidgetAnnotation::SetFieldFlag(uint32_t flag, bool on)
{
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return;
    field->SetFlags(on ? field->GetFlags() | flag : field->GetFlags() & ~flag);
    SetModified(true);
}

bool WidgetAnnotation::IsReadOnly() const
{
    return FieldFlag(FieldFlags::kReadOnly);
}

void WidgetAnnotation::SetReadOnly(bool on)
{
    SetFieldFlag(FieldFlags::kReadOnly, on);
}

bool WidgetAnnotation::IsRequired() const
{
    return FieldFlag(FieldFlags::kRequired);
}

void WidgetAnnotation::SetRequired(bool on)
{
    SetFieldFlag(FieldFlags::kRequired, on);
}

bool WidgetAnnotation::IsNoExport() const
{
    return FieldFlag(FieldFlags::kNoExport);
}

void WidgetAnnotation::SetNoExport(bool on)
{
    SetFieldFlag(FieldFlags::kNoExport, on);
}

// Null when the document has no AcroForm, so callers must test the result.
std::shared_ptr<PageRepository> WidgetAnnotation::GetDefaultResources()
{
    AcroForm* form = GetDocument().GetAcroForm();
    return form ? form->GetDefaultResources() : nullptr;
}

// Prefers the form's own resources, then the AcroForm's defaults, then a new empty set over the
// document's repository. That last set is not stored here, so each call makes another. Null only
// when there is no repository either.
std::shared_ptr<PageRepository> WidgetAnnotation::ResourcesFor(const std::shared_ptr<XObjectForm>& form)
{
    if (form)
        if (std::shared_ptr<PageRepository> resources = form->GetResources())
            return resources;
    if (std::shared_ptr<PageRepository> resources = GetDefaultResources())
        return resources;
    Repository* repository = GetDocument().GetRepository();
    return repository ? std::make_shared<PageRepository>(repository) : nullptr;
}

// Obtains the state by running the DA string like page content and reading it off the resulting
// text run, so any operator the content loader understands works in DA.
void WidgetAnnotation::ParseDefaultAppearance(const CAString& da, GraphicsState& state,
                                              CText_Params& textState,
                                              const std::shared_ptr<XObjectForm>& form)
{
    CPDF_File& file = GetDocument().GetFile();
    // One shown character after DA, so that what DA sets takes effect on a text run.
    std::string text(da.GetData(), static_cast<size_t>(da.GetLength()));
    // The leading space keeps DA's last operator apart from BT; a DA ending in "0 g" would
    // otherwise end in "gBT".
    text += " BT (!)Tj ET\n";
    CMemory_Input_Buffer in(std::move(text));
    OperatorList operators;
    CPDF_Content_Stream::ReadObjects(operators, in, file);

    PageElementSequence sequence;
    const CPhrase* source = nullptr;
    // Without resources nothing is loaded, source stays null and the exception below is raised.
    if (const std::shared_ptr<PageRepository> resources = ResourcesFor(form)) {
        int32_t index = 0;
        sequence.LoadContent(operators, *resources, file, index);
        // A DA that paints something of its own comes before the appended text object: the first
        // text object holds the run.
        sequence.ForEachLeaf([&](PageElement& element) {
            if (!source && element.GetKind() == kElementTextObject) {
                const auto& object = static_cast<const TextObject&>(element);
                if (!object.IsEmpty())
                    source = object.At(0);
            }
        });
    }
    // No run: the index error of the element list, the records untouched.
    if (!source)
        throw PageElementSequence::ZelkListException{0};
    // Source points into the local sequence, so both states must be copied out before this
    // function returns.
    state = source->GetState();
    textState = source->GetTextState();
}

// Lays the widget's text attributes over the states passed in, which the caller gets back changed.
// Font, size and colour are independent: an attribute that is not set leaves its part as DA gave
// it.
void WidgetAnnotation::ApplyTextAttributes(GraphicsState& state, CText_Params& textState,
                                           const std::shared_ptr<XObjectForm>& form)
{
    const std::shared_ptr<PageRepository> resources = ResourcesFor(form);
    if (!resources)
        return;
    bool changed = false;
    if (!m_textAttributes.fontName.IsEmpty() || !m_textAttributes.secondName.IsEmpty()) {
        resources->ClearFontNames();
        CZelk_Font font = resources->GetFont(m_textAttributes);
        // The font found by name takes over the size in force, so changing the font of a 12 point
        // text leaves it at 12 unless a size attribute follows below.
        font.SetSize(textState.GetFont().GetSize());
        textState.SetFont(font);
        changed = true;
    } else if (!resources->GetNames(ERK_Font).contains(textState.GetFont().GetName())) {
        // The font is unchanged but the resources in use lack its name, so it is copied over from
        // the AcroForm's defaults. When those defaults are themselves the resources in use there
        // is nothing to copy. The DA text stays valid, hence no change is recorded.
        if (const std::shared_ptr<PageRepository> defaults = GetDefaultResources();
            defaults && defaults != resources)
            defaults->CopyFont(textState.GetFont().GetName(), *resources);
    }
    // A negative size means not set; 0 counts as a size and is applied.
    if (m_textAttributes.size >= 0.0f) {
        CZelk_Font font = textState.GetFont();
        font.SetSize(m_textAttributes.size);
        textState.SetFont(font);
        changed = true;
    }
    // Packed as alpha, red, green, blue from the top byte down, and an alpha of 0 means no colour
    // is set. 0xFF336699 gives 51, 102 and 153, which divided by 255 are 0.2, 0.4 and 0.6.
    const uint32_t color = m_textAttributes.color;
    const bool colored = (color >> 24) != 0;
    if (colored) {
        const std::shared_ptr<ColorSpace> rgb = std::dynamic_pointer_cast<ColorSpace>(
            resources->GetResource(CAString("DeviceRGB"), ERK_ColorSpace));
        if (rgb) {
            const float components[] = {static_cast<float>((color >> 16) & 0xFFu) / 255.0f,
                                        static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
                                        static_cast<float>(color & 0xFFu) / 255.0f};
            // Space and colour change together, because the components have a meaning only in the
            // space that made them.
            state.fillColorSpace = rgb;
            state.fillColor = rgb->MakeColorFromComponents(components);
        }
    }
    // With no attribute applied the stored DA is left exactly as it was, instead of being replaced
    // by a regenerated equivalent.
    if (changed || colored)
        m_defaultAppearance = WriteDefaultAppearance(state, textState, form);
}

// The reverse of ParseDefaultAppearance: writes the two states as operators in one string. The
// result is empty when no repository can be reached, since the defaults to compare with are built
// from it.
CAString WidgetAnnotation::WriteDefaultAppearance(const GraphicsState& state, const CText_Params& textState,
                                                  const std::shared_ptr<XObjectForm>& form)
{
    const std::shared_ptr<PageRepository> resources = ResourcesFor(form);
    Repository* repository = resources ? resources->GetRepository() : nullptr;
    if (!repository)
        return CAString();
    // The stream starts at the defaults, so only what differs from them is written.
    GraphicsStateStack stack;
    SavedGraphicsState bottom;
    // Takes off the entry a new stack starts with, so that the defaults pushed below become the
    // level the writers compare against.
    stack.Pop(bottom);
    const GraphicsState defaults(*repository);
    const CText_Params defaultText;
    stack.Push(&defaults, &defaultText);

    OperatorList operators;
    state.WriteState(operators, *resources, stack, GetDocument().GetFile());
    // The text state is const here while WriteOperators may alter the one it is given, so it works
    // on a copy. Its operators follow those of the graphics state in the same list.
    CText_Params written = textState;
    CText_Params::WriteOperators(*resources, written, operators, stack);
    CMemory_Output_Buffer out(1024);
    for (const auto& op : operators)
        op->Write(out);
    return CAString(out.GetData());
}

} // namespace Zelk

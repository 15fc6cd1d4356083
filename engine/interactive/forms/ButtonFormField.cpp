/*
 * Translates between a button field's value, held as text, and the names that stand for it in the
 * file and in the widgets, held as bytes. Load reads the default first and starts the value from
 * it; an entry that yields no text is set aside whole, and Save writes it back in place of the
 * value. A change by name or a reset goes through SetValueFrom, which stores the value with
 * SetValue and then brings the widgets in line. State names are matched as StateNameText reads
 * them, and NameBytes finds the way back to bytes on saving.
 */
#include "engine/interactive/forms/ButtonFormField.h"

#include <string_view>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past 10FFFF).
bool IsUtf8(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        size_t length = 0;
        uint32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // C0 and C1 could only start overlong forms, and leads from F5 up would pass 10FFFF, so
        // they fall through to the last branch, as does a stray continuation byte such as 80.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut short by the end of the name is refused here, before the loop below would
        // read past the bytes.
        if (at + length > bytes.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 82, then 20AC (all
            // hexadecimal).
            value = (value << 6) | (next & 0x3Fu);
        }
        // The lead byte alone cannot rule these out: E0 80 80 adds up to 0, an overlong form, and
        // ED A0 80 to the surrogate D800. Two-byte forms need no check, since C2 80 already gives
        // 80.
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        at += length;
    }
    return true;
}

// A value entry: the text of a name or a string (true), or nothing read (false) for any other
// kind, which other then holds as it was; an absent entry reads as empty text.
bool ReadValue(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file, CUString& value,
               std::shared_ptr<PDFObject>& other)
{
    const PDFObject* entry = dictionary.Get(key);
    if (!entry)
        return true;
    const ResolvedObject resolved(entry, file);
    // An empty name or string reads as no value; the entry itself is kept, so that a save with
    // no change writes it back as it was.
    if (const auto* name = resolved.As<PDFObjectName>()) {
        value = ButtonFormField::StateNameText(name->GetName());
        if (value.IsEmpty())
            other = std::shared_ptr<PDFObject>(entry->Clone());
        return true;
    }
    if (dynamic_cast<const PDFObjectString*>(resolved.object)) {
        value = CUString::Create_Text_String(*resolved.object);
        if (value.IsEmpty())
            other = std::shared_ptr<PDFObject>(entry->Clone());
        return true;
    }
    // The entry itself is cloned, not the object it resolves to, so a reference is kept as a
    // reference.
    other = std::shared_ptr<PDFObject>(entry->Clone());
    return false;
}

std::string JoinedNames(const std::set<CAString>& names)
{
    std::string joined;
    for (const CAString& name : names)
        joined += (joined.empty() ? "" : ", ") + ButtonFormField::StateNameText(name).ToUtf8();
    return joined.empty() ? "none" : joined;
}

} // namespace

CUString ButtonFormField::StateNameText(const CAString& name)
{
    const std::string_view bytes = name.View();
    if (IsUtf8(bytes))
        return CUString::FromUtf8(bytes);
    // The lone byte E9 becomes U+00E9, the same text that C3 A9 gives as UTF-8. Different names
    // can therefore read alike, and text alone does not tell which bytes a widget uses.
    std::u16string units;
    for (char byte : bytes)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    return CUString(units);
}

void ButtonFormField::SetValue(const CUString& value)
{
    m_value = value;
    // Save prefers a kept entry to the value, so one left here would hide the new value in the
    // file.
    m_otherValue.reset();
    MarkModified();
}

void ButtonFormField::SetValueFrom(const CUString& value, WidgetAnnotation* source)
{
    if (IsPushButton())
        return;
    SetValue(value);
    const std::string text = value.ToUtf8();
    for (const std::shared_ptr<WidgetAnnotation>& held : GetWidgets()) {
        auto* widget = dynamic_cast<ButtonWidgetAnnotation*>(held.get());
        if (!widget)
            continue;
        // The source widget keeps the state it has; it only takes part in the refresh at the end
        // of the loop.
        if (widget != source) {
            const CAString onState = widget->GetOnStateName();
            // With the value "A", widgets whose on-state reads as "A" turn on together and the
            // others go to Off. A widget without an on-state goes to Off even when the value is
            // empty.
            const CAString state =
                !onState.IsEmpty() && StateNameText(onState) == value ? onState : CAString(kOffState);
            if (state != widget->GetAppearanceState()) {
                widget->SetAppearanceState(state);
                widget->SetModified(true);
            }
        }
        widget->SetAppearanceMode(widget->GetAppearanceMode());
    }
}

void ButtonFormField::Reset()
{
    FormField::Reset();
    m_otherDefault.reset();
    SetValueFrom(m_default, nullptr);
}

bool ButtonFormField::Load(const PDFObjectReference& reference, FieldLoader& loader)
{
    if (!FormField::Load(reference, loader))
        return false;
    CPDF_File& file = *loader.catalog.file;
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return true;
    ReadValue(*dictionary, "DV", file, m_default, m_otherDefault);
    // The default stands in for the value only while V is absent; a V that is present replaces it
    // below, even with empty text.
    m_value = m_default;
    CUString value;
    if (ReadValue(*dictionary, "V", file, value, m_otherValue)) {
        // ReadValue also returns true for an absent entry, so the key is asked for again to keep
        // the default in that case.
        if (dictionary->Get("V"))
            m_value = value;
    } else {
        m_value = CUString();
    }
    return true;
}

CAString ButtonFormField::NameBytes(const CUString& value) const
{
    // The widgets' own spelling comes first, so that V names an existing state: for a state stored
    // as the byte E9, plain UTF-8 would write C3 A9, another name.
    for (const CAString& state : GetStateNames())
        if (StateNameText(state) == value)
            return state;
    return CAString(value.ToUtf8());
}

void ButtonFormField::Save(PDFObjectDictionary& dictionary)
{
    KindFormField::Save(dictionary);
    // A kept entry wins over the text, and with neither of them the key is removed, so that no
    // earlier value stays in the dictionary.
    const auto write = [&](const char* key, const CUString& value, const std::shared_ptr<PDFObject>& other) {
        if (other)
            dictionary.Set(CAString(key), *other);
        else if (!value.IsEmpty())
            dictionary.Set(CAString(key), std::make_unique<PDFObjectName>(NameBytes(value)));
        else
            dictionary.Detach(key);
    };
    write("V", m_value, m_otherValue);
    write("DV", m_default, m_otherDefault);
}

std::shared_ptr<WidgetAnnotation> ButtonFormField::CreateWidget(const PDFObjectReference& annotation,
                                                                FieldLoader&, Document* document)
{
    return CreatePlainWidget(annotation, document, [](Document& owner, CPDF_Root& catalog) {
        return std::shared_ptr<WidgetAnnotation>(std::make_shared<ButtonWidgetAnnotation>(owner, catalog));
    });
}

std::set<CAString> ButtonFormField::GetStateNames() const
{
    std::set<CAString> names;
    for (const std::shared_ptr<WidgetAnnotation>& held : GetWidgets())
        if (const auto* widget = dynamic_cast<const ButtonWidgetAnnotation*>(held.get()))
            names.insert(widget->GetStateNames().begin(), widget->GetStateNames().end());
    return names;
}

std::optional<std::string> ButtonFormField::SetValueByStateName(const CUString& value)
{
    const std::string name = GetDisplayName().ToUtf8();
    if (IsPushButton())
        return "field \"" + name + "\" is a push button and holds no value";
    // "Off" is accepted even when no widget lists it as a state.
    bool known = value == CUString(u"Off");
    for (const std::shared_ptr<WidgetAnnotation>& held : GetWidgets())
        if (const auto* widget = dynamic_cast<const ButtonWidgetAnnotation*>(held.get()))
            known = known ||
                    (!widget->GetOnStateName().IsEmpty() && StateNameText(widget->GetOnStateName()) == value);
    if (!known)
        return "field \"" + name + "\" has no state \"" + value.ToUtf8() +
               "\" (states: " + JoinedNames(GetStateNames()) + ")";
    // Without a source no widget is skipped, so all button widgets follow the value.
    SetValueFrom(value, nullptr);
    return std::nullopt;
}

} // namespace Zelk

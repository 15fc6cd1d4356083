#pragma once

// ButtonFormField: the form field of FT Btn, a push button, a check box or a group of radio
// buttons as its flags say. Its value is the name of the appearance state that is on; its widgets
// (ButtonWidgetAnnotation) hold the states and follow the value. Held by shared pointer like every
// field; the widgets are shared with the pages' annotation stores.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/interactive/forms/FormFieldKinds.h"

namespace Zelk {

class ButtonWidgetAnnotation;

class ButtonFormField : public KindFormField<ButtonFormField, FormField::kButton>
{
public:
    static constexpr const char* kType = "Btn";
    // The state of a check box or radio button that is not on.
    static constexpr const char* kOffState = "Off";

    // V and DV empty.
    using KindFormField::KindFormField;

    // A state name as text: bytes that are valid UTF-8 read as UTF-8, any others one byte to a
    // character.
    static CUString StateNameText(const CAString& name);

    bool IsPushButton() const { return (GetFlags() & FieldFlags::kPushButton) != 0; }
    bool IsRadio() const { return (GetFlags() & FieldFlags::kRadio) != 0; }

    CUString GetValue() const override { return m_value; }
    // V takes the value; the field is marked modified (with its chain and a shared widget).
    void SetValue(const CUString& value) override;
    // The value chosen in one widget (or, without one, set for the whole field): push buttons are
    // left alone; V takes the value; every other widget turns on when the value is its on-state,
    // else off; every widget shows its state again.
    void SetValueFrom(const CUString& value, WidgetAnnotation* source) override;
    // Back to DV: a check box without one turns off.
    void Reset() override;
    const CUString& GetDefaultValue() const { return m_default; }

    // The field's entries, then DV and V, each a name (its bytes as StateNameText reads them) or
    // a text string, a reference resolved; V starts as DV. A value of another kind is kept as it
    // was and written back unchanged until the value is set.
    bool Load(const PDFObjectReference& reference, FieldLoader& loader) override;
    // FT Btn; V and DV as names, when not empty: the bytes of the widgets' state name the value
    // reads as, else its UTF-8.
    void Save(PDFObjectDictionary& dictionary) override;
    // A button widget for the annotation, loaded with its states.
    std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation, FieldLoader& loader,
                                                   Document* document) override;

    // The state names of all the field's widgets together, in byte order.
    std::set<CAString> GetStateNames() const;
    // Sets a check box or radio group by name, as a user fills a form: the value must be the
    // on-state of one of its widgets, or "Off". Nothing, once set; else the reason it was refused,
    // the field left as it was: a push button holds no value; any other name is listed against
    // the widgets' states, sorted ("none" without any).
    std::optional<std::string> SetValueByStateName(const CUString& value);

private:
    // The bytes V or DV is written with.
    CAString NameBytes(const CUString& value) const;

    CUString m_value;
    CUString m_default;
    // V and DV as read when they were neither a name nor a string.
    std::shared_ptr<PDFObject> m_otherValue;
    std::shared_ptr<PDFObject> m_otherDefault;
};

} // namespace Zelk

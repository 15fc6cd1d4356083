#pragma once

// TextFormField: the field of typed text (FT Tx). It keeps the value and its default, the
// field's default appearance, quadding, default style, rich value and character limit, and
// pushes a value typed into one of its widgets into the others. Its widgets are
// TextWidgetAnnotation objects. Held by shared pointer like every field.
#include <cstdint>
#include <memory>

#include "engine/interactive/forms/FieldEntries.h"
#include "engine/interactive/forms/FormFieldKinds.h"

namespace Zelk {

class TextFormField : public KindFormField<TextFormField, FormField::kText>
{
public:
    static constexpr const char* kType = "Tx";

    // Empty values, no limit, left aligned.
    TextFormField(AcroForm* form, FormField* parent);
    TextFormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags);
    ~TextFormField() override;

    // The value, then every widget but the source (all of them without one) shows it and has its
    // format pending.
    void SetValueFrom(const CUString& value, WidgetAnnotation* source) override;
    // The value, cut to its first MaxLen characters (a pair of surrogates is one) when the field
    // has a maximum length.
    void SetValue(const CUString& value) override;
    CUString GetValue() const override { return m_value; }
    // The field's entries, then DV (which V takes too), V, DA, Q, DS, RV and MaxLen. A V or DV
    // that is no string (rich text in a stream) is kept as it was and written back until the
    // value is set; a text stream's decoded text is the value meanwhile. Other entries of the
    // wrong type are left at their defaults.
    bool Load(const PDFObjectReference& reference, FieldLoader& loader) override;
    // A text widget for the annotation, loaded (its appearance built from the value).
    std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation, FieldLoader& loader,
                                                   Document* document) override;
    // The kids, then the default value through SetValueFrom.
    void Reset() override;
    // FT Tx; V and DV as UTF-16BE text strings when not empty (never for a password field);
    // DA, Q when not 0, DS, RV; MaxLen when not negative.
    void Save(PDFObjectDictionary& dictionary) override;

    CUString GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(const CUString& value);
    CAString GetDefaultAppearance() const { return m_appearance.defaultAppearance; }
    void SetDefaultAppearance(const CAString& appearance);
    int32_t GetQuadding() const { return m_appearance.quadding; }
    void SetQuadding(int32_t quadding);
    const CAString& GetDefaultStyle() const { return m_appearance.defaultStyle; }
    const CAString& GetRichValue() const { return m_appearance.richValue; }
    // 0: no limit.
    int32_t GetMaxLen() const { return m_maxLen; }
    void SetMaxLen(int32_t maxLen);
    bool IsPassword() const { return (GetFlags() & FieldFlags::kPassword) != 0; }

private:
    CUString m_value;
    CUString m_defaultValue;
    FieldAppearanceEntries m_appearance;
    int32_t m_maxLen = 0;
    // V and DV as read when they were no string: written back as they were until replaced.
    std::unique_ptr<PDFObject> m_keptValue;
    std::unique_ptr<PDFObject> m_keptDefault;
};

} // namespace Zelk

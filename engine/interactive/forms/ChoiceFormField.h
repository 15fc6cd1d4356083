#pragma once

// ChoiceFormField: the field of list boxes and combo boxes (FT Ch). It keeps the options (an
// export value and a display text each), the value and its default, the selected option
// indices, a list box's top index, and the appearance entries it shares with text fields.
// Held by shared pointer like every field.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/interactive/forms/FieldEntries.h"
#include "engine/interactive/forms/FormFieldKinds.h"

namespace Zelk {

// An option: the export value first, the display text second.
using WideStringPair = std::pair<CUString, CUString>;

class ChoiceFormField : public KindFormField<ChoiceFormField, FormField::kChoice>
{
public:
    static constexpr const char* kType = "Ch";

    // No options, empty values, nothing selected.
    ChoiceFormField(AcroForm* form, FormField* parent);
    ChoiceFormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags);
    ~ChoiceFormField() override;

    // The value (the selected indices emptied); the other widgets select the option it names
    // (their appearances rebuilt), and a combo box's have their format pending.
    void SetValueFrom(const CUString& value, WidgetAnnotation* source) override;
    // The value; the selected indices are emptied.
    void SetValue(const CUString& value) override;
    CUString GetValue() const override { return m_value; }
    // Every selected value: those of a V array as loaded or set, else the one value (empty or
    // not). A multiple selection leaves through exports and comes back through imports whole.
    std::vector<CUString> GetValues() const;
    // One value or none: SetValueFrom. Several (a list box with several selected): V becomes their
    // array, the value the first of them, the selected indices the options whose export values
    // they are, ascending; the other widgets are brought up to date as SetValueFrom does.
    void SetValuesFrom(const std::vector<CUString>& values, WidgetAnnotation* source);
    bool IsMultiSelect() const { return (GetFlags() & FieldFlags::kMultiSelect) != 0; }
    // The field's entries, then DV (which V takes too), V, Opt, TI, DA, Q, DS, RV and I. A V or
    // DV that is no string (a list box's array of selections) is kept as it was and written back
    // until the value is set; an array's first string is the value. Opt elements: the null
    // object an empty option, a string both texts, an array its first two strings (a missing
    // second one: the first); other elements and entries of the wrong type are skipped.
    bool Load(const PDFObjectReference& reference, FieldLoader& loader) override;
    // The kids, then the default value through SetValueFrom.
    void Reset() override;
    // FT Ch; V and DV as UTF-16BE text strings when not empty; DA, Q, DS, RV; Opt when there are
    // options (one string when both texts are equal, else a pair); TI when not 0; I when not
    // empty.
    void Save(PDFObjectDictionary& dictionary) override;
    // A choice widget for the annotation, loaded.
    std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation, FieldLoader& loader,
                                                   Document* document) override;

    int32_t GetOptionCount() const { return static_cast<int32_t>(m_options.size()); }
    // The index must be below the count.
    const WideStringPair& GetOption(int32_t index) const { return m_options.at(static_cast<size_t>(index)); }
    // The first option showing the text; two empty texts when none does.
    WideStringPair FindOptionByText(const CUString& text) const;
    // The first selected index; else the first option whose export value is the value; else -1.
    int32_t GetSelectedIndex() const;
    const std::vector<int32_t>& GetSelectedIndices() const { return m_selected; }
    void AddOption(const WideStringPair& option);
    // At an index from 0 to the count; selected indices from there on move up with their
    // options.
    void InsertOption(int32_t index, const WideStringPair& option);
    // At an index below the count; its selection goes and those above move down.
    void RemoveOption(int32_t index);

    int32_t GetTopIndex() const { return m_topIndex; }
    void SetTopIndex(int32_t index);
    CUString GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(const CUString& value);
    CAString GetDefaultAppearance() const { return m_appearance.defaultAppearance; }
    void SetDefaultAppearance(const CAString& appearance);
    int32_t GetQuadding() const { return m_appearance.quadding; }
    void SetQuadding(int32_t quadding);
    bool IsCombo() const { return (GetFlags() & FieldFlags::kCombo) != 0; }

private:
    // The other widgets show the option the value selects.
    void UpdateOtherWidgets(WidgetAnnotation* source);

    CUString m_value;
    // The strings of a V array (several selected); empty when V is one value.
    std::vector<CUString> m_values;
    CUString m_defaultValue;
    FieldAppearanceEntries m_appearance;
    std::vector<WideStringPair> m_options;
    int32_t m_topIndex = 0;
    std::vector<int32_t> m_selected;
    std::unique_ptr<PDFObject> m_keptValue;
    std::unique_ptr<PDFObject> m_keptDefault;
};

} // namespace Zelk

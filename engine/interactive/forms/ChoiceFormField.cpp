/*
 * Keeps the value of a choice field in step with its options, its selected indices and its
 * widgets. A single value lives in m_value alone; several values add the list m_values, the option
 * indices m_selected and an array kept for V, with m_value as the first of them. SetValue clears
 * all of these, so the setters call it before they fill in anything else, and UpdateOtherWidgets
 * comes last because it reads the finished selection. Load must read the options before the
 * selected indices, which are checked against them. Save rebuilds the option and selection entries
 * from the members.
 */
#include "engine/interactive/forms/ChoiceFormField.h"

#include <algorithm>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// The text of a string element (a reference resolved first); none for anything else.
bool ReadText(const PDFObject* element, CPDF_File& file, CUString& text)
{
    const ResolvedObject value(element, file);
    if (!dynamic_cast<const PDFObjectString*>(value.object))
        return false;
    text = CUString::Create_Text_String(*value.object);
    return true;
}

// A value read: the text, or an array's first string (a list box with several selected); the
// strings of an array go to the list when one is given.
void TakeValue(ReadValue& read, const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
               CUString& text, std::unique_ptr<PDFObject>& kept, std::vector<CUString>* values = nullptr)
{
    // Text is taken as it is. A kept entry is looked into only for an array, and any other kind
    // leaves the text as the caller set it.
    if (read.isText) {
        text = read.text;
    } else if (read.kept) {
        const ResolvedObject value(dictionary.Get(key), file);
        if (const auto* array = value.As<PDFObjectArray>()) {
            bool first = true;
            for (const std::unique_ptr<PDFObject>& element : *array) {
                CUString elementText;
                // Elements that are not strings are passed over, so the text is the first string,
                // not always the first element: [null (A) (B)] gives "A".
                if (!ReadText(element.get(), file, elementText))
                    continue;
                if (first)
                    text = elementText;
                first = false;
                // Without a list only the first string is wanted, so the rest of the array is not
                // read.
                if (!values)
                    break;
                values->push_back(elementText);
            }
        }
    }
    // Moved last, because the branch above still tests it. The kept array holds what the one text
    // cannot, namely the further strings.
    kept = std::move(read.kept);
}

} // namespace

ChoiceFormField::ChoiceFormField(AcroForm* form, FormField* parent) : KindFormField(form, parent) {}

ChoiceFormField::ChoiceFormField(AcroForm* form, FormField* parent, const CAString& partialName,
                                 uint32_t flags)
    : KindFormField(form, parent, partialName, flags)
{
}

ChoiceFormField::~ChoiceFormField() = default;

void ChoiceFormField::SetValue(const CUString& value)
{
    // Indices and lists of an earlier selection go first; otherwise GetSelectedIndex and GetValues
    // would go on answering with them instead of the new value.
    m_selected.clear();
    m_values.clear();
    m_value = value;
    m_keptValue.reset();
    MarkModified();
}

std::vector<CUString> ChoiceFormField::GetValues() const
{
    // The result has at least one element: a field without a value gives a list of one empty text.
    return m_values.empty() ? std::vector<CUString>{m_value} : m_values;
}

void ChoiceFormField::SetValuesFrom(const std::vector<CUString>& values, WidgetAnnotation* source)
{
    // None or one value takes the single path, where no array is kept; an empty list clears the
    // value.
    if (values.size() < 2) {
        SetValueFrom(values.empty() ? CUString() : values.front(), source);
        return;
    }
    // This has to come before the members below are filled, since SetValue empties them.
    SetValue(values.front());
    m_values = values;
    // m_value holds just the first value, so the whole list is kept as an array of text strings
    // for V.
    auto array = std::make_unique<PDFObjectArray>();
    for (const CUString& value : values)
        array->Add(Utf16TextString(value));
    m_keptValue = std::move(array);
    // Walking the options rather than the values gives ascending indices without repeats: with
    // options A, B, C the values C, A select 0 and 2. A value that matches no option stays in
    // m_values but gets no index.
    for (int32_t i = 0; i < GetOptionCount(); ++i)
        if (std::find(values.begin(), values.end(), m_options[static_cast<size_t>(i)].first) != values.end())
            m_selected.push_back(i);
    UpdateOtherWidgets(source);
}

void ChoiceFormField::SetValueFrom(const CUString& value, WidgetAnnotation* source)
{
    SetValue(value);
    UpdateOtherWidgets(source);
}

void ChoiceFormField::UpdateOtherWidgets(WidgetAnnotation* source)
{
    // Every other widget shows the option the value selects (an editable combo box the value
    // itself when no option holds it).
    const int32_t selected = GetSelectedIndex();
    for (const std::shared_ptr<WidgetAnnotation>& widget : GetWidgets()) {
        if (widget.get() == source)
            continue;
        if (auto* choice = dynamic_cast<ChoiceWidgetAnnotation*>(widget.get())) {
            // The indices are passed on only when there are several. Two values of which one
            // matches an option leave one index, and the single call is used.
            if (m_selected.size() > 1)
                choice->SelectOptions(m_selected, selected);
            else
                choice->SelectOption(selected);
        }
        if (IsCombo())
            widget->SetFormatPending(true);
    }
}

std::shared_ptr<WidgetAnnotation> ChoiceFormField::CreateWidget(const PDFObjectReference& annotation,
                                                                FieldLoader&, Document* document)
{
    return CreatePlainWidget(annotation, document, [](Document& owner, CPDF_Root& catalog) {
        return std::shared_ptr<WidgetAnnotation>(std::make_shared<ChoiceWidgetAnnotation>(owner, catalog));
    });
}

void ChoiceFormField::Reset()
{
    FormField::Reset();
    // The default is one text, so a reset leaves at most one value selected, even where DV was an
    // array of several.
    SetValueFrom(m_defaultValue, nullptr);
}

WideStringPair ChoiceFormField::FindOptionByText(const CUString& text) const
{
    // The search is over the shown text, the second of the pair, and the first match wins. No
    // match gives a pair of empty texts, just as an option with both texts empty would.
    for (const WideStringPair& option : m_options)
        if (option.second == text)
            return option;
    return {};
}

int32_t ChoiceFormField::GetSelectedIndex() const
{
    // Stored indices come before the value, which matters when two options share an export value:
    // the search below would find the first of them, while an index can name the second.
    if (!m_selected.empty())
        return m_selected.front();
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].first == m_value)
            return static_cast<int32_t>(i);
    return -1;
}

void ChoiceFormField::AddOption(const WideStringPair& option)
{
    m_options.push_back(option);
    MarkModified();
}

void ChoiceFormField::InsertOption(int32_t index, const WideStringPair& option)
{
    // An index out of range is moved to the nearest end: with three options, -1 inserts at the
    // front and 9 appends.
    const int32_t at = std::clamp(index, 0, GetOptionCount());
    m_options.insert(m_options.begin() + at, option);
    // The selection follows its options.
    for (int32_t& selected : m_selected)
        if (selected >= at)
            ++selected;
    MarkModified();
}

void ChoiceFormField::RemoveOption(int32_t index)
{
    if (index < 0 || index >= GetOptionCount())
        return;
    m_options.erase(m_options.begin() + index);
    // The removed option leaves the selection before the later indices move down: removing 1 from
    // the selection 1, 3 leaves 2. In the other order, an index moved down to 1 would be erased as
    // well.
    std::erase(m_selected, index);
    for (int32_t& selected : m_selected)
        if (selected > index)
            --selected;
    MarkModified();
}

void ChoiceFormField::SetTopIndex(int32_t index)
{
    m_topIndex = index;
    MarkModified();
}

void ChoiceFormField::SetDefaultValue(const CUString& value)
{
    m_defaultValue = value;
    // Dropped for the same reason as the kept value in SetValue: it belongs to the default that
    // was just replaced.
    m_keptDefault.reset();
    MarkModified();
}

void ChoiceFormField::SetDefaultAppearance(const CAString& appearance)
{
    m_appearance.defaultAppearance = appearance;
    MarkModified();
}

void ChoiceFormField::SetQuadding(int32_t quadding)
{
    m_appearance.quadding = quadding;
    MarkModified();
}

bool ChoiceFormField::Load(const PDFObjectReference& reference, FieldLoader& loader)
{
    if (!FormField::Load(reference, loader))
        return false;
    CPDF_File& file = *loader.catalog.file;
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return true;

    ReadValue defaultValue = ReadValueEntry(*dictionary, "DV", file);
    TakeValue(defaultValue, *dictionary, "DV", file, m_defaultValue, m_keptDefault);
    m_value = m_defaultValue;
    ReadValue value = ReadValueEntry(*dictionary, "V", file);
    if (value.present) {
        // A V that is present overrides the default even when it yields no text, so the default is
        // cleared before the value is taken.
        m_value = CUString();
        TakeValue(value, *dictionary, "V", file, m_value, m_keptValue, &m_values);
    }

    const ResolvedObject options(dictionary->Get("Opt"), file);
    if (const auto* array = options.As<PDFObjectArray>()) {
        for (const std::unique_ptr<PDFObject>& element : *array) {
            const ResolvedObject item(element.get(), file);
            WideStringPair option;
            if (!item.object || ObjectCast<PDFObjectNull>(item.object)) {
                m_options.push_back(option);
            } else if (ReadText(item.object, file, option.first)) {
                option.second = option.first;
                m_options.push_back(option);
            } else if (const auto* pair = item.As<PDFObjectArray>()) {
                if (pair->Count() < 1 || !ReadText(pair->At(0), file, option.first))
                    continue;
                // A pair without a readable second string shows its export value: [(US)] becomes
                // US for both, while [(US) (United States)] keeps the two apart.
                if (pair->Count() < 2 || !ReadText(pair->At(1), file, option.second))
                    option.second = option.first;
                m_options.push_back(option);
            }
        }
    }
    ReadIntegerEntry(*dictionary, "TI", file, m_topIndex);
    m_appearance.Load(*dictionary, file);
    // The selected indices are kept so that a rewritten field loses none; those that name no
    // option are dropped.
    const ResolvedObject selected(dictionary->Get("I"), file);
    if (const auto* array = selected.As<PDFObjectArray>())
        for (const std::unique_ptr<PDFObject>& element : *array)
            if (const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get()))
                if (number->GetInteger() >= 0 && number->GetInteger() < GetOptionCount())
                    m_selected.push_back(static_cast<int32_t>(number->GetInteger()));
    return true;
}

void ChoiceFormField::Save(PDFObjectDictionary& dictionary)
{
    KindFormField::Save(dictionary);
    WriteValueEntry(dictionary, "V", m_value, m_keptValue.get());
    WriteValueEntry(dictionary, "DV", m_defaultValue, m_keptDefault.get());
    m_appearance.Save(dictionary);
    // Removed before they are rebuilt, because the blocks below write nothing for an empty list or
    // a top index of 0, and the old entries would otherwise remain.
    for (const char* key : {"Opt", "TI", "I"})
        dictionary.Detach(key);
    if (!m_options.empty()) {
        auto options = std::make_unique<PDFObjectArray>();
        for (const auto& [exportValue, display] : m_options) {
            // Equal texts are written as one string, which Load reads back into the same pair.
            if (exportValue == display) {
                options->Add(Utf16TextString(display));
                continue;
            }
            auto pair = std::make_unique<PDFObjectArray>();
            pair->Add(Utf16TextString(exportValue));
            pair->Add(Utf16TextString(display));
            options->Add(std::move(pair));
        }
        dictionary.Set(CAString("Opt"), std::move(options));
    }
    if (m_topIndex != 0)
        dictionary.Set(CAString("TI"), std::make_unique<PDFObjectInt>(m_topIndex));
    if (!m_selected.empty()) {
        auto indices = std::make_unique<PDFObjectArray>();
        for (int32_t index : m_selected)
            indices->Add(std::make_unique<PDFObjectInt>(index));
        dictionary.Set(CAString("I"), std::move(indices));
    }
}

} // namespace Zelk

#include "engine/interactive/forms/TextFormField.h"

#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "engine/interactive/widgets/VariableText.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

TextFormField::TextFormField(AcroForm* form, FormField* parent) : KindFormField(form, parent) {}

TextFormField::TextFormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags)
    : KindFormField(form, parent, partialName, flags)
{
}

TextFormField::~TextFormField() = default;

void TextFormField::SetValue(const CUString& value)
{
    // A maximum length cuts the value before anything lays it out or writes it; it counts
    // characters, and never cuts a pair of surrogates in two.
    const size_t units = m_maxLen > 0
                             ? VariableText::UnitsOfCharacters(value.View(), static_cast<uint64_t>(m_maxLen))
                             : value.View().size();
    if (units < value.View().size())
        m_value = CUString(value.View().substr(0, units));
    else
        m_value = value;
    m_keptValue.reset();
    MarkModified();
}

void TextFormField::SetValueFrom(const CUString& value, WidgetAnnotation* source)
{
    SetValue(value);
    for (const std::shared_ptr<WidgetAnnotation>& widget : GetWidgets()) {
        if (widget.get() == source)
            continue;
        if (auto* text = dynamic_cast<TextWidgetAnnotation*>(widget.get())) {
            text->SetText(m_value);
            text->SetFormatPending(true);
        }
    }
}

void TextFormField::Reset()
{
    FormField::Reset();
    SetValueFrom(m_defaultValue, nullptr);
}

void TextFormField::SetDefaultValue(const CUString& value)
{
    m_defaultValue = value;
    m_keptDefault.reset();
    MarkModified();
}

void TextFormField::SetDefaultAppearance(const CAString& appearance)
{
    m_appearance.defaultAppearance = appearance;
    MarkModified();
}

void TextFormField::SetQuadding(int32_t quadding)
{
    m_appearance.quadding = quadding;
    MarkModified();
}

void TextFormField::SetMaxLen(int32_t maxLen)
{
    m_maxLen = maxLen;
    MarkModified();
}

bool TextFormField::Load(const PDFObjectReference& reference, FieldLoader& loader)
{
    if (!FormField::Load(reference, loader))
        return false;
    CPDF_File& file = *loader.catalog.file;
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return true;

    ReadValue defaultValue = ReadValueEntry(*dictionary, "DV", file);
    if (defaultValue.isText || !defaultValue.text.IsEmpty()) {
        m_defaultValue = defaultValue.text;
        m_value = defaultValue.text;
    }
    m_keptDefault = std::move(defaultValue.kept);
    ReadValue value = ReadValueEntry(*dictionary, "V", file);
    // Rich text in a stream is the value too: shown, exported and handed to scripts as text,
    // while the stream itself is written back until the value is set.
    if (value.isText || !value.text.IsEmpty())
        m_value = value.text;
    m_keptValue = std::move(value.kept);

    m_appearance.Load(*dictionary, file);
    ReadIntegerEntry(*dictionary, "MaxLen", file, m_maxLen);
    return true;
}

std::shared_ptr<WidgetAnnotation> TextFormField::CreateWidget(const PDFObjectReference& annotation,
                                                              FieldLoader&, Document* document)
{
    return CreatePlainWidget(annotation, document, [](Document& owner, CPDF_Root& catalog) {
        return std::shared_ptr<WidgetAnnotation>(std::make_shared<TextWidgetAnnotation>(owner, catalog));
    });
}

void TextFormField::Save(PDFObjectDictionary& dictionary)
{
    KindFormField::Save(dictionary);
    // A password lives in memory only: neither the value typed nor one read from the file is
    // written, and the widgets show asterisks.
    if (IsPassword()) {
        dictionary.Detach("V");
        dictionary.Detach("DV");
    } else {
        WriteValueEntry(dictionary, "V", m_value, m_keptValue.get());
        WriteValueEntry(dictionary, "DV", m_defaultValue, m_keptDefault.get());
    }
    m_appearance.Save(dictionary);
    dictionary.Detach("MaxLen");
    if (m_maxLen >= 0)
        dictionary.Set(CAString("MaxLen"), std::make_unique<PDFObjectInt>(m_maxLen));
}

} // namespace Zelk

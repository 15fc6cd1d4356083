#pragma once

// The kinds of field, as far as the tree needs them (the button, text, choice and signature
// fields have their own headers: ButtonFormField.h, TextFormField.h, ChoiceFormField.h and
// engine/interactive/signatures/SignatureFormField.h): each knows its kind word and FT, makes
// kids of its own kind and writes its FT. Their values, defaults and widgets come with the
// kinds' own classes. Held by shared pointer like every field.
#include <memory>

#include "engine/interactive/forms/FormField.h"

namespace Zelk {

// A field of the kind an FT name gives ("Btn", "Tx", "Ch", "Sig"), not loaded yet; null for any
// other name.
std::shared_ptr<FormField> CreateFieldOfType(const CAString& type, AcroForm* form, FormField* parent);

// What the four kinds share: the kind word and FT name of Self, kids of Self's kind, FT written.
template <class Self, int32_t KindWord> class KindFormField : public FormField
{
public:
    KindFormField(AcroForm* form, FormField* parent) : FormField(form, parent) { SetKind(KindWord); }
    KindFormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags)
        : FormField(form, parent, partialName, flags)
    {
        SetKind(KindWord);
    }

    // Until the kinds get widgets of their own, a plain one shows the field.
    std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation, FieldLoader&,
                                                   Document* document) override
    {
        return CreatePlainWidget(annotation, document);
    }

    void Save(PDFObjectDictionary& dictionary) override
    {
        dictionary.Set(CAString("FT"), std::make_unique<PDFObjectName>(Self::kType));
    }

protected:
    // A kid with Kids or FT is a field of this kind, whatever its own FT says; any other, and a
    // widget annotation of this field, is a widget.
    std::shared_ptr<FormField> CreateKid(const PDFObjectDictionary& dictionary) override
    {
        if ((!dictionary.Get("Kids") && !dictionary.Get("FT")) || IsWidgetOnly(dictionary))
            return nullptr;
        return std::make_shared<Self>(GetForm(), this);
    }
};

} // namespace Zelk

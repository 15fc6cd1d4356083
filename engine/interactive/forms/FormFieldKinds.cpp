/*
 * Picks the class for an FT name by testing it against each class's own kType, the same constant
 * KindFormField::Save writes back as FT, so the name recognised and the name written cannot drift
 * apart.
 */
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/signatures/SignatureFormField.h"

namespace Zelk {

std::shared_ptr<FormField> CreateFieldOfType(const CAString& type, AcroForm* form, FormField* parent)
{
    if (type.EqualsText(ButtonFormField::kType))
        return std::make_shared<ButtonFormField>(form, parent);
    if (type.EqualsText(TextFormField::kType))
        return std::make_shared<TextFormField>(form, parent);
    if (type.EqualsText(ChoiceFormField::kType))
        return std::make_shared<ChoiceFormField>(form, parent);
    if (type.EqualsText(SignatureFormField::kType))
        return std::make_shared<SignatureFormField>(form, parent);
    // A caller has to test for this null before it uses the field.
    return nullptr;
}

} // namespace Zelk

/*
 * Records a change of a form field's value so that it can be done and undone. Do and Undo both go
 * through SetValue, which writes the stored new or old values into the field and then has the
 * pages drawn again. Each sets complete values rather than a difference.
 */
#include "engine/editing/forms/FormFieldChangeAction.h"

#include <utility>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"

namespace Zelk {

// A single value is kept as a list of one, so both constructors share the same path. The shared
// pointer keeps the field alive as long as the action.
FormFieldChangeAction::FormFieldChangeAction(std::shared_ptr<FormField> field, const CUString& newValue,
                                             const CUString& oldValue, int32_t pageIndex)
    : RollableAction(true, pageIndex), m_field(std::move(field)), m_newValues{newValue}, m_oldValues{oldValue}
{
}

FormFieldChangeAction::FormFieldChangeAction(std::shared_ptr<FormField> field,
                                             std::vector<CUString> newValues, std::vector<CUString> oldValues,
                                             int32_t pageIndex)
    : RollableAction(true, pageIndex), m_field(std::move(field)), m_newValues(std::move(newValues)),
      m_oldValues(std::move(oldValues))
{
}

namespace {

// The field's widgets may lie on any page: every page is held off the render thread while the
// value changes, and drawn again afterwards.
void SetValue(Document* document, FormField* field, const std::vector<CUString>& values)
{
    if (!field)
        return;
    {
        PageEditPause pause(document, -1);
        // Only a choice field with two or more values takes the list.
        if (auto* choice = dynamic_cast<ChoiceFormField*>(field); choice && values.size() > 1)
            choice->SetValuesFrom(values, nullptr);
        else
            field->SetValueFrom(values.empty() ? CUString() : values.front(), nullptr);
    }
    // A page not made yet has drawn nothing to invalidate.
    for (int32_t index = 0; document && index < document->GetPageList().Count(); ++index)
        if (Page* page = document->GetPageList().MadePageAt(index))
            page->Invalidate();
}

} // namespace

void FormFieldChangeAction::Do(Document* document)
{
    SetValue(document, m_field.get(), m_newValues);
}

void FormFieldChangeAction::Undo(Document* document)
{
    SetValue(document, m_field.get(), m_oldValues);
}

} // namespace Zelk

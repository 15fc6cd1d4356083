#include "engine/editing/forms/FormFieldChangeAction.h"

#include <utility>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/interactive/forms/FormField.h"

namespace Zelk {

FormFieldChangeAction::FormFieldChangeAction(std::shared_ptr<FormField> field, const CUString& newValue,
                                             const CUString& oldValue, int32_t pageIndex)
    : RollableAction(true, pageIndex), m_field(std::move(field)), m_newValue(newValue), m_oldValue(oldValue)
{
}

namespace {

// The field's widgets may lie on any page: every page is held off the render thread while the
// value changes, and drawn again afterwards.
void SetValue(Document* document, FormField* field, const CUString& value)
{
    if (!field)
        return;
    {
        PageEditPause pause(document, -1);
        field->SetValueFrom(value, nullptr);
    }
    // A page not made yet has drawn nothing to invalidate.
    for (int32_t index = 0; document && index < document->GetPageList().Count(); ++index)
        if (Page* page = document->GetPageList().MadePageAt(index))
            page->Invalidate();
}

} // namespace

void FormFieldChangeAction::Do(Document* document)
{
    SetValue(document, m_field.get(), m_newValue);
}

void FormFieldChangeAction::Undo(Document* document)
{
    SetValue(document, m_field.get(), m_oldValue);
}

} // namespace Zelk

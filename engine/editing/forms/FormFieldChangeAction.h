#pragma once

// FormFieldChangeAction: one committed change of a field's value, undoable. Undo and redo set the
// value through the field itself, so that every widget of the field follows. The field is shared
// with the form; the two values are the action's own copies.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class FormField;

class FormFieldChangeAction : public RollableAction
{
public:
    FormFieldChangeAction(std::shared_ptr<FormField> field, const CUString& newValue,
                          const CUString& oldValue, int32_t pageIndex);
    // A choice field's values on either side (a list box's multiple selection): a side of one
    // value or none is set as a single value.
    FormFieldChangeAction(std::shared_ptr<FormField> field, std::vector<CUString> newValues,
                          std::vector<CUString> oldValues, int32_t pageIndex);

    // The new value, from no widget in particular.
    void Do(Document* document) override;
    // The old value likewise.
    void Undo(Document* document) override;

private:
    std::shared_ptr<FormField> m_field;
    std::vector<CUString> m_newValues;
    std::vector<CUString> m_oldValues;
};

} // namespace Zelk

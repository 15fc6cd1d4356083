#pragma once

// What the form actions ask of the document's form: reset the fields an action selects, set
// fields to the values an FDF file carries, and give the selected fields' values for submission.
// The document's interactive form implements it; the actions hold no form of their own.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

// The fields an action names: by fully qualified name (partial names joined by ".") or by the
// object number of the field's dictionary.
struct ActionFieldSelection
{
    std::vector<CUString> names;
    std::vector<uint32_t> objectNumbers;
};

// Field values by fully qualified name, as FDF data carries them.
using ActionFieldValues = std::vector<std::pair<CUString, CUString>>;

class ActionFormServices
{
public:
    virtual ~ActionFormServices() = default;

    // Resets every field of the form whose membership in the selection equals include (with
    // include, the fields selected; without, all others); how many were reset.
    virtual int32_t ResetFields(const ActionFieldSelection& fields, bool include) = 0;
    // Sets each field of the form that has one of the names to its value; how many were set.
    virtual int32_t ImportFieldValues(const ActionFieldValues& values) = 0;
    // name=value& for every selected field, in the form's field order, name and value (UTF-8)
    // URL-escaped; empty when no field is selected.
    virtual CAString ExportUrlEncoded(const ActionFieldSelection& fields, bool include) const = 0;
    // The selected fields that have a value, in the form's field order, for an FDF document.
    virtual ActionFieldValues ExportFieldValues(const ActionFieldSelection& fields, bool include) const = 0;
};

} // namespace Zelk

#pragma once

// What the form actions ask of the document's form: reset the fields an action selects, set
// fields to the values an FDF document carries, and give the selected fields' values for
// submission, as URL-encoded text or as an FDF document. The document's interactive form
// implements it; the actions hold no form of their own.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/forms/FdfDocument.h"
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

// What an FDF import did, by full name in the FDF document's order: the fields that took a
// value, and the names that set nothing (no field has them, or the field holds no value to set:
// a signature, a push button).
struct FdfImportReport
{
    std::vector<CUString> imported;
    std::vector<CUString> skipped;
};

class ActionFormServices
{
public:
    virtual ~ActionFormServices() = default;

    // Resets every field of the form whose membership in the selection equals include (with
    // include, the fields selected; without, all others); how many were reset.
    virtual int32_t ResetFields(const ActionFieldSelection& fields, bool include) = 0;
    // Sets each field the document names (by full name) to its value, as typed, so that its
    // widgets show it; the field is marked modified.
    virtual FdfImportReport ImportFdf(const FdfDocument& data) = 0;
    // name=value& for every selected field, in the form's field order, name and value
    // URL-escaped; empty when no field is selected.
    virtual CAString ExportUrlEncoded(const ActionFieldSelection& fields, bool include) const = 0;
    // A new FDF document with one text value per selected field, in the form's field order.
    virtual std::unique_ptr<FdfDocument> ExportFdf(const ActionFieldSelection& fields,
                                                   bool include) const = 0;
};

} // namespace Zelk

#pragma once

// A form for the action tests: a plain list of fields, each with its full name, object number
// and value, serving what the form actions ask as the document's form does (a field is selected
// when its being named in the action's list, by name or object number, equals include).
#include <algorithm>
#include <string>
#include <vector>

#include "engine/document/navigation/ActionFormServices.h"
#include "engine/document/navigation/FormTransfer.h"

namespace ZelkTest {

struct ListedField
{
    Zelk::CUString name;
    uint32_t objectNumber = 0; // 0: the field has no object
    Zelk::CUString value;
};

class FieldListForm : public Zelk::ActionFormServices
{
public:
    explicit FieldListForm(std::vector<ListedField> fields) : m_fields(std::move(fields)) {}

    int32_t ResetFields(const Zelk::ActionFieldSelection& fields, bool include) override
    {
        int32_t reset = 0;
        for (ListedField& field : m_fields)
            if (IsListed(field, fields) == include) {
                field.value = Zelk::CUString();
                ++reset;
            }
        return reset;
    }
    int32_t ImportFieldValues(const Zelk::ActionFieldValues& values) override
    {
        int32_t set = 0;
        for (const auto& [name, value] : values)
            for (ListedField& field : m_fields)
                if (field.name == name) {
                    field.value = value;
                    ++set;
                }
        return set;
    }
    Zelk::CAString ExportUrlEncoded(const Zelk::ActionFieldSelection& fields, bool include) const override
    {
        std::string text;
        for (const ListedField& field : m_fields) {
            if (IsListed(field, fields) != include)
                continue;
            text += Zelk::EscapeUrlText(field.name.ToUtf8()).View();
            text += '=';
            text += Zelk::EscapeUrlText(field.value.ToUtf8()).View();
            text += '&';
        }
        return Zelk::CAString(std::move(text));
    }
    Zelk::ActionFieldValues ExportFieldValues(const Zelk::ActionFieldSelection& fields,
                                              bool include) const override
    {
        Zelk::ActionFieldValues values;
        for (const ListedField& field : m_fields)
            if (IsListed(field, fields) == include && !field.value.IsEmpty())
                values.emplace_back(field.name, field.value);
        return values;
    }

private:
    static bool IsListed(const ListedField& field, const Zelk::ActionFieldSelection& list)
    {
        if (std::find(list.names.begin(), list.names.end(), field.name) != list.names.end())
            return true;
        return field.objectNumber != 0 && std::find(list.objectNumbers.begin(), list.objectNumbers.end(),
                                                    field.objectNumber) != list.objectNumbers.end();
    }

    std::vector<ListedField> m_fields;
};

} // namespace ZelkTest

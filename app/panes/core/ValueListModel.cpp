/*
 * Keeps editable name and value records in a vector and addresses them by id, so a caller can hold
 * ids from a sorted view while the records stay in the order added. Edits go through one lookup by
 * id, and sorting only yields ids.
 */
#include "app/panes/core/ValueListModel.h"

#include <algorithm>

namespace Zelk::App {

void ValueListModel::Load(const std::vector<Option>& options)
{
    // The id counter is not reset here, so ids from an earlier load match none of the new records.
    RemoveAll();
    for (const auto& [name, value] : options)
        m_records.push_back({m_nextId++, name, value.empty() ? name : value});
}

bool ValueListModel::Add(const std::u16string& name)
{
    if (name.empty())
        return false;
    m_records.push_back({m_nextId++, name, name});
    return true;
}

void ValueListModel::Remove(const std::vector<uint32_t>& ids)
{
    std::erase_if(m_records, [&ids](const Record& record) {
        return std::find(ids.begin(), ids.end(), record.id) != ids.end();
    });
}

void ValueListModel::RemoveAll()
{
    m_records.clear();
}

// The pointer goes into the vector, so use it before anything adds or removes records.
ValueListModel::Record* ValueListModel::Find(uint32_t id)
{
    const auto found =
        std::find_if(m_records.begin(), m_records.end(), [id](const Record& r) { return r.id == id; });
    return found == m_records.end() ? nullptr : &*found;
}

bool ValueListModel::SetName(uint32_t id, const std::u16string& name)
{
    Record* record = Find(id);
    if (record)
        record->name = name;
    return record != nullptr;
}

bool ValueListModel::SetValue(uint32_t id, const std::u16string& value)
{
    Record* record = Find(id);
    if (record)
        record->value = value;
    return record != nullptr;
}

std::vector<uint32_t> ValueListModel::SortedIds(int column, bool ascending) const
{
    // Sorting pointers leaves the stored order alone.
    std::vector<const Record*> shown;
    for (const Record& record : m_records)
        shown.push_back(&record);
    std::stable_sort(shown.begin(), shown.end(), [column, ascending](const Record* a, const Record* b) {
        const std::u16string& left = column == 0 ? a->name : a->value;
        const std::u16string& right = column == 0 ? b->name : b->value;
        // Descending swaps the operands rather than negating, which would make equal strings
        // compare as less. Names b, a, b with ids 1, 2, 3 give 1, 3, 2.
        return ascending ? left < right : right < left;
    });
    std::vector<uint32_t> ids;
    for (const Record* record : shown)
        ids.push_back(record->id);
    return ids;
}

std::vector<ValueListModel::Option> ValueListModel::ToOptions() const
{
    std::vector<Option> options;
    for (const Record& record : m_records)
        options.emplace_back(record.name, record.value);
    return options;
}

} // namespace Zelk::App

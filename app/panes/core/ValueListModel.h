#pragma once

// ValueListModel: the option list of a list or combo box as the Values dialog edits it. Each
// record holds the option's name (its export value) and its value (its display text, the name when
// the option has none). Records keep the order they were added in, whatever order the dialog
// shows them in, and that is the order the options are written back in. UI thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zelk::App {

class ValueListModel
{
public:
    // The message of Add with an empty name.
    static constexpr const char* kEmptyNameMessage = "Enter name, please";

    struct Record
    {
        // Stays the record's while it lives, whatever the shown order.
        uint32_t id = 0;
        std::u16string name;
        std::u16string value;
        bool operator==(const Record&) const = default;
    };
    // An option: its export value and its display text (empty: the export value is shown).
    using Option = std::pair<std::u16string, std::u16string>;

    // The options in order; an option without display text shows its name as its value.
    void Load(const std::vector<Option>& options);
    // A record of that name, its value shown as the name; false, and nothing added, for an empty
    // name (the dialog shows kEmptyNameMessage).
    bool Add(const std::u16string& name);
    // Removes the records of the ids (gathered before any is removed); unknown ids are passed by.
    void Remove(const std::vector<uint32_t>& ids);
    void RemoveAll();
    // An edit in place of a record's name or value; false for an unknown id.
    bool SetName(uint32_t id, const std::u16string& name);
    bool SetValue(uint32_t id, const std::u16string& value);

    // In the order added.
    const std::vector<Record>& GetRecords() const { return m_records; }
    // The ids in the order a sort by the column (0 name, 1 value) shows them; ties keep the
    // order added.
    std::vector<uint32_t> SortedIds(int column, bool ascending) const;
    // What Close writes back, in the order added: each record's name and value.
    std::vector<Option> ToOptions() const;

private:
    Record* Find(uint32_t id);

    std::vector<Record> m_records;
    uint32_t m_nextId = 1;
};

} // namespace Zelk::App

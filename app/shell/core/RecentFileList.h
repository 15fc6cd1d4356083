#pragma once

// The most recently used files, newest first, at most four, kept in the profile section
// "Recent File List" as the values "File1" (the newest) to "File4".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

inline constexpr std::u16string_view kRecentFileSection = u"Recent File List";

class RecentFileList
{
public:
    static constexpr size_t kSize = 4;

    // Puts the path first; the same path further down moves up rather than appearing twice, and
    // the oldest entry falls off when the list is full. An empty path is ignored.
    void Add(std::u16string_view path);
    // Removes the entry at the index (nothing beyond the end).
    void Remove(size_t index);
    const std::vector<std::u16string>& Entries() const { return m_entries; }

    // Replaces the entries with the stored ones, in their order, skipping empty and missing values.
    void ReadList();
    // Replaces the stored list with these entries. False when the store could not be written.
    bool WriteList() const;

private:
    std::vector<std::u16string> m_entries;
};

} // namespace Zelk::App

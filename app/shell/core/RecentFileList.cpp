/*
 * Keeps a short list of paths in memory, newest first, and copies it to and from numbered profile
 * values. Add and Remove change memory alone, so an edit lasts beyond the process only after
 * WriteList. Reading and writing build the value names with one helper, which keeps list order and
 * stored order the same.
 */
#include "app/shell/core/RecentFileList.h"

#include <algorithm>

#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"

namespace Zelk::App {
namespace {

std::u16string EntryName(size_t index)
{
    std::u16string name = u"File";
    for (char c : std::to_string(index + 1))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

} // namespace

void RecentFileList::Add(std::u16string_view path)
{
    if (path.empty())
        return;
    std::erase(m_entries, path);
    m_entries.insert(m_entries.begin(), std::u16string(path));
    if (m_entries.size() > kSize)
        m_entries.resize(kSize);
}

void RecentFileList::Remove(size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecentFileList::ReadList()
{
    m_entries.clear();
    for (size_t index = 0; index < kSize; ++index) {
        std::u16string path = GetProfileString(kRecentFileSection, EntryName(index));
        // Gaps close up: with only File1 and File3 stored, they become entries 0 and 1.
        if (!path.empty())
            m_entries.push_back(std::move(path));
    }
}

bool RecentFileList::WriteList() const
{
    // Entries that the list no longer holds must not come back at the next start.
    if (!DeleteRegistryKey(HKEY_CURRENT_USER, ProfileSectionKey(kRecentFileSection)))
        return false;
    bool written = true;
    // The write stands left of &&, so one failed value does not keep later ones from being
    // written.
    for (size_t index = 0; index < m_entries.size(); ++index)
        written = WriteProfileString(kRecentFileSection, EntryName(index), m_entries[index]) && written;
    return written;
}

} // namespace Zelk::App

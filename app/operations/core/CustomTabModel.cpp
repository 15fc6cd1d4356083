/*
 * Holds the editing state of a custom tab: the commands on offer, the tab's current items in
 * order, and one selected position. The edits change only this in-memory copy; Commit hands the
 * resulting ids out and writes them. Each edit also updates the selection, so that it stays on an
 * existing item or becomes kNoSelection.
 */
#include "app/operations/core/CustomTabModel.h"

#include <algorithm>

#include "app/commands/core/services/CustomTabCommands.h"
#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

std::u16string CommandCaption(uint32_t id)
{
    return LoadLocalizedCaption(id);
}

CustomTabModel::CustomTabModel(std::span<const uint32_t> commandIds, std::span<const uint32_t> tab)
{
    for (uint32_t id : commandIds) {
        if (std::ranges::find(kExcluded, id) != std::end(kExcluded))
            continue;
        std::u16string caption = CommandCaption(id);
        // Commands without a caption are not offered, as the list would have nothing to show or
        // sort by.
        if (!caption.empty())
            m_available.push_back({id, std::move(caption)});
    }
    // Commands with equal captions keep the order in which they were passed in.
    std::ranges::stable_sort(m_available, {}, &CustomTabItem::caption);
    // The tab's existing ids are taken unfiltered, so an excluded or captionless one survives
    // until removed and is written back by Commit.
    for (uint32_t id : tab)
        m_tab.push_back({id, CommandCaption(id)});
    if (!m_tab.empty())
        m_selection = 0;
}

void CustomTabModel::SelectTab(int32_t index)
{
    m_selection = index >= 0 && static_cast<size_t>(index) < m_tab.size() ? index : kNoSelection;
}

std::vector<uint32_t> CustomTabModel::GetTabIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(m_tab.size());
    for (const CustomTabItem& item : m_tab)
        ids.push_back(item.id);
    return ids;
}

bool CustomTabModel::Commit(const std::function<void(std::span<const uint32_t>)>& setTab) const
{
    const std::vector<uint32_t> ids = GetTabIds();
    // The callback is optional and runs before the write, so it gets the new ids even if writing
    // then fails; only the write's result is returned.
    if (setTab)
        setTab(ids);
    return WriteCustomTabCommands(ids);
}

void CustomTabModel::Add(std::span<const int32_t> availableIndices)
{
    std::vector<int32_t> indices(availableIndices.begin(), availableIndices.end());
    // Sorting makes the items arrive in list order, whatever order they were picked in: 5, 2 is
    // appended as 2, 5. Items already on the tab are not filtered out, so a command can appear
    // twice.
    std::ranges::sort(indices);
    for (int32_t index : indices) {
        if (index >= 0 && static_cast<size_t>(index) < m_available.size())
            m_tab.push_back(m_available[static_cast<size_t>(index)]);
    }
    if (!m_tab.empty())
        m_selection = static_cast<int32_t>(m_tab.size()) - 1;
}

void CustomTabModel::Remove()
{
    if (m_selection == kNoSelection)
        return;
    // The index stays put, so the following item becomes selected. After removing the last of
    // three, index 2 is past the end and drops to 1.
    m_tab.erase(m_tab.begin() + m_selection);
    if (m_tab.empty())
        m_selection = kNoSelection;
    else if (static_cast<size_t>(m_selection) >= m_tab.size())
        m_selection = static_cast<int32_t>(m_tab.size()) - 1;
}

void CustomTabModel::RemoveAll()
{
    m_tab.clear();
    m_selection = kNoSelection;
}

void CustomTabModel::MoveUp()
{
    if (m_selection <= 0)
        return;
    std::swap(m_tab[static_cast<size_t>(m_selection)], m_tab[static_cast<size_t>(m_selection) - 1]);
    // The selection follows the moved item, so repeated calls carry the same item further.
    --m_selection;
}

void CustomTabModel::MoveDown()
{
    if (m_selection == kNoSelection || static_cast<size_t>(m_selection) + 1 >= m_tab.size())
        return;
    std::swap(m_tab[static_cast<size_t>(m_selection)], m_tab[static_cast<size_t>(m_selection) + 1]);
    ++m_selection;
}

} // namespace Zelk::App

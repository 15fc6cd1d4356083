#pragma once

// CustomTabModel: the two lists of the custom tab dialog without their windows. The available
// commands are every registered command with a caption (less the three that cannot sit on the
// tab), sorted by caption; the tab's commands keep the user's order and may repeat. Selection
// and the buttons' enabling follow the lists' edits; OK hands the ids on.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Zelk::App {

struct CustomTabItem
{
    uint32_t id = 0;
    std::u16string caption;
};

class CustomTabModel
{
public:
    // Commands that are never offered.
    static constexpr uint32_t kExcluded[] = {2334, 2337, 2422};
    static constexpr int32_t kNoSelection = -1;

    // commandIds: the registered commands; tab: the tab's commands now, in order (the first is
    // selected when there is one).
    CustomTabModel(std::span<const uint32_t> commandIds, std::span<const uint32_t> tab);

    const std::vector<CustomTabItem>& GetAvailable() const { return m_available; }
    const std::vector<CustomTabItem>& GetTab() const { return m_tab; }
    int32_t GetTabSelection() const { return m_selection; }
    void SelectTab(int32_t index);
    std::vector<uint32_t> GetTabIds() const;

    // Appends the available items at the indices, in list order, and selects the last tab item.
    void Add(std::span<const int32_t> availableIndices);
    // Deletes the selected tab item; the one now at its place (else the new last) is selected.
    void Remove();
    void RemoveAll();
    void MoveUp();
    void MoveDown();

    // OK: the tab's ids go to the live tab (setTab, which rebuilds it) and to the user's
    // settings. Whether they were stored; a failure changes nothing else.
    bool Commit(const std::function<void(std::span<const uint32_t>)>& setTab) const;

    // The buttons' enabling: add always; remove and remove all with one item; up and down with
    // two.
    bool CanRemove() const { return !m_tab.empty(); }
    bool CanMove() const { return m_tab.size() >= 2; }

private:
    std::vector<CustomTabItem> m_available;
    std::vector<CustomTabItem> m_tab;
    int32_t m_selection = kNoSelection;
};

// The command's short caption (the part after the line feed of its UI text).
std::u16string CommandCaption(uint32_t id);

} // namespace Zelk::App

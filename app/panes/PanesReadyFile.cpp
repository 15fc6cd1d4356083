/*
 * Keeps one process-wide registry of a text source, trees and pane callbacks, and on each publish
 * joins what they return, in that order, into the SidePanes section. Registering only stores
 * pointers and callbacks; they are used when PublishPanesReadySection runs. A registered window
 * must be removed before it dies, since a publish calls into every tree and pane on the lists.
 */
#include "app/panes/PanesReadyFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/window.h>

#include "app/panes/TreeView.h"
#include "app/shell/core/UiReadyFile.h"

namespace Zelk::Gui {

namespace {

struct ReadyPanes
{
    std::function<std::string()> source;
    std::vector<TreeView*> trees;
    std::vector<std::pair<wxWindow*, std::function<std::string()>>> lines;
};

ReadyPanes& Panes()
{
    static ReadyPanes panes;
    return panes;
}

} // namespace

bool IsPanesReadyFileWanted()
{
    // Read once at the first call: a later change of the variable has no effect, and an empty
    // value counts as unset.
    static const bool wanted = [] {
        const char* path = std::getenv(App::kUiReadyFileVariable);
        return path && *path;
    }();
    return wanted;
}

void SetPanesReadySource(std::function<std::string()> source)
{
    Panes().source = std::move(source);
}

void AddReadyTree(TreeView* tree)
{
    Panes().trees.push_back(tree);
}

void RemoveReadyTree(TreeView* tree)
{
    auto& trees = Panes().trees;
    trees.erase(std::remove(trees.begin(), trees.end(), tree), trees.end());
}

void AddReadyLines(wxWindow* pane, std::function<std::string()> lines)
{
    Panes().lines.emplace_back(pane, std::move(lines));
}

void RemoveReadyLines(wxWindow* pane)
{
    auto& lines = Panes().lines;
    // Drops every entry of the pane, so one call undoes repeated adds, and a pane never added
    // changes nothing.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [pane](const auto& entry) { return entry.first == pane; }),
        lines.end());
}

std::string DescribeReadyButton(wxWindow* button)
{
    // Null and hidden buttons give an empty string, so callers can append the result without a
    // check.
    if (!button || !button->IsShown())
        return {};
    const wxRect rect = button->GetScreenRect();
    return "button " + std::to_string(button->GetId()) + " " + std::to_string(rect.x) + " " +
           std::to_string(rect.y) + " " + std::to_string(rect.width) + " " + std::to_string(rect.height) +
           (button->IsEnabled() ? " on\n" : " off\n");
}

void PublishPanesReadySection()
{
    if (!IsPanesReadyFileWanted())
        return;
    const ReadyPanes& panes = Panes();
    std::string lines = panes.source ? panes.source() : std::string();
    for (TreeView* tree : panes.trees) {
        if (tree->IsShownOnScreen())
            lines += tree->DescribeRows(static_cast<uint32_t>(tree->GetId()));
    }
    for (const auto& [pane, describe] : panes.lines)
        if (pane->IsShownOnScreen())
            lines += describe();
    App::PublishUiReadySection(App::UiReadySection::SidePanes, std::move(lines));
}

} // namespace Zelk::Gui

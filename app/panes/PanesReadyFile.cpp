#include "app/panes/PanesReadyFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/panes/TreeView.h"
#include "app/shell/core/UiReadyFile.h"

namespace Zelk::Gui {

namespace {

struct ReadyPanes
{
    std::function<std::string()> source;
    std::vector<TreeView*> trees;
};

ReadyPanes& Panes()
{
    static ReadyPanes panes;
    return panes;
}

} // namespace

bool IsPanesReadyFileWanted()
{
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
    App::PublishUiReadySection(App::UiReadySection::SidePanes, std::move(lines));
}

} // namespace Zelk::Gui

#pragma once

// The side panes' section of the ready file: the bars, panes and strip tabs that a source lists
// (the frame's panes manager) followed by every shown tree with its drawn rows. Each publish
// builds the section anew; the ready file itself is written only when its text changed. Nothing
// is built unless the ready file is asked for. UI thread.
#include <functional>
#include <string>

namespace Zelk::Gui {

class TreeView;

bool IsPanesReadyFileWanted();
// The source of the bar and tab lines; null removes it.
void SetPanesReadySource(std::function<std::string()> source);
void AddReadyTree(TreeView* tree);
void RemoveReadyTree(TreeView* tree);
void PublishPanesReadySection();

} // namespace Zelk::Gui

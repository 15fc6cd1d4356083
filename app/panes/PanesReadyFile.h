#pragma once

// The side panes' section of the ready file: the bars, panes and strip tabs that a source lists
// (the frame's panes manager) followed by every shown tree with its drawn rows and the lines
// of the shown panes that add their own. Each publish
// builds the section anew; the ready file itself is written only when its text changed. Nothing
// is built unless the ready file is asked for. UI thread.
#include <functional>
#include <string>

class wxWindow;

namespace Zelk::Gui {

class TreeView;

bool IsPanesReadyFileWanted();
// The source of the bar and tab lines; null removes it.
void SetPanesReadySource(std::function<std::string()> source);
void AddReadyTree(TreeView* tree);
void RemoveReadyTree(TreeView* tree);
// Lines a pane adds after the trees while it is shown on screen (its state, its buttons).
void AddReadyLines(wxWindow* pane, std::function<std::string()> lines);
void RemoveReadyLines(wxWindow* pane);
// "button ID X Y W H on|off" for a shown button, on the screen.
std::string DescribeReadyButton(wxWindow* button);
void PublishPanesReadySection();

} // namespace Zelk::Gui

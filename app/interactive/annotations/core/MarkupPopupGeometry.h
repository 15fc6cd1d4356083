#pragma once

// Where a markup annotation's popup is joined to the annotation: the anchor point on the
// annotation and the connector, a triangle from the anchor to the popup edge that faces it best.
// Integer client pixels throughout; no window needed.
#include <optional>

#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk::Gui {

// How the anchor is chosen: a note's at its centre, the other kinds' at the rectangle point
// nearest the popup.
enum class PopupAnchorRule
{
    Centre,
    NearestPoint,
};

// The anchor on the annotation's rectangle for the popup's. Centre: each coordinate
// a + (b - a) / 2 truncated toward zero. NearestPoint: of top-left, bottom-right, bottom-left,
// top-right, left middle, right middle, top middle and bottom middle (midpoints truncated), in
// this order, the one nearest the popup's truncated centre; a later one wins only when strictly
// nearer.
ClientPoint PopupAnchor(PopupAnchorRule rule, const WindowRect& annotation, const WindowRect& popup);

struct Connector
{
    ClientPoint anchor;
    ClientPoint corner1;
    ClientPoint corner2;
};

// The triangle from the anchor to the popup edge (bottom, left, top, right, in this order of
// preference on a tie) that subtends the largest angle at the anchor; an anchor diagonally
// outside the popup never takes one of the two edges facing away from it. None when the anchor
// lies on a corner of the popup (no angle can be measured).
std::optional<Connector> ConnectorTo(const ClientPoint& anchor, const WindowRect& popup);

} // namespace Zelk::Gui

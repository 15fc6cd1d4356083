#pragma once

// GraphicsState: the complete graphics state that the content loader keeps while it interprets
// operators and that the content writers record on their GraphicsStateStack. A small stand-in
// while the content layer is not yet built: it is copied like the full record (a value) and
// carries no parameters yet.
namespace Zelk {

class GraphicsState
{
};

} // namespace Zelk

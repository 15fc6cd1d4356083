#include "engine/content/graphicsstate/GraphicsStateStack.h"

namespace Zelk {

SavedGraphicsState::SavedGraphicsState(const GraphicsState* state, const CText_Params* textState)
    : state(state ? std::make_unique<GraphicsState>(*state) : nullptr),
      textState(textState ? std::make_unique<CText_Params>(*textState) : nullptr)
{
}

SavedGraphicsState::SavedGraphicsState(const SavedGraphicsState& other)
    : SavedGraphicsState(other.state.get(), other.textState.get())
{
}

SavedGraphicsState& SavedGraphicsState::operator=(const SavedGraphicsState& other)
{
    if (this != &other)
        *this = SavedGraphicsState(other);
    return *this;
}

GraphicsStateStack::GraphicsStateStack()
{
    m_entries.emplace_front();
}

void GraphicsStateStack::Push(const GraphicsState* state, const CText_Params* textState)
{
    m_entries.emplace_front(state, textState);
}

bool GraphicsStateStack::Pop(SavedGraphicsState& entry)
{
    if (m_entries.empty())
        return false;
    entry = std::move(m_entries.front());
    m_entries.pop_front();
    return true;
}

} // namespace Zelk

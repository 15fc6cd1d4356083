#pragma once

// GraphicsStateStack: the q/Q save stack of a content stream. The content loader pushes and pops
// the states it interprets; the content writers use the same stack as their record of the state
// already established in the stream they write. Each entry owns deep copies of a graphics state
// and a text state, either of which may be absent; the text state's font resource is shared.
#include <deque>
#include <memory>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/text/Text_Params.h"

namespace Zelk {

struct SavedGraphicsState
{
    SavedGraphicsState() = default;
    // Deep copies of the states given; a null pointer stays absent.
    SavedGraphicsState(const GraphicsState* state, const CText_Params* textState);
    SavedGraphicsState(const SavedGraphicsState& other);
    SavedGraphicsState& operator=(const SavedGraphicsState& other);
    SavedGraphicsState(SavedGraphicsState&&) noexcept = default;
    SavedGraphicsState& operator=(SavedGraphicsState&&) noexcept = default;

    std::unique_ptr<GraphicsState> state;
    std::unique_ptr<CText_Params> textState;
};

class GraphicsStateStack
{
public:
    // One bottom entry holding neither state: the level of the stream before any q.
    GraphicsStateStack();

    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }

    // Puts deep copies of the states on top; a null pointer is kept as absent.
    void Push(const GraphicsState* state, const CText_Params* textState);
    // Takes the top entry off into entry; false (entry untouched) when the stack is empty.
    bool Pop(SavedGraphicsState& entry);
    // The top entry, lent; null when the stack is empty.
    const SavedGraphicsState* Top() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    std::deque<SavedGraphicsState> m_entries; // top at the front
};

} // namespace Zelk

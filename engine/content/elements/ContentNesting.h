#pragma once

// ContentNesting: the content a thread is loading or drawing inside other content (a form placed
// by Do, a tiling pattern's cell, a soft mask's group, a Type 3 glyph). A file can make such
// content refer to itself, directly or through other forms, glyphs and patterns; a scope refuses
// content the thread is already inside and levels past kMaxDepth, so that a cycle loads or draws
// nothing at the inner level instead of recursing until the stack runs out. Loading and drawing
// keep separate per-thread stacks: drawing may load a resource again after its pages gave it up.
#include <cstddef>
#include <cstdint>

#include "engine/objects/base/NestingGuard.h"

namespace Zelk {

class ContentNesting
{
public:
    enum class Stage
    {
        Loading, // keyed by the stream's object number
        Drawing, // keyed by the address of what is drawn
    };

    // Deeper than any file of real use nests its forms and patterns; shallow enough that a file
    // branching at every level cannot make the work explode.
    static constexpr size_t kMaxDepth = 16;

    // Enters the content of the key unless the thread is already inside it or kMaxDepth deep.
    ContentNesting(Stage stage, uintptr_t key);

    bool Entered() const { return m_guard.Entered(); }

private:
    NestingGuard<uintptr_t> m_guard;
};

} // namespace Zelk

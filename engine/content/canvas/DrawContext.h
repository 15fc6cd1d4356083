#pragma once

// DrawContext: what every drawing operation of a page element is handed: the canvas (borrowed),
// a cull rectangle in the user space of the element being drawn (all zero: nothing is culled),
// the stop flag of the drawing, written by the thread that owns the
// drawing and read by the one that draws, and the colour an uncoloured Type 3 glyph is painted
// in (shared). CanvasStopScope lends the stop flag to the canvas for a scope, so that the
// canvas's own operations stop with the drawing.
#include <atomic>
#include <memory>

#include "engine/content/canvas/Canvas.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Color;

struct DrawContext
{
    Canvas* canvas = nullptr;
    Rectangle cull = Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    const std::atomic<bool>* stop = nullptr;
    // Set while a Type 3 glyph whose procedure begins with d1 draws, and inside whatever it
    // draws: such a glyph is a shape only, painted in the colour of the text that shows it, so
    // every colour it sets itself is ignored.
    std::shared_ptr<Color> glyphColor{};
    // Set while a Type 3 glyph whose procedure begins with d0 draws: the text's fill and stroke
    // colours, and the colours the procedure's elements hold until it sets its own (told apart by
    // identity), which stand for the text's.
    std::shared_ptr<Color> textFill{};
    std::shared_ptr<Color> textStroke{};
    const Color* unsetFill = nullptr;
    const Color* unsetStroke = nullptr;

    // Stops the drawing at a chosen poll: each poll of the stop flag counts one down, and the one
    // that reaches zero sets the flag it names, as the owning thread would at that moment. Lets a
    // test stop a drawing inside one of its loops without timing anything; null in drawings.
    struct StopCountdown
    {
        std::atomic<int64_t> polls{0};
        std::atomic<bool>* flag = nullptr;
    };
    StopCountdown* stopCountdown = nullptr;

    bool IsStopped() const
    {
        if (stopCountdown && stopCountdown->flag && stopCountdown->polls.fetch_sub(1) == 1)
            stopCountdown->flag->store(true);
        return stop && stop->load(std::memory_order_relaxed);
    }
    // Whether the cull rectangle is all zero.
    bool DrawsEverything() const
    {
        return cull.x1 == 0.0f && cull.y1 == 0.0f && cull.x2 == 0.0f && cull.y2 == 0.0f;
    }
    // The colour to paint with in place of an element's own: the glyph colour when one is set,
    // the text's colour for a colour a coloured glyph has not set.
    const std::shared_ptr<Color>& PaintColor(const std::shared_ptr<Color>& own) const
    {
        if (glyphColor)
            return glyphColor;
        if (own && own.get() == unsetFill && textFill)
            return textFill;
        if (own && own.get() == unsetStroke && textStroke)
            return textStroke;
        return own;
    }
};

class CanvasStopScope
{
public:
    explicit CanvasStopScope(const DrawContext& context)
        : m_canvas(context.canvas), m_previous(m_canvas ? m_canvas->GetStopFlag() : nullptr)
    {
        if (m_canvas)
            m_canvas->SetStopFlag(context.stop);
    }
    ~CanvasStopScope()
    {
        if (m_canvas)
            m_canvas->SetStopFlag(m_previous);
    }
    CanvasStopScope(const CanvasStopScope&) = delete;
    CanvasStopScope& operator=(const CanvasStopScope&) = delete;

private:
    Canvas* m_canvas;
    const std::atomic<bool>* m_previous;
};

} // namespace Zelk

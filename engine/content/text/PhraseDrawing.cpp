// The painting of a text run: its outline path (kept between draws), the fill and stroke of the
// render modes, Type 3 glyph procedures, and the selection region.
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/ElementCacheLock.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/text/Phrase.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Text is drawn smoothed: the canvas's antialiasing is on for a scope and put back as it was.
class SmoothedScope
{
public:
    explicit SmoothedScope(Canvas& canvas) : m_canvas(canvas), m_was(canvas.IsAntialias())
    {
        if (!m_was)
            m_canvas.SetAntialias(true);
    }
    ~SmoothedScope()
    {
        if (!m_was)
            m_canvas.SetAntialias(false);
    }
    SmoothedScope(const SmoothedScope&) = delete;
    SmoothedScope& operator=(const SmoothedScope&) = delete;

private:
    Canvas& m_canvas;
    bool m_was;
};

} // namespace

thread_local CPhrase::GlyphScratch CPhrase::t_glyphScratch;

CPhrase::GlyphScratchLease::GlyphScratchLease() : m_scratch(std::move(t_glyphScratch)) {}

CPhrase::GlyphScratchLease::~GlyphScratchLease()
{
    // Emptied before they go back: the thread keeps their room, never pointers into a font.
    m_scratch.glyphIds.clear();
    m_scratch.outlines.clear();
    m_scratch.glyphs.clear();
    t_glyphScratch = std::move(m_scratch);
}

std::vector<uint64_t> CPhrase::PathKey() const
{
    std::vector<uint64_t> key;
    key.reserve(static_cast<size_t>(m_symbols.Count()) + 3);
    key.push_back(reinterpret_cast<uintptr_t>(GetTextState().GetFont().GetFont().get()));
    key.push_back(uint64_t{std::bit_cast<uint32_t>(GetTextState().GetFont().GetSize())} << 32 |
                  std::bit_cast<uint32_t>(GetTextState().GetHorizontalScaling()));
    key.push_back(std::bit_cast<uint32_t>(GetTextState().GetRise()));
    for (const auto& symbol : m_symbols) {
        key.push_back(uint64_t{symbol.glyphId} << 32 | std::bit_cast<uint32_t>(symbol.advance));
        key.push_back(uint64_t{std::bit_cast<uint32_t>(symbol.glyphX)} << 32 |
                      std::bit_cast<uint32_t>(symbol.glyphY));
    }
    return key;
}

std::shared_ptr<const Path> CPhrase::GetTextPath(const std::atomic<bool>* stop) const
{
    // The run may be drawn by the render thread and printed or clipped by another at once: the
    // path is built outside the lock (the font takes locks of its own), and two threads building
    // it at once build the same path.
    std::vector<uint64_t> key = PathKey();
    {
        std::lock_guard lock(ElementCacheLock(this));
        if (m_textPath && m_textPath->path && key == m_textPath->key)
            return m_textPath->path;
    }

    auto path = std::make_shared<Path>(Path::kFillWinding);
    FontResource* font = GetTextState().GetFont().GetFont().get();
    const Matrix textSpace = GetTextSpaceMatrix();
    const bool vertical = IsVertical();
    float along = 0.0f;
    for (const auto& symbol : m_symbols) {
        if (Stopped(stop))
            return path;
        // No canvas: a font whose glyphs draw themselves gives no outline.
        if (font) {
            if (const std::shared_ptr<const Path> outline = font->GetGlyph(nullptr, symbol.glyphId)) {
                // The glyph's origin is in run space: it moves the glyph after the text space matrix.
                Matrix glyphMatrix(textSpace);
                glyphMatrix.Translate(GetGlyphOrigin(symbol, along, vertical), false);
                const std::shared_ptr<Path> placed = outline->Clone();
                placed->GetMatrix() = glyphMatrix;
                path->AddPath(*placed);
            }
        }
        along += symbol.advance;
    }
    auto made = std::make_unique<TextPath>(TextPath{path, std::move(key)});
    std::unique_ptr<TextPath> replaced;
    {
        std::lock_guard lock(ElementCacheLock(this));
        replaced = std::exchange(m_textPath, std::move(made));
    }
    return path;
}

void CPhrase::GlyphPlacements(GlyphScratch& scratch) const
{
    FontResource* font = GetTextState().GetFont().GetFont().get();
    if (!font)
        return;
    scratch.glyphs.reserve(static_cast<size_t>(m_symbols.Count()));
    // The outlines of the whole run at once, lent by the font (which the run holds while it is
    // drawn): a glyph drawn takes no lock and counts no use of its outline, so threads drawing
    // with the same font write nothing they share.
    scratch.glyphIds.reserve(static_cast<size_t>(m_symbols.Count()));
    for (const auto& symbol : m_symbols)
        scratch.glyphIds.push_back(symbol.glyphId);
    font->GetGlyphs(scratch.glyphIds, scratch.outlines);
    const bool vertical = IsVertical();
    float along = 0.0f;
    size_t at = 0;
    for (const auto& symbol : m_symbols) {
        if (const std::shared_ptr<const Path>* outline = scratch.outlines[at++]) {
            const Point origin = GetGlyphOrigin(symbol, along, vertical);
            scratch.glyphs.push_back({outline, origin.x, origin.y});
        }
        along += symbol.advance;
    }
}

void CPhrase::DrawInternal(const DrawContext& context)
{
    if (!context.canvas || context.IsStopped())
        return;
    const int32_t mode = GetTextState().GetRenderingMode() & 3;
    FontResource* font = GetTextState().GetFont().GetFont().get();
    if (m_symbols.IsEmpty() || mode == 3 || !font)
        return;
    Canvas& canvas = *context.canvas;
    // The state shared with the other runs shown in the same, and the run's own matrix.
    const GraphicsState& state = GetPaintState();
    const Matrix& ctm = GetCtm();
    const std::shared_ptr<Color>& fillColor = context.PaintColor(state.fillColor);
    const bool type3 = font->GetFontKind() == FontKind::Type3;
    if (GetTextState().GetRenderingMode() == 0 && !type3 && fillColor && !fillColor->IsPattern()) {
        // The common run, a plain colour filled glyph by glyph: placed under the CTM for the one
        // call, the canvas's state is left as it is and needs no saving; the colour's brush (as
        // CreateBrush would make it) lives here.
        const Brush brush(fillColor->ToARGB(canvas.fillAlpha));
        if (canvas.KeepsTextAsText()) {
            // A canvas that keeps text as text takes the glyphs of the font's own program, with
            // the characters they show.
            std::vector<FontGlyph> glyphs;
            glyphs.reserve(static_cast<size_t>(m_symbols.Count()));
            const bool vertical = IsVertical();
            float along = 0.0f;
            for (const auto& symbol : m_symbols) {
                const Point origin = GetGlyphOrigin(symbol, along, vertical);
                glyphs.push_back({symbol.glyphId, origin.x, origin.y, symbol.unicode});
                along += symbol.advance;
            }
            if (canvas.FillFontGlyphs(GetTextState().GetFont().GetFont(), glyphs, GetTextSpaceMatrix(), brush,
                                      ctm))
                return;
        }
        const SmoothedScope smoothed(canvas);
        GlyphScratchLease scratch;
        GlyphPlacements(*scratch);
        canvas.FillGlyphs(scratch->glyphs, GetTextSpaceMatrix(), brush, ctm);
        return;
    }
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.SetAntialias(true);
    Matrix::Multiply(ctm, canvas.MatrixRef(), canvas.MatrixRef());

    if (type3) {
        DrawType3Glyphs(context);
        return;
    }
    if (GetTextState().GetRenderingMode() == 0) {
        // A plain fill goes glyph by glyph, so that the canvas can paint masks it keeps of them.
        if (const std::shared_ptr<Brush> brush = BrushForColor(canvas, fillColor, canvas.fillAlpha, ctm)) {
            GlyphScratchLease scratch;
            GlyphPlacements(*scratch);
            canvas.FillGlyphs(scratch->glyphs, GetTextSpaceMatrix(), *brush);
        }
        return;
    }
    const std::shared_ptr<const Path> path = GetTextPath(context.stop);
    if (context.IsStopped())
        return;
    std::shared_ptr<Pen> pen;
    if (mode == 1 || mode == 2) {
        pen = PenForColor(canvas, context.PaintColor(state.strokeColor), canvas.strokeAlpha, ctm);
        if (pen) {
            state.ConfigurePen(*pen);
            // The line width is measured in user space, as a path's is: scaled by the CTM the
            // run was shown under, not by the text matrix or the font size.
            Matrix inverse(ctm);
            inverse.Invert();
            const std::optional<Matrix>& userSpace = m_setting->userSpace;
            pen->GetMatrix() = userSpace ? *userSpace * inverse : inverse;
        }
    }
    // Fill then stroke is one knockout group under opacity or a blend mode, as for a path.
    KnockoutGroup group(canvas, mode == 2 && canvas.NeedsKnockoutGroup(), *path, pen.get());
    if (mode == 0 || mode == 2) {
        if (const std::shared_ptr<Brush> brush = BrushForColor(canvas, fillColor, canvas.fillAlpha, ctm))
            canvas.FillPath(*path, *brush);
    }
    if (mode == 1 || mode == 2) {
        group.KnockOut();
        if (pen)
            canvas.StrokePath(*path, *pen);
    }
}

void CPhrase::DrawType3Glyphs(const DrawContext& context) const
{
    Canvas& canvas = *context.canvas;
    auto* font = dynamic_cast<CFont_Resource_Type3*>(GetTextState().GetFont().GetFont().get());
    if (!font)
        return;
    // A glyph that is a shape only is painted in the text's fill colour (or the colour of a glyph
    // this text is drawn inside); the others keep the colours they set.
    DrawContext uncoloured = context;
    uncoloured.glyphColor = context.PaintColor(GetPaintState().fillColor);
    // The others start from the text's colours.
    DrawContext coloured = context;
    coloured.textFill = context.PaintColor(GetPaintState().fillColor);
    coloured.textStroke = context.PaintColor(GetPaintState().strokeColor);
    canvas.SetHighQualityInterpolation(true);
    const Matrix textSpace = GetTextSpaceMatrix();
    Matrix base = canvas.GetMatrix();
    for (const auto& symbol : m_symbols) {
        if (context.IsStopped())
            return;
        // A glyph procedure sets its own matrix and state; each starts from the run's.
        canvas.SaveState();
        CanvasStateGuard restore(&canvas);
        Matrix::Multiply(textSpace, base, canvas.MatrixRef());
        font->DrawGlyph(canvas, symbol.glyphId,
                        font->IsUncolouredGlyph(symbol.glyphId) ? &uncoloured : &coloured);
        base.Translate(symbol.advance, 0.0f, true);
    }
}

std::shared_ptr<Region> CPhrase::GetSelectionRegion() const
{
    auto region = std::make_shared<Region>();
    if (IsVertical()) {
        float along = 0.0f;
        for (const auto& symbol : m_symbols) {
            if (symbol.selected) {
                Quadrangle box(GetSymbolBox(symbol, along, true));
                GetCtm().TransformQuad(box);
                region->Union(Region(box));
            }
            along += symbol.advance;
        }
        return region;
    }
    FontResource* font = GetTextState().GetFont().GetFont().get();
    float bottom, top;
    GetVerticalExtent(bottom, top);
    Matrix place(GetCtm());
    for (const auto& symbol : m_symbols) {
        if (symbol.selected) {
            const float t = font ? top : 0.0f;
            const float b = font ? bottom : symbol.fontSize;
            Quadrangle box;
            box.points = {Point{0.0f, b}, Point{0.0f, t}, Point{symbol.advance, t}, Point{symbol.advance, b}};
            place.TransformQuad(box);
            region->Union(Region(box));
        }
        place.Translate(symbol.advance, 0.0f, true);
    }
    return region;
}

} // namespace Zelk

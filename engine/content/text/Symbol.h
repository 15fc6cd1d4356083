#pragma once

// CSymbol: one character of a text run, a plain record: the character code as the string gave it,
// its glyph in the font program, its Unicode value, whether the editor's selection holds it, and
// its advance along the run as last measured with a text state (and, in a font that writes
// vertically, where its glyph sits on the column). The run that holds it owns it.
#include <cstdint>

#include "engine/fonts/resources/CodeMetrics.h"

namespace Zelk {

class CText_Params;

class CSymbol
{
public:
    // The code, its glyph and Unicode value taken as the code itself (the Unicode value as its
    // low 16 bits), not selected, no advance; then measured with the text state.
    CSymbol(uint32_t code, const CText_Params& textState);
    // The one-byte code of a font that writes along a line, measured as Measure does from what
    // the font told of it (the text state's font is not asked again).
    CSymbol(uint8_t code, const CText_Params& textState, const CodeMetrics& metrics);
    CSymbol(const CSymbol&) = default;
    CSymbol& operator=(const CSymbol&) = default;

    // With the text state's font: the glyph id, the Unicode value (for codes other than 0), and
    // the advance (w0·Tfs + Tc, plus Tw for the one-byte code 32, all times Tz / 100) in
    // the run's space; fontSize becomes Tfs. In a font that writes vertically the advance is the
    // distance down the column, −(w1·Tfs + Tc), less Tw for a space, unscaled by Tz, and the
    // glyph's place on the column is measured too. Nothing without a font resource.
    void Measure(const CText_Params& textState);

    // Whether the character is a space to the editor (its Unicode value; word spacing goes by
    // the code instead).
    bool IsSpace() const { return unicode == 32; }

    uint32_t code = 0;
    uint32_t glyphId = 0;
    uint32_t unicode = 0;
    bool selected = false;
    float advance = 0.0f;
    float fontSize = 0.0f;
    // Vertical writing only (0 on a horizontal run), in the run's space: the glyph's horizontal
    // origin from the symbol's vertical origin on the column, (−vx·Tfs·Th, −vy·Tfs), and the
    // glyph's horizontal width w0·Tfs·Th; its box across the column runs from glyphX to
    // glyphX + glyphWidth.
    float glyphX = 0.0f;
    float glyphY = 0.0f;
    float glyphWidth = 0.0f;
};

} // namespace Zelk

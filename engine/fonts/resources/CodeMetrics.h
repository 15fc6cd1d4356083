#pragma once

// CodeMetrics: what a one-byte font tells of one code, the three answers text loading asks of it
// for every character shown. Fonts keep them per code while they stay loaded; text runs read
// their symbols from them.
#include <cstdint>

namespace Zelk {

// A code's glyph, its Unicode value (0 for code 0) and its width w0 in text space units at size 1.
struct CodeMetrics
{
    uint32_t glyphId = 0;
    uint32_t unicode = 0;
    float width = 0.0f;
};

} // namespace Zelk

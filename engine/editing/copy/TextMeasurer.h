#pragma once

// TextMeasurer: the advance width of a string set in a named system face at a point size on a
// 96 dpi screen, headless, for laying copied text out in RTF cells. The face is the one
// fontconfig matches for the name (falling back as fontconfig does), read with FreeType; faces
// are kept for the process's life, and one measurement runs at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk {

class TextMeasurer
{
public:
    static constexpr int32_t kScreenDpi = 96;

    // The one measurer of the process.
    static TextMeasurer& Shared();

    // The pixel size of a point size on the screen: MulDiv(96, points × 10, 720).
    static int32_t PixelHeight(int32_t points);
    // The text's width in pixels at the point size in the face matched for the name (UTF-8);
    // nothing when no face can be had.
    std::optional<double> MeasurePixels(const std::string& face, int32_t points, std::u16string_view text);

    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

private:
    TextMeasurer() = default;
};

} // namespace Zelk

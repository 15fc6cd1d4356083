#pragma once

// A catalogue of the DejaVu files under faces of four kinds, for the tests of the font commands
// and galleries.
#include <filesystem>
#include <vector>

#include "app/shell/core/FontsManager.h"

namespace ZelkTest {

inline const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// The catalogue names a face as its files do. Faces 1 "Deja Vu Sans" (regular, italic), 5 "Deja Vu
// Serif Condensed" (regular only), 9 "Deja Vu Sans Mono" (regular, bold, italic: no bold italic)
// and 13 "Deja Vu Serif" (all four); a file's number adds 0 to 3 for its style.
inline std::vector<Zelk::App::RegisteredFont> DejaVuFixtureFonts()
{
    const auto font = [](const char16_t* name, const char* file) {
        return Zelk::App::RegisteredFont{name, (kDejaVu / file).string(), 0};
    };
    return {
        font(u"DejaVu Sans (TrueType)", "DejaVuSans.ttf"),
        font(u"DejaVu Sans Oblique (TrueType)", "DejaVuSans-Oblique.ttf"),
        font(u"DejaVu Serif Condensed (TrueType)", "DejaVuSerifCondensed.ttf"),
        font(u"DejaVu Sans Mono (TrueType)", "DejaVuSansMono.ttf"),
        font(u"DejaVu Sans Mono Bold (TrueType)", "DejaVuSansMono-Bold.ttf"),
        font(u"DejaVu Sans Mono Oblique (TrueType)", "DejaVuSansMono-Oblique.ttf"),
        font(u"DejaVu Serif (TrueType)", "DejaVuSerif.ttf"),
        font(u"DejaVu Serif Bold (TrueType)", "DejaVuSerif-Bold.ttf"),
        font(u"DejaVu Serif Italic (TrueType)", "DejaVuSerif-Italic.ttf"),
        font(u"DejaVu Serif Bold Italic (TrueType)", "DejaVuSerif-BoldItalic.ttf"),
    };
}

} // namespace ZelkTest

#pragma once

// The font a Word document names for the text of a PDF font: an installed family the word
// processor finds, not the PDF's base font name with its subset tag, with the font's weight and
// slant as the run's bold and italic.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

// What a PDF font's descriptor says of its face (all 0 for a font without one).
struct PdfFontFace
{
    int32_t flags = 0;
    float italicAngle = 0.0f;
    int32_t weight = 0;
};

struct WordFont
{
    std::string family;
    bool bold = false;
    bool italic = false;
};

// The font for the PDF base font name ("KUYGUP+NimbusRomNo9L-Medi", "Arial,Bold", "CMBX10"):
// - family: the installed family the system's font catalogue finds for the name without its
//   subset tag; else the one fontconfig's rules give for its family part (before its style:
//   "-Regu", ",Bold") or for the standard font an old URW name stands for; else the installed
//   family fontconfig gives for the face's kind (monospace, sans-serif or serif, told by the
//   name and then by the descriptor's flags). Empty for an empty name.
// - bold and italic: from the descriptor (weight 600 or more, ForceBold; the Italic flag or a
//   slant) or from the name's style ("Bold", "Medi", "Italic", "Oblique"; TeX's "bx", "ti").
WordFont WordFontOf(std::string_view baseFont, const PdfFontFace& face = {});

// WordFontOf(baseFont).family.
std::string WordFontFamily(std::string_view baseFont);

} // namespace Zelk::App

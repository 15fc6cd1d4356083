#pragma once

// The font a Word document names for the text of a PDF font: a family the word processor finds
// among the installed fonts, not the PDF's base font name with its subset tag.
#include <string>
#include <string_view>

namespace Zelk::App {

// The family for the PDF base font name ("KUYGUP+NimbusRomNo9L-Regu", "Arial,Bold"): the
// installed family the system's font catalogue finds for the name without its subset tag, else
// that name's family part (before its style: "-Regu", ",Bold"); empty for an empty name.
std::string WordFontFamily(std::string_view baseFont);

} // namespace Zelk::App

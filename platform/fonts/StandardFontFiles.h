#pragma once

// Where the installed programs of the fourteen standard PDF fonts are: the URW base 35 fonts, in
// the folder the Debian package installs them to, else found by their PostScript names through
// fontconfig. The engine reads them at run time; none of their bytes is built in.
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::Platform {

// The formats the package installs each font in.
enum class StandardFontFormat
{
    OpenType, // CFF outlines in an OpenType file (.otf)
    Type1,    // a Type 1 font file (.t1)
};

// The path of the file of that format whose PostScript name is the given one; nothing when no
// such font is installed. Looked up once per name and format and remembered.
std::optional<std::string> FindStandardFontFile(std::string_view postScriptName, StandardFontFormat format);

} // namespace Zelk::Platform

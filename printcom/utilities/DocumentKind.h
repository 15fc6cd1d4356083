#pragma once

// Which program prints an input: Word, Excel and PowerPoint files by their name's extension
// (exactly "doc"/"docx", "xls"/"xlsx", "ppt"/"pptx", case-sensitive), everything else the shell.
#include <string_view>

namespace Zelk::Quaddix {

enum class DocumentKind
{
    Word,
    Excel,
    PowerPoint,
    Shell,
};

// The kind of the path: the text after the last "." of its file-name part ("." in a folder's name
// does not count; a name without "." is the shell's).
DocumentKind DocumentKindOf(std::string_view path);

} // namespace Zelk::Quaddix

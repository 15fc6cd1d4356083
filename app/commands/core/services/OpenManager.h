#pragma once

// What the commands use of the application's file opening: classifying a path and opening a file
// (PDF directly, Office, text and picture files by conversion), and re-saving a converted PDF in
// place without a window. Paths are UTF-8.
#include <string_view>

namespace Zelk::App {

class OpenManager
{
public:
    virtual ~OpenManager() = default;
    virtual bool IsPdfFile(std::string_view path) const = 0;
    // An empty path asks for one with the filter (double-NUL-terminated), or the default filter when
    // it is empty. Whether a file was opened.
    virtual bool Open(std::string_view path, std::u16string_view filter = {}) = 0;
};

class ConvertedPdfResaver
{
public:
    virtual ~ConvertedPdfResaver() = default;
    // Opens the file in an engine document without a window and saves it back in place.
    virtual void ResaveConvertedPdf(std::string_view path) = 0;
};

} // namespace Zelk::App

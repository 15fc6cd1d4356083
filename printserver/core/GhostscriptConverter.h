#pragma once

// GhostscriptConverter: PostScript (and PDF) to PDF through Ghostscript's interpreter library,
// loaded into the process at run time. One interpreter instance per conversion; the interpreter
// always writes to a file the caller names, never to a name a user or a client chose, so that
// Ghostscript's own output-name syntax ("%d", "%pipe%", "|") never applies to one.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::PrintServer {

// The library loaded when ZELK_PDF_GHOSTSCRIPT does not name another one.
inline constexpr std::string_view kGhostscriptVariable = "ZELK_PDF_GHOSTSCRIPT";

// The screen the display-device arguments describe.
struct ScreenFacts
{
    int depth = 24;
    int verticalDpi = 96;
};

// The X display's default depth and vertical resolution; depth 24 and 96 dpi without a display.
ScreenFacts QueryScreen();

// The interpreter's arguments for converting input into output.
std::vector<std::string> GhostscriptArguments(const ScreenFacts& screen, std::string_view output,
                                              std::string_view input);

class GhostscriptConverter
{
public:
    GhostscriptConverter();
    ~GhostscriptConverter();
    GhostscriptConverter(const GhostscriptConverter&) = delete;
    GhostscriptConverter& operator=(const GhostscriptConverter&) = delete;

    // Loads the library and resolves its entry points; false (and LoadError says why) when the
    // library or one of the five required entry points is missing.
    bool Load();
    bool Loaded() const { return m_loaded; }
    const std::string& LoadError() const { return m_loadError; }

    struct Result
    {
        bool succeeded = false;
        // The first line of Ghostscript's output that holds "Error:", else a line of our own.
        std::string error;
    };
    // Converts input into output (a new file the caller owns); Ghostscript may leave a partial
    // output behind on failure.
    Result Convert(const ScreenFacts& screen, const std::string& output, const std::string& input);

private:
    struct EntryPoints;
    void* m_library = nullptr;
    bool m_loaded = false;
    std::string m_loadError;
    std::unique_ptr<EntryPoints> m_entry;
};

} // namespace Zelk::PrintServer

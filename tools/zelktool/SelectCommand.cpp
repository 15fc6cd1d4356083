// zelktool select FILE --page N --at X Y [--word | --blocks | --right K] [--password PW]
//
// Builds the text blocks of page N (from 1), finds the run under the point (X, Y, user space) by
// the page's hit test and places the caret there as a click does; then --word selects the word
// (a double click), --blocks the whole text blocks (Ctrl+A), --right K extends the selection by
// K symbols (Shift+Right K times). Prints, with two decimals:
//   text: the selected characters (the last space of a paragraph as a line break)
//   bounds: X1 Y1 X2 Y2, the box of the selected symbols of page N
//   caret: X Y X Y, the top and the bottom of the caret line
// Exit status: 0 success; 1 "error: ..." (the file or password refused, no such page, no text
// under the point); 2 wrong arguments.
#include "tools/zelktool/SelectCommand.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/security/FileSecurity.h"
#include "tools/zelktool/CommandDocument.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
// Most Shift+Right steps: far more symbols than a page holds.
constexpr uint32_t kMostSteps = 1000000;

const char* const kSelectUsage =
    "usage: zelktool select FILE --page N --at X Y [--word | --blocks | --right K] [--password PW]\n";

struct SelectArguments
{
    enum class Mode
    {
        Caret,
        Word,
        Blocks,
        Right
    };

    std::string path;
    std::string password;
    int32_t page = 0;
    std::optional<Point> at;
    Mode mode = Mode::Caret;
    uint32_t steps = 0;
};

// A whole number within [0, most], the whole text read.
std::optional<uint32_t> ParseCount(std::string_view text, uint32_t most)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value > most)
        return std::nullopt;
    return value;
}

// A finite number, the whole text read.
std::optional<float> ParseCoordinate(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool Parse(int argc, char** argv, SelectArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kSelectUsage;
        return false;
    };
    bool modeGiven = false;
    auto setMode = [&](SelectArguments::Mode mode) {
        if (modeGiven)
            return false;
        modeGiven = true;
        args.mode = mode;
        return true;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--page") {
            const auto page = hasValue ? ParseCount(argv[++i], INT32_MAX) : std::nullopt;
            if (!page || *page < 1 || args.page != 0)
                return fail("--page takes one page number from 1");
            args.page = static_cast<int32_t>(*page);
        } else if (arg == "--at") {
            const auto x = i + 2 < argc ? ParseCoordinate(argv[i + 1]) : std::nullopt;
            const auto y = i + 2 < argc ? ParseCoordinate(argv[i + 2]) : std::nullopt;
            if (!x || !y || args.at)
                return fail("--at takes two numbers X Y");
            args.at = Point{*x, *y};
            i += 2;
        } else if (arg == "--word" || arg == "--blocks") {
            if (!setMode(arg == "--word" ? SelectArguments::Mode::Word : SelectArguments::Mode::Blocks))
                return fail("select takes one of --word, --blocks and --right");
        } else if (arg == "--right") {
            const auto steps = hasValue ? ParseCount(argv[++i], kMostSteps) : std::nullopt;
            if (!steps)
                return fail("--right takes a count from 0 to " + std::to_string(kMostSteps));
            if (!setMode(SelectArguments::Mode::Right))
                return fail("select takes one of --word, --blocks and --right");
            args.steps = *steps;
        } else if (arg == "--password") {
            if (!hasValue)
                return fail("--password needs a value");
            args.password = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (args.path.empty()) {
            args.path = arg;
        } else {
            return fail("wrong number of arguments");
        }
    }
    if (args.path.empty())
        return fail("wrong number of arguments");
    if (args.page == 0 || !args.at)
        return fail("select needs --page N and --at X Y");
    return true;
}

std::string Number(float value)
{
    char text[32];
    // No "-0.00".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return text[0] == '-' && std::string_view(text) == "-0.00" ? "0.00" : text;
}

// The selected characters; a paragraph's last space ends a line, other control characters are
// written as U+FFFD.
std::string SelectedText(const CCaret& caret)
{
    std::u16string text;
    if (!caret.HasSelection())
        return {};
    auto [at, end] = caret.GetSelection();
    for (; at < end && !at.IsAtEnd(); at.NextSymbol()) {
        if (at.GetSymbolIndex() < 0 || at.GetSymbolIndex() >= at.GetSymbolCount())
            continue;
        if (at.IsAtParagraphEnd()) {
            text += u'\n';
            continue;
        }
        std::u16string symbolText;
        at.GetSymbol().AppendText(symbolText);
        for (const char16_t c : symbolText)
            text += c < 0x20 || c == 0x7F ? u'\uFFFD' : c;
    }
    return CUString(text).ToUtf8();
}

} // namespace

int RunSelect(int argc, char** argv)
{
    SelectArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.path))
        return kExitRefused;
    const int32_t count = document.GetPageCount();
    if (args.page > count) {
        std::cerr << "error: page " << args.page << " does not exist (the file has " << count << " pages)\n";
        return kExitRefused;
    }
    const int32_t index = args.page - 1;
    Page* page = document.GetPage(index);
    if (!page) {
        std::cerr << "error: page " << args.page << " cannot be read\n";
        return kExitRefused;
    }
    // Building the blocks splits runs: the run under the point is looked for among the split ones.
    BuildTextBlocks(*page);
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    page->HitTest(*args.at, hit, stamp);

    DocumentEditing editing(document);
    CCaret& caret = editing.GetCaret();
    caret.PlaceAt(document.GetPageList(), index, dynamic_cast<const CPhrase*>(hit), *args.at);
    if (!caret.IsPlaced()) {
        std::cerr << "error: no text at " << Number(args.at->x) << " " << Number(args.at->y) << " on page "
                  << args.page << "\n";
        return kExitRefused;
    }
    switch (args.mode) {
    case SelectArguments::Mode::Caret:
        break;
    case SelectArguments::Mode::Word:
        caret.SelectWord();
        break;
    case SelectArguments::Mode::Blocks:
        caret.SelectBlocks();
        break;
    case SelectArguments::Mode::Right:
        caret.BeginSelecting();
        for (uint32_t step = 0; step < args.steps; ++step)
            caret.MoveRight();
        caret.EndSelecting();
        break;
    }

    Rectangle bounds;
    std::vector<Quadrangle> quads;
    caret.GetSelectionBounds(index, bounds, quads);
    const std::array<Point, 2> line = caret.GetCaretRect();
    std::cout << "text: " << SelectedText(caret) << "\n";
    std::cout << "bounds: " << Number(bounds.x1) << " " << Number(bounds.y1) << " " << Number(bounds.x2)
              << " " << Number(bounds.y2) << "\n";
    std::cout << "caret: " << Number(line[0].x) << " " << Number(line[0].y) << " " << Number(line[1].x) << " "
              << Number(line[1].y) << "\n";
    // The marks are the document's: the caret leaves nothing marked behind.
    caret.Reset();
    return 0;
}

} // namespace ZelkTool

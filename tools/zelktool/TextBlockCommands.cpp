// zelktool add-text IN OUT --page N --at X Y [--size S] [--font NAME] [--password PW] TEXT
//
// Starts a new text block at (X, Y) in the user space of page N (from 1) of IN, as a double click
// on empty page space does, in the font NAME ("Times Roman" without one) at size S (12 without
// one), turned with the page, and types TEXT (UTF-8) into it. Saves to OUT and prints "block K",
// the new block's index.
//
// zelktool restyle IN OUT --page N --find TEXT [--size S] [--color RRGGBB] [--font NAME] [--all]
//                  [--password PW]
//
// Finds TEXT on page N as edit-text does (the first hit, or with --all every hit that does not
// overlap an earlier one), selects each hit and gives it the options' font, size and colour (what
// no option names stays as it is); text that would then be drawn over other text makes room or is
// refused as edit-text's is. Saves to OUT and prints "restyled K". NAME is one of the
// document's fonts or an installed one, embedded as a subset with a ToUnicode map; any other name is
// refused.
//
// Exit status of both: 0 saved; 1 "error: ..." (the file or password refused, no such page, TEXT
// not found, no font of that name, a character no font can show, restyled text that does not fit,
// the save failed: OUT is then not written); 2 wrong arguments, or restyle without any of --size,
// --color and --font.
#include "tools/zelktool/TextBlockCommands.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextFootprint.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Standard_Fonts.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tools/zelktool/CommandDocument.h"
#include "tools/zelktool/PageTextHits.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kAddTextUsage =
    "usage: zelktool add-text IN OUT --page N --at X Y [--size S] [--font NAME] "
    "[--password PW] TEXT\n";
const char* const kRestyleUsage = "usage: zelktool restyle IN OUT --page N --find TEXT [--size S] "
                                  "[--color RRGGBB] [--font NAME] [--all] [--password PW]\n";

enum class TextCommand
{
    AddText,
    Restyle
};

struct TextCommandArguments
{
    std::string in;
    std::string out;
    int32_t page = 0; // from 1
    std::optional<Point> at;
    std::string text; // add-text's TEXT, restyle's --find
    bool hasText = false;
    bool all = false;
    std::optional<float> size;
    std::optional<uint32_t> color; // RRGGBB
    std::string font;
    std::string password;
};

std::optional<uint32_t> ParseColor(const std::string& text)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// Reads the command line of either command; false after a message on standard error.
bool Parse(TextCommand command, int argc, char** argv, TextCommandArguments& args)
{
    const bool adding = command == TextCommand::AddText;
    const char* usage = adding ? kAddTextUsage : kRestyleUsage;
    auto fail = [&](const std::string& message) { return UsageError(usage, message); };
    auto failed = [&](const std::string& message) { return OptionFailed(usage, message); };
    PageCommandLine line;
    const bool read =
        ReadPageCommandLine(argc, argv, usage, line, [&](const std::string& arg, const OptionValue& next) {
            std::string value;
            std::string second;
            if (adding && arg == "--at") {
                const auto x = next(value) ? ParseFloat(value) : std::nullopt;
                const auto y = next(second) ? ParseFloat(second) : std::nullopt;
                if (!x || !y)
                    return failed("--at takes two numbers X Y");
                args.at = Point{*x, *y};
            } else if (arg == "--size") {
                args.size = next(value) ? ParseFloat(value) : std::nullopt;
                if (!args.size || *args.size <= 0.0f)
                    return failed("--size takes a number above 0");
            } else if (arg == "--font") {
                if (!next(args.font) || args.font.empty())
                    return failed("--font takes a font name");
            } else if (!adding && arg == "--color") {
                args.color = next(value) ? ParseColor(value) : std::nullopt;
                if (!args.color)
                    return failed("--color takes six hexadecimal digits RRGGBB");
            } else if (!adding && arg == "--find") {
                if (!next(args.text) || args.text.empty())
                    return failed("--find takes a text that is not empty");
                args.hasText = true;
            } else if (!adding && arg == "--all") {
                args.all = true;
            } else {
                return OptionRead::Unknown;
            }
            return OptionRead::Taken;
        });
    if (!read)
        return false;
    const std::vector<std::string>& positional = line.positional;
    if (adding) {
        if (positional.size() != 3)
            return fail("add-text needs IN, OUT and TEXT");
        args.text = positional[2];
        if (line.page == 0 || !args.at)
            return fail("add-text needs --page N and --at X Y");
    } else {
        if (positional.size() != 2)
            return fail("restyle needs IN and OUT");
        if (line.page == 0 || !args.hasText)
            return fail("restyle needs --page N and --find TEXT");
        if (!args.size && !args.color && args.font.empty())
            return fail("restyle needs at least one of --size, --color and --font");
    }
    args.in = positional[0];
    args.out = positional[1];
    args.page = line.page;
    args.password = line.password;
    return true;
}

// The attributes the options name; the others unset, so that they change nothing.
TextAttributes AttributesOf(const TextCommandArguments& args)
{
    TextAttributes attributes;
    attributes.fontName = CAString(args.font.c_str());
    if (args.size)
        attributes.size = *args.size;
    if (args.color)
        attributes.color = 0xFF000000u | *args.color;
    return attributes;
}

// The font a restyle's NAME names: one of the page's fonts (by its name, a subset's tag given or
// not), a standard font every reader has, else an installed font fontconfig finds for it, which
// the save embeds. False when none fits: a name that matches nothing is no font to write.
bool FindNamedFont(Page& page, const std::string& name, TextAttributes& attributes)
{
    // Compared as the fonts are shown: "ABCDEF+Cambria-Bold" as "Cambria Bold (ABCDEF)".
    const std::string wanted = MakeFontDisplayName(CAString(name.c_str())).Str();
    for (const auto& [key, resource] : page.GetResourceDictionary().GetNames(ERK_Font)) {
        const auto* font = dynamic_cast<const FontResource*>(resource.get());
        if (!font)
            continue;
        const CAString display = font->GetDisplayName();
        std::string_view shown = display.View();
        if (const size_t tag = shown.rfind(" ("); tag != std::string_view::npos && shown.back() == ')')
            shown = shown.substr(0, tag);
        if (shown == wanted || display.Str() == wanted) {
            attributes.fontName = display;
            return true;
        }
    }
    if (IsStandardFontName(CAString(name.c_str())))
        return true;
    int32_t number = 0;
    const CAString path = PDFZelk::GetFontFile(CAString(name.c_str()), number);
    if (path.IsEmpty())
        return false;
    attributes.style = number;
    attributes.secondName = path;
    return true;
}

// Runs the edit with the document of the command line; the exit status.
int RunTextCommand(TextCommand command, int argc, char** argv)
{
    TextCommandArguments args;
    if (!Parse(command, argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.password);
    Page* page = OpenTextPage(document, args.in, args.page);
    if (!page)
        return kToolExitRefused;
    const int32_t pageIndex = args.page - 1;
    PageList& pages = document.GetPageList();
    const TextFootprint footprint(*page);
    DocumentEditing editing(document);
    CCaret& caret = editing.GetCaret();
    TextAttributes attributes = AttributesOf(args);
    if (command == TextCommand::Restyle && !args.font.empty() &&
        !FindNamedFont(*pages.PageAt(pageIndex), args.font, attributes)) {
        std::cerr << "error: no font named \"" << args.font << "\" in the document or on the system\n";
        return kToolExitRefused;
    }
    std::string printed;
    try {
        if (command == TextCommand::AddText) {
            caret.CreateTextBlock(pages, pageIndex, *args.at, attributes);
            printed = "block " + std::to_string(caret.GetBlockIndex());
            caret.InsertText(CUString::FromUtf8(args.text));
        } else {
            const CUString wanted = CUString::FromUtf8(args.text);
            const PageText pageText = ReadPageText(pages, pageIndex);
            const std::vector<size_t> hits = FindHits(pageText.text, wanted.View(), args.all);
            if (hits.empty()) {
                std::cerr << "error: \"" << args.text << "\" not found on page " << args.page << "\n";
                return kToolExitRefused;
            }
            caret.SetPageList(&pages);
            // Last to first: splitting a hit's parts renumbers only the parts after it.
            for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
                SelectHit(caret, pageText, *hit, wanted.View().size());
                caret.ApplyStyle(attributes);
            }
            printed = "restyled " + std::to_string(hits.size());
        }
    } catch (const AbsentProperSystemFontException&) {
        std::cerr << "error: no font can show the text\n";
        return kToolExitRefused;
    }
    caret.Reset();
    if (command == TextCommand::Restyle &&
        !KeepTextApart(document, pages, pageIndex, footprint, editing.GetUndoHistory())) {
        std::cerr << "error: the restyled text does not fit on page " << args.page
                  << ": it would be drawn over other text, and the text under it cannot move down\n";
        return kToolExitRefused;
    }
    if (!SaveDocument(document, args.out))
        return kToolExitRefused;
    std::cout << printed << "\n";
    return 0;
}

} // namespace

int RunAddText(int argc, char** argv)
{
    return RunTextCommand(TextCommand::AddText, argc, argv);
}

int RunRestyle(int argc, char** argv)
{
    return RunTextCommand(TextCommand::Restyle, argc, argv);
}

} // namespace ZelkTool

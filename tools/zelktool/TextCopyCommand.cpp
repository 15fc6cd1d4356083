// zelktool text FILE [--page N] [--layout] [--rtf] [--password PW]
//
// The copies that the view's copy commands make of a page's whole text, in UTF-8:
//   --layout          each page laid out as on the page: columns apart by tabs, lines by line
//                     feeds, a form feed after each page;
//   --rtf             the RTF of the text as it flows, all pages (or page N) as one selection;
//   --layout --rtf    the RTF table of each page's laid-out copy, one document per page, each
//                     followed by a line feed.
// Without --layout and --rtf the command prints the text blocks' text (ZelkTool.cpp).
// Exit status: 0 success; 1 "error: ..." (the file or password refused, no such page);
// 2 wrong arguments.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextIterator.h"
#include "tools/zelktool/FindCommand.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kTextCopyUsage =
    "usage: zelktool text FILE [--page N] [--layout] [--rtf] [--password PW]\n";

struct TextCopyArguments
{
    std::string path;
    std::string password;
    int32_t page = 0;
    bool layout = false;
    bool rtf = false;
};

bool Parse(int argc, char** argv, TextCopyArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kTextCopyUsage;
        return false;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--layout") {
            args.layout = true;
        } else if (arg == "--rtf") {
            args.rtf = true;
        } else if (arg == "--page") {
            int32_t page = 0;
            const std::string_view value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), page);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() || page < 1 ||
                args.page != 0)
                return fail("--page takes one page number from 1");
            args.page = page;
        } else if (arg == "--password") {
            if (i + 1 >= argc)
                return fail("--password needs a value");
            args.password = argv[++i];
        } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (args.path.empty()) {
            args.path = arg;
        } else {
            return fail("wrong number of arguments");
        }
    }
    if (args.path.empty())
        return fail("wrong number of arguments");
    return true;
}

// The range of the page's whole text: its start to the position after its last one; nothing
// for a page without text.
bool PageRange(PageList& list, int32_t page, CCaret::TextRange& range)
{
    const TextIterator start = TextIterator::AtPageStart(list, page);
    if (start.GetBlockCount() == 0)
        return false;
    TextIterator end = GetLastTextPosition(list, page);
    end.NextSymbol();
    range = {start, end};
    return true;
}

} // namespace

bool IsTextCopy(int argc, char** argv)
{
    if (argc < 2 || std::string_view(argv[1]) != "text")
        return false;
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--layout" || std::string_view(argv[i]) == "--rtf")
            return true;
    return false;
}

int RunTextCopy(int argc, char** argv)
{
    TextCopyArguments args;
    if (!Parse(argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.path))
        return kToolExitRefused;
    const int32_t count = document.GetPageCount();
    if (args.page > count) {
        std::cerr << "error: page " << args.page << " does not exist (the file has " << count << " pages)\n";
        return kToolExitRefused;
    }
    const int32_t first = args.page == 0 ? 0 : args.page - 1;
    const int32_t last = args.page == 0 ? count - 1 : first;
    DocumentEditing editing(document);
    const CCaret& caret = editing.GetCaret();
    PageList& list = document.GetPageList();
    CUString text;
    CUString rtf;
    if (args.rtf && !args.layout) {
        std::vector<CCaret::TextRange> ranges;
        CCaret::TextRange range{TextIterator(list, TextIterator::Where::End),
                                TextIterator(list, TextIterator::Where::End)};
        for (int32_t page = first; page <= last; ++page) {
            if (!PageRange(list, page, range))
                continue;
            if (ranges.empty())
                ranges.push_back(range);
            else
                ranges.front().second = range.second;
        }
        if (!ranges.empty())
            caret.CopyTextFlowing(text, rtf, ranges);
        else
            rtf = CUString(u"{\\rtf}");
        std::cout << rtf.ToUtf8() << "\n";
        return 0;
    }
    for (int32_t page = first; page <= last; ++page) {
        CCaret::TextRange range{TextIterator(list, TextIterator::Where::End),
                                TextIterator(list, TextIterator::Where::End)};
        text = CUString();
        rtf = CUString();
        if (PageRange(list, page, range))
            caret.CopyTextLaidOut(text, rtf, {range});
        if (args.rtf) {
            std::cout << (rtf.GetLength() > 0 ? rtf.ToUtf8() : std::string("{\\rtf1}")) << "\n";
            continue;
        }
        // A symbol whose font maps it to a control character would break the lines and pages.
        std::u16string shown(text.View());
        for (char16_t& c : shown)
            if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F)
                c = 0xFFFD;
        std::cout << CUString(shown).ToUtf8() << "\f" << std::flush;
    }
    return 0;
}

} // namespace ZelkTool

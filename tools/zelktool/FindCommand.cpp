// zelktool find FILE TEXT [--whole-words] [--match-case] [--password PW]
//
// Searches the whole document for TEXT (UTF-8) on the caret's own thread, as the search pane
// does, without regard to case unless --match-case is given, and prints one line per hit as it is
// found, in document order: the page number (from 1), then for each matched symbol its quadrangle in user
// space (four corners, eight numbers with two decimals). Header and footer blocks are searched on
// every page they show on. --whole-words keeps only the hits with no letter or digit right before
// or after them, as words are told apart in the page's text.
// Exit status: 0 success, also without hits; 1 "error: ..." (the file or password refused, or a
// page that cannot be read, after the hits found before it);
// 2 wrong arguments or an empty TEXT.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>

#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlock.h"
#include "tools/zelktool/FindCommand.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kFindUsage =
    "usage: zelktool find FILE TEXT [--whole-words] [--match-case] [--password PW]\n";

struct FindArguments
{
    std::string path;
    std::string text;
    bool textGiven = false;
    std::string password;
    bool wholeWords = false;
    bool matchCase = false;
};

bool Parse(int argc, char** argv, FindArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kFindUsage;
        return false;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--whole-words") {
            args.wholeWords = true;
        } else if (arg == "--match-case") {
            args.matchCase = true;
        } else if (arg == "--password") {
            if (i + 1 >= argc)
                return fail("--password needs a value");
            args.password = argv[++i];
        } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (args.path.empty()) {
            args.path = arg;
        } else if (!args.textGiven) {
            args.text = arg;
            args.textGiven = true;
        } else {
            return fail("wrong number of arguments");
        }
    }
    if (args.path.empty() || !args.textGiven)
        return fail("wrong number of arguments");
    if (args.text.empty())
        return fail("the text to find is empty");
    return true;
}

// Whether the unit belongs to a word: a letter, a mark or a digit (half of a surrogate pair, a
// character beyond the basic plane, counts as a letter).
bool IsWordUnit(char16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return true;
    return u_isalnum(unit) || (U_GET_GC_MASK(unit) & U_GC_M_MASK) != 0;
}

// The text of the symbol at the position; empty off the text.
std::u16string SymbolText(const TextIterator& at)
{
    std::u16string text;
    if (!at.IsAtEnd() && at.GetSymbolIndex() >= 0 && at.GetSymbolIndex() < at.GetSymbolCount())
        at.GetSymbol().AppendText(text);
    return text;
}

// A hit that is whole words as the page's text reads: no letter or digit just before it in its
// word nor just after it (a word's trailing space, a line's end or punctuation bounds it). A word
// hyphenated at a line's end reads as one word with the next line's first.
bool IsWholeWords(const SearchResult& result)
{
    const TextIterator& start = result.start;
    if (start.IsAtWordStart() && start.GetWordIndex() > 0 &&
        start.GetParagraph().IsHyphenatedAtLineEnd(start.GetWordIndex() - 1))
        return false;
    if (!start.IsAtWordStart()) {
        const std::u16string before = SymbolText(start.Previous());
        if (!before.empty() && IsWordUnit(before.back()))
            return false;
    }
    if (!result.end.IsAtEnd() && result.end.IsJoinedHyphenation()) {
        TextIterator after = result.end;
        while (!after.IsAtEnd() && after.IsJoinedHyphenation())
            after.NextSymbol();
        const std::u16string next = SymbolText(after);
        return next.empty() || !IsWordUnit(next.front());
    }
    if (result.end.IsAtEnd() || result.end.IsOnTrailingSymbol() || result.end.IsAtWordStart())
        return true;
    const std::u16string after = SymbolText(result.end);
    return after.empty() || !IsWordUnit(after.front());
}

// The line printed for a hit: the page number, then each matched symbol's quadrangle.
std::string HitLine(const SearchResult& result)
{
    std::string line = std::to_string(result.page + 1);
    for (TextIterator at = result.start; at < result.end && !at.IsAtEnd(); at.NextSymbol()) {
        if (at.GetSymbolIndex() < 0 || at.GetSymbolIndex() >= at.GetSymbolCount())
            continue;
        const Quadrangle quad = at.GetBlock().LocalToPage(at.GetSymbol().GetRect());
        for (const Point& corner : quad.points)
            line += " " + FormatCoordinate(corner.x) + " " + FormatCoordinate(corner.y);
    }
    return line;
}

// Prints each hit as the search reports it, while the search still holds its page: the text of
// a page is read once and let go once searched, however many hits the document has. Wakes the
// waiting thread when the search has finished.
class PrintingProgress final : public SearchTextProgress
{
public:
    explicit PrintingProgress(bool wholeWords) : m_wholeWords(wholeWords) {}
    void Begun() override {}
    void PageReached(int32_t) override {}
    void ResultFound(std::shared_ptr<SearchResult> result) override
    {
        if (m_wholeWords && !IsWholeWords(*result))
            return;
        std::cout << HitLine(*result) << "\n";
    }
    void Finished() override
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_done.notify_all();
    }
    void WaitUntilFinished()
    {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [this] { return m_finished; });
    }

private:
    const bool m_wholeWords;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
};

} // namespace

int RunFind(int argc, char** argv)
{
    FindArguments args;
    if (!Parse(argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.password);
    // As in the program: header and footer artifacts become blocks as pages load, searched on
    // every page they show on.
    document.SetColontitleManager(std::make_unique<ZelkColontitleMng>(document));
    if (!LoadDocument(document, args.path))
        return kToolExitRefused;
    DocumentEditing editing(document);
    CCaret& caret = editing.GetCaret();
    PrintingProgress progress(args.wholeWords);
    if (!caret.StartSearch(CUString::FromUtf8(args.text), args.matchCase, &progress)) {
        std::cerr << "error: the search could not be started\n";
        return kToolExitRefused;
    }
    progress.WaitUntilFinished();
    caret.StopSearch();
    std::cout.flush();
    if (caret.GetExitCode() != 0) {
        std::cerr << "error: the search ended on a page that cannot be read\n";
        return kToolExitRefused;
    }
    caret.ClearMarks();
    return 0;
}

} // namespace ZelkTool

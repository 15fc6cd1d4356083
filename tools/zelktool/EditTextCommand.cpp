// zelktool edit-text IN OUT --page N --find TEXT --replace TEXT [--all] [--undo] [--password PW]
//
// Finds TEXT on page N (from 1) of IN, case-sensitive, walking the page's text as the caret does
// (a word's trailing space matches a space). Takes the first hit, or with --all every hit that
// does not overlap an earlier one, and replaces them last to first, so that the earlier hits
// stay where they were: the caret selects the hit and each character of the replacement is typed
// (the first one replaces the selection; an empty replacement deletes it). Each keystroke is one
// entry of the undo history; --undo undoes them all again. Text that would then be drawn over
// other text makes room by moving the text under it down, one more entry, as far as the page's
// lowest line of text allows; else the edit is refused. The document is then saved to OUT and
// "replaced K" printed. Exit status: 0 saved; 1 "error: ..." (TEXT not found, a character no font
// can show, the new text does not fit, the file or password refused, no such page, the save
// failed: OUT is then not written); 2 wrong arguments.
#include "tools/zelktool/EditTextCommand.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextFootprint.h"
#include "engine/editing/text/Word.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "tools/zelktool/CommandDocument.h"
#include "tools/zelktool/PageTextHits.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kEditTextUsage =
    "usage: zelktool edit-text IN OUT --page N --find TEXT --replace TEXT [--all] "
    "[--undo] [--password PW]\n";

struct EditTextArguments
{
    std::string in;
    std::string out;
    int32_t page = 0; // from 1
    std::string find;
    std::string replace;
    bool hasFind = false;
    bool hasReplace = false;
    bool all = false;
    bool undo = false;
    std::string password;
};

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, EditTextArguments& args)
{
    auto fail = [](const std::string& message) { return UsageError(kEditTextUsage, message); };
    auto failed = [&](const std::string& message) { return OptionFailed(kEditTextUsage, message); };
    PageCommandLine line;
    const bool read = ReadPageCommandLine(
        argc, argv, kEditTextUsage, line, [&](const std::string& arg, const OptionValue& next) {
            if (arg == "--find") {
                if (!next(args.find) || args.find.empty())
                    return failed("--find takes a text that is not empty");
                args.hasFind = true;
            } else if (arg == "--replace") {
                if (!next(args.replace))
                    return failed("--replace takes a text (empty to delete)");
                args.hasReplace = true;
            } else if (arg == "--all") {
                args.all = true;
            } else if (arg == "--undo") {
                args.undo = true;
            } else {
                return OptionRead::Unknown;
            }
            return OptionRead::Taken;
        });
    if (!read)
        return false;
    if (line.positional.size() != 2)
        return fail("edit-text needs IN and OUT");
    if (line.page == 0 || !args.hasFind || !args.hasReplace)
        return fail("edit-text needs --page N, --find TEXT and --replace TEXT");
    args.in = line.positional[0];
    args.out = line.positional[1];
    args.page = line.page;
    args.password = line.password;
    return true;
}

// The character at the index as U+XXXX: a surrogate pair named whole (U+1F600, not its halves).
std::string CodePoint(std::u16string_view text, size_t index)
{
    uint32_t value = text[index];
    if (value >= 0xD800 && value <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF)
        value = 0x10000 + ((value - 0xD800) << 10) + (text[index + 1] - 0xDC00);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(value));
    return name;
}

} // namespace

int RunEditText(int argc, char** argv)
{
    EditTextArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    PasswordDocument document(args.password);
    Page* page = OpenTextPage(document, args.in, args.page);
    if (!page)
        return kExitRefused;
    const int32_t pageIndex = args.page - 1;

    PageList& pages = document.GetPageList();
    const CUString wanted = CUString::FromUtf8(args.find);
    const CUString replacement = CUString::FromUtf8(args.replace);
    const PageText pageText = ReadPageText(pages, pageIndex);
    const std::vector<size_t> hits = FindHits(pageText.text, wanted.View(), args.all);
    if (hits.empty()) {
        std::cerr << "error: \"" << args.find << "\" not found on page " << args.page << "\n";
        return kExitRefused;
    }

    const TextFootprint footprint(*page);
    DocumentEditing editing(document);
    CCaret& caret = editing.GetCaret();
    caret.SetPageList(&pages);
    // Last to first: an edit moves only the positions after it.
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        SelectHit(caret, pageText, *hit, wanted.View().size());
        if (replacement.View().empty()) {
            caret.DeleteForward();
            continue;
        }
        const std::u16string_view typed = replacement.View();
        for (size_t index = 0; index < typed.size(); ++index) {
            try {
                caret.OnChar(typed[index]);
            } catch (const AbsentProperSystemFontException&) {
                // A low surrogate refused names the pair it ends.
                const bool low = index > 0 && typed[index] >= 0xDC00 && typed[index] <= 0xDFFF;
                std::cerr << "error: no font can show " << CodePoint(typed, low ? index - 1 : index) << "\n";
                return kExitRefused;
            }
        }
    }
    caret.Reset();
    if (!KeepTextApart(document, pages, pageIndex, footprint, editing.GetUndoHistory())) {
        std::cerr << "error: the new text does not fit on page " << args.page
                  << ": it would be drawn over other text, and the text under it cannot move down\n";
        return kExitRefused;
    }
    if (args.undo) {
        UndoHistory& history = editing.GetUndoHistory();
        while (history.CanUndo())
            history.Undo(&document);
    }
    caret.Reset();
    if (!SaveDocument(document, args.out))
        return kExitRefused;
    std::cout << "replaced " << hits.size() << "\n";
    return 0;
}

} // namespace ZelkTool

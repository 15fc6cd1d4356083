// zelktool make-header IN OUT --page N [--find TEXT] [--undo [--redo]] [--password PW]
//
// Selects the first text line of page N (from 1) of IN, or with --find the first hit of TEXT on
// it, looks for the same text at the same place on the other pages, and when every page of page
// N's parity has it, moves it into a new header/footer block of the range found and deletes the
// copies on the other pages of that range, as one undoable edit. --undo undoes the edit before
// the save, --redo then redoes it. Saves to OUT and prints "mode M" (1 every page, 2 the pages of
// odd index, 3 those of even index) and "pages" with the indices (from 0) of the pages changed, or
// "none" when no block was made (OUT is then saved unchanged), after "line" with the text selected.
//
// Exit status: 0 saved; 1 "error: ..." (the file or password refused, no such page, no text on
// it, TEXT not found, the save failed: OUT is then not written); 2 wrong arguments.
#include "tools/zelktool/HeaderCommand.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/UString.h"
#include "tools/zelktool/CommandDocument.h"
#include "tools/zelktool/PageTextHits.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kUsage =
    "usage: zelktool make-header IN OUT --page N [--find TEXT] [--undo [--redo]] [--password PW]\n";

struct HeaderArguments
{
    PageCommandLine line;
    std::string find;
    bool undo = false;
    bool redo = false;
};

bool Parse(int argc, char** argv, HeaderArguments& args)
{
    const bool read = ReadPageCommandLine(
        argc, argv, kUsage, args.line, [&](const std::string& arg, const OptionValue& next) {
            if (arg == "--find") {
                if (!next(args.find) || args.find.empty())
                    return OptionFailed(kUsage, "--find takes a text that is not empty");
            } else if (arg == "--undo") {
                args.undo = true;
            } else if (arg == "--redo") {
                args.redo = true;
            } else {
                return OptionRead::Unknown;
            }
            return OptionRead::Taken;
        });
    if (!read)
        return false;
    if (args.line.positional.size() != 2 || args.line.page == 0)
        return UsageError(kUsage, "make-header needs IN, OUT and --page N");
    if (args.redo && !args.undo)
        return UsageError(kUsage, "--redo goes with --undo");
    return true;
}

// The selection on the page, its first line or the first hit of the text, and its text; false
// after the reason on standard error.
bool SelectOnPage(PageList& pages, int32_t pageIndex, const std::string& find,
                  ColontitleCreation::Range& range, std::string& selected)
{
    const PageText text = ReadPageText(pages, pageIndex);
    if (text.positions.empty()) {
        std::cerr << "error: no text on page " << pageIndex + 1 << "\n";
        return false;
    }
    size_t first = 0;
    size_t length = 0;
    if (find.empty()) {
        // The first line with a character other than spaces.
        for (size_t start = 0; start < text.positions.size() && length == 0;) {
            const TextIterator end = text.positions[start].LineEnd();
            size_t next = start;
            while (next < text.positions.size() && text.positions[next] < end)
                ++next;
            const std::u16string_view line = std::u16string_view(text.text).substr(start, next - start);
            if (line.find_first_not_of(u' ') != std::u16string_view::npos) {
                first = start;
                length = next - start;
            }
            // The line's trailing space too.
            start = next + 1;
        }
    } else {
        const CUString wanted = CUString::FromUtf8(find);
        const std::vector<size_t> hits = FindHits(text.text, wanted.View(), false);
        if (hits.empty()) {
            std::cerr << "error: \"" << find << "\" not found on page " << pageIndex + 1 << "\n";
            return false;
        }
        first = hits[0];
        length = wanted.View().size();
    }
    if (length == 0) {
        std::cerr << "error: no line of text on page " << pageIndex + 1 << "\n";
        return false;
    }
    TextIterator end = text.positions[first + length - 1];
    end.NextSymbol();
    range = {text.positions[first], end};
    selected = CUString(text.text.substr(first, length)).ToUtf8();
    return true;
}

} // namespace

int RunMakeHeader(int argc, char** argv)
{
    HeaderArguments args;
    if (!Parse(argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.line.password);
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng& manager = *owned;
    document.SetColontitleManager(std::move(owned));
    const int32_t pageIndex = args.line.page - 1;
    if (!OpenTextPage(document, args.line.positional[0], args.line.page))
        return kToolExitRefused;
    ColontitleCreation::Range range{TextIterator(document.GetPageList(), TextIterator::Where::End),
                                    TextIterator(document.GetPageList(), TextIterator::Where::End)};
    std::string selected;
    if (!SelectOnPage(document.GetPageList(), pageIndex, args.find, range, selected))
        return kToolExitRefused;

    DocumentEditing editing(document);
    ColontitleCreation& creation = manager.GetCreation();
    creation.SetSource(pageIndex, {}, {range});
    const int32_t mode = creation.FindMode();
    std::string printed = "none";
    if (mode != 0) {
        std::vector<int32_t> pages = creation.GetRecordedPages();
        std::sort(pages.begin(), pages.end());
        if (!creation.Create(mode, editing.GetCaret())) {
            std::cerr << "error: the block could not be made\n";
            return kToolExitRefused;
        }
        printed = "mode " + std::to_string(mode) + "\npages";
        for (int32_t page : pages)
            printed += " " + std::to_string(page);
        if (args.undo)
            editing.GetUndoHistory().Undo(&document);
        if (args.redo)
            editing.GetUndoHistory().Redo(&document);
    }
    if (!SaveDocument(document, args.line.positional[1]))
        return kToolExitRefused;
    std::cout << "line " << selected << "\n" << printed << "\n";
    return 0;
}

} // namespace ZelkTool

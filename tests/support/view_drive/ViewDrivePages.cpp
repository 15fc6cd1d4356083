// view_drive pages: opens a file, runs one page-order edit as the view records it, optionally
// undoes it, prints what it did and saves.
//
//   view_drive pages IN OUT (--delete N | --move FROM:AFTER) [--undo]
//
// Indices are 0-based, AFTER -1 puts the page first. Prints "pages" followed by the page order
// as the pages' 1-based numbers in IN. Exit 1 when the file or the edit fails, 2 for wrong
// arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/view/core/PageOrderActions.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/objects/base/UString.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;

namespace {

// Runs one page deletion or move on a document through the view's undoable action objects, with a
// view stub that ignores redraw requests. The arguments are checked first, then the page indices
// against the loaded file. Each page object is numbered before the edit, so that the order printed
// afterwards shows where the original pages ended up. The order is printed before saving, so it
// appears even when the save fails.
struct QuietView final : Gui::PageOrderView
{
    void InvalidateAnnotations(bool) override {}
};

int Usage()
{
    std::fprintf(stderr, "usage: view_drive pages IN OUT (--delete N | --move FROM:AFTER) [--undo]\n");
    return 2;
}

bool ParseInt(const std::string& text, int32_t& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12x" stops at the x and is refused. The lower limit is -1
    // because AFTER may be -1, so callers check FROM for negatives themselves. On failure value
    // keeps what it had.
    if (text.empty() || *end != '\0' || parsed < -1 || parsed > 1000000)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

int Pages(const std::vector<std::string>& args)
{
    if (args.size() < 4)
        return Usage();
    const std::string& in = args[0];
    const std::string& out = args[1];
    bool remove = false;
    bool move = false;
    bool undo = false;
    int32_t from = -1;
    int32_t after = -1;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--undo") {
            undo = true;
        } else if (args[i] == "--delete" && i + 1 < args.size()) {
            remove = ParseInt(args[++i], from) && from >= 0;
            if (!remove)
                return Usage();
        } else if (args[i] == "--move" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            const size_t colon = value.find(':');
            // "3:-1" splits at the first colon into from 3 and after -1; only the second half may
            // be negative.
            move = colon != std::string::npos && ParseInt(value.substr(0, colon), from) && from >= 0 &&
                   ParseInt(value.substr(colon + 1), after);
            if (!move)
                return Usage();
        } else {
            return Usage();
        }
    }
    // Equal flags mean neither edit was asked for or both were.
    if (remove == move)
        return Usage();

    Document document;
    if (!document.Load(CUString::FromUtf8(in), DocumentInfoDefaults{})) {
        std::fprintf(stderr, "error: cannot open %s\n", in.c_str());
        return 1;
    }
    const int32_t count = document.GetPageCount();
    // For a deletion after is still -1 and passes; deleting the only page is refused.
    if (from >= count || after >= count || (remove && count < 2)) {
        std::fprintf(stderr, "error: no such page (the file has %d)\n", count);
        return 1;
    }
    // Keyed by page object, not index, since the edit shifts indices. With three pages, --delete 1
    // prints "pages 1 3".
    std::map<const Page*, int32_t> numbers;
    for (int32_t i = 0; i < count; ++i)
        numbers[document.GetPageList().PageAt(i)] = i + 1;

    // Declared before the action, which is given a reference to it, so the view is destroyed after
    // the action.
    QuietView view;
    std::unique_ptr<RollableAction> action;
    if (remove)
        action = std::make_unique<Gui::CDelete_Page_Action>(false, from, view);
    else
        action = std::make_unique<Gui::CMove_Page_Action>(false, from, after, view);
    action->Do(&document);
    if (undo)
        action->Undo(&document);

    std::string order = "pages";
    // The count is read again because a deletion changes it.
    for (int32_t i = 0; i < document.GetPageCount(); ++i)
        order += " " + std::to_string(numbers[document.GetPageList().PageAt(i)]);
    std::printf("%s\n", order.c_str());
    if (document.Save(CUString::FromUtf8(out), DocumentInfoDefaults{}) != Document::kSaved) {
        std::fprintf(stderr, "error: cannot save %s\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunPages(int argc, char** argv)
{
    // Skips the program name and the subcommand, so argc must be at least 2.
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return Pages(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}

// view_drive retain: the header/footer retain of a selection on a page, as the document's worker
// runs it (without its dialog), saved for the peers to check.
//
//   view_drive retain IN OUT --page N [--image K]... [--block K]... [--find TEXT]
//
// --image K selects the K-th picture of page N (from 1), --block K its K-th text block (from 0)
// whole, --find the first hit of TEXT on the page (as zelktool make-header selects it). Prints
// "result R" (0 nothing retained, 1 every page, 2 even-numbered pages, 3 odd-numbered pages) and
// saves. Exits 1 with "error: ..." for a missing file, page, picture, block or text, 2 for wrong
// arguments.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/operations/core/HeaderRetain.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/UString.h"
#include "tests/support/view_drive/ViewDrive.h"
#include "tools/zelktool/PageTextHits.h"

using namespace Zelk;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Arguments
{
    std::string in;
    std::string out;
    int32_t page = 0;
    std::vector<int32_t> images;
    std::vector<int32_t> blocks;
    std::string find;
};

bool Parse(int argc, char** argv, Arguments& args)
{
    if (argc < 4)
        return false;
    args.in = argv[2];
    args.out = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        int32_t number = 0;
        if (option == "--page" && ParseWholeNumber(value.c_str(), 1, number))
            args.page = number;
        else if (option == "--image" && ParseWholeNumber(value.c_str(), 1, number))
            args.images.push_back(number);
        else if (option == "--block" && ParseWholeNumber(value.c_str(), 0, number))
            args.blocks.push_back(number);
        else if (option == "--find" && !value.empty())
            args.find = value;
        else
            return false;
    }
    return args.page >= 1 && (!args.images.empty() || !args.blocks.empty() || !args.find.empty());
}

} // namespace

bool ParseWholeNumber(const char* text, int32_t least, int32_t& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < least || number > 1000000)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

int RunRetain(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr << "usage: view_drive retain IN OUT --page N [--image K]... [--block K]... [--find TEXT]\n";
        return kExitUsage;
    }
    Document document;
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng& manager = *owned;
    document.SetColontitleManager(std::move(owned));
    if (!document.Load(CUString::FromUtf8(args.in), DocumentInfoDefaults{})) {
        std::cerr << "error: cannot open " << args.in << "\n";
        return kExitFailed;
    }
    const int32_t pageIndex = args.page - 1;
    Page* page = pageIndex < document.GetPageCount() ? document.GetPage(pageIndex) : nullptr;
    if (!page) {
        std::cerr << "error: no page " << args.page << "\n";
        return kExitFailed;
    }
    std::vector<PageElement*> objects;
    for (const int32_t number : args.images) {
        GraphicsObject* image = FindImage(*page, number);
        if (!image) {
            std::cerr << "error: page " << args.page << " has no image " << number << "\n";
            return kExitFailed;
        }
        objects.push_back(image);
    }
    PageList& pages = document.GetPageList();
    std::vector<ColontitleCreation::Range> ranges;
    for (const int32_t block : args.blocks) {
        if (block >= GetTextBlocks(*page).Count()) {
            std::cerr << "error: page " << args.page << " has no block " << block << "\n";
            return kExitFailed;
        }
        const TextIterator start(pages, TextIndices{pageIndex, block, 0, 0, 0, 0});
        TextIterator end = start;
        end.NextBlock();
        ranges.emplace_back(start, end);
    }
    if (!args.find.empty()) {
        const ZelkTool::PageText text = ZelkTool::ReadPageText(pages, pageIndex);
        const CUString wanted = CUString::FromUtf8(args.find);
        const std::vector<size_t> hits = ZelkTool::FindHits(text.text, wanted.View(), false);
        if (hits.empty()) {
            std::cerr << "error: \"" << args.find << "\" not found on page " << args.page << "\n";
            return kExitFailed;
        }
        TextIterator end = text.positions[hits[0] + wanted.View().size() - 1];
        end.NextSymbol();
        ranges.emplace_back(text.positions[hits[0]], end);
    }

    DocumentEditing editing(document);
    App::HeaderRetain retain(manager, editing.GetCaret());
    retain.SetSelection(pageIndex, std::move(objects), std::move(ranges));
    retain.Process({});
    std::cout << "result " << retain.GetResult() << "\n";
    const int32_t saved = document.Save(CUString::FromUtf8(args.out), DocumentInfoDefaults{});
    if (saved != Document::kSaved) {
        std::cerr << "error: cannot write " << args.out << " (result " << (saved & 0x7fffffff) << ")\n";
        return kExitFailed;
    }
    return 0;
}

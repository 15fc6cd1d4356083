// zelktool block-edit IN OUT --page N --block K (--move DX DY | --rotate DEG | --width W | --scale F |
//                   --remove | --merge C) [--undo] [--password PW]
//
// Prints the text of block K (from 0) of page N (from 1) of IN as UTF-8, each paragraph ending in
// CR LF, then edits the block as the view's tools do, one entry of the undo history: --move shifts
// it by (DX, DY) in its own frame, --rotate turns it to DEG degrees, --width sets its width,
// --scale scales it by F about its top left corner, --remove removes it with its text, --merge
// merges C blocks from K into one. --undo undoes the entry again. The document is then saved to
// OUT. Exit status: 0 saved; 1 "error: ..." (no such page or block, a page whose content could not
// be read whole, the save failed: OUT is then as it was); 2 wrong arguments.
#include "tools/zelktool/BlockEditCommand.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextAttributeActions.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockRemovalActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tools/zelktool/CommandDocument.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kBlockEditUsage =
    "usage: zelktool block-edit IN OUT --page N --block K (--move DX DY | --rotate DEG | --width W |\n"
    "                --scale F | --remove | --merge C) [--undo] [--password PW]\n";

enum class BlockEdit
{
    None,
    Move,
    Rotate,
    Width,
    Scale,
    Remove,
    Merge
};

struct BlockEditArguments
{
    std::string in;
    std::string out;
    int32_t page = 0; // from 1
    std::optional<int32_t> block;
    BlockEdit edit = BlockEdit::None;
    float x = 0.0f; // the move's DX, the angle, the width or the factor
    float y = 0.0f; // the move's DY
    int32_t count = 0;
    bool undo = false;
    std::string password;
};

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, BlockEditArguments& args)
{
    auto fail = [](const std::string& message) { return UsageError(kBlockEditUsage, message); };
    auto failed = [&](const std::string& message) { return OptionFailed(kBlockEditUsage, message); };
    auto setEdit = [&](BlockEdit edit) {
        if (args.edit != BlockEdit::None)
            return fail("only one edit at a time");
        args.edit = edit;
        return true;
    };
    PageCommandLine line;
    const bool read = ReadPageCommandLine(
        argc, argv, kBlockEditUsage, line, [&](const std::string& arg, const OptionValue& next) {
            // A value that follows an option may be negative.
            std::string value;
            std::string second;
            if (arg == "--block") {
                args.block = next(value) ? ParseWhole(value, 0) : std::nullopt;
                if (!args.block)
                    return failed("--block takes a block index from 0");
            } else if (arg == "--move") {
                const auto dx = next(value) ? ParseFloat(value) : std::nullopt;
                const auto dy = next(second) ? ParseFloat(second) : std::nullopt;
                if (!dx || !dy)
                    return failed("--move takes two numbers DX DY");
                if (!setEdit(BlockEdit::Move))
                    return OptionRead::Failed;
                args.x = *dx;
                args.y = *dy;
            } else if (arg == "--rotate" || arg == "--width" || arg == "--scale") {
                const auto number = next(value) ? ParseFloat(value) : std::nullopt;
                const bool positive = arg != "--rotate";
                if (!number || (positive && *number <= 0.0f))
                    return failed(arg +
                                  (positive ? " takes a number above 0" : " takes a number of degrees"));
                if (!setEdit(arg == "--rotate"  ? BlockEdit::Rotate
                             : arg == "--width" ? BlockEdit::Width
                                                : BlockEdit::Scale))
                    return OptionRead::Failed;
                args.x = *number;
            } else if (arg == "--remove") {
                if (!setEdit(BlockEdit::Remove))
                    return OptionRead::Failed;
            } else if (arg == "--merge") {
                const auto count = next(value) ? ParseWhole(value, 1) : std::nullopt;
                if (!count)
                    return failed("--merge takes a count of blocks from 1");
                if (!setEdit(BlockEdit::Merge))
                    return OptionRead::Failed;
                args.count = *count;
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
        return fail("block-edit needs IN and OUT");
    if (line.page == 0 || !args.block)
        return fail("block-edit needs --page N and --block K");
    if (args.edit == BlockEdit::None)
        return fail("block-edit needs one of --move, --rotate, --width, --scale, --remove and --merge");
    args.in = line.positional[0];
    args.out = line.positional[1];
    args.page = line.page;
    args.password = line.password;
    return true;
}

// The geometry edits, framed so that the block is laid out after every other change both on redo
// (the last action) and on undo (the first action, undone last).
std::unique_ptr<RollableAction> GeometryEdit(PageList& pages, const TextIterator& at, const TextBlock& block,
                                             const BlockEditArguments& args)
{
    const int32_t page = at.GetPageIndex();
    const int32_t index = at.GetBlockIndex();
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(std::make_unique<UpdateTextBlockAction>(true, at));
    const Point origin = block.GetOrigin();
    switch (args.edit) {
    case BlockEdit::Move:
        edit->Add(std::make_unique<MoveTextBlockAction>(pages, page, index,
                                                        Point{origin.x + args.x, origin.y + args.y}));
        break;
    case BlockEdit::Rotate:
        edit->Add(std::make_unique<ChangeTextBlockRotate>(pages, index, args.x, page));
        break;
    case BlockEdit::Width:
        edit->Add(std::make_unique<ChangeTextBlockWidth>(pages, page, index, args.x));
        edit->Add(std::make_unique<MoveTextBlockAction>(pages, page, index, origin));
        break;
    case BlockEdit::Scale:
        edit->Add(std::make_unique<MoveTextBlockAction>(pages, page, index, origin));
        edit->Add(std::make_unique<TextBlockScaleAction>(at, args.x));
        for (int32_t p = 0; p < block.GetParagraphCount(); ++p) {
            const Paragraph& paragraph = block.GetParagraph(p);
            edit->Add(std::make_unique<ParagraphScaleAction>(TextIterator(pages, {page, index, p, 0, 0, 0}),
                                                             args.x));
            for (int32_t w = 0; w < paragraph.GetWordCount(); ++w)
                // Every part and the trailing space (the part index one past the parts).
                for (int32_t part = 0; part <= paragraph.GetWord(w).GetPartCount(); ++part)
                    edit->Add(std::make_unique<WordPartScaleAction>(
                        TextIterator(pages, {page, index, p, w, part, 0}), args.x));
        }
        break;
    default:
        break;
    }
    edit->Add(std::make_unique<UpdateTextBlockActionInv>(at));
    return edit;
}

int Edit(Document& document, const BlockEditArguments& args)
{
    Page* page = PageToEdit(document, args.page);
    if (!page)
        return kExitRefused;
    const int32_t pageIndex = args.page - 1;
    TextBlockVector& blocks = GetTextBlocks(*page);
    const int32_t blockIndex = *args.block;
    const int32_t wanted = args.edit == BlockEdit::Merge ? args.count : 1;
    if (blockIndex >= blocks.Count() || blocks.Count() - blockIndex < wanted) {
        std::cerr << "error: no block" << (wanted > 1 ? "s " : " ") << blockIndex;
        if (wanted > 1)
            std::cerr << " to " << blockIndex + wanted - 1;
        std::cerr << " on page " << args.page << " (it has " << blocks.Count() << ")\n";
        return kExitRefused;
    }
    std::cout << blocks.At(blockIndex).GetText().ToUtf8() << std::flush;

    PageList& pages = document.GetPageList();
    const TextIterator at(pages, TextIndices{pageIndex, blockIndex, 0, 0, 0, 0});
    std::unique_ptr<RollableAction> edit;
    if (args.edit == BlockEdit::Remove)
        edit = std::make_unique<RemoveTextBlocksAction>(at);
    else if (args.edit == BlockEdit::Merge)
        edit = std::make_unique<MergeTextBlocksAction>(at, args.count);
    else
        edit = GeometryEdit(pages, at, blocks.At(blockIndex), args);
    // The tools perform, then record.
    DocumentEditing editing(document);
    UndoHistory& history = editing.GetUndoHistory();
    edit->Do(&document);
    history.Push(std::move(edit));
    if (args.undo)
        history.Undo(&document);

    return SaveDocument(document, args.out) ? 0 : kExitRefused;
}

} // namespace

int RunBlockEdit(int argc, char** argv)
{
    BlockEditArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.in))
        return kExitRefused;
    return Edit(document, args);
}

} // namespace ZelkTool

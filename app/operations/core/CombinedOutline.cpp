/*
 * Copies the bookmarks of several source documents into one tree of plain items, then builds the
 * outline of the combined document from it. AddSource has to run while its source is open:
 * ReadChildren takes titles, styles and targets there and turns source page numbers into result
 * page numbers. WriteTo runs once the result has its pages, because WriteChildren looks each
 * target page up by index to write its destination. Views are held as clones, so the tree needs
 * none of the sources by then.
 */
#include "app/operations/core/CombinedOutline.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/editing/outline/PDFOutlineActions.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk::App {

namespace {

using Item = CombinedOutline::Item;

// Where the item leads in its own document: its Dest, else the destination of a go-to action in
// this file; null when neither (a link to another file, an address, a script) or unreadable.
const CPDF_Destination* TargetOf(const PDFOutlineHierarchy& outline, const PDFOutlineNode* node,
                                 std::shared_ptr<CPDF_Destination>& dest,
                                 std::unique_ptr<PDFActionTree>& actions)
{
    // The returned pointer belongs to dest or to the action tree, which is why the caller supplies
    // both and keeps them alive while it uses the target.
    try {
        if ((dest = outline.GetDestination(node)))
            return dest.get();
        actions = outline.GetActions(node);
        // Only the first action counts. Its kind is compared as well as its class, so an action
        // that merely derives from the go-to class gives no target.
        const std::shared_ptr<PDFAction> first = actions ? actions->GetFirstAction() : nullptr;
        if (const auto* goTo = dynamic_cast<const PDFActionGoTo*>(first.get());
            goTo && goTo->GetKind() == kActionGoTo)
            return goTo->GetDestination();
    } catch (const std::exception&) {
        // A broken target leaves the item without one; its title and children still count.
    }
    return nullptr;
}

// The destination's array without its page: the fit's name and values as the source gives them
// (a value it left out stays null).
std::shared_ptr<const PDFObjectArray> ViewOf(const CPDF_Destination& target)
{
    const std::unique_ptr<PDFObjectArray> whole = target.ToArray();
    auto view = std::make_shared<PDFObjectArray>();
    // Starting at 1 skips the page: [page /XYZ 0 792 null] becomes [/XYZ 0 792 null]. The values
    // are cloned because whole is destroyed on return.
    for (int32_t index = 1; index < whole->Count(); ++index)
        view->AddClone(*whole->At(index));
    return view;
}

// The destination of an item in the result: its page and the view the source gave, or for a
// file's own item the top of the page at the reader's zoom.
std::unique_ptr<PDFObjectArray> DestinationIn(const CPDF_Page& page, const Item& item)
{
    auto destination = std::make_unique<PDFObjectArray>();
    destination->AddClone(page.GetOwnReference());
    if (item.view && item.view->Count() > 0) {
        for (const auto& value : *item.view)
            destination->AddClone(*value);
        return destination;
    }
    // An empty crop box falls back to the media box. The larger y is the top whichever way round
    // the corners are stored, so a box from 0 to 792 gives [page /XYZ null 792 null]; a null there
    // leaves the reader's value unchanged.
    const Rectangle& box = page.GetCropBox().IsEmpty() ? page.GetMediaBox() : page.GetCropBox();
    destination->Add(std::make_unique<PDFObjectName>("XYZ"));
    destination->Add(std::make_unique<PDFObjectNull>());
    if (box.IsEmpty())
        destination->Add(std::make_unique<PDFObjectNull>());
    else
        destination->Add(std::make_unique<PDFObjectReal>(std::max(box.y1, box.y2)));
    destination->Add(std::make_unique<PDFObjectNull>());
    return destination;
}

// What one AddSource call shares across the whole recursion. It is passed by reference so that
// budget counts the items of every level together, not of each level anew.
struct ReadContext
{
    const PDFOutlineHierarchy& outline;
    Document& source;
    int32_t firstPage;
    int32_t count;
    int32_t resultStart;
    size_t budget;
};

// Appends the children of parent to into, depth first; a null parent stands for the top level.
// When the budget runs out, the loops on all levels end and the items read so far are kept.
void ReadChildren(ReadContext& context, const PDFOutlineNode* parent, std::vector<Item>& into)
{
    for (const PDFOutlineNode* node = context.outline.GetFirstChild(parent); node && context.budget > 0;
         node = node->Next()) {
        --context.budget;
        Item item;
        item.title = context.outline.GetTitle(node);
        const uint32_t colour = context.outline.GetColor(node) & 0xFFFFFFu;
        // Black, 0, counts as no colour, so WriteChildren writes none for it.
        item.hasColour = colour != 0;
        item.colour = colour;
        item.flags = context.outline.GetFlags(node);
        item.open = context.outline.IsOpen(node);
        std::shared_ptr<CPDF_Destination> dest;
        std::unique_ptr<PDFActionTree> actions;
        if (const CPDF_Destination* target = TargetOf(context.outline, node, dest, actions)) {
            // Both forms of target end as a 0-based index; the lookup by reference counts from 1,
            // hence the subtraction. With firstPage 2, count 3 and resultStart 10, source page 4
            // becomes result page 12, while page 5 is outside the range and leaves resultPage at
            // -1.
            int32_t page = -1;
            if (target->IsPageByIndex())
                page = target->GetPageIndex();
            else if (const PDFObjectReference* reference = target->GetPageReference())
                page = context.source.FindPageByReference(*reference) - 1;
            if (page >= context.firstPage && page < context.firstPage + context.count) {
                item.resultPage = context.resultStart + (page - context.firstPage);
                item.view = ViewOf(*target);
            }
        }
        ReadChildren(context, node, item.children);
        into.push_back(std::move(item));
    }
}

void Apply(Document& result, std::unique_ptr<RollableAction> action)
{
    if (action)
        action->Do(&result);
}

// Writes items below parent in their order, each inserted after the current last child and then
// fetched again as the new last child. The recursion for its children follows once the node has
// its title, style and target.
void WriteChildren(Document& result, PDFOutlineHierarchy& outline, const PDFOutlineNode* parent,
                   const std::vector<Item>& items)
{
    PDFOutlineActions edit(outline);
    for (const Item& item : items) {
        Apply(result, edit.CreateInsertNodeAction(parent, outline.GetLastChild(parent)));
        PDFOutlineNode* node = outline.GetLastChild(parent);
        if (!node)
            return;
        Apply(result, edit.CreateSetTitleAction(node, item.title));
        if (item.hasColour)
            Apply(result, edit.CreateSetColorAction(node, item.colour));
        if (item.flags != 0)
            Apply(result, edit.CreateSetFlagsAction(node, item.flags));
        // The result may hold fewer pages than AddSource was told, so the index is checked again;
        // an item that fails keeps its title and children.
        if (item.resultPage >= 0 && item.resultPage < result.GetPageCount()) {
            const Page* page = result.GetPage(item.resultPage);
            const CPDF_Page* dictionary = page ? page->GetPageDictionary() : nullptr;
            if (const std::shared_ptr<PDFObjectDictionary> entry = outline.GetEditableDictionary(node);
                entry && dictionary)
                entry->Set("Dest", DestinationIn(*dictionary, item));
        }
        WriteChildren(result, outline, node, item.children);
        // New items are written open; the source's closed ones close again with their children.
        if (!item.open && node->FirstChild())
            outline.Collapse(node);
    }
}

} // namespace

// The file's own item is added even when the source has no outline, and without a target when no
// page was taken.
void CombinedOutline::AddSource(const CUString& title, Document& source, int32_t firstPage, int32_t count,
                                int32_t resultStart)
{
    Item top;
    top.title = title;
    top.resultPage = count > 0 ? resultStart : -1;
    if (const PDFOutlineHierarchy* outline = source.GetOutlines(false)) {
        ReadContext context{*outline, source, firstPage, count, resultStart, kMaxItemsPerSource};
        ReadChildren(context, nullptr, top.children);
    }
    m_top.push_back(std::move(top));
}

void CombinedOutline::WriteTo(Document& result) const
{
    if (m_top.empty())
        return;
    // Removed first, so that outline entries already in the result do not end up among the new
    // items.
    result.RemoveOutlines();
    if (PDFOutlineHierarchy* outline = result.GetOutlines(true))
        WriteChildren(result, *outline, nullptr, m_top);
}

} // namespace Zelk::App

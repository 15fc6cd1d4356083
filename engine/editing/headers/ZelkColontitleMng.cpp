/*
 * Keeps the list of header and footer blocks and stands between them and the document's pages, the
 * view and the undo history. A page hook turns the page into a parity code, takes a snapshot of
 * the blocks and passes the call to each, leaving it to the block whether the parity concerns it.
 * Edits arrive as actions; the Record functions wrap them, perform them or mark the affected
 * pages, and push them. The list is changed only under its lock, while the selected and
 * highlighted blocks are plain pointers into it that must be cleared when a block leaves.
 */
#include "engine/editing/headers/ZelkColontitleMng.h"

#include <algorithm>

#include "engine/content/canvas/DrawContext.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ColontitleActionWrapper.h"
#include "engine/editing/headers/ColontitleActions.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {

// The creation receives the manager while it is still being constructed; as the last member it is
// built after all the others are initialised.
ZelkColontitleMng::ZelkColontitleMng(Document& document)
    : m_document(document), m_creation(std::make_unique<ColontitleCreation>(*this))
{
}

// Defined here because the header only declares ColontitleCreation, and deleting it through
// unique_ptr needs the complete type.
ZelkColontitleMng::~ZelkColontitleMng() = default;

Colontitle* ZelkColontitleMng::GetBlock(int32_t index) const
{
    // The negative case is ruled out before the cast to size_t, which would turn it into a huge
    // index.
    return index >= 0 && index < GetBlockCount() ? m_blocks[static_cast<size_t>(index)].get() : nullptr;
}

void ZelkColontitleMng::InsertBlock(std::unique_ptr<Colontitle> block, int32_t position)
{
    // Insertion can reallocate the vector, which a thread copying it in Blocks must not meet. The
    // blocks themselves stay where they are, so pointers to them remain valid.
    const std::lock_guard<std::mutex> lock(m_blocksLock);
    if (position < 0 || position >= GetBlockCount())
        m_blocks.push_back(std::move(block));
    else
        m_blocks.insert(m_blocks.begin() + position, std::move(block));
}

std::unique_ptr<Colontitle> ZelkColontitleMng::RemoveBlock(const Colontitle* block)
{
    const int32_t index = IndexOfBlock(block);
    // IndexOfBlock answers with the list size for a block that is not held, so this equality means
    // "not found".
    if (index == GetBlockCount())
        return nullptr;
    std::unique_ptr<Colontitle> removed;
    {
        const std::lock_guard<std::mutex> lock(m_blocksLock);
        removed = std::move(m_blocks[static_cast<size_t>(index)]);
        m_blocks.erase(m_blocks.begin() + index);
    }
    // Neither may point at a block that is no longer the manager's.
    if (m_selected == block)
        m_selected = nullptr;
    if (m_highlighted == block)
        m_highlighted = nullptr;
    return removed;
}

int32_t ZelkColontitleMng::IndexOfBlock(const Colontitle* block) const
{
    const auto found =
        std::find_if(m_blocks.begin(), m_blocks.end(),
                     [&](const std::unique_ptr<Colontitle>& held) { return held.get() == block; });
    // When nothing is found the iterator is the end, and the distance becomes the list size.
    return static_cast<int32_t>(found - m_blocks.begin());
}

Colontitle* ZelkColontitleMng::FindByElement(const PageElement* element) const
{
    for (const std::unique_ptr<Colontitle>& block : m_blocks)
        if (block->ContainsElement(element))
            return block.get();
    return nullptr;
}

void ZelkColontitleMng::SelectByElement(const PageElement* element)
{
    if (Colontitle* block = FindByElement(element))
        m_selected = block;
}

PageList* ZelkColontitleMng::GetPageListOfElement(const PageElement* element) const
{
    Colontitle* block = FindByElement(element);
    // The page list belongs to the block, so the pointer is good only as long as the block lives.
    return block ? &block->GetPageList() : nullptr;
}

std::vector<PageList*> ZelkColontitleMng::GetAllPageLists() const
{
    std::vector<PageList*> lists;
    for (const std::unique_ptr<Colontitle>& block : m_blocks)
        lists.push_back(&block->GetPageList());
    return lists;
}

int32_t ZelkColontitleMng::GetParityCode(const BasePage& page) const
{
    const int32_t index = m_document.IndexOfPage(&page);
    // Code 0 tells the page hooks to do nothing, which keeps blocks from being drawn or written
    // onto a page outside the document's list.
    return index < 0 ? 0 : Colontitle::ParityCodeOf(index);
}

std::vector<Colontitle*> ZelkColontitleMng::Blocks() const
{
    // Held only for the copying, so the callers work on the blocks without it. The mutex is not
    // recursive: calling this with the lock already held would deadlock. The pointers do not own
    // the blocks.
    const std::lock_guard<std::mutex> lock(m_blocksLock);
    std::vector<Colontitle*> blocks;
    for (const std::unique_ptr<Colontitle>& block : m_blocks)
        blocks.push_back(block.get());
    return blocks;
}

void ZelkColontitleMng::WriteBlocksToPage(BasePage& page, OperatorList& operators, PageRepository& resources,
                                          GraphicsStateStack& stack, CPDF_File& file)
{
    const int32_t parity = GetParityCode(page);
    if (parity == 0)
        return;
    for (Colontitle* block : Blocks())
        block->WriteToPage(operators, resources, stack, file, parity);
}

void ZelkColontitleMng::BuildForms()
{
    // Every block gets its form whatever its range, since no particular page is involved here.
    for (Colontitle* block : Blocks())
        block->BuildForm(*m_document.GetRepository());
}

void ZelkColontitleMng::DrawPage(const DrawContext& context, BasePage& page)
{
    const int32_t parity = GetParityCode(page);
    if (parity == 0)
        return;
    for (Colontitle* block : Blocks()) {
        // Asked before each block, so a stop raised while one block is drawn takes effect before
        // the next.
        if (context.IsStopped())
            return;
        block->Draw(context, parity);
    }
}

void ZelkColontitleMng::DrawPageSelection(const DrawContext& context, BasePage& page)
{
    const int32_t parity = GetParityCode(page);
    if (parity == 0)
        return;
    for (Colontitle* block : Blocks())
        block->DrawSelection(context, parity);
}

bool ZelkColontitleMng::HitTestPage(BasePage& page, const Point& point, PageElement*& hit, int32_t& stamp)
{
    const int32_t parity = GetParityCode(page);
    if (parity == 0)
        return false;
    for (Colontitle* block : Blocks())
        if (block->HitTest(point, parity, hit, stamp))
            return true;
    return false;
}

void ZelkColontitleMng::InvalidatePages(Colontitle* block, bool force)
{
    int32_t start = 0;
    int32_t step = 1;
    // Only a known block can narrow the range; a null block or force keeps start 0 and step 1.
    // Indices count from 0, so even-numbered pages have odd indices: in a document of five pages
    // that mode visits indices 1 and 3, pages 2 and 4, and the odd-numbered mode visits 0, 2 and
    // 4.
    if (!force && block) {
        if (block->GetMode() == Colontitle::kEvenNumberedPages) {
            start = 1;
            step = 2;
        } else if (block->GetMode() == Colontitle::kOddNumberedPages) {
            step = 2;
        }
    }
    // The pages as they are: loading every page of a long document for one edit of its header
    // would read them all and keep them in memory. A page that is not loaded is drawn from its
    // content anew when it loads, and the save loads every modified page to rewrite it.
    PageList& pages = m_document.GetPageList();
    for (int32_t i = start; i < pages.Count(); i += step) {
        Page* page = pages.PageAt(i);
        page->Invalidate();
        page->SetModified(true);
    }
}

void ZelkColontitleMng::InvalidateBlockOf(const PageElement* element)
{
    if (Colontitle* block = FindByElement(element))
        InvalidatePages(block, false);
}

void ZelkColontitleMng::ReleaseAll()
{
    m_selected = nullptr;
    m_highlighted = nullptr;
    // The blocks are swapped out under the lock but released and deleted after it, so other
    // threads wait only for the swap.
    std::vector<std::unique_ptr<Colontitle>> released;
    {
        const std::lock_guard<std::mutex> lock(m_blocksLock);
        released.swap(m_blocks);
    }
    for (const std::unique_ptr<Colontitle>& block : released)
        block->ReleaseForm();
    // Without blocks no page has given up an artifact to them, so the pages can stay loaded.
    if (released.empty())
        return;
    released.clear();
    // A loaded page gave its artifacts to the blocks just deleted and would show no header, or
    // lose it at its next rewrite: it reads them again from its content when it loads next. The
    // save has stopped the rendering and rewritten every modified page.
    PageList& pages = m_document.GetPageList();
    for (int32_t i = 0; i < pages.Count(); ++i) {
        Page* page = pages.PageAt(i);
        if (page->IsLoaded() && !page->IsModified()) {
            page->UnbindElementResources();
            page->Unload();
        }
    }
}

Colontitle* ZelkColontitleMng::BlockAtPoint(const Point& point, const Matrix& matrix,
                                            int32_t parityCode) const
{
    // Tests the frames of the blocks, unlike HitTestPage, which looks for an element under the
    // point. Where frames overlap, the earlier block in the list wins.
    for (const std::unique_ptr<Colontitle>& block : m_blocks)
        if (block->HitTestFrame(point, matrix, parityCode))
            return block.get();
    return nullptr;
}

bool ZelkColontitleMng::Highlight(const Point& point, int32_t pageIndex, const Matrix& matrix)
{
    if (pageIndex == -1) {
        // The answer is true even if nothing was highlighted, so it does not prove a change in
        // this case.
        m_highlighted = nullptr;
        return true;
    }
    return PointAtBlock(m_highlighted, point, pageIndex, matrix);
}

bool ZelkColontitleMng::Select(const Point& point, int32_t pageIndex, const Matrix& matrix)
{
    if (pageIndex == -1) {
        m_selected = nullptr;
        m_highlighted = nullptr;
        return true;
    }
    return PointAtBlock(m_selected, point, pageIndex, matrix);
}

bool ZelkColontitleMng::PointAtBlock(Colontitle*& target, const Point& point, int32_t pageIndex,
                                     const Matrix& matrix) const
{
    // The target is the member the caller passes in, which lets one function serve both selecting
    // and highlighting. A point outside every frame gives null and so clears the target: leaving a
    // block reports a change, and a second point outside reports none.
    Colontitle* block = BlockAtPoint(point, matrix, Colontitle::ParityCodeOf(pageIndex));
    const bool changed = block != target;
    target = block;
    return changed;
}

void ZelkColontitleMng::DrawSelectedFrame(Canvas& canvas, const Matrix& matrix, int32_t pageIndex) const
{
    if (Colontitle* block = m_selected ? m_selected : m_highlighted)
        block->DrawFrame(canvas, matrix, Colontitle::ParityCodeOf(pageIndex));
}

int32_t ZelkColontitleMng::PickPageForLocation(std::span<const int32_t> pages, int32_t location)
{
    if (pages.empty())
        return 0;
    int32_t wanted = -1; // the remainder of an index of the wanted parity
    if (location == ColontitleActionWrapper::kEvenNumberedPagesLocation)
        wanted = 1;
    else if (location == ColontitleActionWrapper::kOddNumberedPagesLocation)
        wanted = 0;
    if (wanted < 0)
        return pages.front();
    // The first shown page of the wanted parity wins. If pages 3 and 5 are shown and an even index
    // is wanted, none fits and the result is 3 - 1 = 2; if 0 and 2 are shown and an odd index is
    // wanted, it is 1.
    for (int32_t page : pages)
        if (page % 2 == wanted)
            return page;
    // The shown pages are all of the other parity: the neighbour of the first is of this one.
    return pages.front() == 0 ? 1 : pages.front() - 1;
}

bool ZelkColontitleMng::RecordAction(std::unique_ptr<RollableAction>& action, bool perform)
{
    if (IsEmpty() || !m_history || !action)
        return false;
    // The action is moved from only past the checks, which is why the caller still has it after a
    // false. The null block stands for all blocks.
    Record(action, nullptr, perform);
    return true;
}

bool ZelkColontitleMng::RecordBlockAction(const PageElement* element, std::unique_ptr<RollableAction>& action,
                                          bool perform)
{
    Colontitle* block = FindByElement(element);
    if (!block || !m_history || !action)
        return false;
    Record(action, block, perform);
    return true;
}

bool ZelkColontitleMng::RecordPerformed(std::unique_ptr<RollableAction>& action, Colontitle& block)
{
    if (!m_history || !action)
        return false;
    // Passing false keeps the action from being carried out a second time.
    Record(action, &block, false);
    return true;
}

bool ZelkColontitleMng::RecordIntoComposite(std::unique_ptr<RollableAction>& action,
                                            MultipleAction& composite, bool perform)
{
    if (IsEmpty() || !action)
        return false;
    // The history plays no part here, as the composite is recorded by its owner. Without perform
    // the wrapper is only added and no page is invalidated at this point.
    auto wrapper = std::make_unique<ColontitleActionWrapper>(std::move(action), nullptr, *this);
    if (perform)
        wrapper->Do(&m_document);
    composite.Add(std::move(wrapper));
    return true;
}

Colontitle* ZelkColontitleMng::BlockOfImage(const PageElement& image) const
{
    // A block numbers its images before its other elements, so an index below the image count
    // identifies an image. With two images, 0 and 1 qualify, while 2 or more is something else or
    // not in the block.
    for (const std::unique_ptr<Colontitle>& block : m_blocks)
        if (block->IndexOfElement(&image) < block->GetImageCount())
            return block.get();
    return nullptr;
}

bool ZelkColontitleMng::DeleteImage(PageElement& image)
{
    Colontitle* block = BlockOfImage(image);
    // The history is checked before the action is built, so nothing is deleted that could not be
    // undone.
    if (!block || !m_history)
        return false;
    std::unique_ptr<RollableAction> action = std::make_unique<ColontitleDelImageAction>(*block, image);
    Record(action, block, true);
    return true;
}

std::unique_ptr<RollableAction> ZelkColontitleMng::CreateDeleteImageAction(PageElement& image)
{
    Colontitle* block = BlockOfImage(image);
    if (!block)
        return nullptr;
    auto action = std::make_unique<ColontitleDelImageAction>(*block, image);
    // No wrapper takes part, so this call invalidates no pages itself. That follows when the
    // caller passes the finished composite to RecordAction with perform false.
    action->Do(&m_document);
    return action;
}

bool ZelkColontitleMng::MoveImage(PageElement& image, bool forward)
{
    Colontitle* block = BlockOfImage(image);
    if (!block)
        return false;
    std::unique_ptr<RollableAction> action =
        std::make_unique<ColontitleMoveImageAction>(*block, image, forward);
    // Recorded without a block, which is why all pages are redrawn. If RecordAction refuses, the
    // local action is dropped unperformed.
    return RecordAction(action, true);
}

bool ZelkColontitleMng::CanMoveImage(const PageElement& image, bool forward) const
{
    const Colontitle* block = BlockOfImage(image);
    if (!block)
        return true;
    const int32_t index = block->IndexOfElement(&image);
    // Of three images, index 2 cannot go forward (2 < 2 fails) and index 0 cannot go backward.
    return forward ? index < block->GetImageCount() - 1 : index > 0;
}

void ZelkColontitleMng::Record(std::unique_ptr<RollableAction>& action, Colontitle* block, bool perform)
{
    // Takes the action over, leaving the caller's pointer null. The wrapper invalidates the pages
    // itself when it performs the action, so they are invalidated directly only for an action that
    // has already been done.
    auto wrapper = std::make_unique<ColontitleActionWrapper>(std::move(action), block, *this);
    // Performed before it is pushed: the history holds only actions in their done state, and an
    // edit that fails is not recorded.
    if (perform)
        wrapper->Do(&m_document);
    else
        InvalidatePages(block, false);
    // Callers must have made sure that there is a history; it is not tested again here.
    m_history->Push(std::move(wrapper));
}

} // namespace Zelk

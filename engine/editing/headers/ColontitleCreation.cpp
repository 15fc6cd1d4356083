/*
 * Finds a selection of images and text ranges on the pages of a document and gathers it into one
 * header/footer block. A search fills m_records with one entry for each page where the whole
 * selection was found; Begin, ProcessNextPage and Finish then work through those entries, adding
 * each performed action to m_composite. SetSource has to come first and the search before Begin,
 * which refuses to start without a record of the source page. A non-null m_composite is what marks
 * an edit as running, and Reset brings the state back to idle, so a new creation needs SetSource
 * again.
 */
#include "engine/editing/headers/ColontitleCreation.h"

#include <algorithm>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/caret/CaretActions.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleActions.h"
#include "engine/editing/headers/ElementEquality.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/MultipleAction.h"

namespace Zelk {

namespace {

// What decides whether two characters on different pages are the same one at the same place.
struct Character
{
    char16_t code;
    Rectangle rect;
    float angle;
    bool mirrored;
    const CPhrase* run;
};

// The plain values come first, so fonts and clips are looked at only for characters whose code and
// place already agree. Both runs are dereferenced and must not be null.
bool SameCharacter(const Character& a, const Character& b)
{
    return a.code == b.code && a.rect == b.rect && a.angle == b.angle && a.mirrored == b.mirrored &&
           RunFontsEqual(*a.run, *b.run) &&
           ClipListsEqual(a.run->GetPaintState().clipList.get(), b.run->GetPaintState().clipList.get());
}

Character CharacterAt(const TextIterator& at)
{
    const SymbolRef& symbol = at.GetSymbol();
    const TextBlock& block = at.GetBlock();
    return {symbol.GetChar(), symbol.GetRect(), block.GetAngle(), block.IsMirrored(), at.GetPhrase()};
}

// Meant for indices from 0 up: in C++ -1 % 2 is -1, which equals neither 0 nor 1, so an unset
// source page shares its parity with no page.
bool HasParity(int32_t index, int32_t of)
{
    return index % 2 == of % 2;
}

TextIterator At(PageList& list, const TextIndices& indices)
{
    return TextIterator(list, indices);
}

// The zeros put the position at the very start of the block. ProcessText uses this to name whole
// blocks, with the start of one block serving as the end of the one before it.
TextIndices BlockStartOf(int32_t page, int32_t block)
{
    return TextIndices{page, block, 0, 0, 0, 0};
}

} // namespace

ColontitleCreation::ColontitleCreation(ZelkColontitleMng& manager)
    : m_manager(manager), m_document(manager.GetDocument())
{
}

ColontitleCreation::~ColontitleCreation() = default;

void ColontitleCreation::SetSource(int32_t sourcePage, std::vector<PageElement*> images,
                                   std::vector<Range> ranges)
{
    Reset();
    m_sourcePage = sourcePage;
    m_images = std::move(images);
    // A selection made backwards has its ends swapped; FindRanges walks from first to second and
    // would collect no characters from it.
    for (Range& range : ranges)
        if (range.second < range.first)
            std::swap(range.first, range.second);
    m_ranges = std::move(ranges);
}

bool ColontitleCreation::FindOnPage(int32_t pageIndex)
{
    // The record is filled on the side and stored only when images and ranges were both found, so
    // m_records never holds a page with just a part of the selection.
    PageRecord record{pageIndex, {}, {}};
    if (m_sourcePage < 0 || !FindImages(pageIndex, record) || !FindRanges(pageIndex, record)) {
        DropParityOf(pageIndex);
        return false;
    }
    // ProcessText adds up the blocks split off and removed before each range, which works only in
    // page order; the ranges may have been selected in another order.
    std::sort(record.ranges.begin(), record.ranges.end());
    m_records.push_back(std::move(record));
    return true;
}

bool ColontitleCreation::FindImages(int32_t pageIndex, PageRecord& record)
{
    // Nothing to look for is not a miss: a selection of text alone passes here and is decided by
    // FindRanges.
    if (m_images.empty())
        return true;
    Page* page = m_document.GetPage(pageIndex);
    if (!page)
        return false;
    PageElementSequence& elements = page->GetElements();
    // One comparison serves the whole page, so the picture of an image met several times is
    // serialised once.
    ImageComparison comparison;
    for (PageElement* selected : m_images) {
        PageElement* found = nullptr;
        // On its own page the selected element stands for itself; a search could pick an equal
        // image lying on the same spot instead.
        if (pageIndex == m_sourcePage && elements.Contains(selected)) {
            found = selected;
        } else {
            // Each image of the page stands for one selected image only.
            auto taken = [&](const PageElement& element) {
                return std::any_of(record.images.begin(), record.images.end(),
                                   [&](const FoundImage& image) { return image.image == &element; });
            };
            // The walk goes on over the remaining leaves after a hit, and testing found first
            // spares them the costly picture comparison. With two equal images selected, the
            // second one finds the first one's match taken and needs another equal image on the
            // page.
            elements.ForEachLeaf([&](PageElement& element) {
                if (!found && !taken(element) && comparison.ImageElementsEqual(*selected, element))
                    found = &element;
            });
        }
        // A leaf may sit in a nested sequence, and the actions of ProcessImages need the sequence
        // that holds it.
        PageElementSequence* sequence = found ? elements.FindContainer(found) : nullptr;
        if (!sequence)
            return false;
        record.images.push_back({found, sequence});
    }
    return true;
}

bool ColontitleCreation::FindRanges(int32_t pageIndex, PageRecord& record)
{
    if (m_ranges.empty())
        return true;
    Page* page = m_document.GetPage(pageIndex);
    if (!page)
        return false;
    // The iterators below walk the page's text blocks, so these are built before any position is
    // taken.
    BuildTextBlocks(*page);
    if (GetTextBlocks(*page).Count() == 0)
        return false;
    PageList& list = m_document.GetPageList();

    // The page's characters in reading order, with the position after the last.
    std::vector<Character> characters;
    std::vector<TextIndices> positions;
    TextIterator at = TextIterator::AtPageStart(list, pageIndex);
    for (; !at.IsAtEnd() && at.GetPageIndex() == pageIndex; at.NextSymbol()) {
        characters.push_back(CharacterAt(at));
        positions.push_back(at.GetIndices());
    }
    // This extra entry gives a match that reaches the page's last character an end position. For
    // 10 characters there are 11 positions, and a range of 4 found at 6 ends at positions[10].
    positions.push_back(at.GetIndices());

    for (const Range& range : m_ranges) {
        std::vector<Character> wanted;
        for (TextIterator symbol = range.first; symbol < range.second && !symbol.IsAtEnd();
             symbol.NextSymbol())
            wanted.push_back(CharacterAt(symbol));
        // std::search finds an empty sequence at the very beginning, so a range without characters
        // would otherwise count as present.
        if (wanted.empty() || wanted.size() > characters.size())
            return false;
        const auto found =
            std::search(characters.begin(), characters.end(), wanted.begin(), wanted.end(), SameCharacter);
        if (found == characters.end())
            return false;
        const auto start = static_cast<size_t>(found - characters.begin());
        record.ranges.emplace_back(positions[start], positions[start + wanted.size()]);
    }
    return true;
}

void ColontitleCreation::DropParityOf(int32_t pageIndex)
{
    // A miss on the source page's parity rules out every mode, so all records go. A miss on the
    // other parity still leaves a block for the source page's half of the document.
    if (HasParity(pageIndex, m_sourcePage)) {
        m_records.clear();
        return;
    }
    std::erase_if(m_records, [&](const PageRecord& record) { return HasParity(record.index, pageIndex); });
}

int32_t ColontitleCreation::FindMode(const Progress& progress)
{
    const int32_t pages = m_document.GetPageCount();
    if (m_sourcePage < 0 || m_sourcePage >= pages)
        return 0;
    double& done = m_progress;
    // Steps of 2 keep each walk on one parity. With 5 pages and source index 3 the first walk
    // visits 1 and 3, the second 0, 2 and 4.
    auto walk = [&](int32_t first) {
        for (int32_t index = first; index < pages; index += 2) {
            const bool found = FindOnPage(index);
            // Added to m_progress itself, so that Create can go on from there. A full search of 10
            // pages adds 5 for each and ends at 50.
            done += 50.0 / pages;
            if (progress)
                progress(done);
            if (!found)
                return false;
        }
        return true;
    };
    if (!walk(m_sourcePage % 2))
        return 0;
    if (walk(1 - m_sourcePage % 2))
        return Colontitle::kAllPages;
    // Indices start at 0 and page numbers at 1: source index 3 is page 4, so an odd index gives
    // the even-numbered mode.
    return m_sourcePage % 2 ? Colontitle::kEvenNumberedPages : Colontitle::kOddNumberedPages;
}

bool ColontitleCreation::Begin(int32_t mode, CCaret& caret)
{
    if (IsRunning() || m_sourcePage < 0 || (m_images.empty() && m_ranges.empty()) || !caret.CanEdit())
        return false;
    if (mode != Colontitle::kAllPages && mode != Colontitle::kEvenNumberedPages &&
        mode != Colontitle::kOddNumberedPages)
        return false;
    // A mode that leaves the source page out would make a block without its content.
    if (mode != Colontitle::kAllPages && Colontitle::ParityCodeOf(m_sourcePage) != mode)
        return false;
    // A search that matched both parities may be followed by a narrower mode; the copies on the
    // other half must then stay on their pages.
    if (mode != Colontitle::kAllPages)
        std::erase_if(m_records,
                      [&](const PageRecord& record) { return !HasParity(record.index, m_sourcePage); });
    const bool hasSource = std::any_of(m_records.begin(), m_records.end(), [&](const PageRecord& record) {
        return record.index == m_sourcePage;
    });
    if (!hasSource)
        return false;

    caret.MarkSelection(false);
    caret.ClearMarks();
    m_caret = &caret;
    m_composite = std::make_unique<MultipleAction>();
    auto block = std::make_unique<Colontitle>(mode, m_document);
    // The address is taken before the block is handed to the create action; from here on m_block
    // only borrows it.
    m_block = block.get();
    auto create = std::make_unique<CreateColontitleAction>(m_manager, std::move(block));
    create->Do(&m_document);
    m_composite->Add(std::make_unique<ResetCaretAction>(caret));
    m_composite->Add(std::move(create));
    m_cursor = 0;
    return true;
}

bool ColontitleCreation::ProcessNextPage()
{
    if (!IsRunning() || m_cursor >= m_records.size())
        return false;
    // Records are taken in the order the search stored them, so the source page need not come
    // first: with source index 4, the copies at indices 0 and 2 are deleted before its content
    // moves.
    const PageRecord& record = m_records[m_cursor];
    try {
        ProcessImages(record);
        ProcessText(record);
    } catch (...) {
        // Nothing half made stays: every page and the block list go back as they were.
        m_composite->Undo(&m_document);
        // The undo has to come before this, as Reset destroys the composite. It also empties
        // m_records, so record must not be used afterwards.
        Reset();
        throw;
    }
    if (Page* page = m_document.GetPage(record.index))
        page->SetModified(true);
    ++m_cursor;
    return m_cursor < m_records.size();
}

void ColontitleCreation::ProcessImages(const PageRecord& record)
{
    for (const FoundImage& found : record.images) {
        std::unique_ptr<RollableAction> action;
        if (record.index == m_sourcePage)
            action = std::make_unique<ColontitleAddImageAction>(record.index, *found.sequence, *found.image,
                                                                *m_block);
        else
            action = std::make_unique<ImageAction>(record.index, *found.sequence, *found.image);
        // Performed before it is added: if Do throws, the composite holds only finished steps, and
        // these are what ProcessNextPage undoes.
        action->Do(&m_document);
        m_composite->Add(std::move(action));
    }
}

void ColontitleCreation::ProcessText(const PageRecord& record)
{
    if (record.ranges.empty())
        return;
    PageList& list = m_document.GetPageList();
    const int32_t index = record.index;

    // Where each range's whole blocks will stand once every range is split: a split before a
    // range's start adds a block before it, one at its end a block after it. -1 as the end: the
    // range goes to the page's end.
    struct Span
    {
        int32_t first;
        int32_t end;
    };
    // A range from the middle of block 2 to the middle of block 3 gets splitStart 1 and splitEnd
    // 1. Its blocks will stand at 3 and 4, so the span is {3, 5}, and added becomes 2 for the
    // ranges after it.
    std::vector<Span> spans;
    int32_t added = 0;
    for (const auto& [from, to] : record.ranges) {
        const TextIterator start = At(list, from);
        TextIterator end = At(list, to);
        const int32_t splitStart = start.IsAtBlockStart() ? 0 : 1;
        // An end at the last position of its block is moved on, so that a range covering the block
        // to its end needs no split there.
        if (!end.IsAtEnd() && end == end.BlockLastPosition())
            end.NextSymbol();
        const int32_t splitEnd = !end.IsAtBlockStart() && !end.IsAtEnd() ? 1 : 0;
        const bool endsOnPage = !end.IsAtEnd() && end.GetPageIndex() == index;
        spans.push_back({start.GetBlockIndex() + added + splitStart,
                         endsOnPage ? end.GetBlockIndex() + added + splitStart + splitEnd : -1});
        added += splitStart + splitEnd;
    }
    // From the last range to the first, so that the positions of those still to split hold.
    for (auto range = record.ranges.rbegin(); range != record.ranges.rend(); ++range)
        if (std::unique_ptr<MultipleAction> split =
                m_caret->SplitBlocksAroundRange(At(list, range->first), At(list, range->second)))
            m_composite->Add(std::move(split));

    Page& page = *m_document.GetPage(index);
    int32_t removed = 0;
    // The spans count blocks as if none had been taken away, so each is lowered by what earlier
    // spans removed: after {3, 5} took 2 blocks, a span {7, 8} is read as {5, 6}.
    for (const Span& span : spans) {
        const int32_t first = span.first - removed;
        const int32_t blocks = GetTextBlocks(page).Count();
        const int32_t end = span.end < 0 ? blocks : span.end - removed;
        // Held within the blocks present now; an end before the start gives 0 instead of a
        // negative count.
        const int32_t count = std::max(0, std::min(end, blocks) - first);
        if (index == m_sourcePage) {
            auto move = std::make_unique<ColontitleTextAction>(page, index, first, count, *m_block);
            move->Do(&m_document);
            m_composite->Add(std::move(move));
        } else if (std::unique_ptr<MultipleAction> removal = m_caret->RemoveTextBlocks(
                       At(list, BlockStartOf(index, first)), At(list, BlockStartOf(index, first + count)))) {
            m_composite->Add(std::move(removal));
        }
        removed += count;
    }
}

void ColontitleCreation::Finish()
{
    if (!IsRunning())
        return;
    // Left until the pages are done, because the block receives its text with the source page's
    // record, wherever that stands in the order.
    if (!m_ranges.empty()) {
        auto build = std::make_unique<CreateColontitleTextBlocksAction>(*m_block);
        build->Do(&m_document);
        m_composite->Add(std::move(build));
    }
    m_composite->Add(std::make_unique<ResetCaretAction>(*m_caret));
    // Moving the composite out already makes IsRunning false. The next call still needs m_block,
    // so Reset comes last.
    std::unique_ptr<RollableAction> edit = std::move(m_composite);
    m_manager.RecordPerformed(edit, *m_block);
    Reset();
}

bool ColontitleCreation::Create(int32_t mode, CCaret& caret, const Progress& progress)
{
    // At least 1, since the step is divided by it.
    const int32_t pages = std::max(m_document.GetPageCount(), 1);
    if (!Begin(mode, caret))
        return false;
    // For 10 pages, the mode for all pages takes 10 steps of 5 and a single parity 5 steps of 10,
    // which adds 50 either way.
    const double step = (mode == Colontitle::kAllPages ? 50.0 : 100.0) / pages;
    for (bool more = true; more;) {
        more = ProcessNextPage();
        // With 3 pages and source index 0 the search ends at 50, and two steps of 33.3 for a
        // single parity would give 116.7 without the limit.
        m_progress = std::min(m_progress + step, 100.0);
        if (progress)
            progress(m_progress);
    }
    Finish();
    // Finish has set m_progress back to 0, so the final value is given as a number.
    if (progress)
        progress(100.0);
    return true;
}

std::vector<int32_t> ColontitleCreation::GetRecordedPages() const
{
    std::vector<int32_t> pages;
    for (const PageRecord& record : m_records)
        pages.push_back(record.index);
    return pages;
}

// The composite is dropped here without being undone; an edit that is to be taken back needs its
// Undo first, as in ProcessNextPage.
void ColontitleCreation::Reset()
{
    m_block = nullptr;
    m_composite.reset();
    m_caret = nullptr;
    m_records.clear();
    m_images.clear();
    m_ranges.clear();
    m_cursor = 0;
    m_sourcePage = -1;
    m_progress = 0.0;
}

} // namespace Zelk

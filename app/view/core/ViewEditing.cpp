/*
 * Decides which edit commands are available, steps the undo record and shows where a step took
 * effect, finds a place for a new picture, restyles link and ink annotations, and turns selected
 * text into a table. View state is asked from m_host and undo state from m_history, while the
 * picture and table helpers work on their arguments. Selected text can pass from SelectedRuns,
 * which yields one entry per text run, through BuildTextTable, which sorts the entries into rows
 * and cells, to TableAsText or TableAsRtf.
 */
#include "app/view/core/ViewEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/commands/core/services/DocumentView.h"
#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/InteractionModes.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/pages/BasePage.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/copy/SelectedRuns.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"

namespace Zelk::Gui {

namespace {

// A placement showing no more than this strip of its page takes no picture.
constexpr int32_t kUsableStrip = 10;

// Right and bottom are excluded, so a point on the border of two adjoining rectangles belongs to
// just one of them.
bool Contains(const WindowRect& rect, const ClientPoint& point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool Meet(const WindowRect& a, const WindowRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Measured from the corner of the whole page and not of its visible part: with pageRect.left at
// -200, client x 50 becomes 250.
ClientPoint RelativeTo(const PagePlacement& placement, const ClientPoint& point)
{
    return {point.x - placement.pageRect.left, point.y - placement.pageRect.top};
}

// Page indexes count from zero, so the odd class covers indexes 1, 3, 5 and the even class 0, 2,
// 4.
bool InHeaderFooterClass(int32_t code, int32_t pageIndex)
{
    switch (code) {
    case kAllHeaderFooterPages:
        return true;
    case kOddHeaderFooterPages:
        return pageIndex % 2 == 1;
    case kEvenHeaderFooterPages:
        return pageIndex % 2 == 0;
    default:
        return false;
    }
}

// This range check holds only while kEvenHeaderFooterPages is the lowest of the three codes and
// kAllHeaderFooterPages the highest.
bool IsHeaderFooterClass(int32_t page)
{
    return page <= kAllHeaderFooterPages && page >= kEvenHeaderFooterPages;
}

std::u16string Trimmed(std::u16string text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

void AppendRtfText(std::string& rtf, std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            rtf += '\\';
            rtf += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x80) {
            rtf += static_cast<char>(c);
        } else if (c >= 0x80) {
            // RTF's \u takes a signed 16-bit number, then one fallback character.
            rtf += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
}

} // namespace

// ---- Enable states ----

bool ViewEditing::CanPaste() const
{
    switch (m_host.GetClipboardKind()) {
    case App::kClipboardBitmap:
        return m_host.GetMode() == App::kModeSelect;
    case App::kClipboardUnicodeText:
        return m_host.IsCaretPlaced() && m_host.GetMode() != App::kModeTextCopy;
    default:
        return false;
    }
}

bool ViewEditing::CanCopy() const
{
    if (!m_host.IsDocumentLoaded())
        return false;
    return m_host.HasCaretSelection() || m_host.FieldHasSelection() ||
           (m_host.GetTransformerType() == App::kGraphicObjectsTransformer && m_host.IsTransformerEditable());
}

bool ViewEditing::CanCut() const
{
    return CanCopy() && m_host.GetMode() != App::kModeTextCopy;
}

bool ViewEditing::CanUndo() const
{
    return m_host.IsDocumentLoaded() && m_history.CanUndo();
}

bool ViewEditing::CanRedo() const
{
    return m_host.IsDocumentLoaded() && m_history.CanRedo();
}

bool ViewEditing::CanChangeObjectOrder(bool front) const
{
    if (!m_host.IsDocumentLoaded())
        return false;
    return m_host.SelectedObjectMayMove(front);
}

// Without a header manager or an object there is nothing to forbid the move, so the answer is
// true.
bool ViewEditing::ObjectMayMove(const ZelkColontitleMng* headers, const PageElement* object, bool front)
{
    return !headers || !object || headers->CanMoveImage(*object, front);
}

// Undoing back to the saved state settles the first condition but not the second, since an edit
// made beside the record cannot be undone through it.
bool ViewEditing::HasEditsSinceSave() const
{
    return !m_history.IsAtSaved() || m_editedOutsideRecord;
}

// ---- Undo and redo ----

bool ViewEditing::Undo()
{
    return Step(false);
}

bool ViewEditing::Redo()
{
    return Step(true);
}

bool ViewEditing::Step(bool redo)
{
    // The field gets the step first; when it takes it, the document's record stays untouched.
    if (m_host.FieldUndo(redo))
        return true;
    Document* document = m_host.GetEngineDocument();
    if (!m_host.IsDocumentLoaded() || !document || !(redo ? m_history.CanRedo() : m_history.CanUndo()))
        return false;
    m_host.InvalidateAnnotations(false);
    // The selection holds objects and text blocks the step may take out or renumber: it goes
    // before the step, never after.
    m_host.DeleteTransformer();
    const ActionLocation location = redo ? m_history.Redo(document) : m_history.Undo(document);
    m_host.OnRecordStepped();
    // Modified exactly while the record stands elsewhere than at the last save or load (undoing
    // back past a save leaves a change to save), or an edit beside the record waits to be saved.
    m_host.SetModified(HasEditsSinceSave());
    m_host.RefreshCommand(kSaveCommand);
    ShowLocation(location);
    return true;
}

// Crop mode, clipping and the selection end before anything is scrolled. A location with neither a
// point nor a page of 0 or more moves nothing.
void ViewEditing::ShowLocation(const ActionLocation& location)
{
    m_host.EndCropAndClipping();
    m_host.DeleteTransformer();
    m_host.RefreshGroup(kImagesGroup);
    const int32_t page = location.page;
    if (!location.HasPoint()) {
        if (page >= 0) {
            m_host.InvalidatePage(page);
            // InvalidatePage takes a zero-based index but GoToPage a page number, so index 4 is
            // shown as page 5.
            m_host.GoToPage(page + 1);
        }
    } else if (IsHeaderFooterClass(page)) {
        // A page of the class that shows the point already will do; else the class's first page
        // is scrolled to it.
        bool shown = false;
        for (const PagePlacement& placement : m_host.GetPlacements()) {
            if (!InHeaderFooterClass(page, placement.pageIndex))
                continue;
            const std::optional<ClientPoint> client = m_host.PagePointToClient(placement.pageIndex, location.point);
            if (client && Contains(placement.visibleRect, *client)) {
                shown = true;
                break;
            }
        }
        // The odd class starts at index 1, so in a document of one page the check below fails and
        // nothing is scrolled.
        const int32_t first = page == kOddHeaderFooterPages ? 1 : 0;
        if (!shown && first < m_host.GetPageCount())
            m_host.ScrollToPagePoint(first, location.point);
    } else if (page >= 0) {
        bool visible = false;
        bool laidOut = false;
        for (const PagePlacement& placement : m_host.GetPlacements()) {
            if (placement.pageIndex != page)
                continue;
            laidOut = true;
            const std::optional<ClientPoint> client = m_host.PagePointToClient(page, location.point);
            visible = client && Contains(placement.visibleRect, *client);
        }
        m_host.InvalidatePage(page);
        if (!visible || !laidOut)
            m_host.ScrollToPagePoint(page, location.point);
    }
    m_host.AfterLocationShown();
}

// ---- Pictures ----

std::optional<InsertionPoint> ViewEditing::FindInsertionPoint(const std::vector<PagePlacement>& placements,
                                                              const InsertionSources& sources)
{
    if (placements.empty())
        return std::nullopt;
    // The pointer counts only while the saved point is not asked for, and only over a page.
    std::optional<PagePlacement> underCursor;
    if (!sources.useContextPoint && sources.cursor)
        for (const PagePlacement& placement : placements)
            if (Contains(placement.visibleRect, *sources.cursor)) {
                underCursor = placement;
                break;
            }
    const bool useContext = sources.useContextPoint && sources.contextPlacement;

    const auto blockRectOn = [&sources](int32_t pageIndex) -> const WindowRect* {
        for (const auto& [index, rect] : sources.blockRects)
            if (index == pageIndex)
                return &rect;
        return nullptr;
    };
    // The first placement whose block is in view decides that the picture goes with a block, but
    // not yet where. The saved point comes first, then the pointer, each only if its own page has
    // a block, and last the block's corner. The page used may therefore differ from the placement
    // in the loop.
    for (const PagePlacement& placement : placements) {
        const WindowRect* block = blockRectOn(placement.pageIndex);
        if (!block || !Meet(*block, placement.visibleRect))
            continue;
        if (useContext && blockRectOn(sources.contextPlacement->pageIndex))
            return InsertionPoint{*sources.contextPlacement, sources.contextOffset, true};
        if (underCursor && blockRectOn(underCursor->pageIndex))
            return InsertionPoint{*underCursor, RelativeTo(*underCursor, *sources.cursor), true};
        const WindowRect& visible = placement.visibleRect;
        // A block may begin outside the visible part, so its corner is pulled in: left -30 with a
        // visible range of 0 to 800 gives 0. The - 1 is needed because right and bottom are
        // excluded.
        const ClientPoint corner{std::clamp(block->left, visible.left, visible.right - 1),
                                 std::clamp(block->top, visible.top, visible.bottom - 1)};
        return InsertionPoint{placement, RelativeTo(placement, corner), true};
    }

    // With no block in view the same order of preference applies without the block condition, and
    // the result carries false.
    if (useContext)
        return InsertionPoint{*sources.contextPlacement, sources.contextOffset, false};
    if (underCursor)
        return InsertionPoint{*underCursor, RelativeTo(*underCursor, *sources.cursor), false};
    // The last resort is the top-left visible pixel of the first placement that shows more than 10
    // pixels of height; exactly 10 is not enough.
    for (const PagePlacement& placement : placements) {
        const WindowRect& visible = placement.visibleRect;
        if (visible.bottom - visible.top > kUsableStrip && visible.right > visible.left)
            return InsertionPoint{placement, RelativeTo(placement, {visible.left, visible.top}), false};
    }
    return std::nullopt;
}

// The corner is already in client pixels, so only the size is scaled by the zoom, a percentage:
// 200 at 150 gives 300. Halves round away from zero, so 3 at 50 gives 2.
WindowRect ViewEditing::PictureRect(const ClientPoint& topLeft, int32_t width, int32_t height, float zoom)
{
    const auto scaled = [zoom](int32_t pixels) {
        return static_cast<int32_t>(std::lround(static_cast<double>(pixels) * zoom / 100.0));
    };
    return {topLeft.x, topLeft.y, topLeft.x + scaled(width), topLeft.y + scaled(height)};
}

// A preset applies only if it lowers the resolution. Rounding first keeps a picture at 150.3 from
// counting as finer than a preset of 150.
bool ViewEditing::ResolutionPresetApplies(double currentDotsPerInch, int32_t presetDotsPerInch)
{
    return std::round(currentDotsPerInch) > presetDotsPerInch;
}

// ---- Annotations ----

namespace {

// The annotation a link or ink transformer holds; null for any other transformer.
Annotation* SelectedLinkOrInk(Transformer* transformer)
{
    // The cast also turns a null transformer into null, so the callers need no check of their own.
    auto* frame = dynamic_cast<AnnotationTransformer*>(transformer);
    if (!frame || (frame->GetKind() != App::kLinkTransformer && frame->GetKind() != App::kInkTransformer))
        return nullptr;
    return frame->GetAnnotation().GetAnnotation();
}

// The unchecked cast relies on SelectedLinkOrInk having answered non-null for the same
// transformer, so call this only after it. A wrapper without a page leaves nothing to mark.
void MarkPageModified(Transformer& transformer)
{
    GUIAnnotation& wrapper = static_cast<AnnotationTransformer&>(transformer).GetAnnotation();
    if (BasePage* page = wrapper.GetPage()) {
        page->GetAnnotationsManager().SetModified(true);
        page->SetModified(true);
    }
}

} // namespace

bool ViewEditing::SetAnnotationWidth(Transformer* transformer, float width)
{
    Annotation* annotation = SelectedLinkOrInk(transformer);
    if (!annotation)
        return false;
    if (auto* ink = dynamic_cast<InkAnnotation*>(annotation)) {
        ink->SetBorderStyleWidth(width);
        // The appearance is rebuilt after the width is set, so that it can take the new value; a
        // link has no such step here.
        ink->BuildAppearance();
    } else if (auto* link = dynamic_cast<LinkAnnotation*>(annotation)) {
        link->SetBorderWidth(width);
    }
    MarkPageModified(*transformer);
    return true;
}

bool ViewEditing::SetAnnotationColor(Transformer* transformer, uint32_t colour)
{
    Annotation* annotation = SelectedLinkOrInk(transformer);
    if (!annotation)
        return false;
    annotation->SetColor(colour);
    if (auto* ink = dynamic_cast<InkAnnotation*>(annotation))
        ink->BuildAppearance();
    MarkPageModified(*transformer);
    return true;
}

// ---- Text as a table ----

TextTable ViewEditing::BuildTextTable(std::vector<TableRun> runs)
{
    TextTable table;
    // A blank run would open a cell of its own or stretch a column, so it goes before anything is
    // measured.
    std::erase_if(runs, [](const TableRun& run) { return Trimmed(run.text).empty(); });
    if (runs.empty())
        return table;
    // Pages in order, each from its top (page space: y grows upwards).
    std::stable_sort(runs.begin(), runs.end(), [](const TableRun& a, const TableRun& b) {
        return a.page != b.page ? a.page < b.page : a.baseline > b.baseline;
    });
    std::vector<std::vector<const TableRun*>> rows;
    const TableRun* rowStart = nullptr;
    for (const TableRun& run : runs) {
        // Baselines are compared with the row's first run and not the previous one, so a gradual
        // drift cannot chain lines together. With a height of 12 and a start at 700, 695 joins the
        // row because 5 is within 6, and 693 opens a new one.
        if (!rowStart || run.page != rowStart->page ||
            std::fabs(run.baseline - rowStart->baseline) > rowStart->height / 2) {
            rows.emplace_back();
            // The rows hold pointers into runs, which must not be resized or reordered from here
            // on.
            rowStart = &run;
        }
        rows.back().push_back(&run);
    }
    float leftmost = runs.front().left;
    for (const TableRun& run : runs)
        leftmost = std::min(leftmost, run.left);

    for (std::vector<const TableRun*>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const TableRun* a, const TableRun* b) { return a->left < b->left; });
        std::vector<std::u16string> cells;
        std::vector<float> rights;
        const TableRun* previous = nullptr;
        for (const TableRun* run : row) {
            // A space is taken as a quarter of the taller neighbour's height. At height 12 that is
            // 3: a gap over 6 opens a new cell, one over 0.75 adds a space, and a smaller or
            // negative one joins the texts directly.
            const float space = std::max(run->height, previous ? previous->height : 0.0f) / 4;
            const float gap = previous ? run->left - previous->right : 0.0f;
            if (!previous || gap > 2 * space) {
                cells.emplace_back();
                rights.push_back(run->right);
            } else if (gap > space / 4 && !cells.back().empty() && cells.back().back() != u' ') {
                // Runs apart by about a space are two words of one cell.
                cells.back() += u' ';
            }
            cells.back() += run->text;
            // An overlapping run may end left of an earlier one, so the cell keeps its farthest
            // edge.
            rights.back() = std::max(rights.back(), run->right);
            previous = run;
        }
        // Columns are matched by their order in the row and not by position: the second cell of
        // each row can widen the second column. Edges count from the leftmost run of all pages, so
        // a right edge of 200 with leftmost 72 gives 128.
        for (size_t column = 0; column < cells.size(); ++column) {
            cells[column] = Trimmed(std::move(cells[column]));
            if (table.columnRights.size() <= column)
                table.columnRights.push_back(0);
            table.columnRights[column] = std::max(table.columnRights[column], rights[column] - leftmost);
        }
        table.rows.push_back(std::move(cells));
    }
    // Each column ends right of the one before.
    for (size_t column = 1; column < table.columnRights.size(); ++column)
        table.columnRights[column] = std::max(table.columnRights[column], table.columnRights[column - 1] + 1);
    return table;
}

std::u16string ViewEditing::TableAsText(const TextTable& table)
{
    std::u16string text;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        if (row > 0)
            text += u'\n';
        for (size_t cell = 0; cell < table.rows[row].size(); ++cell) {
            if (cell > 0)
                text += u'\t';
            text += table.rows[row][cell];
        }
    }
    return text;
}

std::string ViewEditing::TableAsRtf(const TextTable& table)
{
    if (table.rows.empty())
        return {};
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n";
    const size_t columns = table.columnRights.size();
    for (const std::vector<std::u16string>& row : table.rows) {
        rtf += "\\trowd\\trgaph108";
        // RTF measures in twentieths of a point, so an edge at 128 becomes \cellx2560. Edges have
        // to rise from cell to cell, which BuildTextTable sees to.
        for (size_t column = 0; column < columns; ++column)
            rtf += "\\cellx" + std::to_string(std::lround(table.columnRights[column] * 20));
        rtf += "\n";
        // Every row has a cell for each column, so that the grid stays square.
        for (size_t column = 0; column < columns; ++column) {
            rtf += "\\pard\\intbl ";
            if (column < row.size())
                AppendRtfText(rtf, row[column]);
            rtf += "\\cell\n";
        }
        rtf += "\\row\n";
    }
    rtf += "}";
    return rtf;
}

std::vector<TableRun> ViewEditing::SelectedRuns(std::vector<CCaret::TextRange> ranges)
{
    std::vector<TableRun> runs;
    // The steps below need each range to run forwards, and empty ones have to go before the first
    // and last are read.
    for (auto& [a, b] : ranges)
        if (b < a)
            std::swap(a, b);
    std::erase_if(ranges, [](const CCaret::TextRange& range) { return !(range.first < range.second); });
    if (ranges.empty())
        return runs;
    std::sort(ranges.begin(), ranges.end(),
              [](const CCaret::TextRange& a, const CCaret::TextRange& b) { return a.first < b.first; });
    const SymbolRef& startRef = ranges.front().first.GetSymbol();
    const CPhrase* firstRun = startRef.GetPhrase();
    const CSymbol* startSymbol = &firstRun->GetSymbol(startRef.GetIndex());
    // A range's end is exclusive, so the last selected symbol is the one before it. Taking it from
    // the range that starts last assumes that the ranges do not overlap.
    const TextIterator last = ranges.back().second.Previous();
    const SymbolRef& endRef = last.GetSymbol();
    const CSymbol* endSymbol = &endRef.GetPhrase()->GetSymbol(endRef.GetIndex());
    for (const auto& [start, end] : ranges)
        AppendRuns(runs, start, end, firstRun, startSymbol, endSymbol);
    return runs;
}

void ViewEditing::AppendRuns(std::vector<TableRun>& runs, const TextIterator& start, const TextIterator& end,
                             const CPhrase* firstRun, const CSymbol* startSymbol, const CSymbol* endSymbol)
{
    // A run the range ends inside is taken whole: its own characters stop at the end symbol.
    TextIterator stop = end;
    // At symbol index 0 the range ends before the run's first character, and that run stays out.
    if (stop.GetSymbolIndex() > 0)
        stop.NextPart();
    TextIterator at = start;
    // The walk goes run by run, so it starts at symbol 0 of the first run; firstRun and
    // startSymbol carry the real start to SelectedCharacters.
    at.SetIndices({start.GetPageIndex(), start.GetBlockIndex(), start.GetParagraphIndex(), start.GetWordIndex(),
                   start.GetPartIndex(), 0});
    for (; at < stop && !at.IsAtEnd(); at.NextPart()) {
        const CPhrase* run = at.GetPhrase();
        if (!run)
            continue;
        // The box is that of the full run, so a partly selected run keeps its full width and
        // height in the table.
        const Rectangle box = RunPageBox(*run);
        TableRun item;
        item.text = SelectedCharacters(*run, firstRun, startSymbol, endSymbol);
        item.page = at.GetPageIndex();
        item.left = box.x1;
        item.right = box.x2;
        item.baseline = RunReferenceY(*run);
        item.height = box.y2 - box.y1;
        runs.push_back(std::move(item));
    }
}

} // namespace Zelk::Gui

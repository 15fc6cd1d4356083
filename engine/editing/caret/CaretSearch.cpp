// The caret's text search: the document search on the caret's thread and the incremental find.
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/copy/RtfWriter.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

// Whether the position names a symbol of its part (a part left without symbols has none).
bool HasSymbolAt(const TextIterator& at)
{
    return at.GetSymbolIndex() >= 0 && at.GetSymbolIndex() < at.GetSymbolCount();
}

bool UnitsEqual(char16_t a, char16_t b, bool caseSensitive)
{
    return caseSensitive ? a == b : LowerCaseUnit(a) == LowerCaseUnit(b);
}

// Whether the text from the position on starts with the wanted units, each symbol giving its
// whole text (a ligature its letters); end becomes the position after the last symbol used. A
// ligature whose letters run past the wanted text's end is taken whole.
bool MatchesAt(const TextIterator& at, std::u16string_view wanted, bool caseSensitive, TextIterator& end)
{
    end = at;
    std::u16string units;
    for (size_t matched = 0; matched < wanted.size();) {
        if (end.IsAtEnd() || !HasSymbolAt(end))
            return false;
        units.clear();
        end.GetSymbol().AppendText(units);
        for (size_t i = 0; i < units.size() && matched < wanted.size(); ++i, ++matched)
            if (!UnitsEqual(units[i], wanted[matched], caseSensitive))
                return false;
        end.NextSymbol();
    }
    return true;
}

// The symbols from one position to the other as RTF text.
void AppendSymbols(std::u16string& out, const TextIterator& from, const TextIterator& to)
{
    std::u16string text;
    for (TextIterator at = from; at < to && !at.IsAtEnd(); at.NextSymbol())
        if (HasSymbolAt(at))
            at.GetSymbol().AppendText(text);
    AppendRtfText(out, text);
}

// The match from start to end in bold, with the word before it (or the start of its own word)
// and the rest of its last word and the next word after it.
CUString SearchContext(PageList& list, const TextIterator& start, const TextIterator& end)
{
    const TextIterator first(list, TextIterator::Where::First);
    const TextIterator from = start == first ? start : start.WordStart();
    TextIterator to = end;
    if (!end.IsAtEnd()) {
        to = end.NextWordStart();
        if (!to.IsAtEnd()) {
            to.NextSymbol();
            to = to.NextWordStart();
        }
    }
    std::u16string context;
    AppendSymbols(context, from, start);
    context += u"\\b ";
    AppendSymbols(context, start, end);
    context += u"\\b0 ";
    AppendSymbols(context, end, to);
    return CUString(std::move(context));
}

// Holds every page of the document as in use for the life of a search, so that an export
// drawing does not unload a page under it. The page list does not change meanwhile: its edits
// stop the search first.
class PagesHeldForReading
{
public:
    explicit PagesHeldForReading(Document* document) : m_document(document)
    {
        if (!m_document)
            return;
        PageList& list = m_document->GetPageList();
        for (int32_t index = 0; index < list.Count(); ++index) {
            m_pages.push_back(list.PageAt(index));
            m_document->HoldPageForReading(m_pages.back());
        }
    }
    ~PagesHeldForReading()
    {
        for (const Page* page : m_pages)
            m_document->ReleasePageFromReading(page);
    }
    PagesHeldForReading(const PagesHeldForReading&) = delete;
    PagesHeldForReading& operator=(const PagesHeldForReading&) = delete;

private:
    Document* m_document;
    std::vector<const Page*> m_pages;
};

} // namespace

bool CCaret::StartSearch(const CUString& text, bool caseSensitive, SearchTextProgress* progress)
{
    if (!progress || IsBusy() || IsRunning())
        return false;
    m_searchProgress = progress;
    m_searchText = std::u16string(text.View());
    m_caseSensitive = caseSensitive;
    SetBusy(true);
    if (Start())
        return true;
    m_searchProgress = nullptr;
    SetBusy(false);
    return false;
}

uint32_t CCaret::Run()
{
    SearchTextProgress* progress = m_searchProgress;
    if (!progress) {
        SetBusy(false);
        return 0;
    }
    progress->Begun();
    uint32_t code = 0;
    try {
        PagesHeldForReading held(m_document);
        if (m_document) {
            PageList& list = m_document->GetPageList();
            int32_t reported = 0;
            for (TextIterator at(list, TextIterator::Where::First); !at.IsAtEnd(); at.NextSymbol()) {
                // Read once per position, before the match is tried.
                if (IsStopRequested())
                    break;
                if (at.GetPageIndex() != reported) {
                    reported = at.GetPageIndex();
                    progress->PageReached(reported);
                }
                TextIterator end = at;
                if (!MatchesAt(at, m_searchText, m_caseSensitive, end))
                    continue;
                auto result = std::make_shared<SearchResult>(at, end);
                result->context = SearchContext(list, at, end);
                result->marked = 1;
                AddMarkedResult(result);
                progress->ResultFound(result);
            }
        }
    } catch (const std::exception&) {
        // A page that cannot be read ends the search where it is; the engine's errors have been
        // logged. The receiver still hears that it ended.
        code = kFailedExitCode;
    }
    progress->Finished();
    m_searchProgress = nullptr;
    SetBusy(false);
    return code;
}

void CCaret::SelectSearchResult(const std::shared_ptr<SearchResult>& result)
{
    if (!result || !m_document)
        return;
    MarkSelection(false);
    SetPageList(&m_document->GetPageList());
    m_anchor = result->start.GetIndices();
    m_caret = result->end.GetIndices();
    m_findCursor = m_caret;
    m_findLimit = m_caret;
    MarkSelection(true);
}

bool CCaret::FindNext(const CUString& text)
{
    if (!IsAttached()) {
        if (!m_document)
            return false;
        SetPageList(&m_document->GetPageList());
        m_anchor = m_caret = m_findCursor = m_findLimit = EndIndices();
    }
    if (text.View() != m_findText) {
        m_findText = std::u16string(text.View());
        m_findCursor = m_findLimit = m_caret;
    }
    const TextIterator cursor = At(m_findCursor);
    const TextIterator limit = At(m_findLimit);
    TextIterator found = limit;
    // An occurrence found from the cursor on to the end may stand at the limit itself (a new
    // text that occurs at the caret): it is a hit, not the end of the cycle, or the find would
    // stop there for good.
    bool hit = false;
    if (cursor < limit) {
        found = FindTextInRange(text, cursor, limit);
    } else {
        const TextIterator end(*m_pageList, TextIterator::Where::End);
        found = FindTextInRange(text, cursor, end);
        hit = found != end;
        if (!hit)
            found = FindTextInRange(text, TextIterator(*m_pageList, TextIterator::Where::First), limit);
    }
    if (!hit && found == limit) {
        m_findCursor = m_findLimit;
        return false;
    }
    MarkSelection(false);
    m_anchor = found.GetIndices();
    // A ligature holds several of the text's letters: the hit's end is found by its symbols.
    TextIterator end = found;
    if (!MatchesAt(found, text.View(), false, end))
        end = found.Advanced(static_cast<uint32_t>(text.GetLength()));
    m_caret = end.GetIndices();
    TextIterator next = found;
    next.NextSymbol();
    m_findCursor = next.GetIndices();
    MarkSelection(true);
    return true;
}

TextIterator CCaret::FindTextInRange(const CUString& text, const TextIterator& from,
                                     const TextIterator& to) const
{
    const std::u16string_view units = text.View();
    if (units.empty())
        return to;
    for (TextIterator at = from; at < to && !at.IsAtEnd(); at.NextSymbol()) {
        // An occurrence that ends right at the limit does not count.
        TextIterator end = at;
        if (MatchesAt(at, units, false, end) && end < to)
            return at;
    }
    return to;
}

std::vector<std::shared_ptr<SearchResult>> CCaret::GetMarkedResults() const
{
    std::lock_guard lock(m_resultsLock);
    return m_markedResults;
}

} // namespace Zelk

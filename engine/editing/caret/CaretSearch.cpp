// The caret's text search: the document search on the caret's thread and the incremental find.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/images/ReducedDecode.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/copy/RtfWriter.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/text/WordPart.h"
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
// whole text (a ligature its letters, the hyphen and line break of a hyphenated word none); end
// becomes the position after the last symbol used. A ligature whose letters run past the wanted
// text's end is taken whole.
bool MatchesAt(const TextIterator& at, std::u16string_view wanted, bool caseSensitive, TextIterator& end)
{
    end = at;
    std::u16string units;
    for (size_t matched = 0; matched < wanted.size();) {
        if (end.IsAtEnd() || !HasSymbolAt(end))
            return false;
        // A word hyphenated at a line's end reads on without its hyphen and line break; no match
        // starts on them.
        if (end.IsJoinedHyphenation()) {
            if (matched == 0)
                return false;
            end.NextSymbol();
            continue;
        }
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

// Holds one page of the document as in use while it is searched, so that an export drawing does
// not unload it under the search; a page the search loaded itself is unloaded again afterwards
// (unless it is shown, edited or drawn meanwhile), so that the text of a long document is not
// all kept. The page list does not change meanwhile: its edits stop the search first.
class PageHeldForSearch
{
public:
    PageHeldForSearch(Document& document, int32_t index, bool loadedBefore)
        : m_document(document), m_index(index), m_loadedBefore(loadedBefore),
          m_page(document.GetPageList().PageAt(index))
    {
        m_document.HoldPageForReading(m_page);
    }
    ~PageHeldForSearch()
    {
        m_document.ReleasePageFromReading(m_page);
        if (!m_loadedBefore)
            m_document.UnloadPageIfUnused(m_index);
    }
    // The page stays loaded once let go.
    void Keep() { m_loadedBefore = true; }
    PageHeldForSearch(const PageHeldForSearch&) = delete;
    PageHeldForSearch& operator=(const PageHeldForSearch&) = delete;

private:
    Document& m_document;
    int32_t m_index;
    bool m_loadedBefore;
    const Page* m_page;
};

// The header and footer blocks shown on the page: their text is on the page for whoever reads it.
std::vector<Colontitle*> BlocksShownOn(Document& document, int32_t page)
{
    std::vector<Colontitle*> shown;
    if (const auto* manager = dynamic_cast<ZelkColontitleMng*>(document.GetColontitleManager()))
        for (int32_t i = 0; i < manager->GetBlockCount(); ++i)
            if (Colontitle* block = manager->GetBlock(i); block && block->IsShownOnPage(page))
                shown.push_back(block);
    return shown;
}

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

void CCaret::SearchPage(TextIterator at, int32_t shownOn, SearchTextProgress& progress)
{
    const int32_t page = at.GetPageIndex();
    PageList& list = at.GetPageList();
    std::u16string wanted = m_searchText;
    if (!m_caseSensitive)
        for (char16_t& unit : wanted)
            unit = LowerCaseUnit(unit);

    // The page's text read once: each position's units one after another (lowered unless the
    // case counts), where each position's units start and the position itself. A position
    // without a symbol parts the text with a unit no wanted text holds; a ligature gives all its
    // letters; the hyphen and line break of a word hyphenated at a line's end give nothing, so
    // that the word is found whole.
    constexpr char16_t kParting = u'\uFFFF';
    std::u16string text;
    std::vector<size_t> starts;
    std::vector<TextIndices> positions;
    std::u16string units;
    const auto takeSymbol = [&](const TextIndices& where, const SymbolRef* symbol, bool joined) {
        positions.push_back(where);
        starts.push_back(text.size());
        if (joined)
            return;
        if (!symbol) {
            text += kParting;
            return;
        }
        units.clear();
        symbol->AppendText(units);
        for (const char16_t unit : units)
            text += m_caseSensitive ? unit : LowerCaseUnit(unit);
    };
    const auto take = [&](const TextIterator& where) {
        takeSymbol(where.GetIndices(), HasSymbolAt(where) ? &where.GetSymbol() : nullptr,
                   where.IsJoinedHyphenation());
    };
    while (!at.IsAtEnd() && at.GetPageIndex() == page) {
        if (IsStopRequested())
            return;
        if (at.GetPartIndex() != 0 || at.GetSymbolIndex() != 0 || at.GetWordIndex() >= at.GetWordCount()) {
            take(at);
            at.NextSymbol();
            continue;
        }
        // A whole word read from the word itself, in the order the iterator walks it: each
        // part's symbols (a part without any is one position without a symbol), then the
        // trailing symbol.
        Word& word = at.GetWord();
        TextIndices where = at.GetIndices();
        const bool hyphenated = at.GetParagraph().IsHyphenatedAtLineEnd(where.word);
        for (where.part = 0; where.part < word.GetPartCount(); ++where.part) {
            WordPart& part = word.GetPart(where.part);
            where.symbol = 0;
            if (part.Size() == 0)
                takeSymbol(where, nullptr, false);
            const bool lastPart = where.part + 1 == word.GetPartCount();
            for (; where.symbol < part.Size(); ++where.symbol)
                takeSymbol(where, &part.GetSymbolRef(where.symbol),
                           hyphenated && lastPart && where.symbol + 1 == part.Size());
        }
        where.symbol = 0;
        takeSymbol(where, &word.GetTrailingSymbol(), hyphenated);
        at.NextWord();
    }
    const size_t pageEnd = text.size();
    const size_t pagePositions = positions.size();
    // A hit that starts on the page may run on into the next one.
    for (size_t extra = 0;
         extra < wanted.size() + 8 && !at.IsAtEnd() && text.size() - pageEnd < wanted.size();
         ++extra, at.NextSymbol())
        take(at);
    const TextIterator afterAll = at;
    const auto report = [&](const TextIterator& start, const TextIterator& end) {
        auto result = std::make_shared<SearchResult>(start, end);
        result->page = shownOn;
        result->context = SearchContext(list, start, end);
        result->marked = 1;
        AddMarkedResult(result);
        progress.ResultFound(result);
    };
    // An empty text stands at every position.
    if (wanted.empty()) {
        for (size_t index = 0; index < pagePositions && !IsStopRequested(); ++index)
            report(TextIterator(list, positions[index]), TextIterator(list, positions[index]));
        return;
    }

    for (size_t found = text.find(wanted); found != std::u16string::npos && found < pageEnd;
         found = text.find(wanted, found + 1)) {
        if (IsStopRequested())
            return;
        // A hit starts where a symbol's text starts (the last of the positions there: those
        // before it give no text) and ends after the symbol holding its last unit (a ligature
        // whose letters run past the wanted text's end is taken whole).
        const auto after = std::upper_bound(starts.begin(), starts.end(), found);
        if (after == starts.begin() || *(after - 1) != found)
            continue;
        const auto startIndex = static_cast<size_t>(after - starts.begin()) - 1;
        if (startIndex >= pagePositions)
            break;
        const auto endIndex = static_cast<size_t>(
            std::upper_bound(starts.begin(), starts.end(), found + wanted.size() - 1) - starts.begin());
        const TextIterator start(list, positions[startIndex]);
        const TextIterator end =
            endIndex < positions.size() ? TextIterator(list, positions[endIndex]) : afterAll;
        report(start, end);
    }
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
    // The pages this thread loads are read for their text: their pictures are not decoded
    // unless something draws them.
    const DecodeWhenDrawnScope pictures(true);
    try {
        if (m_document) {
            PageList& list = m_document->GetPageList();
            // Which pages were loaded before the search came: the others are unloaded once
            // searched, also when a match running on loaded the page after its own.
            std::vector<bool> loadedBefore(static_cast<size_t>(list.Count()));
            for (int32_t index = 0; index < list.Count(); ++index) {
                const Page* made = list.MadePageAt(index);
                loadedBefore[static_cast<size_t>(index)] = made && made->IsLoaded();
            }
            for (int32_t index = 0; index < list.Count() && !IsStopRequested(); ++index) {
                const PageHeldForSearch held(*m_document, index, loadedBefore[static_cast<size_t>(index)]);
                const TextIterator at = TextIterator::AtPageStart(list, index);
                const bool hasText = at.GetBlockCount() > 0;
                // Found after the page loaded: loading it may have made the blocks.
                const std::vector<Colontitle*> blocks = BlocksShownOn(*m_document, index);
                if (index != 0 && (hasText || !blocks.empty()))
                    progress->PageReached(index);
                if (hasText)
                    SearchPage(at, index, *progress);
                for (Colontitle* block : blocks)
                    SearchPage(TextIterator(block->GetPageList(), TextIterator::Where::First), index,
                               *progress);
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
    // A hit in a header or footer block selects in the block's own list.
    SetPageList(&result->start.GetPageList());
    m_anchor = result->start.GetIndices();
    m_caret = result->end.GetIndices();
    m_findCursor = m_caret;
    m_findLimit = m_caret;
    MarkSelection(true);
}

bool CCaret::FindNext(const CUString& text)
{
    PrepareFind(text);
    return FinishFind(LookForNext(text, {}));
}

void CCaret::PrepareFind(const CUString& text)
{
    if (!IsAttached()) {
        if (!m_document)
            return;
        SetPageList(&m_document->GetPageList());
        m_anchor = m_caret = m_findCursor = m_findLimit = EndIndices();
    }
    if (text.View() != m_findText) {
        m_findText = std::u16string(text.View());
        m_findCursor = m_findLimit = m_caret;
    }
}

CCaret::FindStep CCaret::LookForNext(const CUString& text,
                                     const std::function<bool(int32_t page)>& keepGoing) const
{
    FindStep step;
    if (!IsAttached())
        return step;
    const TextIterator cursor = At(m_findCursor);
    const TextIterator limit = At(m_findLimit);
    TextIterator found = limit;
    // An occurrence found from the cursor on to the end may stand at the limit itself (a new
    // text that occurs at the caret): it is a hit, not the end of the cycle, or the find would
    // stop there for good.
    bool hit = false;
    if (cursor < limit) {
        found = FindTextInRange(text, cursor, limit, keepGoing, &step.stopped);
    } else {
        const TextIterator end(*m_pageList, TextIterator::Where::End);
        found = FindTextInRange(text, cursor, end, keepGoing, &step.stopped);
        hit = found != end;
        if (!hit && !step.stopped)
            found = FindTextInRange(text, TextIterator(*m_pageList, TextIterator::Where::First), limit,
                                    keepGoing, &step.stopped);
    }
    if (step.stopped || (!hit && found == limit))
        return step;
    // A ligature holds several of the text's letters: the hit's end is found by its symbols.
    TextIterator end = found;
    if (!MatchesAt(found, text.View(), false, end))
        end = found.Advanced(static_cast<uint32_t>(text.GetLength()));
    step.found = true;
    step.start = found.GetIndices();
    step.end = end.GetIndices();
    return step;
}

bool CCaret::FinishFind(const FindStep& step)
{
    if (step.stopped || !IsAttached())
        return false;
    if (!step.found) {
        m_findCursor = m_findLimit;
        return false;
    }
    MarkSelection(false);
    m_anchor = step.start;
    m_caret = step.end;
    TextIterator next = At(step.start);
    next.NextSymbol();
    m_findCursor = next.GetIndices();
    MarkSelection(true);
    return true;
}

TextIterator CCaret::FindTextInRange(const CUString& text, const TextIterator& from, const TextIterator& to,
                                     const std::function<bool(int32_t page)>& keepGoing, bool* stopped) const
{
    const std::u16string_view units = text.View();
    if (units.empty())
        return to;
    // The document's pages are held while walked, and those the look loaded let go once passed,
    // so that a find through a long document keeps a page's text at a time.
    PageList& list = from.GetPageList();
    const bool documentPages = m_document && &list == &m_document->GetPageList();
    std::vector<bool> loadedBefore;
    if (documentPages) {
        loadedBefore.resize(static_cast<size_t>(list.Count()));
        for (int32_t index = 0; index < list.Count(); ++index) {
            const Page* made = list.MadePageAt(index);
            loadedBefore[static_cast<size_t>(index)] = made && made->IsLoaded();
        }
    }
    for (int32_t page = from.GetPageIndex(); page < list.Count() && page <= to.GetPageIndex(); ++page) {
        if (keepGoing && !keepGoing(page)) {
            if (stopped)
                *stopped = true;
            return to;
        }
        std::optional<PageHeldForSearch> held;
        if (documentPages)
            held.emplace(*m_document, page, loadedBefore[static_cast<size_t>(page)]);
        TextIterator at = page == from.GetPageIndex() ? from : TextIterator::AtPageStart(list, page);
        if (at.GetBlockCount() == 0)
            continue;
        for (; at < to && !at.IsAtEnd() && at.GetPageIndex() == page; at.NextSymbol()) {
            // An occurrence that ends right at the limit does not count.
            TextIterator end = at;
            if (MatchesAt(at, units, false, end) && end < to) {
                // The page of the hit stays: the selection is made on it.
                if (held)
                    held->Keep();
                return at;
            }
        }
    }
    return to;
}

std::vector<std::shared_ptr<SearchResult>> CCaret::GetMarkedResults() const
{
    std::lock_guard lock(m_resultsLock);
    return m_markedResults;
}

} // namespace Zelk

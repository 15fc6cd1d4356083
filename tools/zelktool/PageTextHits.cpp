/*
 * Turns a page into searchable text, finds a string in it and selects a hit with the caret. An
 * index into the text is also an index into the positions, which is how SelectHit gets from a hit
 * back to symbols.
 */
#include "tools/zelktool/PageTextHits.h"

#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/Word.h"

using namespace Zelk;

namespace ZelkTool {

PageText ReadPageText(PageList& pages, int32_t pageIndex)
{
    PageText read;
    TextIterator at = TextIterator::AtPageStart(pages, pageIndex);
    if (at.GetBlockCount() == 0)
        return read;
    for (; !at.IsAtEnd() && at.GetPageIndex() == pageIndex; at.NextSymbol()) {
        const bool trailing = at.GetPartIndex() >= at.GetWord().GetPartCount();
        if (trailing)
            read.text += u' ';
        else
            at.GetSymbol().AppendText(read.text);
        // Each unit knows its symbol: a ligature's letters all stand for the one glyph.
        read.positions.resize(read.text.size(), at);
    }
    return read;
}

std::vector<size_t> FindHits(const std::u16string& text, std::u16string_view wanted, bool all)
{
    std::vector<size_t> hits;
    for (size_t from = 0;;) {
        const size_t hit = text.find(wanted, from);
        if (hit == std::u16string::npos)
            break;
        hits.push_back(hit);
        if (!all)
            break;
        // Resuming after the hit finds "aa" in "aaaa" at 0 and 2, not at 1. With all set, wanted
        // must not be empty, or the search would never advance.
        from = hit + wanted.size();
    }
    return hits;
}

void SelectHit(CCaret& caret, const PageText& text, size_t hit, size_t length)
{
    // Needs a length of at least 1: hit 4 of length 3 steps once past position 6.
    TextIterator end = text.positions[hit + length - 1];
    end.NextSymbol();
    caret.EndSelecting();
    caret.MoveTo(text.positions[hit]);
    caret.BeginSelecting();
    caret.MoveTo(end);
    caret.EndSelecting();
}

} // namespace ZelkTool

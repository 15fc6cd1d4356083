/*
 * Walks a document's text symbol by symbol, holding a position as six indices (page, block,
 * paragraph, word, part, symbol) into a page list instead of pointers to the text. The counts and
 * record getters resolve those indices from the page down at each call, building a page's blocks
 * when it has none yet. The moves carry past the end of one level into the next, skip pages
 * without text and finish at the end position, whose page is the page count and whose other
 * indices are zero. The caret moves by word and line, and the searches by point, are made of these
 * steps on copies.
 */
#include "engine/editing/text/TextIterator.h"

#include <cmath>
#include <optional>

#include "engine/content/text/Phrase.h"
#include "engine/editing/text/TextBlockVector.h"

namespace Zelk {

TextIterator::TextIterator(PageList& list, Where where) : m_list(&list)
{
    // In a document without text NextPageWithText gives the page count, so the first position and
    // the end are then the same.
    m_at.page = where == Where::First ? NextPageWithText(0) : list.Count();
}

// The page is not checked for text: on a page without blocks the position is no symbol, and
// GetBlockCount gives 0.
TextIterator TextIterator::AtPageStart(PageList& list, int32_t page)
{
    TextIndices indices;
    indices.page = page;
    return TextIterator(list, indices);
}

// ---- Pages ----

Page* TextIterator::TextPage(int32_t page) const
{
    // A page loaded, bound and with its blocks built is used as it is, without its page lock: the
    // caret's edits walk their pages holding the document's lock (the pages prepared before it was
    // taken), and nobody may wait for a page's lock while holding the document's.
    if (page >= 0 && page < m_list->Count()) {
        // All four conditions must hold. If one fails, the page goes the slow way below, through
        // GetPage and BuildTextBlocks, which may take the page's lock.
        Page* made = m_list->MadePageAt(page);
        if (made && made->IsLoaded() && made->IsPrepared() && !made->IsColontitlesPending() &&
            made->AreTextBlocksBuilt())
            return made;
    }
    Page* loaded = m_list->GetPage(page);
    if (loaded)
        BuildTextBlocks(*loaded);
    return loaded;
}

// A page the list gives as null counts as having no blocks, so the searches for text pass over it.
int32_t TextIterator::BlockCountOf(int32_t page) const
{
    Page* loaded = TextPage(page);
    return loaded ? GetTextBlocks(*loaded).Count() : 0;
}

// The search includes the page it starts from, and builds the blocks of each page it looks at. The
// page count as a result means that no text follows, and is also the page of the end position.
int32_t TextIterator::NextPageWithText(int32_t from) const
{
    const int32_t count = m_list->Count();
    for (int32_t page = std::max(from, 0); page < count; ++page)
        if (BlockCountOf(page) > 0)
            return page;
    return count;
}

// Changes only the page index and returns that page's block count, which is one past its last
// block: PreviousBlock stores it and then steps down by one.
int32_t TextIterator::MoveToPreviousPageWithText()
{
    for (;;) {
        --m_at.page;
        // A page index below 0 raises ZelkListException here, the index left where it failed.
        const int32_t blocks = BlockCountOf(m_at.page);
        if (blocks > 0)
            return blocks;
    }
}

// ---- Counts ----

int32_t TextIterator::GetPageCount() const
{
    return m_list->Count();
}

// The end position gives 0 here without asking for a page. The counts below build on this one:
// block 0 of 0 blocks gives 0 paragraphs, and so on down to 0 symbols.
int32_t TextIterator::GetBlockCount() const
{
    return m_at.page >= GetPageCount() ? 0 : BlockCountOf(m_at.page);
}

int32_t TextIterator::GetParagraphCount() const
{
    return m_at.block >= GetBlockCount() ? 0 : GetBlock().GetParagraphCount();
}

int32_t TextIterator::GetWordCount() const
{
    return m_at.paragraph >= GetParagraphCount() ? 0 : GetParagraph().GetWordCount();
}

// The trailing symbol counts as one more part after the word's own: a word of 2 parts gives 3, and
// part index 2 is the trailing symbol.
int32_t TextIterator::GetPartCount() const
{
    return m_at.word >= GetWordCount() ? 0 : GetWord().GetPartCount() + 1;
}

int32_t TextIterator::GetSymbolCount() const
{
    const int32_t parts = GetPartCount();
    if (m_at.part >= parts)
        return 0;
    // The trailing symbol has no WordPart behind it, so it must be answered before GetPart, which
    // would throw for this index.
    if (m_at.part == parts - 1)
        return 1;
    return GetPart().Size();
}

// ---- Records ----

namespace {

void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        throw TextIterator::ZelkListException{index};
}

} // namespace

Page* TextIterator::GetPage() const
{
    return TextPage(m_at.page);
}

// The block is looked up afresh at each call, so an iterator kept across an edit holds no dangling
// pointer, though its indices may then name other text. At raises the exception for a bad block
// index.
TextBlock& TextIterator::GetBlock() const
{
    Page* page = TextPage(m_at.page);
    if (!page)
        throw ZelkListException{m_at.page};
    return GetTextBlocks(*page).At(m_at.block);
}

Paragraph& TextIterator::GetParagraph() const
{
    TextBlock& block = GetBlock();
    CheckIndex(m_at.paragraph, block.GetParagraphCount());
    return block.GetParagraph(m_at.paragraph);
}

Word& TextIterator::GetWord() const
{
    Paragraph& paragraph = GetParagraph();
    CheckIndex(m_at.word, paragraph.GetWordCount());
    return paragraph.GetWord(m_at.word);
}

// Throws on the trailing symbol, whose part index equals the word's part count. GetSymbol and
// GetPhrase test for that case first.
WordPart& TextIterator::GetPart() const
{
    Word& word = GetWord();
    CheckIndex(m_at.part, word.GetPartCount());
    return word.GetPart(m_at.part);
}

const SymbolRef& TextIterator::GetSymbol() const
{
    Word& word = GetWord();
    if (m_at.part == word.GetPartCount())
        return word.GetTrailingSymbol();
    CheckIndex(m_at.part, word.GetPartCount());
    return word.GetPart(m_at.part).GetSymbolRef(m_at.symbol);
}

// On the trailing symbol the phrase comes from the word's trailer, as no part holds it.
CPhrase* TextIterator::GetPhrase() const
{
    Word& word = GetWord();
    if (m_at.part == word.GetPartCount())
        return word.GetTrailer().GetPhrase();
    CheckIndex(m_at.part, word.GetPartCount());
    return word.GetPart(m_at.part).GetPhrase();
}

// ---- Comparisons and position tests ----

bool TextIterator::IsSamePage(const TextIterator& other) const
{
    return m_at.page == other.m_at.page;
}

bool TextIterator::IsSameBlock(const TextIterator& other) const
{
    return IsSamePage(other) && m_at.block == other.m_at.block;
}

bool TextIterator::IsSameParagraph(const TextIterator& other) const
{
    return IsSameBlock(other) && m_at.paragraph == other.m_at.paragraph;
}

bool TextIterator::IsSameWord(const TextIterator& other) const
{
    return IsSameParagraph(other) && m_at.word == other.m_at.word;
}

bool TextIterator::IsSamePart(const TextIterator& other) const
{
    return IsSameWord(other) && m_at.part == other.m_at.part;
}

// Lines have no index of their own: two words share a line when the paragraph gives the same first
// word for the lines of both.
bool TextIterator::IsSameLine(const TextIterator& other) const
{
    if (!IsSameParagraph(other))
        return false;
    const Paragraph& paragraph = GetParagraph();
    return paragraph.GetLineFirstWord(m_at.word) == paragraph.GetLineFirstWord(other.m_at.word);
}

bool TextIterator::IsAtPartStart() const
{
    return m_at.symbol == 0;
}

bool TextIterator::IsAtWordStart() const
{
    return m_at.part == 0 && IsAtPartStart();
}

bool TextIterator::IsAtParagraphStart() const
{
    return m_at.word == 0 && IsAtWordStart();
}

bool TextIterator::IsAtBlockStart() const
{
    return m_at.paragraph == 0 && IsAtParagraphStart();
}

bool TextIterator::IsAtPageStart() const
{
    return m_at.block == 0 && IsAtBlockStart();
}

// The test for parts keeps this false at the end position, where the count is 0.
bool TextIterator::IsOnTrailingSymbol() const
{
    const int32_t parts = GetPartCount();
    return parts > 0 && m_at.part == parts - 1;
}

// In a part without symbols the count is 0, so only the symbol index -1 that StepBack leaves there
// passes.
bool TextIterator::IsAtLastSymbolOfPart() const
{
    return m_at.part < GetPartCount() && m_at.symbol == GetSymbolCount() - 1;
}

// False at the end position: its word count is 0, and word index 0 is not -1.
bool TextIterator::IsAtParagraphEnd() const
{
    return m_at.word == GetWordCount() - 1 && IsOnTrailingSymbol();
}

bool TextIterator::IsAtBlockEnd() const
{
    return m_at.paragraph == GetParagraphCount() - 1 && IsAtParagraphEnd() && m_at.symbol == 0;
}

bool TextIterator::IsAtPageEnd() const
{
    return m_at.block == GetBlockCount() - 1 && IsAtBlockEnd();
}

// The page must lie inside the list, since without text NextPageWithText gives the page count,
// which would otherwise match the end position.
bool TextIterator::IsInFirstParagraph() const
{
    return m_at.page < GetPageCount() && m_at.page == NextPageWithText(0) && m_at.block == 0 &&
           m_at.paragraph == 0;
}

// The whole position is compared, not the page alone, so the moves have to zero the lower indices
// when they run off the last page.
bool TextIterator::IsAtEnd() const
{
    TextIndices end;
    end.page = GetPageCount();
    return m_at == end;
}

// True at two neighbouring places of a word hyphenated at its line's end: the last symbol of its
// last part and the trailing symbol after it. With a last part of 4 symbols these are symbol 3 of
// that part and symbol 0 of the next part index.
bool TextIterator::IsJoinedHyphenation() const
{
    if (IsAtEnd() || m_at.word >= GetWordCount())
        return false;
    const Word& word = GetWord();
    const bool onTrailer = m_at.part == word.GetPartCount();
    const bool onLastSymbol = m_at.part + 1 == word.GetPartCount() &&
                              m_at.symbol + 1 == word.GetPart(m_at.part).Size();
    return (onTrailer || onLastSymbol) && GetParagraph().IsHyphenatedAtLineEnd(m_at.word);
}

// ---- Moves in place ----

void TextIterator::NextBlock()
{
    ++m_at.block;
    if (m_at.block >= GetBlockCount()) {
        // After the last page with text this gives the page count, and with the zeros set below
        // the position is exactly the end.
        m_at.page = NextPageWithText(m_at.page + 1);
        m_at.block = 0;
    }
    m_at.paragraph = m_at.word = m_at.part = m_at.symbol = 0;
}

// From the end position, whose block is 0, this reaches the last block of the last page with text.
// From the document's first block MoveToPreviousPageWithText throws, with the page index already
// changed.
void TextIterator::PreviousBlock()
{
    if (m_at.block == 0)
        m_at.block = MoveToPreviousPageWithText();
    --m_at.block;
    m_at.paragraph = m_at.word = m_at.part = m_at.symbol = 0;
}

void TextIterator::NextParagraph()
{
    ++m_at.paragraph;
    if (m_at.paragraph >= GetParagraphCount())
        return NextBlock();
    m_at.word = m_at.part = m_at.symbol = 0;
}

void TextIterator::PreviousParagraph()
{
    if (m_at.paragraph == 0) {
        PreviousBlock();
        // PreviousBlock leaves the paragraph at 0, so the count must be read after it, for the new
        // block. With 3 paragraphs the index becomes 3, then 2 below.
        m_at.paragraph = GetParagraphCount();
    }
    --m_at.paragraph;
    m_at.word = m_at.part = m_at.symbol = 0;
}

void TextIterator::NextWord()
{
    ++m_at.word;
    if (m_at.word >= GetWordCount())
        return NextParagraph();
    m_at.part = m_at.symbol = 0;
}

// Lands on the first symbol of the word before, unlike StepBack, which lands on that word's
// trailing symbol.
void TextIterator::PreviousWord()
{
    if (m_at.word == 0) {
        PreviousParagraph();
        m_at.word = GetWordCount();
    }
    --m_at.word;
    m_at.part = m_at.symbol = 0;
}

// Because GetPartCount includes the trailing symbol, the walk stops there before it goes on to the
// next word.
void TextIterator::NextPart()
{
    ++m_at.part;
    if (m_at.part >= GetPartCount())
        return NextWord();
    m_at.symbol = 0;
}

// From a word's first part this lands on the trailing symbol of the word before.
void TextIterator::PreviousPart()
{
    if (m_at.part == 0) {
        PreviousWord();
        m_at.part = GetPartCount();
    }
    --m_at.part;
    m_at.symbol = 0;
}

// One step forward, staying put at the end. In a word with a single part of 3 symbols, symbol 2
// leads to part 1, the trailing symbol; the next step makes part 2, which reaches the count, and
// NextWord takes over.
void TextIterator::NextSymbol()
{
    if (IsAtEnd())
        return;
    ++m_at.symbol;
    if (m_at.symbol < GetSymbolCount())
        return;
    m_at.symbol = 0;
    ++m_at.part;
    if (m_at.part >= GetPartCount())
        NextWord();
}

// The step back from a word's first symbol goes to the trailing symbol of the word before, across
// paragraphs, blocks and pages where needed. At the document's first symbol PreviousParagraph ends
// in a ZelkListException.
void TextIterator::StepBack()
{
    if (m_at.symbol > 0) {
        --m_at.symbol;
        return;
    }
    if (m_at.part > 0) {
        --m_at.part;
        // −1 for a part without references.
        m_at.symbol = GetSymbolCount() - 1;
        return;
    }
    if (m_at.word > 0) {
        --m_at.word;
    } else {
        PreviousParagraph();
        m_at.word = GetWordCount() - 1;
    }
    // Read after the word has changed, so that it is the new word's count; its last index is the
    // trailing symbol.
    m_at.part = GetPartCount() - 1;
    m_at.symbol = 0;
}

// ---- Moved copies ----

TextIterator TextIterator::Previous() const
{
    TextIterator copy = *this;
    copy.StepBack();
    return copy;
}

// A count larger than what is left gives the end position, since NextSymbol does nothing there.
TextIterator TextIterator::Advanced(uint32_t count) const
{
    TextIterator copy = *this;
    for (uint32_t i = 0; i < count; ++i)
        copy.NextSymbol();
    return copy;
}

// Counts forward only, one NextSymbol at a time, so the cost grows with the distance. Equal
// positions give 0, even when both are the end.
int32_t TextIterator::StepsTo(const TextIterator& other) const
{
    TextIterator copy = *this;
    int32_t steps = 0;
    while (copy.m_at != other.m_at) {
        // A position before this one is never met: stop at the end rather than walk forever.
        if (copy.IsAtEnd())
            throw ZelkListException{other.m_at.page};
        copy.NextSymbol();
        ++steps;
    }
    return steps;
}

TextIterator TextIterator::BlockStart() const
{
    TextIterator copy = *this;
    copy.m_at.paragraph = copy.m_at.word = copy.m_at.part = copy.m_at.symbol = 0;
    return copy;
}

TextIterator TextIterator::PageStart() const
{
    return AtPageStart(*m_list, m_at.page);
}

// From inside a word this goes to its start; from its start, to the start of the word before, so
// that repeated calls keep moving back. At the document's first word PreviousWord throws.
TextIterator TextIterator::WordStart() const
{
    TextIterator copy = *this;
    if (IsAtWordStart())
        copy.PreviousWord();
    copy.m_at.part = copy.m_at.symbol = 0;
    return copy;
}

TextIterator TextIterator::NextWordStart() const
{
    TextIterator copy = *this;
    copy.NextWord();
    return copy;
}

TextIterator TextIterator::LineStart() const
{
    TextIterator copy = *this;
    copy.m_at.word = GetParagraph().GetLineFirstWord(m_at.word);
    copy.m_at.part = copy.m_at.symbol = 0;
    return copy;
}

// The end of a line is the trailing symbol of its last word, given by a part index equal to the
// word's part count.
TextIterator TextIterator::LineEnd() const
{
    TextIterator copy = *this;
    const Paragraph& paragraph = GetParagraph();
    copy.m_at.word = paragraph.GetLineLastWord(m_at.word);
    copy.m_at.part = paragraph.GetWord(copy.m_at.word).GetPartCount();
    copy.m_at.symbol = 0;
    return copy;
}

// The trailing symbol of the block's last word. It relies on the block having a paragraph and that
// paragraph a word, as the indices are counts less one.
TextIterator TextIterator::BlockLastPosition() const
{
    TextIterator copy = *this;
    const TextBlock& block = GetBlock();
    copy.m_at.paragraph = block.GetParagraphCount() - 1;
    const Paragraph& paragraph = block.GetParagraph(copy.m_at.paragraph);
    copy.m_at.word = paragraph.GetWordCount() - 1;
    copy.m_at.part = paragraph.GetWord(copy.m_at.word).GetPartCount();
    copy.m_at.symbol = 0;
    return copy;
}

float TextIterator::SymbolLeft() const
{
    return GetSymbol().GetRect().x1;
}

// Tries every symbol of the words first to last of the current paragraph, trailing symbols
// included, by the distance of its left edge from x. For x 10 and edges at 8 and 12 the one at 8
// is kept. When first is above last the position comes back unchanged.
TextIterator TextIterator::NearestOnLine(float x, int32_t first, int32_t last) const
{
    TextIterator best = *this;
    std::optional<float> bestDistance;
    const Paragraph& paragraph = GetParagraph();
    for (int32_t w = first; w <= last; ++w) {
        const Word& word = paragraph.GetWord(w);
        for (int32_t p = 0; p <= word.GetPartCount(); ++p) {
            const bool trailing = p == word.GetPartCount();
            const int32_t symbols = trailing ? 1 : word.GetPart(p).Size();
            for (int32_t s = 0; s < symbols; ++s) {
                const SymbolRef& symbol =
                    trailing ? word.GetTrailingSymbol() : word.GetPart(p).GetSymbolRef(s);
                const float distance = std::fabs(x - symbol.GetRect().x1);
                // Strictly nearer only: the first of equals stays.
                if (!bestDistance || distance < *bestDistance) {
                    bestDistance = distance;
                    best.m_at.word = w;
                    best.m_at.part = p;
                    best.m_at.symbol = s;
                }
            }
        }
    }
    return best;
}

// With lines starting at words 0 and 4, word 2 has line last 3, so the search runs from word 4 to
// the end of that line. From a paragraph's last line it goes to the first line of the next
// paragraph, which may be in another block or page, or to the end when none follows.
TextIterator TextIterator::LineDown() const
{
    const float x = SymbolLeft();
    TextIterator copy = *this;
    const Paragraph& paragraph = GetParagraph();
    const int32_t lineLast = paragraph.GetLineLastWord(m_at.word);
    int32_t first = lineLast + 1;
    if (lineLast >= paragraph.GetWordCount() - 1) {
        copy.NextParagraph();
        if (copy.IsAtEnd())
            return copy;
        first = 0;
    }
    copy.m_at.word = first;
    return copy.NearestOnLine(x, first, copy.GetParagraph().GetLineLastWord(first));
}

// With lines starting at words 0 and 4, word 5 has line first 4, so the search runs over words 0
// to 3. From a paragraph's first line it goes to the last line of the paragraph before.
TextIterator TextIterator::LineUp() const
{
    const float x = SymbolLeft();
    TextIterator copy = *this;
    const int32_t lineFirst = GetParagraph().GetLineFirstWord(m_at.word);
    int32_t last = lineFirst - 1;
    if (lineFirst == 0) {
        // Tested before PreviousParagraph, which would throw here. The caller gets the end
        // position as the sign that no line lies above.
        if (IsInFirstParagraph())
            return TextIterator(*m_list, Where::End);
        copy.PreviousParagraph();
        last = copy.GetWordCount() - 1;
    }
    const int32_t first = copy.GetParagraph().GetLineFirstWord(last);
    copy.m_at.word = first;
    return copy.NearestOnLine(x, first, last);
}

// On a page without blocks the block index becomes -1, and BlockLastPosition raises
// ZelkListException.
TextIterator GetLastTextPosition(PageList& list, int32_t page)
{
    TextIterator position = TextIterator::AtPageStart(list, page);
    TextIndices indices = position.GetIndices();
    indices.block = position.GetBlockCount() - 1;
    position.SetIndices(indices);
    return position.BlockLastPosition();
}

namespace {

float DistanceTo(const Point& a, const Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// The position of the symbol whose box holds the point, or the end when none does. Where blocks
// overlap, a later block wins only if its symbol's centre is strictly nearer: centres at 5 and
// then 3 give the second, equal distances the first.
TextIterator PositionAt(PageList& list, int32_t page, const Point& point)
{
    const TextIterator end(list, TextIterator::Where::End);
    Page* loaded = list.GetPage(page);
    if (!loaded)
        return end;
    TextBlockVector& blocks = GetTextBlocks(*loaded);
    std::optional<TextIterator> taken;
    float best = 0.0f;
    for (int32_t b = 0; b < blocks.Count(); ++b) {
        const TextBlock& block = blocks.At(b);
        const Point local = block.PageToLocal(point);
        if (!block.GetRect().ContainsPoint(local))
            continue;
        TextIterator at(list, TextIndices{page, b, 0, 0, 0, 0});
        const TextIterator last = at.BlockLastPosition();
        bool tookHere = false;
        // Stops short of the block's last position, a trailing symbol, which is tried below only
        // when nothing else has been taken so far.
        for (; at != last; at.NextSymbol()) {
            const Rectangle box = at.GetSymbol().GetRect();
            const float distance = DistanceTo(local, box.GetCenter());
            if (box.ContainsPoint(local) && (!taken || distance < best)) {
                taken = at;
                best = distance;
                tookHere = true;
                break;
            }
        }
        if (!tookHere && !taken) {
            const Rectangle box = last.GetSymbol().GetRect();
            if (box.ContainsPoint(local)) {
                taken = last;
                best = DistanceTo(local, box.GetCenter());
            }
        }
    }
    return taken ? *taken : end;
}

// The page is only where the search starts: it goes on through the following pages to the first
// word that uses the run, and gives the end when there is none. Within that word the nearest
// symbol is taken even if the point lies outside every box.
TextIterator NearestPositionInWord(PageList& list, int32_t page, const CPhrase* run, const Point& point)
{
    TextIterator at = TextIterator::AtPageStart(list, page);
    // GetWord would throw on a page without blocks, so the walk first moves on to the next page
    // with text, or to the end.
    if (at.GetBlockCount() == 0)
        at.NextBlock();
    while (!at.IsAtEnd() && !at.GetWord().UsesRun(run))
        at.NextWord();
    if (at.IsAtEnd())
        return at;
    const Point local = at.GetBlock().PageToLocal(point);
    const Word& word = at.GetWord();
    TextIndices nearest = at.GetIndices();
    std::optional<float> best;
    for (int32_t p = 0; p <= word.GetPartCount(); ++p) {
        const bool trailing = p == word.GetPartCount();
        const int32_t symbols = trailing ? 1 : word.GetPart(p).Size();
        for (int32_t s = 0; s < symbols; ++s) {
            const Rectangle box =
                (trailing ? word.GetTrailingSymbol() : word.GetPart(p).GetSymbolRef(s)).GetRect();
            // Measured to the middle of the box's left edge, not to its centre as in PositionAt: a
            // box from 10 to 20 across and 0 to 10 up is measured to (10, 5). A point near its
            // right side may thus fall to the next symbol.
            const float distance = DistanceTo(local, {box.x1, (box.y1 + box.y2) / 2.0f});
            if (!best || distance < *best) {
                best = distance;
                nearest.part = p;
                nearest.symbol = s;
            }
        }
    }
    at.SetIndices(nearest);
    return at;
}

} // namespace Zelk

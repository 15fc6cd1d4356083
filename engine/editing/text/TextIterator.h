#pragma once

// TextIterator: a position in the editable text of a whole document, as six indices (page, text
// block, paragraph, word, word part, symbol) over a page list it borrows. It holds no pointers
// into the text, so it stays a valid value while the records it names are rebuilt; reaching a
// page through it loads the page and builds the page's text blocks. The part index equal to the
// word's part count stands for the word's trailing space. The end position (page = page count,
// the rest 0) also stands for no position at all.
#include <compare>
#include <cstdint>

#include "engine/document/pages/PageList.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class CPhrase;
class Paragraph;
class SymbolRef;
class TextBlock;
class Word;
class WordPart;

// The six indices of a position, stored without their page list.
struct TextIndices
{
    int32_t page = 0;
    int32_t block = 0;
    int32_t paragraph = 0;
    int32_t word = 0;
    int32_t part = 0;
    int32_t symbol = 0;

    friend auto operator<=>(const TextIndices&, const TextIndices&) = default;
};

class TextIterator
{
public:
    // Raised when a move goes before the first position of the text (the page index is left at
    // the failed value) or a page index is negative.
    using ZelkListException = PageList::ZelkListException;
    enum class Where
    {
        First,
        End
    };

    TextIterator(PageList& list, const TextIndices& indices) : m_list(&list), m_at(indices) {}
    // The first position (the start of the first page with a text block; the end position when no
    // page has one) or the end position.
    TextIterator(PageList& list, Where where);
    // The start of the page, whether or not it has text.
    static TextIterator AtPageStart(PageList& list, int32_t page);

    const TextIndices& GetIndices() const { return m_at; }
    void SetIndices(const TextIndices& indices) { m_at = indices; }
    PageList& GetPageList() const { return *m_list; }
    int32_t GetPageIndex() const { return m_at.page; }
    int32_t GetBlockIndex() const { return m_at.block; }
    int32_t GetParagraphIndex() const { return m_at.paragraph; }
    int32_t GetWordIndex() const { return m_at.word; }
    int32_t GetPartIndex() const { return m_at.part; }
    int32_t GetSymbolIndex() const { return m_at.symbol; }

    // Counts at the position, each 0 when the index one level up stands at its own end. Parts
    // count the trailing space; on the trailing space there is one symbol.
    int32_t GetPageCount() const;
    int32_t GetBlockCount() const;
    int32_t GetParagraphCount() const;
    int32_t GetWordCount() const;
    int32_t GetPartCount() const;
    int32_t GetSymbolCount() const;

    // The records at the position; it must lie inside the text. GetPart only below the trailing
    // space; GetSymbol and GetPhrase give the trailing space's on it.
    Page* GetPage() const;
    TextBlock& GetBlock() const;
    Paragraph& GetParagraph() const;
    Word& GetWord() const;
    WordPart& GetPart() const;
    const SymbolRef& GetSymbol() const;
    CPhrase* GetPhrase() const;

    // Order and equality by the indices alone; the page lists are not compared.
    friend std::strong_ordering operator<=>(const TextIterator& a, const TextIterator& b)
    {
        return a.m_at <=> b.m_at;
    }
    friend bool operator==(const TextIterator& a, const TextIterator& b) { return a.m_at == b.m_at; }
    bool IsSamePage(const TextIterator& other) const;
    bool IsSameBlock(const TextIterator& other) const;
    bool IsSameParagraph(const TextIterator& other) const;
    bool IsSameWord(const TextIterator& other) const;
    bool IsSamePart(const TextIterator& other) const;
    // The same paragraph, both words on the same line of it.
    bool IsSameLine(const TextIterator& other) const;

    bool IsAtPartStart() const;
    bool IsAtWordStart() const;
    bool IsAtParagraphStart() const;
    bool IsAtBlockStart() const;
    bool IsAtPageStart() const;
    bool IsOnTrailingSymbol() const;
    bool IsAtLastSymbolOfPart() const;
    bool IsAtParagraphEnd() const;
    bool IsAtBlockEnd() const;
    bool IsAtPageEnd() const;
    // On the first page with text, block 0, paragraph 0.
    bool IsInFirstParagraph() const;
    bool IsAtEnd() const;
    // On the hyphen or the trailing space of a word hyphenated at its line's end
    // (Paragraph::IsHyphenatedAtLineEnd): the text people read joins the word with the next
    // line's first word without either.
    bool IsJoinedHyphenation() const;

    // Moves in place to the start of the next or previous unit, crossing paragraphs, blocks and
    // pages without text. Going forward past the last symbol gives the end position (where
    // forward moves stay); going back before the first position raises ZelkListException.
    void NextBlock();
    void PreviousBlock();
    void NextParagraph();
    void PreviousParagraph();
    void NextWord();
    void PreviousWord();
    void NextPart();
    void PreviousPart();
    void NextSymbol();
    // One symbol back: from a word's start onto the previous word's trailing space.
    void StepBack();
    void PreviousSymbol() { StepBack(); }

    // Moved copies.
    TextIterator Previous() const;
    TextIterator Advanced(uint32_t count) const;
    // The next-symbol steps from here to the other position, which must not lie before this one;
    // ZelkListException when the end is reached without meeting it.
    int32_t StepsTo(const TextIterator& other) const;
    TextIterator BlockStart() const;
    TextIterator PageStart() const;
    // The start of the word; at a word's start already, the start of the previous word.
    TextIterator WordStart() const;
    TextIterator NextWordStart() const;
    TextIterator LineStart() const;
    // The trailing space of the line's last word.
    TextIterator LineEnd() const;
    // The trailing space of the last word of the block.
    TextIterator BlockLastPosition() const;
    // On the next or previous line, the symbol whose box's left edge is nearest to the current
    // symbol's (the first of equals); the end position from the last or first line of the text.
    TextIterator LineDown() const;
    TextIterator LineUp() const;

private:
    // The page's text blocks' page, loaded and built; null at or past the page count.
    Page* TextPage(int32_t page) const;
    int32_t BlockCountOf(int32_t page) const;
    // The first page from the index on with a text block; the page count when none has.
    int32_t NextPageWithText(int32_t from) const;
    // Lowers the page index to the previous page with a text block; its block count.
    int32_t MoveToPreviousPageWithText();
    // The nearest symbol on the words first to last of the paragraph at this position.
    TextIterator NearestOnLine(float x, int32_t first, int32_t last) const;
    float SymbolLeft() const;

    PageList* m_list;
    TextIndices m_at;
};

// The last position of the page's last text block; the page must have one.
TextIterator GetLastTextPosition(PageList& list, int32_t page);
// The position on the page whose symbol box holds the page point: in each block whose rectangle
// holds it, the first symbol in text order that holds it, taken when nearer (by box centre) than
// what an earlier block gave; failing all, a block's final trailing space that holds it. The end
// position when there is none.
TextIterator PositionAt(PageList& list, int32_t page, const Point& point);
// In the first word from the page's start on that uses the run, the symbol slot whose box's left
// edge middle is nearest to the page point (the first of equals); the end position when no word
// uses the run.
TextIterator NearestPositionInWord(PageList& list, int32_t page, const CPhrase* run, const Point& point);

} // namespace Zelk

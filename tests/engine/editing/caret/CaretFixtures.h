#pragma once

// Shared by the caret tests: a document of Courier text whose blocks are known, and the checks
// that walk the whole text of a page list (every position, which of them are marked).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/text/Word.h"
#include "tests/engine/editing/text/TextModelFixtures.h"

namespace Zelk {
// Failures name the position.
inline void PrintTo(const TextIndices& i, std::ostream* out)
{
    *out << "(" << i.page << ", " << i.block << ", " << i.paragraph << ", " << i.word << ", " << i.part
         << ", " << i.symbol << ")";
}
} // namespace Zelk

namespace ZelkTest {

// Page 1: a paragraph of two lines, "one two" and "three"; page 2 without text; page 3: "four
// five" and, far below it, "six" (a block of its own).
inline const std::vector<std::vector<CourierLine>> kCaretPages{
    {{20.0f, 700.0f, "one two"}, {20.0f, 688.0f, "three"}},
    {},
    {{20.0f, 700.0f, "four five"}, {20.0f, 300.0f, "six"}},
};

inline Zelk::TextIndices Ix(int32_t page, int32_t block, int32_t paragraph, int32_t word, int32_t part,
                            int32_t symbol)
{
    return {page, block, paragraph, word, part, symbol};
}

// Every position of the list's text, first to last (on the pages before the limit).
inline std::vector<Zelk::TextIterator> AllPositions(Zelk::PageList& list, int32_t pageLimit = INT32_MAX)
{
    std::vector<Zelk::TextIterator> positions;
    for (Zelk::TextIterator at(list, Zelk::TextIterator::Where::First);
         !at.IsAtEnd() && at.GetPageIndex() < pageLimit; at.NextSymbol())
        positions.push_back(at);
    return positions;
}

// The position of the first occurrence of the text on the page, walked as the caret walks it
// (trailing spaces as spaces); the end position when it is not there.
inline Zelk::TextIterator FindOnPage(Zelk::PageList& list, int32_t page, const std::u16string& wanted)
{
    std::vector<Zelk::TextIterator> positions;
    std::u16string text;
    for (Zelk::TextIterator at = Zelk::TextIterator::AtPageStart(list, page);
         !at.IsAtEnd() && at.GetPageIndex() == page; at.NextSymbol()) {
        positions.push_back(at);
        text += at.GetPartIndex() >= at.GetWord().GetPartCount() ? u' ' : at.GetSymbol().GetChar();
    }
    const size_t hit = text.find(wanted);
    return hit == std::u16string::npos ? Zelk::TextIterator(list, Zelk::TextIterator::Where::End) : positions[hit];
}

// The characters of the positions from one to the other, trailing spaces as spaces.
inline std::u16string TextBetween(const Zelk::TextIterator& from, const Zelk::TextIterator& to)
{
    std::u16string text;
    for (Zelk::TextIterator at = from; at < to && !at.IsAtEnd(); at.NextSymbol())
        text += at.GetSymbol().GetChar();
    return text;
}

// The positions whose symbols are marked are exactly those of the caret's selection (none when
// it is detached); the first position that disagrees is named. Only the pages before the limit
// are looked at.
inline ::testing::AssertionResult MarksMatchSelection(const Zelk::CCaret& caret, Zelk::PageList& list,
                                                      int32_t pageLimit = INT32_MAX)
{
    Zelk::TextIndices start, end;
    if (caret.IsAttached()) {
        const auto selection = caret.GetSelection();
        start = selection.first.GetIndices();
        end = selection.second.GetIndices();
    }
    for (const Zelk::TextIterator& at : AllPositions(list, pageLimit)) {
        const bool selected = start <= at.GetIndices() && at.GetIndices() < end;
        if (at.GetSymbol().IsSelected() != selected)
            return ::testing::AssertionFailure()
                   << ::testing::PrintToString(at.GetIndices()) << (selected ? " unmarked" : " marked")
                   << " with the selection " << ::testing::PrintToString(start) << " to "
                   << ::testing::PrintToString(end);
    }
    return ::testing::AssertionSuccess();
}

} // namespace ZelkTest

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/content/text/SymbolList.h"
#include "engine/content/text/Text_Params.h"

// The symbol list of a text run against a vector doing the same steps: its first symbols live in
// the list itself and a longer run moves them to a heap block, so every step is tried on both
// sides of that edge, and copies and moves of both kinds of list.

using namespace Zelk;

namespace {

CSymbol SymbolOf(uint32_t code)
{
    static const CText_Params noFont;
    return CSymbol(code, noFont);
}

std::vector<uint32_t> CodesOf(const SymbolList& list)
{
    std::vector<uint32_t> codes;
    for (const CSymbol& symbol : list)
        codes.push_back(symbol.code);
    return codes;
}

} // namespace

TEST(SymbolList, KeepsItsSymbolsInOrderAcrossTheEdgeOfWhatItHoldsInItself)
{
    constexpr int32_t kEdge = SymbolList::kInlineSymbols;
    for (int32_t size = 0; size <= 2 * kEdge + 1; ++size) {
        SCOPED_TRACE(size);
        SymbolList list;
        std::vector<uint32_t> model;
        for (int32_t i = 0; i < size; ++i) {
            // Alternately at the end, the front and the middle.
            const int32_t at = i % 3 == 0 ? list.Count() : i % 3 == 1 ? 0 : list.Count() / 2;
            list.InsertAt(at, SymbolOf(100 + static_cast<uint32_t>(i)));
            model.insert(model.begin() + at, 100 + static_cast<uint32_t>(i));
        }
        ASSERT_EQ(CodesOf(list), model);

        // Copies and moves hold the same symbols and stay apart from the original.
        SymbolList copy(list);
        SymbolList assigned;
        assigned.Add(SymbolOf(1));
        assigned = list;
        EXPECT_EQ(CodesOf(copy), model);
        EXPECT_EQ(CodesOf(assigned), model);
        if (size > 0) {
            copy[0].code = 7;
            EXPECT_EQ(list[0].code, model[0]);
        }
        SymbolList moved(std::move(assigned));
        EXPECT_EQ(CodesOf(moved), model);
        EXPECT_TRUE(assigned.IsEmpty());
        assigned.Add(SymbolOf(2));
        EXPECT_EQ(CodesOf(assigned), std::vector<uint32_t>{2});

        // The tail from each place moves to another list, after what that one holds.
        for (int32_t k = 0; k <= size; ++k) {
            SymbolList head(list);
            SymbolList tail;
            for (uint32_t code = 1; code <= 3; ++code)
                tail.Add(SymbolOf(code));
            head.MoveTailTo(k, tail);
            std::vector<uint32_t> expectedTail{1, 2, 3};
            expectedTail.insert(expectedTail.end(), model.begin() + k, model.end());
            EXPECT_EQ(CodesOf(head), std::vector<uint32_t>(model.begin(), model.begin() + k));
            EXPECT_EQ(CodesOf(tail), expectedTail);
        }

        // Removing from the middle until empty gives each symbol back.
        while (!list.IsEmpty()) {
            const int32_t at = list.Count() / 2;
            EXPECT_EQ(list.RemoveAt(at).code, model[static_cast<size_t>(at)]);
            model.erase(model.begin() + at);
            EXPECT_EQ(CodesOf(list), model);
        }
    }
}

TEST(SymbolList, AnIndexOutsideTheListRaisesAndChangesNothing)
{
    SymbolList list;
    for (uint32_t code = 1; code <= 6; ++code)
        list.Add(SymbolOf(code));
    const std::vector<uint32_t> before = CodesOf(list);
    SymbolList other;
    EXPECT_THROW(list.At(-1), SymbolList::ZelkListException);
    EXPECT_THROW(list.At(6), SymbolList::ZelkListException);
    EXPECT_THROW(list.InsertAt(7, SymbolOf(9)), SymbolList::ZelkListException);
    EXPECT_THROW(list.RemoveAt(6), SymbolList::ZelkListException);
    EXPECT_THROW(list.MoveTailTo(7, other), SymbolList::ZelkListException);
    EXPECT_EQ(CodesOf(list), before);
    EXPECT_TRUE(other.IsEmpty());
}

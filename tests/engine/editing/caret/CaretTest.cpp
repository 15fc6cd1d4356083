#include <gtest/gtest.h>

#include <memory>

#include "engine/editing/caret/Caret.h"

namespace Zelk {
namespace {

TEST(CCaret, DetachesAndReleasesItsMarks)
{
    CCaret caret(nullptr);
    EXPECT_FALSE(caret.IsAttached());

    // The caret only keeps the list: any object stands in for it here.
    int list = 0;
    caret.SetPageList(reinterpret_cast<PageList*>(&list));
    EXPECT_TRUE(caret.IsAttached());
    caret.SetPageList(nullptr);
    EXPECT_FALSE(caret.IsAttached());

    // Marked results are shared: clearing the marks gives up the caret's shares.
    auto owner = std::make_shared<int>(0);
    caret.AddMarkedResult(std::shared_ptr<SearchResult>(owner, reinterpret_cast<SearchResult*>(owner.get())));
    caret.AddMarkedResult(nullptr);
    EXPECT_EQ(caret.GetMarkedCount(), 1);
    EXPECT_EQ(owner.use_count(), 2);
    caret.ClearMarks();
    EXPECT_EQ(caret.GetMarkedCount(), 0);
    EXPECT_EQ(owner.use_count(), 1);
}

} // namespace
} // namespace Zelk

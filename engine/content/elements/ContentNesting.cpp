#include "engine/content/elements/ContentNesting.h"

#include <algorithm>
#include <vector>

namespace Zelk {

namespace {

std::vector<uintptr_t>& StackOf(ContentNesting::Stage stage)
{
    thread_local std::vector<uintptr_t> loading;
    thread_local std::vector<uintptr_t> drawing;
    return stage == ContentNesting::Stage::Loading ? loading : drawing;
}

} // namespace

ContentNesting::ContentNesting(Stage stage, uintptr_t key) : m_stage(stage)
{
    std::vector<uintptr_t>& stack = StackOf(stage);
    if (stack.size() >= kMaxDepth || std::find(stack.begin(), stack.end(), key) != stack.end())
        return;
    stack.push_back(key);
    m_entered = true;
}

ContentNesting::~ContentNesting()
{
    if (m_entered)
        StackOf(m_stage).pop_back();
}

} // namespace Zelk

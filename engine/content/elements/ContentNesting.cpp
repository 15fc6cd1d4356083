/*
 * Each scope guards its key on a stack picked by stage; being thread_local, the stacks are built
 * on a thread's first use and need no lock.
 */
#include "engine/content/elements/ContentNesting.h"

namespace Zelk {

namespace {

NestingStack<uintptr_t>& StackOf(ContentNesting::Stage stage)
{
    thread_local NestingStack<uintptr_t> loading(ContentNesting::kMaxDepth);
    thread_local NestingStack<uintptr_t> drawing(ContentNesting::kMaxDepth);
    return stage == ContentNesting::Stage::Loading ? loading : drawing;
}

} // namespace

ContentNesting::ContentNesting(Stage stage, uintptr_t key) : m_guard(StackOf(stage), key) {}

} // namespace Zelk

#pragma once

// NestingGuard: one level of work a thread does inside other work of the same kind (an object
// read while reading another, a form drawn inside a form, a colour space inside a colour space, a
// Type 3 glyph inside a glyph). A file can make such work refer to itself, directly or through a
// chain; a guard refuses a key the thread is already inside and a level past the stack's depth,
// so that a cycle ends at the inner level instead of recursing until the stack runs out. Each
// kind of work keeps its own stack, declared thread_local by its user: threads nest apart, and a
// key another thread is inside is no cycle.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace Zelk {

template <typename Key>
class NestingGuard;

// The keys of one kind of work a thread is inside, innermost last, and how deep they may go.
template <typename Key>
class NestingStack
{
public:
    explicit NestingStack(size_t maxDepth) : m_maxDepth(maxDepth) {}
    NestingStack(const NestingStack&) = delete;
    NestingStack& operator=(const NestingStack&) = delete;

    bool Contains(const Key& key) const { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); }
    size_t Depth() const { return m_keys.size(); }
    bool IsFull() const { return m_keys.size() >= m_maxDepth; }

private:
    friend class NestingGuard<Key>;

    std::vector<Key> m_keys;
    size_t m_maxDepth;
};

template <typename Key>
class NestingGuard
{
public:
    // Enters the key unless the thread is inside it already or the stack is full.
    NestingGuard(NestingStack<Key>& stack, const Key& key) : m_stack(stack)
    {
        if (stack.IsFull() || stack.Contains(key))
            return;
        stack.m_keys.push_back(key);
        m_entered = true;
    }
    // Enters one more level unless the stack is full, whatever the key: for work whose cycles
    // are caught elsewhere and whose depth alone is bounded here.
    explicit NestingGuard(NestingStack<Key>& stack) : m_stack(stack)
    {
        if (stack.IsFull())
            return;
        stack.m_keys.push_back(Key{});
        m_entered = true;
    }
    ~NestingGuard()
    {
        if (m_entered)
            m_stack.m_keys.pop_back();
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    bool Entered() const { return m_entered; }

private:
    NestingStack<Key>& m_stack;
    bool m_entered = false;
};

// The key of a stack that bounds depth alone (its guards take no key).
struct NoKey
{
    bool operator==(const NoKey&) const = default;
};
using DepthStack = NestingStack<NoKey>;

} // namespace Zelk

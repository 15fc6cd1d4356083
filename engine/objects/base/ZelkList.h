#pragma once

// ZelkList: the engine's indexed list, a std::vector whose checked accessors raise
// ZelkListException on a bad index. A list of std::unique_ptr owns its elements; a list of
// plain pointers only borrows them.
//
// The exception is one of the engine's, whose text is a CAString, and the headers of both bring
// this one: so the list only declares it here, throws it through RaiseZelkListException, and
// includes its definition last.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Zelk {

class ZelkListException;

// Throws ZelkListException (value 0, as every list raises it).
[[noreturn]] void RaiseZelkListException();

template <class T>
class ZelkList
{
public:
    // Raised by the checked accessors: the engine's one list exception, under each list's name.
    using ZelkListException = Zelk::ZelkListException;

    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    ZelkList() = default;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    // Checked access: an index below 0 or not below Count raises ZelkListException.
    T& At(int32_t index)
    {
        Check(index);
        return m_items[static_cast<size_t>(index)];
    }
    const T& At(int32_t index) const
    {
        Check(index);
        return m_items[static_cast<size_t>(index)];
    }

    // Unchecked access for callers that have checked the index.
    T& operator[](int32_t index) { return m_items[static_cast<size_t>(index)]; }
    const T& operator[](int32_t index) const { return m_items[static_cast<size_t>(index)]; }

    void Add(T value) { m_items.push_back(std::move(value)); }

    // Inserts before the element at the index; the index may equal Count.
    void InsertAt(int32_t index, T value)
    {
        if (index < 0 || index > Count())
            RaiseZelkListException();
        m_items.insert(m_items.begin() + index, std::move(value));
    }

    // Removes the element at the index, closing the gap, and returns it.
    T RemoveAt(int32_t index)
    {
        Check(index);
        T value = std::move(m_items[static_cast<size_t>(index)]);
        m_items.erase(m_items.begin() + index);
        return value;
    }

    // Destroys every element (owned ones with them) and frees the storage.
    void Clear()
    {
        std::vector<T>().swap(m_items);
    }

    void Reserve(int32_t count) { m_items.reserve(static_cast<size_t>(count)); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    std::vector<T>& Items() { return m_items; }
    const std::vector<T>& Items() const { return m_items; }

private:
    void Check(int32_t index) const
    {
        if (index < 0 || index >= Count())
            RaiseZelkListException();
    }

    std::vector<T> m_items;
};

} // namespace Zelk

#include "engine/objects/base/ZelkListException.h"

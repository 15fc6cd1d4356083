#pragma once

// SymbolList: the characters of one text run, in reading order. Runs are many and short (a TJ
// array makes one per string, often a word or a few letters), so the first few symbols live in
// the list itself and only a longer run takes a block on the heap: loading a page makes one
// object per run instead of two. The checked accessors raise ZelkListException, as the engine's
// lists do.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "engine/content/text/Symbol.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class SymbolList
{
public:
    using ZelkListException = Zelk::ZelkListException;
    // Symbols held without a heap block.
    static constexpr int32_t kInlineSymbols = 4;

    SymbolList() = default;
    SymbolList(const SymbolList& other) { Assign(other.begin(), other.m_count); }
    SymbolList& operator=(const SymbolList& other)
    {
        if (this != &other) {
            m_count = 0;
            Assign(other.begin(), other.m_count);
        }
        return *this;
    }
    SymbolList(SymbolList&& other) noexcept { *this = std::move(other); }
    SymbolList& operator=(SymbolList&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (other.m_heap) {
            m_heap = std::move(other.m_heap);
            m_capacity = other.m_capacity;
            m_count = other.m_count;
        } else {
            m_heap.reset();
            m_capacity = kInlineSymbols;
            m_count = other.m_count;
            std::memcpy(m_inline, other.m_inline, sizeof(CSymbol) * static_cast<size_t>(m_count));
        }
        other.m_capacity = kInlineSymbols;
        other.m_count = 0;
        return *this;
    }
    ~SymbolList() = default;

    int32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Checked access: an index below 0 or not below Count raises ZelkListException.
    CSymbol& At(int32_t index)
    {
        Check(index);
        return Data()[index];
    }
    const CSymbol& At(int32_t index) const
    {
        Check(index);
        return Data()[index];
    }
    // Unchecked access for callers that have checked the index.
    CSymbol& operator[](int32_t index) { return Data()[index]; }
    const CSymbol& operator[](int32_t index) const { return Data()[index]; }

    void Add(const CSymbol& symbol)
    {
        if (m_count == m_capacity)
            Grow(m_count + 1);
        Data()[m_count++] = symbol;
    }
    // Inserts before the symbol at the index; the index may equal Count.
    void InsertAt(int32_t index, const CSymbol& symbol)
    {
        if (index < 0 || index > m_count)
            RaiseZelkListException();
        if (m_count == m_capacity)
            Grow(m_count + 1);
        CSymbol* data = Data();
        std::memmove(data + index + 1, data + index, sizeof(CSymbol) * static_cast<size_t>(m_count - index));
        data[index] = symbol;
        ++m_count;
    }
    // Removes the symbol at the index, closing the gap, and returns it.
    CSymbol RemoveAt(int32_t index)
    {
        Check(index);
        CSymbol* data = Data();
        const CSymbol symbol = data[index];
        std::memmove(data + index, data + index + 1,
                     sizeof(CSymbol) * static_cast<size_t>(m_count - index - 1));
        --m_count;
        return symbol;
    }
    // Moves the symbols from the index on to the end of the other list (the index may equal Count).
    void MoveTailTo(int32_t index, SymbolList& other)
    {
        if (index < 0 || index > m_count)
            RaiseZelkListException();
        other.Reserve(other.m_count + m_count - index);
        std::memcpy(other.Data() + other.m_count, Data() + index,
                    sizeof(CSymbol) * static_cast<size_t>(m_count - index));
        other.m_count += m_count - index;
        m_count = index;
    }
    // Appends the symbols [from, to) of the other list to this one; ZelkListException unless
    // 0 <= from <= to <= the other's count.
    void AppendRange(const SymbolList& other, int32_t from, int32_t to)
    {
        if (from < 0 || from > to || to > other.m_count || &other == this)
            RaiseZelkListException();
        Reserve(m_count + to - from);
        std::memcpy(Data() + m_count, other.Data() + from, sizeof(CSymbol) * static_cast<size_t>(to - from));
        m_count += to - from;
    }
    // Keeps the first count symbols (ZelkListException unless 0 <= count <= Count) and gives back
    // the room the rest took: a run cut into many keeps no block sized for the whole.
    void KeepFirst(int32_t count)
    {
        if (count < 0 || count > m_count)
            RaiseZelkListException();
        if (m_heap && count < m_capacity / 2) {
            SymbolList kept;
            kept.Assign(Data(), count);
            *this = std::move(kept);
            return;
        }
        m_count = count;
    }
    // Room for count symbols in all, so that adding up to that many does not grow the list.
    void Reserve(int32_t count)
    {
        if (count > m_capacity)
            Grow(count);
    }

    CSymbol* begin() { return Data(); }
    CSymbol* end() { return Data() + m_count; }
    const CSymbol* begin() const { return Data(); }
    const CSymbol* end() const { return Data() + m_count; }

private:
    static_assert(std::is_trivially_copyable_v<CSymbol> && std::is_trivially_destructible_v<CSymbol>,
                  "symbols are copied as bytes");

    CSymbol* Data() { return m_heap ? reinterpret_cast<CSymbol*>(m_heap.get()) : InlineData(); }
    const CSymbol* Data() const
    {
        return m_heap ? reinterpret_cast<const CSymbol*>(m_heap.get()) : InlineData();
    }
    CSymbol* InlineData() { return reinterpret_cast<CSymbol*>(m_inline); }
    const CSymbol* InlineData() const { return reinterpret_cast<const CSymbol*>(m_inline); }

    void Check(int32_t index) const
    {
        if (index < 0 || index >= m_count)
            RaiseZelkListException();
    }
    // Copies count symbols into the emptied list.
    void Assign(const CSymbol* symbols, int32_t count)
    {
        Reserve(count);
        if (count > 0)
            std::memcpy(Data(), symbols, sizeof(CSymbol) * static_cast<size_t>(count));
        m_count = count;
    }
    // A heap block of at least the count, twice the room once the list has one (so that adding
    // one by one stays linear), the symbols moved over.
    void Grow(int32_t count)
    {
        const int32_t capacity = m_heap ? std::max(count, m_capacity * 2) : count;
        auto block =
            std::make_unique_for_overwrite<std::byte[]>(sizeof(CSymbol) * static_cast<size_t>(capacity));
        if (m_count > 0)
            std::memcpy(block.get(), Data(), sizeof(CSymbol) * static_cast<size_t>(m_count));
        m_heap = std::move(block);
        m_capacity = capacity;
    }

    int32_t m_count = 0;
    int32_t m_capacity = kInlineSymbols;
    std::unique_ptr<std::byte[]> m_heap;
    alignas(CSymbol) std::byte m_inline[sizeof(CSymbol) * kInlineSymbols];
};

} // namespace Zelk

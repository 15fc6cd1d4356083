#pragma once

// CPDF_Xref_Table: where the objects of a file live and what its trailers say. The file reader
// fills one table from the whole chain of cross-reference sections (newest first: the first
// section that names a value wins); the whole-file writer fills a fresh one and has it write
// itself as a classic table and trailer. The table owns clones of the trailer values it keeps.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CInput_Buffer;
class CPDF_File;
class OutputBuffer;
class PDFObjectStream;

// Where one object lives.
struct XrefEntry
{
    // Type 1: offset of "num gen obj", counted from the header. Type 2: the object stream's number.
    uint64_t offset = 0;
    // Type 1: the generation. Type 2: the index inside the object stream (not used to load).
    uint32_t generation = 0;
    // 0 free, 1 in use at an offset, 2 compressed in an object stream; a cross-reference
    // stream may give other values. Every type other than 1 and 2 gives the null object.
    int32_t type = 0;
};

// The entries of a table by object number, in pages of 256 consecutive numbers (4 KiB): finding an
// entry is two index steps, and a page is made only when one of its numbers gets an entry, so that
// a damaged table of a few numbers spread up to the highest one costs a page for each, not a slot
// for every number below it (the whole range of numbers, every page made, is 128 MiB). Iterating
// visits the entries in rising numbers as (number, entry) pairs.
class XrefEntries
{
    static constexpr uint32_t kPageBits = 8;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    struct Page
    {
        std::array<XrefEntry, kPageSize> entries;
        std::bitset<kPageSize> present;
    };

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<uint32_t, XrefEntry>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        value_type operator*() const { return {m_number, *m_owner->Find(m_number)}; }
        const_iterator& operator++()
        {
            m_number = m_owner->NextFrom(static_cast<uint64_t>(m_number) + 1);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_number == other.m_number; }

    private:
        friend class XrefEntries;
        const_iterator(const XrefEntries* owner, uint64_t number) : m_owner(owner), m_number(number) {}
        const XrefEntries* m_owner = nullptr;
        uint64_t m_number = 0;
    };

    // The number's entry, lent until the number's entry is next set; null when there is none.
    const XrefEntry* Find(uint32_t number) const
    {
        const uint32_t page = number >> kPageBits;
        if (page >= m_pages.size() || !m_pages[page])
            return nullptr;
        const uint32_t slot = number & (kPageSize - 1);
        return m_pages[page]->present[slot] ? &m_pages[page]->entries[slot] : nullptr;
    }
    // Keeps the entry unless the number has one already; true when it was kept.
    bool Add(uint32_t number, const XrefEntry& entry) { return Put(number, entry, false); }
    // Adds or replaces the number's entry.
    void Set(uint32_t number, const XrefEntry& entry) { Put(number, entry, true); }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The highest number with an entry; 0 when there is none.
    uint32_t Highest() const { return m_highest; }

    const_iterator begin() const { return {this, NextFrom(0)}; }
    const_iterator end() const { return {this, kEnd}; }

private:
    static constexpr uint64_t kEnd = uint64_t{1} << 32;

    bool Put(uint32_t number, const XrefEntry& entry, bool replace);
    // The first number at or above from that has an entry; kEnd when none has.
    uint64_t NextFrom(uint64_t from) const;

    std::vector<std::unique_ptr<Page>> m_pages;
    size_t m_count = 0;
    uint32_t m_highest = 0;
};

class CPDF_Xref_Table
{
public:
    // The highest object number the table keeps. It is the highest number the engine writes
    // (the implementation limit of PDF); entries above it are dropped on reading, which keeps
    // the table's size bounded whatever counts a damaged file declares.
    static constexpr uint32_t kMaxObjectNumber = 8388607;

    // The highest offset a classic entry holds: ten decimal digits.
    static constexpr uint64_t kMaxEntryOffset = 9999999999;
    // The highest generation a classic entry holds: five decimal digits. PDF allows 65535 at
    // most; damaged files carry larger ones, which are written back as read up to this.
    static constexpr uint32_t kMaxEntryGeneration = 99999;

    using Entries = XrefEntries;

    CPDF_Xref_Table() = default;
    virtual ~CPDF_Xref_Table() = default;
    CPDF_Xref_Table(const CPDF_Xref_Table&) = delete;
    CPDF_Xref_Table& operator=(const CPDF_Xref_Table&) = delete;

    // Reads count classic entries numbered from first: each 18 bytes ("oooooooooo ggggg n")
    // after an end of line of up to three bytes (blank, CR, LF). "n" and "f" entries are kept
    // (type 1 and 0), only for numbers the table does not hold yet, so that an object freed
    // by a newer section stays free. Stops early when the data ends.
    void Load_Subsection(CInput_Buffer& in, int64_t first, int64_t count);

    // Takes the trailer's Size, Root, Encrypt, Info and ID while still unset, and Prev and
    // XRefStm always (they describe the section just read).
    void Merge_Trailer(const PDFObjectDictionary& trailer);

    // Reads a cross-reference stream: its trailer values as Merge_Trailer does (Prev reset
    // first), then its entries (free ones included) from the data that the file decodes. Raises
    // CObjects_Exception 18 "Wrong stream format" when W or Index cannot describe entries (the file is
    // unusable). Index counts are bounded by the rows the data holds.
    void Load_Xref_Stream(PDFObjectStream& stream, CPDF_File& file);

    // Copies the number's entry; false when the table has none.
    bool FindEntry(uint32_t number, XrefEntry& entry) const;
    // The number of entries that are not free.
    int32_t Count_In_Use() const;
    // The highest object number with an entry; 0 when there is none.
    uint32_t GetHighestNumber() const;

    // Writes "xref" CR LF, subsections of consecutive numbers with 20-byte entries, and the
    // trailer (Save_Trailer). The first subsection starts at object 0, the free head of the list
    // (offset 0, generation 65535), whatever the table holds for number 0. Raises
    // CBuffer_Exception 5 for an offset beyond kMaxEntryOffset or a generation beyond
    // kMaxEntryGeneration.
    void Save(OutputBuffer& out) const;
    // Writes "trailer" LF and the dictionary of Size, Root, Prev (when not 0), Encrypt, Info, ID.
    void Save_Trailer(OutputBuffer& out) const;

    // Adds or replaces the number's entry (the writer's use; reading never overwrites).
    void SetEntry(uint32_t number, const XrefEntry& entry) { m_entries.Set(number, entry); }
    const Entries& GetEntries() const { return m_entries; }

    int32_t GetSize() const { return m_size; }
    void SetSize(int32_t size) { m_size = size; }
    int64_t GetPrev() const { return m_prev; }
    void SetPrev(int64_t prev) { m_prev = prev; }
    int64_t GetXRefStm() const { return m_xrefStm; }
    void SetXRefStm(int64_t offset) { m_xrefStm = offset; }

    // The trailer values, lent; null when absent.
    const PDFObject* GetRoot() const { return m_root.get(); }
    const PDFObject* GetEncrypt() const { return m_encrypt.get(); }
    const PDFObject* GetInfo() const { return m_info.get(); }
    const PDFObject* GetID() const { return m_id.get(); }
    // Store clones of the values (null clears).
    void SetRoot(const PDFObject* value) { m_root = CloneOrNull(value); }
    void SetEncrypt(const PDFObject* value) { m_encrypt = CloneOrNull(value); }
    void SetInfo(const PDFObject* value) { m_info = CloneOrNull(value); }
    void SetID(const PDFObject* value) { m_id = CloneOrNull(value); }

    // W and Index of the cross-reference stream read last.
    const std::vector<int32_t>& GetW() const { return m_w; }
    const std::vector<int32_t>& GetIndex() const { return m_index; }

private:
    // One 20-byte entry of a classic table; raises as Save says.
    static void WriteEntry(OutputBuffer& out, const XrefEntry& entry);

    static std::unique_ptr<PDFObject> CloneOrNull(const PDFObject* value)
    {
        return value ? value->Clone() : nullptr;
    }
    // Keeps the entry unless the number is out of range or already known.
    void AddIfAbsent(int64_t number, const XrefEntry& entry)
    {
        if (number >= 0 && number <= kMaxObjectNumber)
            m_entries.Add(static_cast<uint32_t>(number), entry);
    }
    // The first-wins trailer values shared by classic trailers and stream dictionaries.
    void TakeFirstValues(const PDFObject* size, const PDFObject* root, const PDFObject* encrypt,
                         const PDFObject* info, const PDFObject* id);

    int32_t m_size = 0;
    int64_t m_prev = 0;
    std::unique_ptr<PDFObject> m_encrypt;
    std::unique_ptr<PDFObject> m_info;
    std::unique_ptr<PDFObject> m_id;
    std::vector<int32_t> m_index;
    std::vector<int32_t> m_w;
    int64_t m_xrefStm = 0;
    std::unique_ptr<PDFObject> m_root;
    Entries m_entries;
};

} // namespace Zelk

#include "engine/objects/file/PDF_Xref_Table.h"

#include <algorithm>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// Classic entry: 10-digit offset, blank, 5-digit generation, blank, type letter.
constexpr int kClassicEntryBytes = 18;
// The widest field of a cross-reference stream row that fits the 64-bit values read here.
constexpr int32_t kMaxFieldWidth = 8;

// The decimal number at the start of the bytes (digits up to the first other byte).
uint64_t LeadingDecimal(const char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(bytes[i] - '0');
    return value;
}

// Reads the array's elements as integers into values; false when it is not an array of
// integers that fit 32 bits.
bool ReadIntArray(const PDFObject* object, std::vector<int32_t>& values)
{
    values.clear();
    const auto* array = ObjectCast<PDFObjectArray>(object);
    if (!array)
        return false;
    for (const auto& element : *array) {
        const auto* number = ObjectCast<PDFObjectInt>(element.get());
        if (!number || number->GetInteger() < INT32_MIN || number->GetInteger() > INT32_MAX)
            return false;
        values.push_back(static_cast<int32_t>(number->GetInteger()));
    }
    return true;
}

[[noreturn]] void RefuseXrefStream()
{
    ThrowDecorated<CObjects_Exception>(kErrorWrongStreamFormat, "Wrong stream format");
}

} // namespace

bool XrefEntries::Put(uint32_t number, const XrefEntry& entry, bool replace)
{
    const uint32_t page = number >> kPageBits;
    if (page >= m_pages.size())
        m_pages.resize(page + 1);
    if (!m_pages[page])
        m_pages[page] = std::make_unique<Page>();
    Page& target = *m_pages[page];
    const uint32_t slot = number & (kPageSize - 1);
    if (target.present[slot]) {
        if (!replace)
            return false;
    } else {
        target.present[slot] = true;
        ++m_count;
        m_highest = std::max(m_highest, number);
    }
    target.entries[slot] = entry;
    return true;
}

uint64_t XrefEntries::NextFrom(uint64_t from) const
{
    for (uint64_t page = from >> kPageBits; page < m_pages.size(); ++page) {
        const Page* held = m_pages[page].get();
        if (!held)
            continue;
        const uint32_t start =
            page == (from >> kPageBits) ? static_cast<uint32_t>(from & (kPageSize - 1)) : 0;
        for (uint32_t slot = start; slot < kPageSize; ++slot)
            if (held->present[slot])
                return (page << kPageBits) | slot;
    }
    return kEnd;
}

void CPDF_Xref_Table::Load_Subsection(CInput_Buffer& in, int64_t first, int64_t count)
{
    if (in.IsEmpty() || count <= 0)
        return;
    char line[kClassicEntryBytes];
    // The entries end where something else begins (the trailer, the next subsection's header):
    // a count larger than the entries costs only what is missing, and the section reads on.
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (int64_t i = 0; i < count; ++i) {
        in.PushMark();
        if (!in.SkipEndOfLine() || in.Read(line, kClassicEntryBytes) < kClassicEntryBytes ||
            !isDigit(line[0]) || line[10] != ' ' || !isDigit(line[11]) || line[16] != ' ') {
            in.PopMark();
            return;
        }
        in.DropMark();
        // A free entry is kept too: it hides the object that older sections list under its
        // number (a deleted object stays deleted). Lines with another letter are malformed.
        if (line[17] != 'n' && line[17] != 'f')
            continue;
        XrefEntry entry;
        entry.offset = LeadingDecimal(line, 10);
        entry.generation = static_cast<uint32_t>(LeadingDecimal(line + 11, 5));
        entry.type = line[17] == 'n' ? 1 : 0;
        AddIfAbsent(first + i, entry);
    }
}

void CPDF_Xref_Table::TakeFirstValues(const PDFObject* size, const PDFObject* root, const PDFObject* encrypt,
                                      const PDFObject* info, const PDFObject* id)
{
    if (m_size == 0)
        if (const auto* number = ObjectCast<PDFObjectInt>(size))
            m_size = static_cast<int32_t>(std::clamp<int64_t>(number->GetInteger(), 0, INT32_MAX));
    if (!m_root && root)
        m_root = root->Clone();
    if (!m_encrypt && encrypt)
        m_encrypt = encrypt->Clone();
    if (!m_info && info)
        m_info = info->Clone();
    if (!m_id && id)
        m_id = id->Clone();
}

void CPDF_Xref_Table::Merge_Trailer(const PDFObjectDictionary& trailer)
{
    TakeFirstValues(trailer.Get("Size"), trailer.Get("Root"), trailer.Get("Encrypt"), trailer.Get("Info"),
                    trailer.Get("ID"));
    // Prev and XRefStm belong to the section just read: a trailer without them has none.
    const auto* prev = ObjectCast<PDFObjectInt>(trailer.Get("Prev"));
    m_prev = prev ? prev->GetInteger() : 0;
    const auto* xrefStm = ObjectCast<PDFObjectInt>(trailer.Get("XRefStm"));
    m_xrefStm = xrefStm ? xrefStm->GetInteger() : 0;
}

void CPDF_Xref_Table::Load_Xref_Stream(PDFObjectStream& stream, CPDF_File& file)
{
    m_index.clear();
    m_w.clear();
    m_prev = 0;

    TakeFirstValues(stream.Get("Size"), stream.Get("Root"), stream.Get("Encrypt"), stream.Get("Info"),
                    stream.Get("ID"));
    const auto* prev = ObjectCast<PDFObjectInt>(stream.Get("Prev"));
    if (prev)
        m_prev = prev->GetInteger();
    const auto* size = ObjectCast<PDFObjectInt>(stream.Get("Size"));
    int64_t localSize = size ? size->GetInteger() : 0;

    if (!ReadIntArray(stream.Get("W"), m_w) || m_w.size() < 3)
        RefuseXrefStream();
    int64_t rowWidth = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (m_w[i] < 0 || m_w[i] > kMaxFieldWidth)
            RefuseXrefStream();
        rowWidth += m_w[i];
    }
    if (rowWidth == 0)
        RefuseXrefStream();

    std::vector<int64_t> pairs;
    if (const PDFObject* index = stream.Get("Index")) {
        if (!ReadIntArray(index, m_index) || m_index.size() % 2 != 0)
            RefuseXrefStream();
        pairs.assign(m_index.begin(), m_index.end());
    } else {
        pairs = {0, localSize};
    }

    if (!file.Decode_Copy(stream))
        return;
    const auto* data = reinterpret_cast<const uint8_t*>(stream.GetData());
    int64_t length = stream.GetDataLength();
    if (!data || length <= 0)
        return;

    // Every row takes at least one byte of data, so the rows that exist bound every count (a
    // short last row reads as zero bytes past the end).
    int64_t rowsLeft = (length + rowWidth - 1) / rowWidth;
    int64_t position = 0;
    auto readField = [&](int32_t width) {
        uint64_t value = 0;
        for (int32_t b = 0; b < width; ++b, ++position)
            value = (value << 8) | (position < length ? data[position] : 0);
        return value;
    };
    for (size_t p = 0; p + 1 < pairs.size() && rowsLeft > 0; p += 2) {
        int64_t first = pairs[p];
        int64_t count = std::min(pairs[p + 1], rowsLeft);
        for (int64_t i = 0; i < count; ++i) {
            XrefEntry entry;
            entry.type = m_w[0] == 0 ? 1 : static_cast<int32_t>(readField(m_w[0]));
            entry.offset = readField(m_w[1]);
            entry.generation = static_cast<uint32_t>(std::min<uint64_t>(readField(m_w[2]), UINT32_MAX));
            AddIfAbsent(first + i, entry);
        }
        if (count > 0)
            rowsLeft -= count;
    }
}

bool CPDF_Xref_Table::FindEntry(uint32_t number, XrefEntry& entry) const
{
    const XrefEntry* found = m_entries.Find(number);
    if (!found)
        return false;
    entry = *found;
    return true;
}

int32_t CPDF_Xref_Table::Count_In_Use() const
{
    return static_cast<int32_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                              [](const auto& item) { return item.second.type != 0; }));
}

uint32_t CPDF_Xref_Table::GetHighestNumber() const
{
    return m_entries.Highest();
}

void CPDF_Xref_Table::Save(OutputBuffer& out) const
{
    out.Write("xref\r\n");
    // Object 0 is the head of the free list and never an object: every table written starts
    // with it (free, generation 65535), as readers expect of a first subsection. Whatever the
    // table holds for number 0 is not written in its place.
    auto it = m_entries.begin();
    if (it != m_entries.end() && (*it).first == 0)
        ++it;
    bool head = true;
    while (head || it != m_entries.end()) {
        // A subsection: the run of consecutive numbers that begins here (at 0 for the first).
        const uint32_t first = head ? 0 : (*it).first;
        uint64_t runEnd = uint64_t{first} + 1;
        while (runEnd <= kMaxObjectNumber && m_entries.Find(static_cast<uint32_t>(runEnd)))
            ++runEnd;
        out.WriteAString(CAString::ConstructFromUInt64(first) + " " +
                         CAString::ConstructFromUInt64(runEnd - first) + "\r\n");
        if (head) {
            out.Write("0000000000 65535 f\r\n");
            head = false;
        }
        for (; it != m_entries.end() && (*it).first < runEnd; ++it)
            WriteEntry(out, (*it).second);
    }
    Save_Trailer(out);
}

void CPDF_Xref_Table::WriteEntry(OutputBuffer& out, const XrefEntry& entry)
{
    // All 64 bits of the offset: a file past 4 GiB keeps its true offsets. An offset of more
    // than ten digits has no 20-byte entry; a table that cut it would send readers elsewhere,
    // so such a file cannot be written.
    if (entry.offset > kMaxEntryOffset)
        ThrowDecorated<CBuffer_Exception>(kErrorBufferCannotReachFile,
                                          "File too large for a cross-reference table");
    if (entry.generation > kMaxEntryGeneration)
        ThrowDecorated<CBuffer_Exception>(kErrorBufferCannotReachFile,
                                          "Generation number too large for a cross-reference table");
    // "oooooooooo ggggg n\r\n": twenty bytes, the numbers with leading zeros, written digit by
    // digit (a table has an entry for every object of the file).
    char line[20];
    uint64_t offset = entry.offset;
    for (int i = 9; i >= 0; --i, offset /= 10)
        line[i] = static_cast<char>('0' + offset % 10);
    line[10] = ' ';
    uint32_t generation = entry.generation;
    for (int i = 15; i >= 11; --i, generation /= 10)
        line[i] = static_cast<char>('0' + generation % 10);
    line[16] = ' ';
    line[17] = entry.type == 0 ? 'f' : 'n';
    line[18] = '\r';
    line[19] = '\n';
    out.Write(line, sizeof line);
}

void CPDF_Xref_Table::Save_Trailer(OutputBuffer& out) const
{
    PDFObjectDictionary trailer;
    trailer.Set(CAString("Size"), std::make_unique<PDFObjectInt>(m_size));
    if (m_root)
        trailer.Set(CAString("Root"), *m_root);
    if (m_prev != 0)
        trailer.Set(CAString("Prev"), std::make_unique<PDFObjectInt>(m_prev));
    if (m_encrypt)
        trailer.Set(CAString("Encrypt"), *m_encrypt);
    if (m_info)
        trailer.Set(CAString("Info"), *m_info);
    if (m_id)
        trailer.Set(CAString("ID"), *m_id);
    out.Write("trailer\n");
    trailer.Save(out);
}

} // namespace Zelk

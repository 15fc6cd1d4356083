#include "engine/fonts/cmaps/CID_Metrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

constexpr int64_t kMaxCid = std::numeric_limits<uint32_t>::max();

const PDFObjectNumber* NumberOf(const PDFObject* object)
{
    if (!object || (object->GetType() != EPOT_Int && object->GetType() != EPOT_Real))
        return nullptr;
    return static_cast<const PDFObjectNumber*>(object);
}

// Walks the groups of a W or W2 array whose CIDs take N numbers each, handing each CID range
// found to take with its numbers. A group starts with a CID in 0..2^32-1 (any other element is
// skipped): "c [n...]" gives CID c + j the j-th N numbers (a set that is unfinished or holds
// something else is left out, and sets past the last CID there is are dropped); "c c_last n..."
// gives every CID of c..c_last the numbers (nothing when c_last is below c; c_last past the last
// CID ends there); a CID followed by neither form is a group of its own.
template <size_t N, class Take> void ReadCidGroups(const PDFObjectArray& array, Take take)
{
    using Numbers = std::array<const PDFObjectNumber*, N>;
    // The N numbers from index at of the array; false unless all are numbers.
    auto numbersAt = [](const PDFObjectArray& from, int32_t at, Numbers& numbers) {
        for (size_t k = 0; k < N; ++k)
            if (!(numbers[k] = NumberOf(from.At(at + static_cast<int32_t>(k)))))
                return false;
        return true;
    };
    const int32_t count = array.Count();
    for (int32_t i = 0; i < count;) {
        const auto* first = ObjectCast<PDFObjectInt>(array.At(i));
        if (!first || first->GetInteger() < 0 || first->GetInteger() > kMaxCid) {
            ++i;
            continue;
        }
        const auto cid = static_cast<uint32_t>(first->GetInteger());
        Numbers numbers{};
        if (const auto* sets = ObjectCast<PDFObjectArray>(array.At(i + 1))) {
            // Each set after the last CID would lie past 2^32 - 1: the array stops there.
            const int64_t room = kMaxCid - cid + 1;
            const int32_t setCount = sets->Count() / static_cast<int32_t>(N);
            for (int32_t j = 0; j < setCount && j < room; ++j)
                if (numbersAt(*sets, j * static_cast<int32_t>(N), numbers))
                    take(cid + static_cast<uint32_t>(j), cid + static_cast<uint32_t>(j), numbers);
            i += 2;
        } else if (const PDFObjectNumber* last = NumberOf(array.At(i + 1));
                   last && numbersAt(array, i + 2, numbers)) {
            const int64_t lastCid = std::min(last->GetInteger(), kMaxCid);
            if (lastCid >= static_cast<int64_t>(cid))
                take(cid, static_cast<uint32_t>(lastCid), numbers);
            i += 2 + static_cast<int32_t>(N);
        } else {
            ++i;
        }
    }
}

} // namespace

void CIDWidths::Read(const PDFObjectArray& w)
{
    ReadCidGroups<1>(
        w, [this](uint32_t first, uint32_t last, const std::array<const PDFObjectNumber*, 1>& width) {
            const auto value = static_cast<float>(width[0]->GetReal());
            if (std::isfinite(value))
                Set(first, last, value);
        });
}

void CIDWidths::Set(uint32_t first, uint32_t last, float width)
{
    m_runs.Assign(first, last, width);
}

bool CIDWidths::Find(uint32_t cid, float& width) const
{
    return m_runs.FindValue(cid, width);
}

std::unique_ptr<PDFObjectArray> CIDWidths::Save() const
{
    // A whole width is written as an integer, as it was read.
    auto number = [](float width) -> std::unique_ptr<PDFObject> {
        if (std::trunc(width) == width && std::abs(width) <= static_cast<float>(1 << 30))
            return std::make_unique<PDFObjectInt>(static_cast<int32_t>(width));
        return std::make_unique<PDFObjectReal>(width);
    };
    auto w = std::make_unique<PDFObjectArray>();
    for (const auto& [first, run] : m_runs) {
        w->Add(std::make_unique<PDFObjectInt>(first));
        if (run.high == first) {
            auto single = std::make_unique<PDFObjectArray>();
            single->Add(number(run.value));
            w->Add(std::move(single));
        } else {
            w->Add(std::make_unique<PDFObjectInt>(run.high));
            w->Add(number(run.value));
        }
    }
    return w;
}

void CIDVerticalWidths::Read(const PDFObjectArray& w2)
{
    ReadCidGroups<3>(w2,
                     [this](uint32_t first, uint32_t last, const std::array<const PDFObjectNumber*, 3>& v) {
                         const CIDVerticalMetric metric{v[0]->GetReal(), v[1]->GetReal(), v[2]->GetReal()};
                         if (std::isfinite(metric.w1) && std::isfinite(metric.vx) && std::isfinite(metric.vy))
                             m_runs.Assign(first, last, metric);
                     });
}

bool CIDVerticalWidths::Find(uint32_t cid, CIDVerticalMetric& metric) const
{
    return m_runs.FindValue(cid, metric);
}

void CIDGlyphMap::Read(std::span<const uint8_t> data)
{
    const size_t count = std::min(data.size() / 2, kCidCount);
    m_table.resize(count);
    for (size_t k = 0; k < count; ++k)
        m_table[k] = static_cast<uint16_t>(data[2 * k] << 8 | data[2 * k + 1]);
}

void CIDGlyphMap::Set(uint32_t cid, uint32_t glyphId)
{
    if (cid < m_table.size())
        return;
    m_found[cid] = glyphId;
}

bool CIDGlyphMap::Find(uint32_t cid, uint32_t& glyphId) const
{
    if (cid < m_table.size()) {
        glyphId = m_table[cid];
        return true;
    }
    auto it = m_found.find(cid);
    if (it == m_found.end())
        return false;
    glyphId = it->second;
    return true;
}

std::map<uint32_t, uint32_t> CIDGlyphMap::GetEntries() const
{
    std::map<uint32_t, uint32_t> entries;
    for (size_t cid = 0; cid < m_table.size(); ++cid)
        if (m_table[cid] != 0)
            entries[static_cast<uint32_t>(cid)] = m_table[cid];
    for (const auto& [cid, glyphId] : m_found)
        if (glyphId != 0)
            entries[cid] = glyphId;
    return entries;
}

std::vector<uint8_t> CIDGlyphMap::MakeStreamData() const
{
    size_t count = m_table.size();
    for (const auto& [cid, glyphId] : m_found)
        if (cid < kCidCount)
            count = std::max<size_t>(count, cid + 1);
    std::vector<uint8_t> data(2 * count, 0);
    for (size_t cid = 0; cid < m_table.size(); ++cid) {
        data[2 * cid] = static_cast<uint8_t>(m_table[cid] >> 8);
        data[2 * cid + 1] = static_cast<uint8_t>(m_table[cid]);
    }
    for (const auto& [cid, glyphId] : m_found) {
        if (cid >= kCidCount)
            break;
        data[2 * cid] = static_cast<uint8_t>(glyphId >> 8);
        data[2 * cid + 1] = static_cast<uint8_t>(glyphId);
    }
    return data;
}

} // namespace Zelk

#include "engine/fonts/cmaps/CID_Metrics.h"

#include <algorithm>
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

int32_t WidthOf(const PDFObjectNumber& number)
{
    return static_cast<int32_t>(std::clamp<int64_t>(number.GetInteger(), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

void CIDWidths::Read(const PDFObjectArray& w)
{
    const int32_t count = w.Count();
    for (int32_t i = 0; i < count;) {
        const auto* first = ObjectCast<PDFObjectInt>(w.At(i));
        if (!first || first->GetInteger() < 0 || first->GetInteger() > kMaxCid) {
            ++i;
            continue;
        }
        const auto cid = static_cast<uint32_t>(first->GetInteger());
        if (const auto* widths = ObjectCast<PDFObjectArray>(w.At(i + 1))) {
            // Each element after the last CID would lie past 2^32 - 1: the array stops there.
            const int64_t room = kMaxCid - cid + 1;
            for (int32_t j = 0; j < widths->Count() && j < room; ++j)
                if (const PDFObjectNumber* width = NumberOf(widths->At(j)))
                    Set(cid + static_cast<uint32_t>(j), WidthOf(*width));
            i += 2;
        } else if (const PDFObjectNumber* last = NumberOf(w.At(i + 1)); last && NumberOf(w.At(i + 2))) {
            const int64_t lastCid = std::min(last->GetInteger(), kMaxCid);
            if (lastCid >= static_cast<int64_t>(cid))
                Set(cid, static_cast<uint32_t>(lastCid), WidthOf(*NumberOf(w.At(i + 2))));
            i += 3;
        } else {
            ++i;
        }
    }
}

void CIDWidths::Set(uint32_t first, uint32_t last, int32_t width)
{
    m_runs.Assign(first, last, width);
}

bool CIDWidths::Find(uint32_t cid, int32_t& width) const
{
    const auto* run = m_runs.Find(cid);
    if (!run)
        return false;
    width = run->second.value;
    return true;
}

std::unique_ptr<PDFObjectArray> CIDWidths::Save() const
{
    auto w = std::make_unique<PDFObjectArray>();
    for (const auto& [first, run] : m_runs) {
        w->Add(std::make_unique<PDFObjectInt>(first));
        if (run.high == first) {
            auto single = std::make_unique<PDFObjectArray>();
            single->Add(std::make_unique<PDFObjectInt>(run.value));
            w->Add(std::move(single));
        } else {
            w->Add(std::make_unique<PDFObjectInt>(run.high));
            w->Add(std::make_unique<PDFObjectInt>(run.value));
        }
    }
    return w;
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

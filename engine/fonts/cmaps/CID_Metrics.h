#pragma once

// The per-CID tables of a CIDFont: CIDWidths holds the widths of W (and those found through the
// font program later), CIDVerticalWidths the vertical metrics of W2, CIDGlyphMap the glyph ids of
// CIDToGIDMap (and those found through the face's character map). They only grow; the CIDFont
// owns them and keeps them across unloading.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/fonts/cmaps/Code_Runs.h"

namespace Zelk {

class PDFObjectArray;

class CIDWidths
{
public:
    // Reads the groups of a W array: "c [w0 w1 ...]" gives CID c + j the width wj, "c c_last w"
    // gives every CID of c..c_last the width w (nothing when c_last is below c). Widths keep their
    // fractions, as readers place glyphs by them (a width that is not finite is left out). A group that does
    // not start with a CID in 0..2^32-1 is skipped element by element; a CID followed by neither form is a
    // group of its own. A later width replaces an earlier one. A range of any length costs one entry.
    void Read(const PDFObjectArray& w);
    // CIDs first..last (first <= last) take the width from now on.
    void Set(uint32_t first, uint32_t last, float width);
    void Set(uint32_t cid, float width) { Set(cid, cid, width); }
    // The CID's width in thousandths of an em; false when no entry holds it.
    bool Find(uint32_t cid, float& width) const;
    bool IsEmpty() const { return m_runs.IsEmpty(); }
    // Number of stored ranges.
    size_t GetRangeCount() const { return m_runs.Count(); }
    // The W array of the entries in ascending CID order: "c [w]" for a single CID, "c c_last w"
    // for a longer range.
    std::unique_ptr<PDFObjectArray> Save() const;

private:
    CodeRuns<float> m_runs;
};

// One CID's metrics for vertical writing, in thousandths of an em: the vertical displacement w1
// (negative when the next glyph lies below) and the position vector (vx, vy) from the glyph's
// horizontal origin to its vertical origin.
struct CIDVerticalMetric
{
    float w1 = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
};

class CIDVerticalWidths
{
public:
    // Reads the groups of a W2 array as CIDWidths reads W, with three numbers a CID:
    // "c [w1 vx vy w1' vx' vy' ...]" gives CID c + j the j-th triple (an unfinished last triple
    // gives nothing), "c c_last w1 vx vy" gives every CID of c..c_last the triple. A triple with
    // anything but finite numbers is left out.
    void Read(const PDFObjectArray& w2);
    // The CID's metrics; false when no entry holds it.
    bool Find(uint32_t cid, CIDVerticalMetric& metric) const;
    bool IsEmpty() const { return m_runs.IsEmpty(); }
    size_t GetRangeCount() const { return m_runs.Count(); }

private:
    CodeRuns<CIDVerticalMetric> m_runs;
};

class CIDGlyphMap
{
public:
    // CIDs run from 0 to 65535; a CIDToGIDMap stream longer than that holds nothing further.
    static constexpr size_t kCidCount = 65536;

    // The decoded data of a CIDToGIDMap stream: the k-th big-endian pair of bytes is the glyph
    // id of CID k; an odd last byte is ignored.
    void Read(std::span<const uint8_t> data);
    // The CID's glyph id from now on (unless the stream's table already holds the CID).
    void Set(uint32_t cid, uint32_t glyphId);
    // The CID's glyph id; false when neither the stream nor a later entry gives one.
    bool Find(uint32_t cid, uint32_t& glyphId) const;
    bool IsEmpty() const { return m_table.empty() && m_found.empty(); }
    // Stream data for the map: 2 (h + 1) bytes for the highest CID h held (up to 65535), each
    // CID's glyph id as a big-endian 16-bit number, 0 where none is held. Empty when empty.
    std::vector<uint8_t> MakeStreamData() const;
    // Every CID held with a glyph id other than 0, and that id, by CID.
    std::map<uint32_t, uint32_t> GetEntries() const;

private:
    std::vector<uint16_t> m_table;        // from the stream, by CID
    std::map<uint32_t, uint32_t> m_found; // CIDs past the table
};

} // namespace Zelk

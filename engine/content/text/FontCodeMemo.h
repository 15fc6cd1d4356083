#pragma once

// FontCodeMemo: what the one-byte fonts of one content load told of the codes shown so far
// (glyph, Unicode value, width), so that a string asks its font, under the font's state lock,
// only for codes not met before in the load. Several threads load pages in the same fonts at
// once: asking each font once per new code instead of once per string keeps them off each
// other's state locks. A font met for the first time in the load gives what it kept of earlier
// loads (FontResource::GetKeptCodeMetrics), so that a code is worked out once per document.
// Owned by the load (one thread); it keeps the fonts it knows alive.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/content/text/Symbol.h"

namespace Zelk {

class FontResource;

class FontCodeMemo
{
public:
    using Metrics = std::array<CodeMetrics, 256>;

    // The metrics of a one-byte font's codes by code, each byte of the string among them: the
    // font is asked (under its state lock, once for the string) only for the codes not known
    // yet. Null for a composite font, whose codes are read another way. The array lives as long
    // as the memo.
    const Metrics* Know(const std::shared_ptr<FontResource>& font, std::string_view bytes);

private:
    struct Table
    {
        std::shared_ptr<FontResource> font;
        Metrics metrics{};
        std::bitset<256> known;
    };
    // The font's table, made on first use; null for a composite font.
    Table* TableOf(const std::shared_ptr<FontResource>& font);

    std::vector<std::unique_ptr<Table>> m_tables;
    Table* m_last = nullptr;
};

} // namespace Zelk

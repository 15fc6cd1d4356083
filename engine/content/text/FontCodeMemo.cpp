#include "engine/content/text/FontCodeMemo.h"

#include "engine/fonts/resources/FontKind.h"
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

FontCodeMemo::Table* FontCodeMemo::TableOf(const std::shared_ptr<FontResource>& font)
{
    if (m_last && m_last->font == font)
        return m_last;
    for (const std::unique_ptr<Table>& table : m_tables)
        if (table->font == font)
            return m_last = table.get();
    // A font's kind is set when it is made: a composite font stays one.
    if (font->GetFontKind() == FontKind::Type0)
        return nullptr;
    auto table = std::make_unique<Table>();
    table->font = font;
    // What earlier loads asked of the font already (once, under its lock).
    font->GetKeptCodeMetrics(table->metrics, table->known);
    m_tables.push_back(std::move(table));
    return m_last = m_tables.back().get();
}

const FontCodeMemo::Metrics* FontCodeMemo::Know(const std::shared_ptr<FontResource>& font,
                                                std::string_view bytes)
{
    Table* table = font ? TableOf(font) : nullptr;
    if (!table)
        return nullptr;
    bool allKnown = true;
    for (const char byte : bytes)
        allKnown = allKnown && table->known[static_cast<uint8_t>(byte)];
    if (allKnown)
        return &table->metrics;
    // The state lock once for the string's new codes rather than once for each query.
    const ResourceStateLock reading = font->LockForReading();
    for (const char byte : bytes) {
        const auto code = static_cast<uint8_t>(byte);
        if (table->known[code])
            continue;
        table->metrics[code] = font->GetCodeMetrics(code);
        table->known.set(code);
    }
    return &table->metrics;
}

} // namespace Zelk

#include "app/shell/core/texts/TextTableRules.h"

#include <map>
#include <set>

#include "app/shell/core/texts/TextFormat.h"

namespace Zelk::App {

namespace {

// The texts that name the product in every language: the association prompt's question and
// answer.
constexpr uint32_t kProductNameIds[] = {3303, 3304};
constexpr std::u16string_view kProductName = u"Zelk PDF";

std::u16string_view CaptionOf(std::u16string_view text)
{
    const size_t lineFeed = text.find(u'\n');
    return lineFeed == std::u16string_view::npos ? text : text.substr(lineFeed + 1);
}

} // namespace

std::vector<std::u16string_view> TextPlaceholders(std::u16string_view text)
{
    std::vector<std::u16string_view> placeholders;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::optional<TextPlaceholder> placeholder = ReadTextPlaceholder(text, i);
        if (!placeholder)
            continue;
        if (placeholder->kind != TextPlaceholder::Kind::Percent)
            placeholders.push_back(text.substr(i, placeholder->length));
        i += placeholder->length - 1;
    }
    return placeholders;
}

int CountMnemonics(std::u16string_view caption)
{
    int count = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (i + 1 < caption.size() && caption[i + 1] == u'&')
            ++i;
        else
            ++count;
    }
    return count;
}

std::vector<std::string> CheckTextTables(std::span<const TextTableView> tables)
{
    std::vector<std::string> faults;
    if (tables.empty())
        return faults;
    std::map<uint32_t, std::u16string_view> english;
    for (const LocalizedStringEntry& row : tables.front().rows)
        english.emplace(row.id, row.text);

    for (const TextTableView& table : tables) {
        const bool isEnglish = &table == &tables.front();
        const auto fault = [&](uint32_t id, std::string_view what) {
            faults.push_back(std::string(table.language) + ": id " + std::to_string(id) + ": " +
                             std::string(what));
        };
        std::set<uint32_t> seen;
        for (const LocalizedStringEntry& row : table.rows) {
            if (row.id == 0)
                fault(row.id, "the id 0 names no text");
            if (!seen.insert(row.id).second)
                fault(row.id, "the id stands twice");
            if (row.text.empty())
                fault(row.id, "an empty text");
            if (CountMnemonics(CaptionOf(row.text)) > 1)
                fault(row.id, "more than one mnemonic \"&\" in the caption (write \"&&\" for an ampersand)");

            const auto reference = english.find(row.id);
            if (reference == english.end()) {
                fault(row.id, "an id that the English table does not have");
                continue;
            }
            for (const uint32_t id : kProductNameIds)
                if (row.id == id && row.text.find(kProductName) == std::u16string_view::npos)
                    fault(row.id, "the text does not name the product, Zelk PDF");
            if (isEnglish)
                continue;
            if (TextPlaceholders(row.text) != TextPlaceholders(reference->second))
                fault(row.id, "the placeholders differ from the English text's, or stand in another order");
            if (reference->second.find(u'\n') != std::u16string_view::npos &&
                row.text.find(u'\n') == std::u16string_view::npos)
                fault(row.id, "no line feed where the English text has one");
        }
        for (const auto& [id, text] : english)
            if (!seen.contains(id))
                fault(id, "the id is missing");
    }
    return faults;
}

} // namespace Zelk::App

#pragma once

// The six UI text tables, one per language, each a constant array of rows (id, text) made at
// build time from the files of app/shell/texts: they exist before any code runs and are never
// destroyed, so a text can be looked up from a static constructor or a singleton's destructor
// alike. Ids are unique within a table and every table holds the same ids; the rows are not
// sorted.
#include <cstdint>
#include <span>
#include <string_view>

namespace Zelk::App {

struct LocalizedStringEntry
{
    uint32_t id = 0;
    std::u16string_view text;
};

// Language indexes, in the order of the tables and of the language names.
inline constexpr int32_t kLanguageEnglish = 0;
inline constexpr int32_t kLanguageFrench = 1;
inline constexpr int32_t kLanguageGerman = 2;
inline constexpr int32_t kLanguageSpanish = 3;
inline constexpr int32_t kLanguageItalian = 4;
inline constexpr int32_t kLanguageJapanese = 5;
inline constexpr int32_t kLanguageCount = 6;

// The short names of the languages' files in app/shell/texts, in index order.
inline constexpr std::string_view kLanguageFileNames[kLanguageCount] = {"en", "fr", "de", "es", "it", "ja"};

// The table of a language index; English for an index outside 0 to 5.
std::span<const LocalizedStringEntry> StringTableOf(int32_t language);

} // namespace Zelk::App

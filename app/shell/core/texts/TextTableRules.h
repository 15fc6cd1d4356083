#pragma once

// The rules every set of UI text tables keeps, checked by the build before it makes the tables and
// by the tests over the tables it made: ids non-zero and unique, the same ids in every table, no
// empty text, and in each translation the placeholders of the English text in the same order, a
// line feed where the English text has one (the caption's separator), at most one mnemonic in a
// caption, and the product's name where the English text names it for the association prompt.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/texts/StringTables.h"

namespace Zelk::App {

struct TextTableView
{
    std::string_view language; // names the table in the fault messages
    std::span<const LocalizedStringEntry> rows;
};

// The faults of the tables, the first of which is the English table that the others translate;
// empty when every rule holds. Each fault names the table and the id ("fr: id 2588: ...").
std::vector<std::string> CheckTextTables(std::span<const TextTableView> tables);

// The placeholders of a text, in order: the printf forms "%s" and "%d" and the positional inserts
// "%1" to "%99" with their optional "!format!". "%%" and a "%" before anything else (as in "100%")
// are plain text.
std::vector<std::u16string_view> TextPlaceholders(std::u16string_view text);

// The mnemonic marks of a caption: each "&" that is not part of a doubled "&&".
int CountMnemonics(std::u16string_view caption);

} // namespace Zelk::App

#pragma once

// The rules every set of UI text tables keeps, checked by the build before it makes the tables and
// by the tests over the tables it made: ids non-zero and unique, the same ids in every table, no
// empty text, at most one mnemonic in a caption, and the product's name in the association prompt.
// Each translation keeps the shape of the English text row by row: its placeholders in the same
// order, its line feeds (the caption's separator, and which of description and caption is empty),
// its "\r\r" paragraph breaks, its blanks at either end, a trailing "…", the product's name, and a
// mnemonic where the English caption has one (Japanese in the form "ファイル(&F)"). One English
// text has one translation within a language. A finished translation (no fallback row left) keeps
// its captions of controls short: at most 1.5 times the English length plus 4, or listed in the
// review list.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/texts/StringTables.h"
#include "app/shell/core/texts/TextTableFile.h"

namespace Zelk::App {

struct TextTableView
{
    std::string_view language; // names the table in the fault messages
    std::span<const LocalizedStringEntry> rows;
    size_t fallbackRows = 0; // rows still holding the English text; the length rule waits for 0
};

// The faults of the tables, the first of which is the English table that the others translate;
// empty when every rule holds. Each fault names the table and the id ("fr: id 2588: ..."). The
// review list accepts long captions, each for the language it names.
std::vector<std::string> CheckTextTables(std::span<const TextTableView> tables,
                                         std::span<const ReviewedCaption> reviewed = {});

// Whether the English text of the id captions a control whose room is tight: a ribbon button, tab
// or group, a status pane or a menu entry. These are the texts of the form description, line feed,
// caption with a short one-line caption, the one-line captions with a mnemonic, and the ribbon's
// tab and group ids.
bool IsControlCaption(uint32_t id, std::u16string_view englishText);

// The length of a caption as the length rule counts it: characters without the mnemonic mark (a
// Japanese "(&F)" counts as nothing, "&&" as one).
size_t CaptionLength(std::u16string_view caption);

// Whether a translated caption is too long for the room of its English caption.
bool IsCaptionTooLong(std::u16string_view translated, std::u16string_view english);

// The placeholders of a text, in order: the printf forms "%s" and "%d" and the positional inserts
// "%1" to "%99" with their optional "!format!". "%%" and a "%" before anything else (as in "100%")
// are plain text.
std::vector<std::u16string_view> TextPlaceholders(std::u16string_view text);

// The mnemonic marks of a caption: each "&" that is not part of a doubled "&&".
int CountMnemonics(std::u16string_view caption);

} // namespace Zelk::App

#pragma once

// One language's file of UI texts, as translators edit it: one row a line, the id in decimal, a
// tab and the text; a second tab and the word "fallback" mark a row that still holds the English
// text, waiting for its translation. In the text \n, \r, \" and \\ stand for a line feed, a
// carriage return, a double quote and a backslash; blanks at either end belong to the text. The
// build reads these files into the constant tables; the parsed rows own their texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/texts/StringTables.h"

namespace Zelk::App {

inline constexpr std::string_view kFallbackMark = "fallback";
// The review list's file beside the language files.
inline constexpr std::string_view kReviewListName = "review.tsv";

struct TextFileRow
{
    uint32_t id = 0;
    std::u16string text;
    bool fallback = false;
    size_t line = 0; // 1-based
};

struct TextFile
{
    std::vector<TextFileRow> rows;
    // What could not be read, one message per line at fault ("line 7: ..."); the rows of those
    // lines are left out.
    std::vector<std::string> faults;

    // The rows as table entries, viewing the texts held here.
    std::vector<LocalizedStringEntry> Entries() const;
    size_t CountFallbackRows() const;
};

// Reads the file's bytes. A line that is not UTF-8, lacks the tab, has an id that is no number
// from 0 to 4294967295, an unknown escape or mark, or a control character (a carriage return of a
// CRLF file among them) is a fault.
TextFile ParseTextFile(std::string_view contents);

// One row of the review list beside the language files: a caption that the length rule lists,
// accepted as it stands for one language, with the reason.
struct ReviewedCaption
{
    uint32_t id = 0;
    std::string language; // the language file's name, "fr"
    std::string reason;
    size_t line = 0; // 1-based
};

struct ReviewList
{
    std::vector<ReviewedCaption> rows;
    std::vector<std::string> faults; // "line 3: ...", the rows of those lines left out
};

// Reads the review list: one row a line, the id, a tab, the language and a tab and the reason,
// which must not be empty. Empty lines and lines that begin with "#" are comments.
ReviewList ParseReviewList(std::string_view contents);

} // namespace Zelk::App

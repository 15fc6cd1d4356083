/*
 * Checks the language tables against each other and returns one message per fault. The first table
 * is taken as the English reference: its texts are gathered by id, then the rows of each table,
 * English included, are held against them. Small helpers split a text at its first line feed into
 * description and caption, find the mnemonic and measure the caption. Row checks come first, then
 * missing ids, differing translations of equal English texts and, for a translation without
 * fallback rows, review entries that are not needed. A fault does not stop the check, so one row
 * may give several.
 */
#include "app/shell/core/texts/TextTableRules.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/shell/core/texts/TextFormat.h"

namespace Zelk::App {

namespace {

// The texts that name the product in every language: the association prompt's question and
// answer. Any other English text that names it keeps the name in its translations.
constexpr uint32_t kProductNameIds[] = {3303, 3304};
constexpr std::u16string_view kProductName = u"Zelk PDF";

// The ribbon's tabs and groups whose captions carry no mnemonic.
constexpr uint32_t kFirstRibbonHeadingId = 2202;
constexpr uint32_t kLastRibbonHeadingId = 2260;
constexpr uint32_t kOtherRibbonHeadingIds[] = {2540, 2558, 2559, 2589};
// Engine messages start here; their line feeds are line breaks, none of them a caption.
constexpr uint32_t kFirstEngineMessageId = 65536;
// A caption longer than this, or one that ends a sentence, belongs to a message, not a control.
constexpr size_t kLongestControlCaption = 32;

constexpr std::string_view kJapanese = "ja";
constexpr std::u16string_view kEllipsis = u"…";

// A text with a line feed is a description followed by a caption; one without is all caption. Only
// the first line feed splits, so later ones stay in the caption.
std::u16string_view CaptionOf(std::u16string_view text)
{
    const size_t lineFeed = text.find(u'\n');
    return lineFeed == std::u16string_view::npos ? text : text.substr(lineFeed + 1);
}

std::u16string_view DescriptionOf(std::u16string_view text)
{
    return text.substr(0, text.find(u'\n'));
}

// Counts without overlap, as the search goes on after the whole match: "\r\r\r" holds one "\r\r",
// "\r\r\r\r" two. The sought text must not be empty, or the search would never move forward.
size_t CountOf(std::u16string_view text, std::u16string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

size_t LeadingBlanks(std::u16string_view text)
{
    const size_t first = text.find_first_not_of(u' ');
    return first == std::u16string_view::npos ? text.size() : first;
}

size_t TrailingBlanks(std::u16string_view text)
{
    const size_t last = text.find_last_not_of(u' ');
    return last == std::u16string_view::npos ? text.size() : text.size() - last - 1;
}

// The index of the caption's mnemonic "&", or npos.
size_t MnemonicAt(std::u16string_view caption)
{
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        // A doubled "&&" is a literal ampersand and is passed over as a pair: in "A&&B &C" the
        // mnemonic is at index 5.
        if (i + 1 < caption.size() && caption[i + 1] == u'&')
            ++i;
        else
            return i;
    }
    return std::u16string_view::npos;
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Japanese marks the mnemonic by a Latin letter in brackets after the words, "ファイル(&F)", which
// only an ellipsis or a colon may follow.
bool IsJapaneseMnemonic(std::u16string_view caption)
{
    // In "ファイル(&F)" the "&" is at 5, the brackets at 4 and 7 and the letter at 6, and nothing is
    // left from 8 on. The size test has to come before the reads beyond the "&".
    const size_t at = MnemonicAt(caption);
    if (at == std::u16string_view::npos || at == 0 || caption[at - 1] != u'(' || at + 2 >= caption.size() ||
        !IsAsciiLetterOrDigit(caption[at + 1]) || caption[at + 2] != u')')
        return false;
    const std::u16string_view rest = caption.substr(at + 3);
    return rest.empty() || rest == kEllipsis || rest == u"..." || rest == u":";
}

// Whether the caption's mnemonic marks a character to type: not the "&" alone at the end, nor one
// before a blank ("Move & Delete").
bool MarksALetter(std::u16string_view caption)
{
    const size_t at = MnemonicAt(caption);
    return at != std::u16string_view::npos && at + 1 < caption.size() && caption[at + 1] != u' ';
}

bool IsSentenceEnd(char16_t c)
{
    return c == u'.' || c == u'?' || c == u'!';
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
        // Passes over the whole placeholder, so that in "%%d" the second "%" is not taken for the
        // start of a "%d".
        i += placeholder->length - 1;
    }
    return placeholders;
}

int CountMnemonics(std::u16string_view caption)
{
    int count = 0;
    // Each round cuts the caption just after the "&" found: "&A && &B" gives 2. A lone "&" at the
    // end or before a blank counts as well, unlike in MarksALetter.
    for (size_t at = MnemonicAt(caption); at != std::u16string_view::npos; at = MnemonicAt(caption)) {
        ++count;
        caption.remove_prefix(at + 1);
    }
    return count;
}

bool IsControlCaption(uint32_t id, std::u16string_view englishText)
{
    if (id >= kFirstEngineMessageId)
        return false;
    const bool hasCaptionPart = englishText.find(u'\n') != std::u16string_view::npos;
    const std::u16string_view caption = CaptionOf(englishText);
    // The empty test must come before back(), which needs a character. The size includes the "&";
    // a line feed still in the caption means the text has more than one, so it is no plain pair of
    // description and caption.
    if (caption.empty() || caption.size() > kLongestControlCaption ||
        caption.find(u'\n') != std::u16string_view::npos || IsSentenceEnd(caption.back()))
        return false;
    // A text split by a line feed, or one with exactly one mnemonic, is a control's whatever its
    // id; the rest counts only when its id is a ribbon heading.
    if (hasCaptionPart || CountMnemonics(caption) == 1)
        return true;
    return (id >= kFirstRibbonHeadingId && id <= kLastRibbonHeadingId) ||
           std::ranges::find(kOtherRibbonHeadingIds, id) != std::end(kOtherRibbonHeadingIds);
}

size_t CaptionLength(std::u16string_view caption)
{
    const size_t at = MnemonicAt(caption);
    // "ファイル(&F)" has 8 characters and counts 4, because the bracketed mnemonic is left out; an
    // ellipsis or colon after it still counts.
    if (at != std::u16string_view::npos && IsJapaneseMnemonic(caption))
        return caption.size() - 4 - static_cast<size_t>(CountOf(caption, u"&&"));
    size_t length = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        // A "&&" counts once and a single "&" not at all: "&Save && Close" has 14 characters and
        // the length 12.
        if (caption[i] == u'&' && i + 1 < caption.size() && caption[i + 1] == u'&')
            ++i;
        else if (caption[i] == u'&')
            continue;
        ++length;
    }
    return length;
}

// For an English length of 4 the limit is 10: 2 * 10 = 20 is not more than 3 * 4 + 8 = 20, while
// 11 gives 22 and is too long.
bool IsCaptionTooLong(std::u16string_view translated, std::u16string_view english)
{
    // Longer than 1.5 times the English length plus 4, counted in halves to stay in integers.
    return 2 * CaptionLength(translated) > 3 * CaptionLength(english) + 8;
}

std::vector<std::string> CheckTextTables(std::span<const TextTableView> tables,
                                         std::span<const ReviewedCaption> reviewed)
{
    std::vector<std::string> faults;
    if (tables.empty())
        return faults;
    std::map<uint32_t, std::u16string_view> english;
    // For each English text that several ids share, the first of them, which the others follow.
    std::map<std::u16string_view, uint32_t> firstIdOfText;
    std::map<uint32_t, uint32_t> sameTextAs;
    for (const LocalizedStringEntry& row : tables.front().rows) {
        english.emplace(row.id, row.text);
        // emplace keeps the first id of a text: when ids 10, 20 and 30 share one, 20 and 30 both
        // map to 10. An id that stands twice with the same text is not paired with itself.
        const auto [first, isNew] = firstIdOfText.emplace(row.text, row.id);
        if (!isNew && first->second != row.id)
            sameTextAs.emplace(row.id, first->second);
    }

    for (const TextTableView& table : tables) {
        // Compares addresses, not language names, so the loop must bind the table by reference; a
        // copy would never be the first.
        const bool isEnglish = &table == &tables.front();
        const bool isJapanese = table.language == kJapanese;
        // The length rule and the search for needless review entries wait until no row is a
        // fallback.
        const bool isFinished = !isEnglish && table.fallbackRows == 0;
        const auto fault = [&](uint32_t id, std::string_view what) {
            faults.push_back(std::string(table.language) + ": id " + std::to_string(id) + ": " +
                             std::string(what));
        };
        std::set<uint32_t> seen;
        std::map<uint32_t, std::u16string_view> texts;
        for (const LocalizedStringEntry& row : table.rows) {
            if (row.id == 0)
                fault(row.id, "the id 0 names no text");
            if (!seen.insert(row.id).second)
                fault(row.id, "the id stands twice");
            texts.emplace(row.id, row.text);
            if (row.text.empty())
                fault(row.id, "an empty text");
            if (CountMnemonics(CaptionOf(row.text)) > 1)
                fault(row.id, "more than one mnemonic \"&\" in the caption (write \"&&\" for an ampersand)");

            const auto reference = english.find(row.id);
            if (reference == english.end()) {
                fault(row.id, "an id that the English table does not have");
                continue;
            }
            const std::u16string_view source = reference->second;
            // This stands before the English rows are let go, so the English table is held to
            // these names too.
            for (const uint32_t id : kProductNameIds)
                if (row.id == id && row.text.find(kProductName) == std::u16string_view::npos)
                    fault(row.id, "the text does not name the product, Zelk PDF");
            if (isEnglish || row.text.empty())
                continue;
            if (source.find(kProductName) != std::u16string_view::npos &&
                row.text.find(kProductName) == std::u16string_view::npos)
                fault(row.id, "the product's name, Zelk PDF, is lost or translated");
            if (TextPlaceholders(row.text) != TextPlaceholders(source))
                fault(row.id, "the placeholders differ from the English text's, or stand in another order");
            // The chain gives at most one line feed fault a row; its last branch is reached only
            // when both texts have the same number of them, so their parts can be compared.
            if (source.find(u'\n') != std::u16string_view::npos && row.text.find(u'\n') == std::u16string_view::npos)
                fault(row.id, "no line feed where the English text has one");
            else if (CountOf(row.text, u"\n") != CountOf(source, u"\n"))
                fault(row.id, "another number of line feeds than the English text's");
            else if (source.find(u'\n') != std::u16string_view::npos &&
                     (DescriptionOf(row.text).empty() != DescriptionOf(source).empty() ||
                      CaptionOf(row.text).empty() != CaptionOf(source).empty()))
                fault(row.id, "the description or the caption is empty where the English one is not, or "
                              "the other way round");
            if (CountOf(row.text, u"\r\r") != CountOf(source, u"\r\r"))
                fault(row.id, "another number of \"\\r\\r\" paragraph breaks than the English text's");
            if (LeadingBlanks(row.text) != LeadingBlanks(source) || TrailingBlanks(row.text) != TrailingBlanks(source))
                fault(row.id, "other blanks at the start or the end than the English text's");
            if (source.ends_with(kEllipsis) != row.text.ends_with(kEllipsis))
                fault(row.id, "a trailing \"…\" where the English text has none, or none where it has one");

            const std::u16string_view caption = CaptionOf(row.text);
            const int mnemonics = CountMnemonics(CaptionOf(source));
            // Only an English caption with exactly one mnemonic asks for one. The "(&X)" form is
            // not asked of a text still equal to the English one, nor where the English "&" marks
            // no letter.
            if (mnemonics == 1 && CountMnemonics(caption) == 0)
                fault(row.id, "no mnemonic \"&\" where the English caption has one");
            else if (isJapanese && mnemonics == 1 && MarksALetter(CaptionOf(source)) && row.text != source &&
                     !IsJapaneseMnemonic(caption))
                fault(row.id, "a Japanese mnemonic goes after the caption as \"(&X)\"");

            if (isFinished && IsControlCaption(row.id, source) && IsCaptionTooLong(caption, CaptionOf(source)) &&
                std::ranges::none_of(reviewed, [&](const ReviewedCaption& accepted) {
                    return accepted.id == row.id && accepted.language == table.language;
                }))
                fault(row.id, "the caption is longer than 1.5 times the English one plus 4: shorten it or "
                              "accept it in the review list");
        }
        // Goes by seen, which also holds the ids of faulty rows, so only an id without a row
        // counts as missing.
        for (const auto& [id, text] : english)
            if (!seen.contains(id))
                fault(id, "the id is missing");
        if (isEnglish)
            continue;
        for (const auto& [id, firstId] : sameTextAs) {
            const auto text = texts.find(id);
            const auto firstText = texts.find(firstId);
            if (text != texts.end() && firstText != texts.end() && text->second != firstText->second)
                fault(id, "translated otherwise than id " + std::to_string(firstId) +
                              ", whose English text is the same");
        }
        if (!isFinished)
            continue;
        // Keeps the review list from outliving its need: an entry whose row is gone, is no control
        // caption or fits the limit is a fault.
        for (const ReviewedCaption& accepted : reviewed) {
            if (accepted.language != table.language)
                continue;
            const auto text = texts.find(accepted.id);
            const auto source = english.find(accepted.id);
            if (text == texts.end() || source == english.end() || !IsControlCaption(accepted.id, source->second) ||
                !IsCaptionTooLong(CaptionOf(text->second), CaptionOf(source->second)))
                fault(accepted.id, "the review list accepts a caption that is not too long");
        }
    }
    // Done once after the tables, since each table's own pass skips entries for other languages
    // and would not notice an unknown one.
    for (const ReviewedCaption& accepted : reviewed)
        if (std::ranges::none_of(tables, [&](const TextTableView& t) { return t.language == accepted.language; }))
            faults.push_back("review list: id " + std::to_string(accepted.id) + ": no language \"" +
                             accepted.language + "\"");
    return faults;
}

} // namespace Zelk::App

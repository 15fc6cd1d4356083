/*
 * Splits a row's marked-up text into bold and normal runs in one pass from left to right, and gets
 * the plain text by joining those runs, so both agree on what is markup.
 */
#include "app/panes/core/TreeMarkup.h"

namespace Zelk::App {

std::vector<TreeTextRun> ParseTreeMarkup(std::u16string_view text, bool bold)
{
    std::vector<TreeTextRun> runs;
    std::u16string current;
    auto flush = [&] {
        if (!current.empty())
            runs.push_back({std::move(current), bold});
        // A moved-from string has no defined content, so it is emptied here before the next run
        // collects in it.
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'\\') {
            current += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'\\') {
            current += u'\\';
            i += 2;
            continue;
        }
        // A control word: up to the next space or backslash; one space after it is dropped.
        size_t end = i + 1;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\\')
            ++end;
        const std::u16string_view word = text.substr(i + 1, end - i - 1);
        if (word == u"b" || word == u"b0") {
            flush();
            bold = word == u"b";
        }
        // A backslash that ended the word is left for the next turn: "\b\b0 x" gives one normal
        // run "x".
        i = end;
        if (i < text.size() && text[i] == u' ')
            ++i;
    }
    flush();
    return runs;
}

std::u16string StripTreeMarkup(std::u16string_view text)
{
    std::u16string plain;
    for (const TreeTextRun& run : ParseTreeMarkup(text))
        plain += run.text;
    return plain;
}

} // namespace Zelk::App

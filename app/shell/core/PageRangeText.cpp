/*
 * Judges and parses what is typed into page fields. PageFieldKeyPasses lets editing keys through
 * and leaves other characters to the field's filter; the tidy functions then remove leading
 * characters that no filter saw arrive there, such as the 0 left in front when the 1 of "10" is
 * deleted. ParseRanges does not call CheckRangeText and skips empty parts, so misplaced separators
 * do not stop it.
 */
#include "app/shell/core/PageRangeText.h"

#include <algorithm>
#include <limits>

namespace Zelk::App {
namespace {

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsBlank(char16_t ch)
{
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// A decimal integer read as the C library's conversion reads it, held within 32 bits where the
// text's number is larger (the conversion itself gives no defined value there).
int32_t ReadNumber(std::u16string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    // Capping at each digit keeps the 64-bit value from overflowing however long the text is. The
    // cap is one above the limit so that "-2147483648" keeps its value, while "2147483648" becomes
    // 2147483647.
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::min(value * 10 + (text[at] - u'0'), kLimit + 1);
    if (negative)
        return static_cast<int32_t>(std::max(-value, -kLimit - 1));
    return static_cast<int32_t>(std::min(value, kLimit));
}

// Adds the range, merged with every range it overlaps (the scan starts again after each merge,
// since the grown range may reach ranges it passed).
void InsertMerged(std::vector<PageRange>& ranges, PageRange range)
{
    for (auto at = ranges.begin(); at != ranges.end();) {
        // Both ends are inclusive, so sharing one page is enough. With {0,2} and {4,6} stored,
        // adding {2,4} grows to {0,4}, then to {0,6}, and one range remains.
        if (range.first <= at->last && at->first <= range.last) {
            range = {std::min(range.first, at->first), std::max(range.last, at->last)};
            ranges.erase(at);
            at = ranges.begin();
        } else {
            ++at;
        }
    }
    ranges.push_back(range);
}

} // namespace

bool IsEditingKeyChar(char32_t ch)
{
    return ch < 0x20 || ch == 0x7F;
}

bool PageFieldKeyPasses(char32_t typed, bool shortcut, PageFieldFilter filter, std::u16string_view text,
                        long selectionStart, long selectionEnd)
{
    if (typed == 0 || IsEditingKeyChar(typed) || shortcut)
        return true;
    // The fields take digits and separators only: a character beyond UTF-16's first plane is no
    // such key.
    if (typed > 0xFFFF)
        return false;
    return filter(static_cast<char16_t>(typed), text, selectionStart, selectionEnd);
}

bool RangeEditAcceptsChar(char16_t ch, std::u16string_view text, long selectionStart)
{
    if (ch == kBackspaceChar || (IsDigit(ch) && ch != u'0'))
        return true;
    if (ch != u'0' && ch != u',' && ch != u'-')
        return false;
    // Only the start of the field is guarded: "1,0" can be typed, and ParseRanges raises that 0 to
    // 1.
    return selectionStart != 0 && !text.empty();
}

bool TidyRangeText(std::u16string& text)
{
    // A comma goes only when it stands alone; ",5" stays as it is and CheckRangeText refuses it.
    if (text.empty() || (text.front() != u'-' && text.front() != u'0' && text != u","))
        return false;
    text.erase(0, 1);
    return true;
}

bool CheckRangeText(std::u16string_view text)
{
    if (!text.empty() && (text.front() == u',' || text.front() == u'-'))
        return false;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char16_t ch = text[i];
        const char16_t next = text[i + 1];
        if ((ch == u'-' && next == u'-') || (ch == u',' && (next == u',' || next == u'-')))
            return false;
    }
    return true;
}

bool ParseRanges(std::u16string_view text, int32_t pageCount, std::vector<PageRange>& ranges)
{
    ranges.clear();
    if (text.empty())
        return false;
    size_t start = 0;
    // Start may equal the size after a trailing comma; that gives one last empty part, which is
    // skipped. A text of commas alone therefore returns true with no ranges.
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        const size_t hyphen = part.find(u'-');
        // Without a hyphen the length is npos and the whole part is read. "-5" has nothing before
        // the hyphen, which reads as 0 and becomes page 1, giving 1-5.
        int32_t first = ReadNumber(part.substr(0, hyphen));
        int32_t last = first;
        if (hyphen != std::u16string_view::npos) {
            const std::u16string_view after = part.substr(hyphen + 1);
            last = after.empty() ? pageCount : ReadNumber(after);
        }
        first = std::max(first, 1);
        last = std::max(last, 1);
        // An open range that starts past the end is swapped as well: "12-" with 10 pages becomes
        // 10-12, stored as {9,11}.
        if (first > last)
            std::swap(first, last);
        InsertMerged(ranges, {first - 1, last - 1});
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
    return true;
}

bool InplaceEditAcceptsChar(char16_t ch, std::u16string_view text, long selectionStart, long selectionEnd)
{
    if (ch == kBackspaceChar || (IsDigit(ch) && ch != u'0'))
        return true;
    if (ch != u'0' && ch != u'-')
        return false;
    // With text selected from the start, a 0 or hyphen may pass and become the first character;
    // TidyInplaceText then removes it.
    if ((selectionStart == 0 && selectionEnd == 0) || text.empty())
        return false;
    const size_t hyphen = text.find(u'-');
    if (ch == u'-')
        return hyphen == std::u16string_view::npos;
    // The test looks at the text, not the caret: a 0 is refused anywhere in "3-" but accepted in
    // "3-1". Without a hyphen, npos never equals the last index, so the 0 passes.
    return hyphen != text.size() - 1;
}

bool TidyInplaceText(std::u16string& text)
{
    if (text.empty() || (text.front() != u'-' && text.front() != u'0'))
        return false;
    text.erase(0, 1);
    return true;
}

} // namespace Zelk::App

/*
 * Keeps an editable UTF-16 string with a caret and an anchor, and sets it out as positioned runs
 * in the text object given to Init. Edits change the string and mark the layout dirty; the next
 * query that needs lines calls Layout, which takes the comb, the several-font or the single-font
 * path. The layout also records where each symbol starts in the string and which run begins each
 * line, and caret movement, hit testing and selection convert through those two tables. The first
 * run survives a new layout, because it carries the font size and the scrolled position from which
 * the other lines are placed.
 */
#include "engine/interactive/widgets/VariableText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

namespace {

// A carriage return ends a line, and so does a line feed that does not follow one (what Enter
// types, and a CR LF pair ends one line only).
bool EndsLine(uint32_t character, uint32_t previous)
{
    return character == 13 || (character == 10 && previous != 13);
}

// A comb's baseline lies this many font sizes below the middle of its box.
constexpr float kCombBaselineShare = 0.3f;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The characters of the text: a pair of surrogates counts once.
uint64_t CharacterCount(std::u16string_view text)
{
    // A lone surrogate counts as one character, so only the second half of a proper pair is
    // skipped.
    uint64_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])))
            ++count;
    return count;
}

// The code units of the character at the position: 2 for a pair of surrogates, else 1.
size_t UnitsOfCharacterAt(std::u16string_view text, size_t at)
{
    // The position must lie inside the text. A surrogate without its partner is one unit, so a
    // walk that adds this result moves on even through malformed text.
    return IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
}

// The character at the position, a pair of surrogates as the one it makes.
uint32_t CharacterAt(std::u16string_view text, size_t at)
{
    // For D83D DE00 the high half gives 0x3D << 10 = 0xF400 and the low half 0x200, which with
    // 0x10000 makes 0x1F600.
    if (UnitsOfCharacterAt(text, at) == 2)
        return 0x10000u + ((static_cast<uint32_t>(text[at]) - 0xD800u) << 10) +
               (static_cast<uint32_t>(text[at + 1]) - 0xDC00u);
    return text[at];
}

// Line counts come from a division by a font size a file chooses (0, or 1e-30): they are taken
// into 32 bits saturated, a NaN as 0.
int32_t SaturatedInt(double value)
{
    // NaN is sorted out first because it fails both comparisons below and would reach the cast,
    // which is undefined for values outside the 32-bit range.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Halves away from zero.
int32_t RoundToInt(float value)
{
    return SaturatedInt(std::round(static_cast<double>(value)));
}

// A symbol's width on the page does not depend on where along the line it stands: measured at
// the line's start, so that laying out a long line stays linear in its length.
float SymbolWidth(const CPhrase& line, int32_t index)
{
    const Rectangle box = line.GetSymbolRectAt(index, 0.0f);
    return std::fabs(box.x2 - box.x1);
}

float LineX(const CPhrase& line)
{
    // This is the horizontal translation of the run's matrix. Callers subtract it from a wanted x
    // to turn an absolute place into a relative move.
    float a, b, c, d, e, f;
    line.GetState().ctm.GetValues(a, b, c, d, e, f);
    return e;
}

// Where the run's text space puts its origin.
Point Placed(const CPhrase& run)
{
    float a, b, c, d, e, f;
    run.GetNormalizedMatrix().GetValues(a, b, c, d, e, f);
    return {e, f};
}

void MoveLine(CPhrase& line, float dx, float dy)
{
    line.GetState().ctm.Translate(dx, dy, false);
}

int32_t Clamp(int64_t value)
{
    // A double holds integers of this size exactly up to 2^53, far beyond the 32-bit limits, so
    // the detour loses nothing in the range that is kept.
    return SaturatedInt(static_cast<double>(value));
}

} // namespace

// Turns a limit in characters into a length in code units, stopping at the end of the text. For
// "a", a surrogate pair and "b", two characters are 1 + 2 = 3 units.
size_t VariableText::UnitsOfCharacters(std::u16string_view text, uint64_t characters)
{
    size_t units = 0;
    for (uint64_t taken = 0; taken < characters && units < text.size(); ++taken)
        units += UnitsOfCharacterAt(text, units);
    return units;
}

// ---- Commands ----

VariableText::InsertCommand::InsertCommand(VariableText& owner, CUString text, uint32_t position)
    : m_owner(owner), m_text(std::move(text)), m_position(position)
{
}

void VariableText::InsertCommand::Redo()
{
    // Where the text really went: an insertion past the end appends, and Undo must find it there.
    m_position = std::min(m_position, static_cast<uint32_t>(m_owner.m_text.GetLength()));
    // The limit may let in less than was asked for, so the number of units really inserted is
    // kept: Undo erases that many and not the length of the requested text.
    const uint32_t after = m_owner.InsertAt(m_position, m_text, &m_inserted);
    m_owner.PlaceCaretAndAnchor(after);
}

void VariableText::InsertCommand::Undo()
{
    m_owner.EraseAndPlaceCaret(m_position, m_inserted);
}

VariableText::DeleteCommand::DeleteCommand(VariableText& owner, CUString deleted, uint32_t position)
    : m_owner(owner), m_deleted(std::move(deleted)), m_position(position)
{
}

void VariableText::DeleteCommand::Redo()
{
    // The count is in code units, as the deleted text was taken from the string itself.
    m_owner.EraseAndPlaceCaret(m_position, static_cast<uint32_t>(m_deleted.GetLength()));
}

void VariableText::DeleteCommand::Undo()
{
    // The text goes back through InsertAt and so is subject to the character limit. It fits when
    // the string is as Redo left it, since the same characters were there before.
    m_owner.PlaceCaretAndAnchor(m_owner.InsertAt(m_position, m_deleted));
}

// ---- Binding and properties ----

VariableText::VariableText() = default;

VariableText::~VariableText() = default;

// Binds a new text object and starts the editing state afresh. The character limit and the font
// list are reset here, so SetMaxLength and SetFonts have to follow this call; the comb and
// password settings stay as they were.
void VariableText::Init(TextObject* textObject, const CUString& text, const Rectangle& textBox,
                        bool multiline, int32_t alignment)
{
    m_textObject = textObject;
    // The text ends at its first NUL. Without one, find gives npos and substr takes the whole
    // text.
    m_text = CUString(text.View().substr(0, text.View().find(u'\0')));
    m_textBox = textBox;
    m_multiline = multiline;
    m_alignment = alignment;
    // As an unsigned number -1 lies beyond any text length, so an insertion before the caret has
    // been placed appends.
    m_caret = -1;
    m_anchor = -1;
    m_layoutDirty = true;
    m_maxLength = kNoLimit;
    m_topLine = 0;
    m_scrollable = false;
    m_fonts.clear();
}

// The order of the list is the order of preference: a character takes the first font that can show
// it. An empty list leaves the bound run's own font in use.
void VariableText::SetFonts(std::vector<CZelk_Font> fonts)
{
    m_fonts = std::move(fonts);
    m_layoutDirty = true;
}

void VariableText::SetMaxLength(uint32_t maxLength)
{
    if (maxLength == m_maxLength)
        return;
    // A limit of 0 means none. Only a limit tighter than the present one can cut the text, and the
    // cut falls between characters: with a limit of 3, "ab", a pair and "c" keep 4 units. The
    // caret and anchor are not moved, so code that reads them has to bound them by the length.
    if (maxLength != 0 && (m_maxLength == 0 || maxLength < m_maxLength)) {
        const std::u16string_view text = m_text.View();
        const size_t units = UnitsOfCharacters(text, maxLength);
        if (units < text.size())
            m_text.Resize(static_cast<int32_t>(units));
    }
    m_maxLength = maxLength;
    m_layoutDirty = true;
}

CUString VariableText::GetSelectedText() const
{
    const uint32_t length = static_cast<uint32_t>(m_text.GetLength());
    // The unsigned casts turn an unset -1 into a huge value, which the length then bounds. With
    // the caret at -1, the anchor at 2 and a length of 5, the selection is 2 to 5.
    const uint32_t from =
        std::min(std::min(static_cast<uint32_t>(m_caret), static_cast<uint32_t>(m_anchor)), length);
    const uint32_t to =
        std::min(std::max(static_cast<uint32_t>(m_caret), static_cast<uint32_t>(m_anchor)), length);
    return CUString(m_text.View().substr(from, to - from));
}

void VariableText::SetPasswordMode(bool password)
{
    m_password = password;
    m_layoutDirty = true;
}

// Counts the lines the text was broken into, whether or not they fit the box, while
// GetVisibleLineCount gives how many whole lines the box has room for.
int32_t VariableText::GetLineCount()
{
    Layout();
    return m_textObject ? LineCount() : 0;
}

int32_t VariableText::GetVisibleLineCount()
{
    Layout();
    return LayoutLineCount();
}

// ---- Editing ----

uint32_t VariableText::InsertAt(uint32_t position, const CUString& text, uint32_t* inserted)
{
    // Set before the early return below, so a caller whose text found no room reads 0.
    if (inserted)
        *inserted = 0;
    const uint32_t length = static_cast<uint32_t>(m_text.GetLength());
    // The limit counts characters: a pair of surrogates is one, and is never cut in two.
    const uint64_t characters = CharacterCount(m_text.View());
    // The comparison before the subtraction keeps the unsigned result from wrapping when the text
    // is already longer than the limit. A limit of 5 with 3 characters present leaves room for 2.
    const uint64_t room = m_maxLength == 0 ? std::numeric_limits<uint64_t>::max()
                                           : (m_maxLength > characters ? m_maxLength - characters : 0);
    if (room == 0)
        return position;
    const std::u16string_view whole = text.View().substr(0, text.View().find(u'\0'));
    const uint32_t count = static_cast<uint32_t>(UnitsOfCharacters(whole, room));
    // The index is bounded here because inserting past the end of a std::u16string throws.
    if (position >= length)
        position = length;
    std::u16string updated(m_text.View());
    updated.insert(position, whole.substr(0, count));
    m_text = CUString(std::move(updated));
    m_layoutDirty = true;
    if (inserted)
        *inserted = count;
    // The index just after the new text, where the caret goes.
    return position + count;
}

// The old text is dropped first so that its characters do not use up the limit. This pushes no
// command and leaves the caret and anchor as they are.
void VariableText::SetText(const CUString& text)
{
    m_text = CUString();
    m_layoutDirty = true;
    InsertAt(0, text);
}

// A selection is replaced in two steps, a deletion and then an insertion, each with a command of
// its own. The deletion collapses caret and anchor, so the position below is where the selection
// began.
void VariableText::InsertText(const CUString& text)
{
    if (m_caret != m_anchor)
        DeleteText(false);
    const uint32_t position = std::min(static_cast<uint32_t>(m_caret), static_cast<uint32_t>(m_anchor));
    auto command = std::make_shared<InsertCommand>(*this, text, position);
    // The pushed pointer and the one run below share one command, so the position and count that
    // Redo settles are there for a later Undo.
    PushCommand(command);
    command->Redo();
}

void VariableText::DeleteText(bool backward)
{
    // Without a selection only the caret moves, which selects the neighbouring character for the
    // code below. In "abc" with both at 2, deleting backward puts the caret at 1 and removes "b";
    // deleting forward puts it at 3 and removes "c".
    if (m_caret == m_anchor) {
        const int32_t length = m_text.GetLength();
        SetCaretPosition(backward ? PreviousCharacter(std::min(m_caret, length)) : NextCharacter(m_caret));
    }
    const uint32_t position = std::min(static_cast<uint32_t>(m_caret), static_cast<uint32_t>(m_anchor));
    auto command = std::make_shared<DeleteCommand>(*this, GetSelectedText(), position);
    PushCommand(command);
    command->Redo();
}

// Past the end nothing is erased and the caret goes to the end. A count that runs over the end is
// cut short by the string's erase.
void VariableText::EraseAndPlaceCaret(uint32_t position, uint32_t count)
{
    const uint32_t length = static_cast<uint32_t>(m_text.GetLength());
    uint32_t place = length;
    if (position < length) {
        std::u16string updated(m_text.View());
        updated.erase(position, count);
        m_text = CUString(std::move(updated));
        place = position;
    }
    m_layoutDirty = true;
    PlaceCaretAndAnchor(place);
}

// Collapses the selection. The caret goes through SetCaretPosition, which lays the changed text
// out and scrolls to it, so the string must be updated before this call.
void VariableText::PlaceCaretAndAnchor(uint32_t position)
{
    const int32_t place = Clamp(position);
    SetCaretPosition(place);
    m_anchor = place;
}

// ---- Layout ----

TextObject& VariableText::Lines() const
{
    // The run list's own index error when there is no first line.
    if (!m_textObject->IsEmpty())
        return *m_textObject;
    m_textObject->At(0);
    return *m_textObject;
}

// The first run's font size decides the height of all lines, also when other fonts are mixed in.
// It may be 0, which is why quotients by this height go through the saturating conversions.
float VariableText::LineHeight() const
{
    return Lines().At(0)->GetTextState().GetFont().GetSize() * kLineSpacing;
}

float VariableText::TextBoxHeight() const
{
    return std::fabs(m_textBox.y2 - m_textBox.y1);
}

// Counts whole lines that fit, at least one: a box 30 high with lines of 12 gives 2.5, so 2.
// Layout uses this to decide whether the text scrolls.
int32_t VariableText::LayoutLineCount() const
{
    if (!m_textObject)
        return 1;
    return std::max(1, SaturatedInt(std::trunc(TextBoxHeight() / LineHeight())));
}

// Counts lines as seen, so one that shows by half or more is included: a box 30 high with lines of
// 12 gives 3 here, against 2 from LayoutLineCount. Caret scrolling and the drawn selection use
// this count.
int32_t VariableText::RoundedLineCount() const
{
    if (!m_textObject)
        return 1;
    // A comb's runs are the cells of its one line: all are shown, none scrolled to.
    if (IsComb())
        return std::max(1, Lines().Count());
    return RoundToInt(TextBoxHeight() / LineHeight());
}

void VariableText::SetComb(bool comb)
{
    if (comb == m_comb)
        return;
    m_comb = comb;
    m_layoutDirty = true;
}

// The number of cells is the character limit, so a comb needs a real limit, a single line and
// plain text. Otherwise the result is 0 and the text is laid out in the ordinary way.
uint32_t VariableText::CombCells() const
{
    const bool limited = m_maxLength != 0 && m_maxLength != kNoLimit;
    return m_comb && limited && !m_multiline && !m_password ? m_maxLength : 0;
}

void VariableText::LayoutComb(CPhrase& first, uint32_t cells)
{
    TextObject& lines = Lines();
    // With a box from x 100 to 200 and 10 cells, a cell is 10 wide. The third character, 4 wide,
    // then starts at 100 + 20 + 3 = 123.
    const float cell = std::fabs(m_textBox.x2 - m_textBox.x1) / static_cast<float>(cells);
    const std::u16string_view text = m_text.View();
    // Each character in a run of its own at the line's height, a pair of surrogates whole.
    CPhrase* run = &first;
    uint32_t placed = 0;
    for (size_t at = 0; at < text.size() && placed < cells; ++placed) {
        const size_t units = UnitsOfCharacterAt(text, at);
        if (placed > 0) {
            // Copying the first run brings its font size and its baseline along; the symbols that
            // come with the copy are removed again.
            std::unique_ptr<CPhrase> next = first.CopyConstruct();
            while (next->GetSymbolCount() > 0)
                next->DeleteSymbolAt(next->GetSymbolCount() - 1);
            run = next.get();
            lines.Add(std::move(next));
        }
        const uint32_t c = CharacterAt(text, at);
        // The font has to be chosen before the symbol goes in, as the width that centres it in the
        // cell is measured from the run.
        UseFontShowing(*run, c <= 0x20 ? 0x20u : c);
        run->InsertSymbol(c <= 0x20 ? 0x20u : c, 0);
        m_symbolStarts.push_back(static_cast<int32_t>(at));
        at += units;
        const float width = SymbolWidth(*run, 0);
        const float left = m_textBox.x1 + cell * static_cast<float>(placed) + (cell - width) / 2.0f;
        MoveLine(*run, left - LineX(*run), 0.0f);
        if (placed == 0) {
            // The baseline 0.3 sizes below the box's middle, where readers set a comb's line,
            // before the other runs copy the first one's place.
            float a, b, c, d, e, f;
            first.GetState().ctm.GetValues(a, b, c, d, e, f);
            const float size = first.GetTextState().GetFont().GetSize();
            // Taking f away makes the result absolute, so repeated layouts do not drift. In a box
            // from y 0 to 20 with size 10 the baseline lands at 10 - 3 = 7.
            MoveLine(first, 0.0f, (m_textBox.y1 + m_textBox.y2) / 2.0f - kCombBaselineShare * size - f);
        }
    }
    SetRunsAsLines();
    m_scrollable = false;
    // Layout returns right after this function, so the flag has to be cleared here.
    m_layoutDirty = false;
}

void VariableText::UseFontShowing(CPhrase& run, uint32_t character) const
{
    if (m_fonts.empty())
        return;
    const float size = run.GetTextState().GetFont().GetSize();
    // The loop runs one turn past the list. That extra turn puts the first font back and returns
    // without asking whether it shows the character. The font is set on the run before the
    // question because CanShowChar is asked of the run.
    for (size_t i = 0; i <= m_fonts.size(); ++i) {
        // The first font when none shows it.
        CZelk_Font sized = m_fonts[i < m_fonts.size() ? i : 0];
        sized.SetSize(size);
        run.SetFont(sized);
        if (i == m_fonts.size() || run.CanShowChar(character))
            return;
    }
}

// For layouts in which a line is a single run. In a comb this makes each cell count as a line,
// which is why scrolling, hit testing and the visible count treat combs separately.
void VariableText::SetRunsAsLines()
{
    m_lineRuns.resize(static_cast<size_t>(Lines().Count()));
    for (size_t i = 0; i < m_lineRuns.size(); ++i)
        m_lineRuns[i] = static_cast<int32_t>(i);
}

// A line out of range gives the run count, so a loop from here to EndRunOf does nothing for it.
int32_t VariableText::FirstRunOf(int32_t line) const
{
    return line >= 0 && line < LineCount() ? m_lineRuns[static_cast<size_t>(line)] : m_textObject->Count();
}

int32_t VariableText::EndRunOf(int32_t line) const
{
    return line + 1 < LineCount() ? FirstRunOf(line + 1) : m_textObject->Count();
}

float VariableText::AlignedX(float width) const
{
    const float boxWidth = std::fabs(m_textBox.x2 - m_textBox.x1);
    if (m_alignment == 1)
        return m_textBox.x1 + (boxWidth - width) * 0.5f;
    if (m_alignment == 2)
        return m_textBox.x1 + (boxWidth - width);
    return m_textBox.x1;
}

void VariableText::MoveLineTo(CPhrase& line, float width) const
{
    MoveLine(line, AlignedX(width) - LineX(line), 0.0f);
}

// Rebuilds the runs and both index tables from the string, and does nothing while the layout is
// current. Scrolling can make it call itself through SetTopLine, so the dirty flag is cleared only
// on the paths that finish.
void VariableText::Layout()
{
    if (!m_textObject || !m_layoutDirty)
        return;
    TextObject& lines = Lines();
    // The first run is emptied but kept, since its matrix holds the scrolled baseline and its text
    // state the font that the new lines copy.
    while (lines.Count() > 1)
        lines.DeletePhraseAt(lines.Count() - 1);
    m_scrollable = false;
    m_symbolStarts.clear();

    CPhrase* current = lines.At(0);
    while (current->GetSymbolCount() > 0)
        current->DeleteSymbolAt(current->GetSymbolCount() - 1);
    {
        float a, b, c, d, e, f;
        current->GetState().ctm.GetValues(a, b, c, d, e, f);
        // An earlier squeeze may have left a scale in the matrix. It goes back to 1 before symbols
        // are measured; the translation stays, because f is where the first line stands.
        current->GetState().ctm.SetValues(1.0f, b, c, 1.0f, e, f);
    }
    // An empty comb takes the ordinary path, which leaves one empty run for the caret to stand on.
    if (const uint32_t cells = CombCells(); cells != 0 && !m_text.IsEmpty()) {
        LayoutComb(*current, cells);
        return;
    }
    // A password shows nothing but asterisks, so it needs no search for a font per character and
    // stays on the single-font path.
    if (!m_fonts.empty() && !m_password) {
        LayoutRuns(*current);
        return;
    }
    const float lineHeight = LineHeight();
    const float boxWidth = std::fabs(m_textBox.x2 - m_textBox.x1);
    float width = 0.0f;
    int32_t lastSpace = -1;
    int32_t index = 0;
    // A single line wider than the box is squeezed to fit once it is complete: the squeeze that
    // fits the whole line is the same whether it is made once or after every character.
    bool squeeze = false;

    const std::u16string_view text = m_text.View();
    for (int32_t i = 0; i < m_text.GetLength(); ++i) {
        // A pair of surrogates is one character: one symbol, its first unit the symbol's start.
        const uint32_t previous = i > 0 ? text[static_cast<size_t>(i) - 1] : 0;
        const uint32_t c = CharacterAt(text, static_cast<size_t>(i));
        // Recorded before a pair's second unit is skipped, so the table holds the first unit of
        // the character.
        m_symbolStarts.push_back(i);
        if (c > 0xFFFF)
            ++i;
        // Control characters, line ends included, become a space symbol. They are not dropped, so
        // symbols and characters keep matching one to one.
        const uint32_t code = m_password ? u'*' : (c <= 0x20 ? 0x20u : c);
        current->InsertSymbol(code, index);
        width += SymbolWidth(*current, index);
        if (c == 0x20)
            lastSpace = index;
        ++index;

        // A line end is handled before the width test and stays on the line it closes. The width
        // is 0 again afterwards, so a line-end symbol that overflows does not wrap the line a
        // second time.
        if (m_multiline && EndsLine(c, previous)) {
            auto next = std::make_unique<CPhrase>(current->GetState(), m_textObject, current->GetTextState());
            MoveLine(*next, 0.0f, -lineHeight);
            MoveLineTo(*current, width);
            current = next.get();
            lines.Add(std::move(next));
            width = 0.0f;
            lastSpace = -1;
            index = 0;
        }

        if (boxWidth < width) {
            if (!m_multiline) {
                squeeze = true;
                continue;
            }
            // The whole line is copied; then the tail is cut from the old line and the head from
            // the new one. If the last letter of "the cat" overflows, the space is at 3, so kept
            // is 4: "the " stays and "cat" moves down.
            std::unique_ptr<CPhrase> next = current->CopyConstruct();
            MoveLine(*next, 0.0f, -lineHeight);
            // The word after the last space moves, unless the only space starts the line: then the
            // character that overflowed moves alone.
            const int32_t kept =
                lastSpace != -1 && lastSpace < index && lastSpace != 0 ? lastSpace + 1 : index - 1;
            float moved = 0.0f;
            for (int32_t k = kept; k < index; ++k)
                moved += SymbolWidth(*current, k);
            while (current->GetSymbolCount() > kept)
                current->DeleteSymbolAt(current->GetSymbolCount() - 1);
            for (int32_t k = 0; k < kept; ++k)
                next->DeleteSymbolAt(0);
            // Aligned only now, as the final width of the line is known once the moved symbols are
            // taken off.
            MoveLineTo(*current, width - moved);
            width = moved;
            current = next.get();
            lines.Add(std::move(next));
            lastSpace = -1;
            index = current->GetSymbolCount();
        }
    }

    SetRunsAsLines();
    if (squeeze) {
        float a, b, c, d, e, f;
        current->GetState().ctm.GetValues(a, b, c, d, e, f);
        // Both axes shrink by the same factor, so the letters keep their shape. Text 125 wide in a
        // box of 100 is scaled by 0.8. The width is then measured anew, because the alignment
        // below needs the squeezed one.
        current->GetState().ctm.SetValues(boxWidth * a / width, b, c, boxWidth * d / width, e, f);
        const Rectangle bounds = current->GetBoundingRect();
        width = std::fabs(bounds.x2 - bounds.x1);
    }

    const int32_t count = lines.Count();
    const int32_t fitting = LayoutLineCount();
    if (count > fitting) {
        m_scrollable = true;
        if (m_topLine != 0 && count - m_topLine < fitting) {
            // The inner layout is the final one; the lines held here are gone.
            SetTopLine(count - fitting);
            return;
        }
    } else {
        m_scrollable = false;
        if (m_topLine != 0) {
            SetTopLine(0);
            return;
        }
    }

    // Earlier lines were aligned when they were closed; the last one has no event that closes it.
    MoveLineTo(*current, width);
    if (!m_multiline) {
        CPhrase& first = *lines.At(0);
        const Rectangle bounds = first.GetBoundingRect();
        const float height = std::fabs(bounds.y2 - bounds.y1);
        float a, b, c, d, e, f;
        first.GetState().ctm.GetValues(a, b, c, d, e, f);
        // Subtracting f sets the baseline absolutely. For a box from y 0 to 20, text 12 high and a
        // descent of -3, the baseline is 0 + 4 + 3 = 7.
        MoveLine(first, 0.0f, m_textBox.y1 + (TextBoxHeight() - height) / 2.0f - f - first.GetDescent());
    }
    m_layoutDirty = false;
}

// Works in three passes: measure the characters in the font that will show them, break the line by
// those widths, then write the runs. It is called with the first run emptied and unscaled, which
// the probes copy.
void VariableText::LayoutRuns(CPhrase& first)
{
    TextObject& lines = Lines();
    const float size = first.GetTextState().GetFont().GetSize();
    // A probe run of each font measures the characters it is given.
    std::vector<std::unique_ptr<CPhrase>> probes;
    for (const CZelk_Font& font : m_fonts) {
        CZelk_Font sized = font;
        sized.SetSize(size);
        probes.push_back(first.CopyConstruct());
        probes.back()->SetFont(sized);
    }
    struct Item
    {
        uint32_t character;
        size_t font;
        float width;
    };
    std::vector<Item> items;
    const std::u16string_view text = m_text.View();
    for (size_t at = 0; at < text.size(); at += UnitsOfCharacterAt(text, at)) {
        const uint32_t c = CharacterAt(text, at);
        const uint32_t shown = c <= 0x20 ? 0x20u : c;
        // Font 0 also serves a character that no font can show, so it still gets a symbol and a
        // width.
        size_t font = 0;
        for (size_t f = 0; f < probes.size(); ++f)
            if (probes[f]->CanShowChar(shown)) {
                font = f;
                break;
            }
        // The symbol is taken out again after measuring, so the probe stays empty and the next
        // character is also measured at the line's start.
        probes[font]->InsertSymbol(shown, 0);
        items.push_back({c, font, SymbolWidth(*probes[font], 0)});
        probes[font]->DeleteSymbolAt(0);
        m_symbolStarts.push_back(static_cast<int32_t>(at));
    }

    // Lines broken as a single font's are: after a CR, after the last space before the character
    // that overflows (or before that character), a single line squeezed to the box.
    struct Line
    {
        size_t from, to;
        float width;
    };
    std::vector<Line> broken;
    const float boxWidth = std::fabs(m_textBox.x2 - m_textBox.x1);
    size_t from = 0;
    float width = 0.0f;
    std::optional<size_t> lastSpace;
    bool squeeze = false;
    for (size_t k = 0; k < items.size(); ++k) {
        width += items[k].width;
        if (items[k].character == 0x20)
            lastSpace = k;
        // The line end belongs to the line it closes, hence the range up to k + 1. Its place in
        // the order matters too: the reset width keeps the overflow test below from splitting the
        // closed line.
        if (m_multiline && EndsLine(items[k].character, k > 0 ? items[k - 1].character : 0)) {
            broken.push_back({from, k + 1, width});
            from = k + 1;
            width = 0.0f;
            lastSpace.reset();
        }
        if (boxWidth < width) {
            if (!m_multiline) {
                squeeze = true;
                continue;
            }
            // A space that begins the line is no place to break, as only that space would stay
            // behind. The line then breaks before the overflowing character itself.
            const size_t kept = lastSpace && *lastSpace != from ? *lastSpace + 1 : k;
            float moved = 0.0f;
            for (size_t m = kept; m <= k; ++m)
                moved += items[m].width;
            broken.push_back({from, kept, width - moved});
            from = kept;
            width = moved;
            lastSpace.reset();
        }
    }
    // The last line is added even when it holds nothing, so an empty text has one line and a text
    // ending in a line end has an empty one after it.
    broken.push_back({from, items.size(), width});

    // Each stretch of one font a run, the first line's first run the bound one.
    float a, b, c, d, e, f;
    first.GetState().ctm.GetValues(a, b, c, d, e, f);
    // The first line's baseline, scroll offset included; later lines are counted down from it.
    const float top = f;
    const float lineHeight = LineHeight();
    m_lineRuns.clear();
    for (size_t l = 0; l < broken.size(); ++l) {
        const Line& line = broken[l];
        const float scale = squeeze && line.width > 0.0f ? boxWidth / line.width : 1.0f;
        float x = AlignedX(line.width * scale);
        const float y = top - lineHeight * static_cast<float>(l);
        // Noted before the line's runs are added, when the count is the index the next run will
        // get.
        m_lineRuns.push_back(l == 0 ? 0 : lines.Count());
        size_t k = line.from;
        // The body runs at least once, so an empty line still gets a run. Without it the line
        // would have nothing for the caret or for hit testing to use.
        do {
            const size_t font = k < line.to ? items[k].font : 0;
            CPhrase* run = &first;
            if (l != 0 || k != line.from) {
                std::unique_ptr<CPhrase> next = first.CopyConstruct();
                while (next->GetSymbolCount() > 0)
                    next->DeleteSymbolAt(next->GetSymbolCount() - 1);
                run = next.get();
                lines.Add(std::move(next));
            }
            CZelk_Font sized = m_fonts[font];
            sized.SetSize(size);
            run->SetFont(sized);
            float runWidth = 0.0f;
            for (int32_t j = 0; k < line.to && items[k].font == font; ++k, ++j) {
                const uint32_t character = items[k].character;
                run->InsertSymbol(character <= 0x20 ? 0x20u : character, j);
                runWidth += items[k].width;
            }
            // The place is set outright because a copied run brings the first run's matrix along,
            // which may already be scaled and moved.
            run->GetState().ctm.SetValues(scale, b, c, scale, x, y);
            x += runWidth * scale;
        } while (k < line.to);
    }

    const int32_t count = LineCount();
    const int32_t fitting = LayoutLineCount();
    m_scrollable = count > fitting;
    // The same correction as in the single-font layout: the view may not run past the last full
    // box of lines, and goes back to the top when the text fits. SetTopLine lays out again, which
    // replaces the runs made here.
    if (m_scrollable ? m_topLine != 0 && count - m_topLine < fitting : m_topLine != 0) {
        SetTopLine(m_scrollable ? count - fitting : 0);
        return;
    }
    if (!m_multiline) {
        // Centred in the box by the first run, the line's others moved with it.
        const Rectangle bounds = first.GetBoundingRect();
        const float height = std::fabs(bounds.y2 - bounds.y1);
        const float dy = m_textBox.y1 + (TextBoxHeight() - height) / 2.0f - top - first.GetDescent();
        for (int32_t i = 0; i < lines.Count(); ++i)
            MoveLine(*lines.At(i), 0.0f, dy);
    }
    m_layoutDirty = false;
}

void VariableText::SetTopLine(int32_t line)
{
    if (!m_textObject)
        return;
    TextObject& lines = Lines();
    // The bound uses the line count of the last layout, and a comb stays at 0.
    line = IsComb() ? 0 : std::max(0, std::min(line, LineCount() - 1));
    const int32_t delta = line - m_topLine;
    m_topLine = line;
    MoveLine(*lines.At(0), 0.0f, LineHeight() * static_cast<float>(delta));
    m_layoutDirty = true;
    Layout();
}

// ---- Characters and lines ----

VariableText::Location VariableText::Locate(int32_t index) const
{
    // An index with no character gives the default location, whose line the callers test for being
    // negative and take as the end of the text.
    if (index < 0 || index >= m_text.GetLength() || !m_textObject)
        return {};
    // Symbols are counted off run by run. With runs of 4 and 3 symbols, symbol 5 is number 1 of
    // the second run. The tables must be current, so callers lay out first.
    int64_t remaining = SymbolOfUnit(index);
    for (int32_t line = 0; line < LineCount(); ++line)
        for (int32_t run = FirstRunOf(line); run < EndRunOf(line); ++run) {
            const int32_t symbols = m_textObject->At(run)->GetSymbolCount();
            if (remaining < symbols)
                return {line, run, static_cast<int32_t>(remaining)};
            remaining -= symbols;
        }
    return {};
}

// An index at or past the end, or an unset -1, belongs to the last line.
int32_t VariableText::LineOf(int32_t index)
{
    Layout();
    if (!m_textObject)
        return 0;
    Lines();
    const Location location = Locate(index);
    return location.line >= 0 ? location.line : LineCount() - 1;
}

int32_t VariableText::GetLineStart(int32_t line)
{
    Layout();
    if (!m_textObject || line >= LineCount())
        return m_text.GetLength();
    int64_t start = 0;
    // Symbols of the runs before the line are summed and then converted, as a surrogate pair is
    // one symbol but two units of the string.
    for (int32_t i = 0; i < FirstRunOf(line); ++i)
        start += m_textObject->At(i)->GetSymbolCount();
    return UnitOfSymbol(start);
}

int32_t VariableText::GetLineEnd(int32_t line)
{
    const int32_t start = GetLineStart(line);
    if (start >= m_text.GetLength())
        return m_text.GetLength();
    int64_t symbols = 0;
    for (int32_t run = FirstRunOf(line); run < EndRunOf(line); ++run)
        symbols += m_textObject->At(run)->GetSymbolCount();
    return UnitOfSymbol(SymbolOfUnit(start) + symbols - 1);
}

// A symbol number past the table stands for the end of the text.
int32_t VariableText::UnitOfSymbol(int64_t symbol) const
{
    return symbol >= 0 && symbol < static_cast<int64_t>(m_symbolStarts.size())
               ? m_symbolStarts[static_cast<size_t>(symbol)]
               : m_text.GetLength();
}

int64_t VariableText::SymbolOfUnit(int32_t index) const
{
    // The symbol whose character holds the unit: the last one starting at or before it.
    const auto after = std::upper_bound(m_symbolStarts.begin(), m_symbolStarts.end(), index);
    if (after == m_symbolStarts.begin())
        return 0;
    // With symbol starts 0, 1, 3 the unit 2 is the second half of a pair and gives symbol 1.
    return after - m_symbolStarts.begin() - 1;
}

// ---- Caret and selection ----

void VariableText::SetCaretPosition(int32_t index)
{
    m_caret = index;
    if (!m_textObject)
        return;
    const int32_t line = LineOf(index);
    const int32_t visible = RoundedLineCount();
    if (line < m_topLine)
        SetTopLine(line);
    else if (static_cast<int64_t>(line) + 1 > static_cast<int64_t>(m_topLine) + visible)
        SetTopLine(Clamp(static_cast<int64_t>(line) + 1 - visible));
}

void VariableText::SetCaretKeepingOrMovingAnchor(int32_t position, bool extend)
{
    SetCaretPosition(position);
    if (!extend)
        m_anchor = position;
}

// Both ends are written directly, so selecting everything does not scroll the view to the end.
void VariableText::SelectAll()
{
    m_anchor = 0;
    m_caret = m_text.GetLength();
}

void VariableText::ResetCaret()
{
    m_anchor = 0;
    m_caret = 0;
}

void VariableText::MoveCaretToStart(bool extend)
{
    SetCaretKeepingOrMovingAnchor(0, extend);
}

void VariableText::MoveCaretToEnd(bool extend)
{
    SetCaretKeepingOrMovingAnchor(m_text.GetLength(), extend);
}

int32_t VariableText::PreviousCharacter(int32_t position) const
{
    if (position <= 0)
        return 0;
    const std::u16string_view text = m_text.View();
    const size_t at = static_cast<size_t>(position);
    // Steps over a whole pair, so the caret does not stop between its halves. The bound on the
    // text size guards the lookup when the position lies past the end.
    return position - (at >= 2 && at <= text.size() && UnitsOfCharacterAt(text, at - 2) == 2 ? 2 : 1);
}

int32_t VariableText::NextCharacter(int32_t position) const
{
    const int32_t length = m_text.GetLength();
    // An unset caret goes to the start of the text.
    if (position < 0)
        return 0;
    if (position >= length)
        return length;
    return position + static_cast<int32_t>(UnitsOfCharacterAt(m_text.View(), static_cast<size_t>(position)));
}

void VariableText::MoveCaretLeft(bool extend)
{
    // An unset -1 becomes huge as an unsigned number and is bounded to the length, so moving left
    // from it starts at the end.
    const uint32_t at = std::min(static_cast<uint32_t>(m_caret), static_cast<uint32_t>(m_text.GetLength()));
    const int32_t before = PreviousCharacter(static_cast<int32_t>(at));
    if (at > 0)
        SetCaretPosition(before);
    if (!extend)
        m_anchor = before;
}

void VariableText::MoveCaretRight(bool extend)
{
    SetCaretKeepingOrMovingAnchor(NextCharacter(m_caret), extend);
}

void VariableText::MoveCaretToLineStart(bool extend)
{
    SetCaretKeepingOrMovingAnchor(GetLineStart(LineOf(m_caret)), extend);
}

void VariableText::MoveCaretToLineEnd(bool extend)
{
    Layout();
    const int32_t line = LineOf(m_caret);
    // The last line has no following line whose start could be confused with its end, so there the
    // caret may go past its last character.
    const int32_t position = !m_textObject || line == LineCount() - 1 ? m_text.GetLength() : GetLineEnd(line);
    SetCaretKeepingOrMovingAnchor(position, extend);
}

void VariableText::MoveCaretDown(bool extend)
{
    if (!m_textObject)
        return;
    const int32_t line = LineOf(m_caret);
    GetLineStart(line);
    const float lineHeight = LineHeight();
    const int32_t shown = RoundToInt(TextBoxHeight() / lineHeight - 1.0f);
    if (static_cast<int64_t>(shown) + m_topLine < static_cast<int64_t>(line) + 1)
        SetTopLine(Clamp(static_cast<int64_t>(line) - shown + 1));
    Layout();
    if (line + 1 >= LineCount())
        return;
    // Read after the scrolling, which moves the lines. The new place is found by a hit test one
    // line height lower at the same x, and that search covers only lines near the visible ones.
    const Rectangle caret = GetCaretRect();
    SetCaretKeepingOrMovingAnchor(HitTest({caret.x1, caret.y1 - lineHeight}), extend);
}

void VariableText::MoveCaretUp(bool extend)
{
    if (!m_textObject)
        return;
    const int32_t line = LineOf(m_caret);
    if (line == 0)
        return;
    GetLineStart(line);
    // The line above has to be scrolled into view first, because the hit test starts at most one
    // line above the top line.
    if (line - 1 < m_topLine)
        SetTopLine(line - 1);
    Layout();
    const float lineHeight = LineHeight();
    const Rectangle caret = GetCaretRect();
    SetCaretKeepingOrMovingAnchor(HitTest({caret.x1, caret.y1 + lineHeight}), extend);
}

int32_t VariableText::HitTest(const Point& point)
{
    Layout();
    if (!m_textObject)
        return m_text.GetLength();
    const TextObject& lines = Lines();
    if (IsComb())
        return CombHitTest(point);
    const int32_t first = m_topLine > 0 ? m_topLine - 1 : m_topLine;
    // Counted in symbols; what is returned is the character's index in the text.
    int64_t start = 0;
    // Lines above the search still count, so their symbols are added up before the first line is
    // tested.
    for (int32_t i = 0; i < FirstRunOf(std::min(first, LineCount())); ++i)
        start += lines.At(i)->GetSymbolCount();
    const float lineHeight = LineHeight();
    const int64_t last = std::min<int64_t>(
        static_cast<int64_t>(RoundToInt(TextBoxHeight() / lineHeight + 1.0f)) + m_topLine, LineCount());
    constexpr float kTolerance = 0.05f;
    for (int32_t i = first; i < last; ++i) {
        // The line's height is its first run's, its right end its last run's.
        const CPhrase& head = *lines.At(FirstRunOf(i));
        const CPhrase& tail = *lines.At(EndRunOf(i) - 1);
        const float top = Placed(head).y + head.GetAscent();
        const float bottom = top - head.GetSize().height;
        const float right = Placed(tail).x + tail.GetSize().width;
        int64_t symbols = 0;
        for (int32_t run = FirstRunOf(i); run < EndRunOf(i); ++run)
            symbols += lines.At(run)->GetSymbolCount();
        // The tolerance keeps a point on the edge between two lines from missing both through
        // rounding.
        if (bottom > point.y + kTolerance || top < point.y - kTolerance) {
            start += symbols;
            continue;
        }
        int64_t index = start;
        for (int32_t run = FirstRunOf(i); run < EndRunOf(i); ++run) {
            const CPhrase& line = *lines.At(run);
            float x = Placed(line).x;
            for (int32_t j = 0; j < line.GetSymbolCount(); ++j, ++index) {
                const float width = SymbolWidth(line, j);
                x += width;
                if (point.x < x - kTolerance) {
                    // The nearer edge wins: for a symbol from 10 to 20, x 12 gives the place
                    // before it and x 17 the place after it.
                    if (point.x < x - width / 2.0f - kTolerance)
                        return UnitOfSymbol(index);
                    // The right half of a line's last character (the space that ended it) keeps
                    // the caret on that line.
                    return UnitOfSymbol(std::fabs(x - right) <= kTolerance ? index : index + 1);
                }
            }
        }
        // The point lies right of the line. Only the last line lets the caret stand after its last
        // symbol; elsewhere that place is the start of the next line.
        return UnitOfSymbol(i == LineCount() - 1 ? start + symbols : start + symbols - 1);
    }
    return m_text.GetLength();
}

int32_t VariableText::CombHitTest(const Point& point) const
{
    const TextObject& lines = Lines();
    const Rectangle line = lines.At(0)->GetBoundingRect();
    constexpr float kTolerance = 0.05f;
    // The cells share one baseline, so the first run's height stands for the comb; a point above
    // or below it gives the end of the text.
    if (point.y < std::min(line.y1, line.y2) - kTolerance ||
        point.y > std::max(line.y1, line.y2) + kTolerance)
        return m_text.GetLength();
    // Before the character of the first cell whose middle lies right of the point.
    int64_t start = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const CPhrase& run = *lines.At(i);
        const Rectangle box = run.GetBoundingRect();
        // With middles at 105, 115 and 125, x 112 passes the first cell and gives the place before
        // the second character.
        if (point.x < (box.x1 + box.x2) / 2.0f)
            return UnitOfSymbol(start);
        start += run.GetSymbolCount();
    }
    return UnitOfSymbol(start);
}

Rectangle VariableText::GetCaretRect()
{
    Layout();
    if (!m_textObject)
        return Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    const TextObject& lines = Lines();
    const Location location = Locate(m_caret);
    // The caret stands at the left edge of the character it precedes, so that symbol's rectangle
    // is returned at full width.
    if (location.line >= 0)
        return lines.At(location.run)->GetSymbolRect(location.symbol);
    const CPhrase& last = *lines.At(lines.Count() - 1);
    if (last.GetSymbolCount() == 0)
        return last.GetBoundingRect();
    Rectangle after = last.GetSymbolRect(last.GetSymbolCount() - 1);
    // After the last character the rectangle shrinks to that character's right edge.
    after.x1 = after.x2;
    return after;
}

void VariableText::DrawSelection(Canvas& canvas)
{
    if (m_caret == m_anchor || !m_textObject)
        return;
    Layout();
    const TextObject& lines = Lines();
    // Character order is (line, symbol) order; the end lies beyond every symbol.
    const int64_t length = m_text.GetLength();
    // An unset or too large index counts as the end, so both ends can be ordered as plain numbers.
    const auto place = [&](int32_t index) { return index < 0 || index >= length ? length : int64_t{index}; };
    const int64_t from = std::min(place(m_caret), place(m_anchor));
    const int64_t to = std::max(place(m_caret), place(m_anchor));
    int64_t index = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        CPhrase& line = *lines.At(i);
        for (int32_t j = 0; j < line.GetSymbolCount(); ++j, ++index) {
            const int64_t character = UnitOfSymbol(index);
            // Written for unselected symbols as well, and for lines scrolled out of view, which
            // clears what an earlier selection left.
            line.GetSymbol(j).selected = character >= from && character < to;
        }
    }
    Region region;
    // Only the lines in view add to the inverted region. The sum is taken in 64 bits because the
    // visible count can be the largest 32-bit value.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(m_topLine) + RoundedLineCount(), LineCount());
    for (int64_t i = std::max(0, m_topLine); i < end; ++i)
        for (int32_t run = FirstRunOf(static_cast<int32_t>(i)); run < EndRunOf(static_cast<int32_t>(i));
             ++run)
            region.Union(*lines.At(run)->GetSelectionRegion());
    canvas.InvertRegion(region, Matrix());
}

} // namespace Zelk

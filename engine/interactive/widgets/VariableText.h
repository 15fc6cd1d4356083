#pragma once

// VariableText: the editable text of a form widget laid out into lines inside the widget's text
// box: the text, a caret and a selection anchor, scrolling by whole lines, a maximum length, and
// typing and deleting as undoable commands on the widget's stacks. Text, choice and signature
// widgets derive from it beside WidgetAnnotation; their appearance builders bind it to a text
// object of the appearance form whose first run gives the position, font and size, and every
// further line is a run copied from the one above it, one line height lower.
//
// Ownership: the text object is lent by the appearance form and must outlive its binding (the
// builders bind it again whenever they rebuild); the lines are runs the text object owns. The
// commands point back to their owner and live on its stacks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/interactive/widgets/CommandInterface.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Canvas;
class CPhrase;
class CZelk_Font;
class TextObject;

class VariableText : public virtual CommandInterface
{
public:
    // The maximum length that means no limit (0 means none too).
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    // A line is this many times the first line's font size high.
    static constexpr float kLineSpacing = 1.15f;

    // Typing: Redo inserts the text where the caret was (as much as the maximum length allows)
    // and puts the caret after it; Undo takes out what Redo inserted.
    class InsertCommand : public CommandInterface::Command
    {
    public:
        InsertCommand(VariableText& owner, CUString text, uint32_t position);
        void Redo() override;
        void Undo() override;

    private:
        VariableText& m_owner;
        CUString m_text;
        uint32_t m_position;
        // What the last Redo inserted, which the maximum length may have cut.
        uint32_t m_inserted = 0;
    };

    // Deleting: Redo takes the selection out and Undo puts it back, the caret after it.
    class DeleteCommand : public CommandInterface::Command
    {
    public:
        DeleteCommand(VariableText& owner, CUString deleted, uint32_t position);
        void Redo() override;
        void Undo() override;

    private:
        VariableText& m_owner;
        CUString m_deleted;
        uint32_t m_position;
    };

    // The code units that the first characters of the text take, a pair of surrogates whole.
    static size_t UnitsOfCharacters(std::u16string_view text, uint64_t characters);

    // Unbound, empty, no caret or anchor (-1), no limit, left aligned, single line, top line 0.
    VariableText();
    ~VariableText() override;

    // Binds the text object and takes the text (up to its first NUL), the text box, the multiline
    // flag and the alignment (Q: 0 left, 1 centred, 2 right, anything else left). Caret and anchor
    // become -1, the limit none, the top line 0; the password flag stays.
    void Init(TextObject* textObject, const CUString& text, const Rectangle& textBox, bool multiline,
              int32_t alignment);

    // The fonts the characters are drawn in, by preference: each character takes the first that
    // shows it (the first when none does), and each stretch of one font on a line is a run of its
    // own, placed after the one before. Empty (as Init leaves it): all in the first run's font.
    void SetFonts(std::vector<CZelk_Font> fonts);

    // Replaces the text; caret and anchor stay.
    virtual void SetText(const CUString& text);
    // Types the text at the caret over the selection: deleting the selection and inserting are
    // two commands (two undo steps).
    virtual void InsertText(const CUString& text);
    // Deletes the selection, or without one the character before (backward) or after the caret;
    // at the start (backward) or the end (forward) an empty command is pushed all the same.
    virtual void DeleteText(bool backward);

    // A new limit cuts the text when it is tighter than the one before; 0 and kNoLimit mean none.
    // The limit counts characters, a pair of surrogates as one, and never cuts a pair in two.
    void SetMaxLength(uint32_t maxLength);
    uint32_t GetMaxLength() const { return m_maxLength; }
    const CUString& GetText() const { return m_text; }
    // The characters from the smaller to the larger of caret and anchor (taken unsigned), cut at
    // the end of the text.
    CUString GetSelectedText() const;
    int32_t GetCaretPosition() const { return m_caret; }
    int32_t GetSelectionAnchor() const { return m_anchor; }
    void SetSelectionAnchor(int32_t anchor) { m_anchor = anchor; }
    bool IsPasswordMode() const { return m_password; }
    // Every character laid out as "*".
    void SetPasswordMode(bool password);
    bool IsMultiline() const { return m_multiline; }
    // A comb spreads a single line's characters one to a cell, the box cut into as many cells as
    // the limit allows characters, each character centred in its own and the baseline 0.3 font
    // sizes below the box's middle, as readers set combs; it takes effect with a limit, on a
    // single line that is no password.
    void SetComb(bool comb);
    bool IsComb() const { return CombCells() != 0; }
    int32_t GetAlignment() const { return m_alignment; }
    const Rectangle& GetTextBox() const { return m_textBox; }
    // Whether more lines were laid out than fit the text box.
    bool IsScrollable() const { return m_scrollable; }
    int32_t GetTopLine() const { return m_topLine; }
    // Both lay the text out first.
    int32_t GetLineCount();
    // The lines that fit the text box, at least 1.
    int32_t GetVisibleLineCount();

    // Lays the text out into the bound text object when it changed since the last layout: wraps
    // multiline text at its last space (or before the character that overflows), shrinks a
    // single line that is too wide, aligns every line and centres a single line vertically.
    // Nothing without a text object; a text object without any run raises the list's index
    // exception.
    void Layout();
    // Scrolls so that the line is the first shown (at most the last line) and lays out again.
    void SetTopLine(int32_t line);
    // The layout must be rebuilt (the builders call it after changing the first run's font).
    void SetLayoutDirty() { m_layoutDirty = true; }

    // Places the caret (the anchor stays) and scrolls its line into view.
    void SetCaretPosition(int32_t index);
    void SelectAll();
    void ResetCaret();
    // Each "extend" keeps the anchor where it is; without it the anchor follows the caret.
    void MoveCaretToStart(bool extend);
    void MoveCaretToEnd(bool extend);
    void MoveCaretLeft(bool extend);
    void MoveCaretRight(bool extend);
    void MoveCaretToLineStart(bool extend);
    void MoveCaretToLineEnd(bool extend);
    // To the line below or above at the caret's horizontal place; nothing on the last (first)
    // line after scrolling.
    void MoveCaretDown(bool extend);
    void MoveCaretUp(bool extend);
    // The character index at a point of the appearance form's space: the text length when no
    // visible line is there.
    int32_t HitTest(const Point& point);
    // The caret's rectangle in the form's space: its character's box, or a zero-width box after
    // the last character at the end.
    Rectangle GetCaretRect();
    // The index of a line's first character, and of the character that ended it; the text length
    // for a line beyond the last.
    int32_t GetLineStart(int32_t line);
    int32_t GetLineEnd(int32_t line);
    // Inverts the selected characters of the visible lines.
    void DrawSelection(Canvas& canvas);

protected:
    // Inserts as much of the text (up to its first NUL) as the limit leaves room for, at the
    // position or at the end; returns the position after it and the count inserted.
    uint32_t InsertAt(uint32_t position, const CUString& text, uint32_t* inserted = nullptr);
    TextObject* GetTextObject() const { return m_textObject; }

private:
    struct Location
    {
        int32_t line = -1; // -1: the end of the text
        int32_t run = -1;
        int32_t symbol = -1; // in the run
    };

    // The bound text object with at least one run; the list's index exception without one.
    TextObject& Lines() const;
    float LineHeight() const;
    float TextBoxHeight() const;
    // The two counts of lines that fit: truncated (at least 1) and rounded.
    int32_t LayoutLineCount() const;
    int32_t RoundedLineCount() const;
    float AlignedX(float width) const;
    // The comb's cells, 0 when the text is laid out as no comb.
    uint32_t CombCells() const;
    // Lays out a comb: the first run keeps the first character, each further one goes into a run
    // of its own, every run centred in its cell, the baseline 0.3 sizes below the box's middle.
    void LayoutComb(CPhrase& first, uint32_t cells);
    // HitTest of a laid out comb: the character before which the point lies, by the cells'
    // middles.
    int32_t CombHitTest(const Point& point) const;
    void MoveLineTo(CPhrase& line, float width) const;
    // Lays the text out in runs of the fonts of SetFonts, from the emptied first run.
    void LayoutRuns(CPhrase& first);
    // The empty run takes the first font of SetFonts that shows the character (the first when
    // none does); nothing without fonts.
    void UseFontShowing(CPhrase& run, uint32_t character) const;
    // Every run a line of its own.
    void SetRunsAsLines();
    // The laid out lines and the runs of a line: from its first to the next line's first.
    int32_t LineCount() const { return static_cast<int32_t>(m_lineRuns.size()); }
    int32_t FirstRunOf(int32_t line) const;
    int32_t EndRunOf(int32_t line) const;
    Location Locate(int32_t index) const;
    // The character of a laid out symbol (in line order), the text's length beyond the last; the
    // symbol of a character (a pair of surrogates is one).
    int32_t UnitOfSymbol(int64_t symbol) const;
    int64_t SymbolOfUnit(int32_t index) const;
    // The start of the character before the position and of the one after it, a pair of
    // surrogates whole.
    int32_t PreviousCharacter(int32_t position) const;
    int32_t NextCharacter(int32_t position) const;
    // The line of a character; the last line for the end.
    int32_t LineOf(int32_t index);
    // Erases count characters at the position (when it lies inside the text), then places caret
    // and anchor there or at the end.
    void EraseAndPlaceCaret(uint32_t position, uint32_t count);
    void PlaceCaretAndAnchor(uint32_t position);
    void SetCaretKeepingOrMovingAnchor(int32_t position, bool extend);

    TextObject* m_textObject = nullptr;
    CUString m_text;
    Rectangle m_textBox = Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t m_caret = -1;
    int32_t m_anchor = -1;
    bool m_layoutDirty = true;
    bool m_multiline = false;
    uint32_t m_maxLength = kNoLimit;
    int32_t m_alignment = 0;
    int32_t m_topLine = 0;
    bool m_scrollable = false;
    bool m_password = false;
    bool m_comb = false;
    // The text index of each laid out symbol, in line order.
    std::vector<int32_t> m_symbolStarts;
    // The first run of each laid out line.
    std::vector<int32_t> m_lineRuns;
    std::vector<CZelk_Font> m_fonts;
};

} // namespace Zelk

#pragma once

// CaretTextStyle: the text style the ribbon's font commands (face, size, colour, bold, italic)
// show while text is edited in a document view: the style of the caret's selection, or the style
// the text blocks of a multiple selection share. Nothing is shown while the program has no main
// window (the view then belongs to no ribbon).
#include "engine/editing/text/TextIterator.h"

namespace Zelk {
class CCaret;
}

namespace Zelk::Gui {

class DocumentViewCore;

// The style of the caret's selection (of the run typing would continue at a collapsed caret) into
// the font commands; nothing while the caret is missing or not placed.
void ShowCaretTextStyle(const CCaret* caret);

// Shows the caret's style once per place of the caret: a relayout, scroll or zoom that puts the
// caret line back over the same text pushes nothing, so the ribbon's font controls are not
// refreshed (and the document-fonts gallery rebuilt) while the pages only move.
class CaretStyleFollower
{
public:
    // The style of a placed caret whose selection moved since the last call; forgets an unplaced one.
    void Follow(const CCaret* caret);
    // The caret line went: the next placement shows its style, wherever it is.
    void Forget() { m_shown = false; }

private:
    bool m_shown = false;
    TextIndices m_anchor;
    TextIndices m_end;
};

// The style common to the text blocks of the view's multiple selection, each block whole, into the
// font commands; nothing without a loaded document, without a caret to read the text with, or
// when the current selection is not a multiple selection holding a text block.
void UpdateFontActionsFromSelection(const DocumentViewCore& core, const CCaret* caret);

} // namespace Zelk::Gui

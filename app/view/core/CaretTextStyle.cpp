/*
 * Reads the style shared by one or more text ranges through the caret and pushes it into the font
 * commands. The ranges come from the caret's own selection or from the blocks of a multiple
 * selection, and both ways end in ShowRangesStyle. CaretStyleFollower sits in front of the first
 * and lets a push through when the selection's indices change.
 */
#include "app/view/core/CaretTextStyle.h"

#include <vector>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/commands/FontStyleSync.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/editing/caret/Caret.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

// The common style of the ranges into the font commands. Text that changed under positions still
// held (a page's text taken away meanwhile) leaves the commands as they were.
void ShowRangesStyle(const CCaret& caret, const std::vector<CCaret::TextRange>& ranges)
{
    TextAttributes style;
    try {
        style = caret.GetRangesAttributes(ranges);
    } catch (const CZelk_Exception&) {
        return;
    }
    App::UpdateFontActionsFromStyle(style);
}

} // namespace

void ShowCaretTextStyle(const CCaret* caret)
{
    if (!caret || !caret->IsPlaced() || !App::HasMainFrame())
        return;
    ShowRangesStyle(*caret, {caret->GetSelection()});
}

void CaretStyleFollower::Follow(const CCaret* caret)
{
    if (!caret || !caret->IsPlaced()) {
        m_shown = false;
        return;
    }
    const auto [anchor, end] = caret->GetSelection();
    // Indices are compared, not styles: moving the end from 5 to 6 pushes again, while a new style
    // under an unchanged selection does not.
    if (m_shown && anchor.GetIndices() == m_anchor && end.GetIndices() == m_end)
        return;
    m_shown = true;
    m_anchor = anchor.GetIndices();
    m_end = end.GetIndices();
    ShowCaretTextStyle(caret);
}

void UpdateFontActionsFromSelection(const DocumentViewCore& core, const CCaret* caret)
{
    if (!caret || !core.GetDocument() || !App::HasMainFrame())
        return;
    // The caret need not be placed here, since it just reads the ranges of the selected blocks.
    const auto* multi = dynamic_cast<const MultiSelectionTransformer*>(core.GetTransformer());
    if (!multi || multi->GetBlocks().empty())
        return;
    ShowRangesStyle(*caret, multi->GetTextRanges(true));
}

} // namespace Zelk::Gui

/*
 * Gives text actions their page lookup, their change marking and one shared step for both
 * directions. Do and Undo differ only in the flag they hand to Step.
 */
#include "engine/editing/text/TextActionPage.h"

#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

Page& TextTargetPage(const TextIterator& target)
{
    Page* page = target.GetPage();
    if (!page)
        throw PageList::ZelkListException{target.GetPageIndex()};
    return *page;
}

void MarkTextPageChanged(Page& page)
{
    page.SetModified(true);
    page.Invalidate();
}

void TwoWayTextAction::Do(Document* document)
{
    Step(document, forward);
}

void TwoWayTextAction::Undo(Document* document)
{
    Step(document, !forward);
}

void TwoWayTextAction::Step(Document* document, bool insert)
{
    // Lives to the end of the step, so it spans the whole insertion or removal.
    const PageEditPause pause(document, pageIndex);
    if (insert)
        Insert();
    else
        Remove();
}

} // namespace Zelk

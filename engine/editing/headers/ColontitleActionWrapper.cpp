/*
 * Passes each do or undo step to the wrapped action, then has the manager invalidate the pages
 * concerned. The locations it reports come from the wrapped action, with the page replaced by a
 * negative code for the block's mode.
 */
#include "engine/editing/headers/ColontitleActionWrapper.h"

#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/page/PageActions.h"

namespace Zelk {

// The base class is initialised before m_action, so the action can still be read here before it is
// moved away. It must not be null.
ColontitleActionWrapper::ColontitleActionWrapper(std::unique_ptr<RollableAction> action, Colontitle* block,
                                                 ZelkColontitleMng& manager)
    : RollableAction(action->forward, action->pageIndex), m_action(std::move(action)), m_block(block),
      m_manager(manager)
{
}

void ColontitleActionWrapper::Do(Document* document)
{
    m_action->Do(document);
    Invalidate();
}

void ColontitleActionWrapper::Undo(Document* document)
{
    m_action->Undo(document);
    Invalidate();
}

// Called after the wrapped step, so that the pages are invalidated with the edit already in place.
void ColontitleActionWrapper::Invalidate()
{
    // A turned page changes where every block lies on it, whatever block the edit concerns.
    m_manager.InvalidatePages(m_block, dynamic_cast<const CRotate_Page_Action*>(m_action.get()) != nullptr);
}

ActionLocation ColontitleActionWrapper::GetLocationAfterUndo() const
{
    return BlockLocation(m_action->GetLocationAfterUndo(), m_block);
}

ActionLocation ColontitleActionWrapper::GetLocationAfterRedo() const
{
    return BlockLocation(m_action->GetLocationAfterRedo(), m_block);
}

ActionLocation ColontitleActionWrapper::BlockLocation(const ActionLocation& location, const Colontitle* block)
{
    if (location.page == -1)
        return location;
    ActionLocation result = location;
    // A null block takes the all-pages code: a location on page 4 becomes -3.
    switch (block ? block->GetMode() : Colontitle::kAllPages) {
    case Colontitle::kAllPages:
        result.page = kAllPagesLocation;
        break;
    case Colontitle::kEvenNumberedPages:
        result.page = kEvenNumberedPagesLocation;
        break;
    case Colontitle::kOddNumberedPages:
        result.page = kOddNumberedPagesLocation;
        break;
    default:
        result.page = -1;
        break;
    }
    return result;
}

} // namespace Zelk

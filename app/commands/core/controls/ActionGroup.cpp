/*
 * Ties a ribbon group's visibility to an action it observes. Show and Hide meet in SetVisible,
 * which has the ribbon laid out again only on a real change. Copying moves the observer from the
 * old action to the source's.
 */
#include "app/commands/core/controls/ActionGroup.h"

#include "app/commands/core/Action.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::App {

XTPActionGroup::XTPActionGroup(uint32_t commandId)
    : ActionControl(commandId), m_id(static_cast<int32_t>(commandId))
{
    if (m_action)
        m_action->Attach(this);
}

XTPActionGroup::XTPActionGroup() = default;

void XTPActionGroup::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_ribbon)
        m_ribbon->Relayout();
}

void XTPActionGroup::Copy(const XTPActionGroup& source)
{
    m_id = source.m_id;
    m_caption = source.m_caption;
    m_visible = source.m_visible;
    m_ribbon = source.m_ribbon;
    // Leave the old action while its pointer is still held; once overwritten, it could no longer
    // be told to drop this group.
    if (m_action)
        m_action->RemoveObserver(this);
    m_action = source.m_action;
    if (m_action)
        m_action->Attach(this);
}

std::unique_ptr<XTPActionGroup> XTPActionGroup::Clone() const
{
    auto clone = std::make_unique<XTPActionGroup>();
    clone->Copy(*this);
    return clone;
}

} // namespace Zelk::App

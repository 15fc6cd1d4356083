#pragma once

// XTPActionGroup: a ribbon group bound to its group command, whose visible flag shows and hides
// the whole group. The ribbon bar it sits on is borrowed and re-laid out when the group changes.
#include <memory>
#include <string>

#include "app/commands/core/ActionControl.h"

namespace Zelk::App {

class CommandBar;

class XTPActionGroup : public ActionControl, public CommandBarControl
{
public:
    explicit XTPActionGroup(uint32_t commandId);
    // Dynamic creation: no action until a group is copied into it.
    XTPActionGroup();

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    const std::u16string& GetCaption() const { return m_caption; }
    void SetCaption(std::u16string caption) { m_caption = std::move(caption); }
    bool IsVisible() const { return m_visible; }
    // The ribbon bar that holds the group (borrowed), null while it sits on none.
    void SetRibbon(CommandBar* ribbon) { m_ribbon = ribbon; }
    CommandBar* GetRibbon() const { return m_ribbon; }

    // A group has no enabled or checked state of its own.
    void Enable() override {}
    void Disable() override {}
    void Check() override {}
    void Uncheck() override {}
    // Shows or hides the group; a ribbon that holds it re-lays out at once.
    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }
    // A group gives no command of its own.
    void Execute() override {}

    // The toolkit copy (id, caption, visibility, ribbon), then the source's action, attached.
    void Copy(const XTPActionGroup& source);
    // A new group by dynamic creation, with this one copied into it.
    std::unique_ptr<XTPActionGroup> Clone() const;

private:
    void SetVisible(bool visible);

    int32_t m_id = 0;
    std::u16string m_caption;
    bool m_visible = true;
    CommandBar* m_ribbon = nullptr;
};

} // namespace Zelk::App

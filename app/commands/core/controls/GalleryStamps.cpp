/*
 * Ties a borrowed item set to one command. A click goes through OnLButtonUp, which records the
 * item, runs the command through Execute and then notifies the main frame. Clones share the action
 * and the item set, so the set must outlive the copies too.
 */
#include "app/commands/core/controls/GalleryStamps.h"

#include "app/commands/core/Action.h"
#include "app/commands/core/CommandHost.h"

namespace Zelk::App {

GalleryStamps::GalleryStamps() : ActionBarControl(ControlKind::Gallery) {}

GalleryStamps::GalleryStamps(uint32_t commandId) : ActionBarControl(ControlKind::Gallery, commandId)
{
    AttachToAction();
}

GalleryStamps::GalleryStamps(std::shared_ptr<Action> action) : ActionBarControl(ControlKind::Gallery)
{
    // The action has to be in place before AttachToAction, which takes no argument.
    m_action = std::move(action);
    AttachToAction();
}

void GalleryStamps::SetCheckedId(int32_t id)
{
    if (m_checkedId == id)
        return;
    m_checkedId = id;
    RedrawBar();
}

GalleryItem* GalleryStamps::GetSelectedItem() const
{
    // The set can be exchanged or shortened after the click, so the stored index is checked
    // against the present count on each call.
    if (!m_items || m_selectedIndex < 0 || static_cast<size_t>(m_selectedIndex) >= m_items->GetCount())
        return nullptr;
    return &m_items->GetAt(static_cast<size_t>(m_selectedIndex));
}

void GalleryStamps::OnLButtonUp(std::optional<size_t> itemIndex)
{
    // Stored before the command runs, so that code reached from Execute or the frame can already
    // ask for the selected item. A click on no item resets it to -1 but still executes.
    m_selectedIndex =
        itemIndex && m_items && *itemIndex < m_items->GetCount() ? static_cast<int32_t>(*itemIndex) : -1;
    Execute();
    // The gallery's own click handling: its notification to the frame, with the id it is placed with.
    if (MainFrame* frame = GetMainFrame())
        frame->OnGalleryExecute(*this);
}

void GalleryStamps::Execute()
{
    ExecuteParams(DefaultParams());
}

std::unique_ptr<BarControl> GalleryStamps::CreateOfRuntimeClass() const
{
    return std::make_unique<GalleryStamps>();
}

std::unique_ptr<BarControl> GalleryStamps::Clone() const
{
    auto clone = std::make_unique<GalleryStamps>(m_action);
    clone->Copy(*this);
    return clone;
}

void GalleryStamps::CopyOwnFields(const BarControl& source)
{
    // A source of another kind leaves these fields unchanged.
    if (const auto* gallery = dynamic_cast<const GalleryStamps*>(&source)) {
        m_items = gallery->m_items;
        m_checkedId = gallery->m_checkedId;
        m_galleryWidth = gallery->m_galleryWidth;
        m_galleryHeight = gallery->m_galleryHeight;
    }
}

} // namespace Zelk::App

#pragma once

// GalleryStamps: the stamp gallery of the ribbon, a gallery control bound to one command (the stamp
// tool, 2417). It shows a borrowed item set, marks the item of its checked id, and on a click
// remembers which item was under the pointer, executes its command and then, as every gallery
// does, tells the main frame, which readies the stamp tool with the chosen stamp.
#include <memory>
#include <optional>

#include "app/commands/core/controls/ActionBarControl.h"
#include "app/commands/core/controls/GalleryItems.h"

namespace Zelk::App {

class GalleryStamps : public ActionBarControl
{
public:
    // Dynamic creation: no command until a gallery is copied into it.
    GalleryStamps();
    // Bound to the command's action (none when the id has none).
    explicit GalleryStamps(uint32_t commandId);
    // Bound to the shared action.
    explicit GalleryStamps(std::shared_ptr<Action> action);

    // The items shown; borrowed from the main frame, null for none.
    GalleryItems* GetItems() const { return m_items; }
    void SetItems(GalleryItems* items) { m_items = items; }
    // The id of the item drawn as checked.
    int32_t GetCheckedId() const { return m_checkedId; }
    void SetCheckedId(int32_t id);
    // The size of the gallery's drop-down in pixels: its items lie in as many columns as the width
    // holds, and it scrolls beyond the height.
    int32_t GetGalleryWidth() const { return m_galleryWidth; }
    int32_t GetGalleryHeight() const { return m_galleryHeight; }
    void SetGallerySize(int32_t width, int32_t height)
    {
        m_galleryWidth = width;
        m_galleryHeight = height;
    }
    // The index of the item under the pointer at the last click; -1 at first and when none was.
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    // The item at the selected index; null when there is none.
    GalleryItem* GetSelectedItem() const;

    // The left button went up over the gallery, on the item of the index or (nullopt) on none:
    // the index is kept, the command executed, then the main frame told.
    void OnLButtonUp(std::optional<size_t> itemIndex);

    // The command with the default parameters; nothing without one.
    void Execute() override;
    // The gallery shows no value of its command.
    void Update(const ActionParams&) override {}

    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;
    // A new gallery bound to the same action, then the copy of this one.
    std::unique_ptr<BarControl> Clone() const override;

protected:
    // The shown items, the size and the checked id; the selected index stays the copy's own.
    void CopyOwnFields(const BarControl& source) override;

private:
    GalleryItems* m_items = nullptr;
    int32_t m_checkedId = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_galleryWidth = 0;
    int32_t m_galleryHeight = 0;
};

} // namespace Zelk::App

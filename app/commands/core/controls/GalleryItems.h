#pragma once

// The items a drop-down gallery shows and the sets the main frame keeps of them. An item has an
// id, a caption, a tooltip, a size and a label flag (a label is a section heading drawn across the
// gallery). A set owns its items; the galleries that show a set borrow it. The item classes here
// carry what their drawing needs; the windows draw them (commands/bars/GalleryWindow.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::App {

// A width or height in pixels; an item width of 0 stands for the gallery's full width.
struct GallerySize
{
    int32_t width = 0;
    int32_t height = 0;
};

class GalleryItem
{
public:
    GalleryItem() = default;
    GalleryItem(int32_t id, std::u16string caption);
    GalleryItem(const GalleryItem&) = delete;
    GalleryItem& operator=(const GalleryItem&) = delete;
    virtual ~GalleryItem() = default;

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    const std::u16string& GetCaption() const { return m_caption; }
    void SetCaption(std::u16string caption) { m_caption = std::move(caption); }
    const std::u16string& GetToolTip() const { return m_toolTip; }
    void SetToolTip(std::u16string toolTip) { m_toolTip = std::move(toolTip); }
    bool IsLabel() const { return m_label; }
    void SetLabel(bool label) { m_label = label; }
    // What choosing the item hands to the combo box whose drop-down shows it: the caption, unless
    // the item's kind carries a value of its own (a font size its number, whatever the caption).
    virtual std::u16string GetValue() const { return m_caption; }

    // The item's own size; nullopt takes the set's item size.
    virtual std::optional<GallerySize> GetSize() const { return m_size; }
    void SetSize(GallerySize size) { m_size = size; }

private:
    int32_t m_id = 0;
    std::u16string m_caption;
    std::u16string m_toolTip;
    bool m_label = false;
    std::optional<GallerySize> m_size;
};

class GalleryItems
{
public:
    // The set's id (the id the galleries that show it are created with) and its item size.
    GalleryItems(int32_t id, GallerySize itemSize);
    GalleryItems(const GalleryItems&) = delete;
    GalleryItems& operator=(const GalleryItems&) = delete;

    int32_t GetId() const { return m_id; }
    GallerySize GetItemSize() const { return m_itemSize; }
    // The size the item is shown in: its own, else the set's.
    GallerySize SizeOf(const GalleryItem& item) const;

    // Appends the item and returns it; the set owns it.
    GalleryItem& Add(std::unique_ptr<GalleryItem> item);
    template <class T, class... Arguments> T& AddNew(Arguments&&... arguments)
    {
        auto item = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        T& added = *item;
        Add(std::move(item));
        return added;
    }
    // A plain item with the caption (and the caption as tooltip), the id given.
    GalleryItem& AddItem(int32_t id, std::u16string caption);
    // A section heading.
    GalleryItem& AddLabel(std::u16string caption);
    // Inserts before the index (at the end when it is past the last).
    GalleryItem& InsertAt(size_t index, std::unique_ptr<GalleryItem> item);
    // Removes up to count items from the index on; nothing past the end.
    void RemoveAt(size_t index, size_t count = 1);
    void RemoveAll() { m_items.clear(); }

    size_t GetCount() const { return m_items.size(); }
    GalleryItem& GetAt(size_t index) const { return *m_items.at(index); }
    // The index of the first item with the id that is no label; nullopt for none.
    std::optional<size_t> IndexOfId(int32_t id) const;

private:
    int32_t m_id;
    GallerySize m_itemSize;
    std::vector<std::unique_ptr<GalleryItem>> m_items;
};

// Where a gallery of the width shows its items: rectangles in the gallery's own pixels, one per
// item in order. Items flow left to right and wrap to a new row when the next does not fit; a row
// is as high as its highest item; a label (and an item of width 0) takes a row of the full width.
struct GalleryRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool Contains(int32_t px, int32_t py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

struct GalleryLayout
{
    std::vector<GalleryRect> items;
    int32_t height = 0; // the bottom of the last row
};

inline constexpr int32_t kGalleryLabelHeight = 20;

GalleryLayout LayoutGallery(const GalleryItems& items, int32_t width);
// The item under the point that can be clicked (no label); nullopt between and outside the items.
std::optional<size_t> GalleryItemAt(const GalleryLayout& layout, const GalleryItems& items, int32_t x,
                                    int32_t y);

} // namespace Zelk::App

/*
 * Builds and edits an owned, ordered list of gallery items and works out where each one lies when
 * the list is drawn at a given width. LayoutGallery asks the set for each item's size and places
 * the rectangles in item order, so a rectangle and its item share an index. GalleryItemAt relies
 * on that pairing to turn a point back into an index, so a layout must be made anew after items
 * are added, inserted or removed.
 */
#include "app/commands/core/controls/GalleryItems.h"

#include <algorithm>

namespace Zelk::App {

GalleryItem::GalleryItem(int32_t id, std::u16string caption) : m_id(id), m_caption(std::move(caption)) {}

GalleryItems::GalleryItems(int32_t id, GallerySize itemSize) : m_id(id), m_itemSize(itemSize) {}

GallerySize GalleryItems::SizeOf(const GalleryItem& item) const
{
    return item.GetSize().value_or(m_itemSize);
}

GalleryItem& GalleryItems::Add(std::unique_ptr<GalleryItem> item)
{
    m_items.push_back(std::move(item));
    return *m_items.back();
}

GalleryItem& GalleryItems::AddItem(int32_t id, std::u16string caption)
{
    // The caption is copied here because the next line moves it into the tooltip.
    auto item = std::make_unique<GalleryItem>(id, caption);
    item->SetToolTip(std::move(caption));
    return Add(std::move(item));
}

GalleryItem& GalleryItems::AddLabel(std::u16string caption)
{
    auto item = std::make_unique<GalleryItem>(0, std::move(caption));
    item->SetLabel(true);
    return Add(std::move(item));
}

GalleryItem& GalleryItems::InsertAt(size_t index, std::unique_ptr<GalleryItem> item)
{
    // An index past the end is lowered to the count, so the item is appended.
    index = std::min(index, m_items.size());
    return **m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

void GalleryItems::RemoveAt(size_t index, size_t count)
{
    if (index >= m_items.size())
        return;
    const size_t end = std::min(m_items.size(), index + count);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index),
                  m_items.begin() + static_cast<std::ptrdiff_t>(end));
}

std::optional<size_t> GalleryItems::IndexOfId(int32_t id) const
{
    // Labels made by AddLabel carry id 0, so without the label test a search for 0 could return a
    // heading.
    for (size_t index = 0; index < m_items.size(); ++index)
        if (!m_items[index]->IsLabel() && m_items[index]->GetId() == id)
            return index;
    return std::nullopt;
}

GalleryLayout LayoutGallery(const GalleryItems& items, int32_t width)
{
    GalleryLayout layout;
    width = std::max(width, 1);
    int32_t x = 0;
    int32_t y = 0;
    int32_t rowHeight = 0;
    const auto newRow = [&] {
        y += rowHeight;
        x = 0;
        rowHeight = 0;
    };
    for (size_t index = 0; index < items.GetCount(); ++index) {
        const GalleryItem& item = items.GetAt(index);
        GallerySize size = items.SizeOf(item);
        if (item.IsLabel())
            size = {0, kGalleryLabelHeight};
        // A full-width item stands alone in its row.
        const bool full = size.width <= 0 || size.width >= width;
        // In a width of 100, items 40 wide go at x 0 and 40; the third would end at 120, so it
        // starts a row. The test on x lets the first item of a row stay where it is.
        if (x > 0 && (full || x + size.width > width))
            newRow();
        const int32_t itemWidth = full ? width : size.width;
        const int32_t itemHeight = std::max(size.height, 0);
        layout.items.push_back({x, y, itemWidth, itemHeight});
        x += itemWidth;
        rowHeight = std::max(rowHeight, itemHeight);
        // Closing the row at once puts the next item below, and leaves rowHeight at 0 so that the
        // final height does not count this row twice.
        if (full)
            newRow();
    }
    layout.height = y + rowHeight;
    return layout;
}

std::optional<size_t> GalleryItemAt(const GalleryLayout& layout, const GalleryItems& items, int32_t x,
                                    int32_t y)
{
    // The smaller count keeps the index valid in both lists if they differ in length.
    const size_t count = std::min(layout.items.size(), items.GetCount());
    for (size_t index = 0; index < count; ++index)
        if (layout.items[index].Contains(x, y))
            return items.GetAt(index).IsLabel() ? std::nullopt : std::optional<size_t>(index);
    return std::nullopt;
}

} // namespace Zelk::App

#pragma once

// One raster picture, decoded from the program's resources or from bytes in memory (whatever
// format the toolkit's decoders know), and drawn onto device contexts or a cairo context. The
// object owns a copy of the encoded bytes while it holds the picture; GetImage hands out shares of
// the decoded picture, which may outlive a Release. UI thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "app/shell/core/Resources.h"

namespace Zelk::App {

class SmartBitmap
{
public:
    SmartBitmap();
    // Loads as LoadFromResource; a failed load leaves the object empty, unreported.
    SmartBitmap(uint16_t id, std::string_view type, const ResourceModule* module = nullptr);
    SmartBitmap(const SmartBitmap&) = delete;
    SmartBitmap& operator=(const SmartBitmap&) = delete;
    virtual ~SmartBitmap();

    // The whole picture stretched into the rectangle.
    virtual void DrawInRect(const wxRect& rect, wxDC& dc);
    // The source rectangle of the picture, unscaled, with its top-left corner at (x, y).
    virtual void DrawPart(int x, int y, const wxRect& source, wxDC& dc);
    // The whole picture stretched into the box.
    virtual void DrawInBox(int x, int y, int width, int height, wxDC& dc);
    // The whole picture at its natural size.
    virtual void DrawAt(int x, int y, wxDC& dc);
    // The whole picture at its natural size at (0, 0) of the context; false when cairo failed.
    virtual bool DrawToGraphics(cairo_t* graphics);

    // The resource with that id and type in the module (null: the program's own); true when a
    // picture was loaded. Every load releases the held picture first, so a failed load leaves the
    // object empty.
    bool LoadFromResource(uint16_t id, std::string_view type, const ResourceModule* module = nullptr);
    bool LoadFromNamedResource(ResourceName name, std::string_view type,
                               const ResourceModule* module = nullptr);
    // Decodes a copy of the bytes; the caller keeps its buffer.
    bool LoadFromMemory(std::span<const uint8_t> bytes);
    void Release();

    bool IsEmpty() const { return !m_image; }
    int GetWidth() const { return m_image ? m_image->GetWidth() : 0; }
    int GetHeight() const { return m_image ? m_image->GetHeight() : 0; }
    // A further share of the decoded picture; null when empty.
    std::shared_ptr<const wxImage> GetImage() const { return m_image; }
    // The encoded bytes the picture was decoded from; empty when empty.
    std::span<const uint8_t> GetEncodedBytes() const { return m_bytes; }

private:
    const wxBitmap& NaturalBitmap();

    std::shared_ptr<const wxImage> m_image;
    std::vector<uint8_t> m_bytes;
    wxBitmap m_natural; // made on the first natural-size draw
};

} // namespace Zelk::App

/*
 * Loads a picture and draws it in several ways. The resource loaders narrow down to
 * LoadFromMemory, which decodes a private copy of the bytes and fills the members only on success,
 * so image and bytes are held together or not at all. Natural-size draws share one cached bitmap,
 * while scaled and partial draws build a temporary one each time. The cairo path converts the
 * pixels itself.
 */
#include "app/shell/images/SmartBitmap.h"

#include <wx/log.h>
#include <wx/mstream.h>

namespace Zelk::App {

namespace {

// The decoders register once per process, before the first picture is decoded.
void EnsureDecoders()
{
    static const bool registered = [] {
        // A PNG handler already present is taken as a sign that the decoders are registered.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        return true;
    }();
    (void)registered;
}

} // namespace

SmartBitmap::SmartBitmap()
{
    EnsureDecoders();
}

SmartBitmap::SmartBitmap(uint16_t id, std::string_view type, const ResourceModule* module)
{
    EnsureDecoders();
    LoadFromResource(id, type, module);
}

SmartBitmap::~SmartBitmap()
{
    Release();
}

bool SmartBitmap::LoadFromResource(uint16_t id, std::string_view type, const ResourceModule* module)
{
    return LoadFromNamedResource(ResourceName::FromId(id), type, module);
}

bool SmartBitmap::LoadFromNamedResource(ResourceName name, std::string_view type,
                                        const ResourceModule* module)
{
    Release();
    const auto bytes = FindResource(module, name, type);
    if (!bytes || bytes->empty())
        return false;
    return LoadFromMemory(*bytes);
}

bool SmartBitmap::LoadFromMemory(std::span<const uint8_t> bytes)
{
    // The bytes must not be a view of this object's own buffer, which is freed here before the
    // copy is made.
    Release();
    if (bytes.empty())
        return false;
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    auto image = std::make_shared<wxImage>();
    {
        // A failed load is the caller's answer, never a message to the user or the log.
        wxLogNull quiet;
        wxMemoryInputStream stream(copy.data(), copy.size());
        if (!image->LoadFile(stream, wxBITMAP_TYPE_ANY) || !image->IsOk())
            return false;
    }
    m_bytes = std::move(copy);
    m_image = std::move(image);
    return true;
}

void SmartBitmap::Release()
{
    // This drops only the object's own share; pictures handed out by GetImage stay valid.
    m_image.reset();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    // The cached bitmap must go too: NaturalBitmap checks only whether it is valid and would
    // otherwise draw the previous picture.
    m_natural = wxBitmap();
}

const wxBitmap& SmartBitmap::NaturalBitmap()
{
    // Callers check m_image first, since it is dereferenced here.
    if (!m_natural.IsOk())
        m_natural = wxBitmap(*m_image);
    return m_natural;
}

void SmartBitmap::DrawInRect(const wxRect& rect, wxDC& dc)
{
    DrawInBox(rect.x, rect.y, rect.width, rect.height, dc);
}

void SmartBitmap::DrawPart(int x, int y, const wxRect& source, wxDC& dc)
{
    if (!m_image)
        return;
    // GetSubImage needs a rectangle inside the picture. For a 16 by 16 picture, a source at (-5,
    // 0) sized 20 by 10 is cut to (0, 0) sized 15 by 10 and drawn 5 pixels further right.
    const wxRect part = source.Intersect(wxRect(0, 0, m_image->GetWidth(), m_image->GetHeight()));
    if (part.IsEmpty())
        return;
    // The piece keeps its place relative to the source's corner when the source sticks out.
    dc.DrawBitmap(wxBitmap(m_image->GetSubImage(part)), x + part.x - source.x, y + part.y - source.y, true);
}

void SmartBitmap::DrawInBox(int x, int y, int width, int height, wxDC& dc)
{
    if (!m_image || width <= 0 || height <= 0)
        return;
    if (width == m_image->GetWidth() && height == m_image->GetHeight()) {
        dc.DrawBitmap(NaturalBitmap(), x, y, true);
        return;
    }
    dc.DrawBitmap(wxBitmap(m_image->Scale(width, height, wxIMAGE_QUALITY_BILINEAR)), x, y, true);
}

void SmartBitmap::DrawAt(int x, int y, wxDC& dc)
{
    if (!m_image)
        return;
    dc.DrawBitmap(NaturalBitmap(), x, y, true);
}

bool SmartBitmap::DrawToGraphics(cairo_t* graphics)
{
    // Having nothing to draw counts as success; false is kept for cairo errors.
    if (!m_image || !graphics)
        return true;
    const int width = m_image->GetWidth();
    const int height = m_image->GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error object rather than null, and it is released like a normal
        // surface.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so each row is found by the stride and not by width times four.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rgb = m_image->GetData();
    const unsigned char* alpha = m_image->HasAlpha() ? m_image->GetAlpha() : nullptr;
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(row) * stride);
        for (int column = 0; column < width; ++column) {
            const size_t index = static_cast<size_t>(row) * width + column;
            uint32_t a = alpha ? alpha[index] : 255;
            // A pixel in the mask colour becomes fully transparent, whatever its alpha was.
            if (m_image->HasMask() && rgb[index * 3] == m_image->GetMaskRed() &&
                rgb[index * 3 + 1] == m_image->GetMaskGreen() && rgb[index * 3 + 2] == m_image->GetMaskBlue())
                a = 0;
            // Cairo keeps premultiplied colours.
            const uint32_t r = rgb[index * 3] * a / 255;
            const uint32_t g = rgb[index * 3 + 1] * a / 255;
            const uint32_t b = rgb[index * 3 + 2] * a / 255;
            out[column] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo must be told that the pixels were written directly, before the surface is used as a
    // source.
    cairo_surface_mark_dirty(surface);
    // Save and restore keep the caller's own source pattern in place after the paint.
    cairo_save(graphics);
    cairo_set_source_surface(graphics, surface, 0, 0);
    cairo_paint(graphics);
    cairo_restore(graphics);
    cairo_surface_destroy(surface);
    return cairo_status(graphics) == CAIRO_STATUS_SUCCESS;
}

} // namespace Zelk::App

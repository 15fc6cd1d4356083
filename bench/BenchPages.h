#pragma once

// For the drawing benchmarks: the screen a page canvas is made compatible with, and a one-page PDF
// file of the content drawn, to hand the same page to mutool (the page's media box, optionally
// more page entries such as a crop box, and the content uncompressed).
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DeviceContext.h"

namespace ZelkBench {

// A screen of the resolution, with a surface of one pixel.
class ScreenDevice final : public Zelk::IDeviceContext
{
public:
    explicit ScreenDevice(int32_t dpi) : m_dpi(dpi) {}
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override
    {
        return cap == Zelk::DeviceCap::LogPixelsX || cap == Zelk::DeviceCap::LogPixelsY ? m_dpi : 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }

private:
    int32_t m_dpi;
    Zelk::CairoSurface m_surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)};
};

inline void WriteOnePagePdf(const std::string& path, float width, float height, const std::string& content,
                            const std::string& extraPageEntries = "")
{
    char mediaBox[64];
    std::snprintf(mediaBox, sizeof mediaBox, "[0 0 %.3f %.3f]", width, height);
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + mediaBox + " " + extraPageEntries +
            " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t table = file.size();
    file += "xref\n0 5\n0000000000 65535 f\r\n";
    for (size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        file += line;
    }
    file += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << file;
}

} // namespace ZelkBench

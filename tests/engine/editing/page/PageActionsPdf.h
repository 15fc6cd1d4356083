#pragma once

// The file of the page-action tests: a green square clipped by a rectangle and two overlapping
// 4 x 4 pictures, Im1 red at [100 0 0 100 0 0] and Im2 blue at [100 0 0 100 50 50], on a page of
// 200 x 200 points (turned by 90 degrees unless told otherwise).
#include <filesystem>
#include <string>

#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// The content of the fixture page; the green square comes first, then Im1, then Im2.
inline std::string PageActionsContent()
{
    return "q 10 10 80 80 re W n 0 1 0 rg 0 0 100 100 re f Q\n"
           "q 100 0 0 100 0 0 cm /Im1 Do Q\n"
           "q 100 0 0 100 50 50 cm /Im2 Do Q\n";
}

// A file of one page of the content, with Im1 (red) and Im2 (blue) as its pictures.
inline std::filesystem::path PageActionsPdf(const std::filesystem::path& folder, const std::string& content,
                                            const std::string& pageEntries = "/Rotate 90")
{
    auto solid = [](char r, char g, char b) {
        std::string samples;
        for (int i = 0; i < 16; ++i)
            samples += std::string{r, g, b};
        return samples;
    };
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + pageEntries +
                         " /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>");
    pdf.SetStream(4, "", content);
    const std::string image = "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8";
    pdf.SetStream(5, image, solid('\xff', 0, 0));
    pdf.SetStream(6, image, solid(0, 0, '\xff'));
    const std::filesystem::path path = folder / "page-actions.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace ZelkTest

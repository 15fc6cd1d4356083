#pragma once

// Documents of text for the text block and iterator tests: pages of Courier lines (every
// character 6 points wide at size 10, so that symbol edges fall on whole points), written as
// files and opened.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

constexpr float kCourierAdvance = 6.0f;

// One line of text at a place.
struct CourierLine
{
    float x;
    float y;
    std::string text;
};

// A file of pages of 300 × 800, each with its lines (none: a page without text), in Courier 10.
inline std::filesystem::path CourierPdf(const std::filesystem::path& path,
                                        const std::vector<std::vector<CourierLine>>& pages)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (size_t p = 0; p < pages.size(); ++p) {
        const int number = 10 + 2 * static_cast<int>(p);
        std::string content;
        for (const CourierLine& line : pages[p]) {
            char place[64];
            std::snprintf(place, sizeof place, "%.2f %.2f Td ", line.x, line.y);
            content += "BT /F1 10 Tf " + std::string(place) + "(" + line.text + ") Tj ET\n";
        }
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Contents " +
                                  std::to_string(number + 1) +
                                  " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        pdf.SetStream(number + 1, "", content);
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace ZelkTest

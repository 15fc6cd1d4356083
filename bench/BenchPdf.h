#pragma once

// A one-page PDF file of the content given, for the drawing benchmarks to hand the same page to
// mutool: the page's media box, optionally a crop box, and the content uncompressed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ZelkBench {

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

#pragma once

// A small PDF file whose pages show a label and their number ("A1", "A2", ...), so that
// pdftotext tells which page of which file ended up where.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/PdfBuilder.h"

namespace ZelkTest {

inline void WriteNumberedPdf(const std::filesystem::path& path, const std::string& label, int pages)
{
    PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        const int page = 4 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        builder.SetObject(page,
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 "
                          "3 0 R >> >> /Contents " +
                              std::to_string(page + 1) + " 0 R >>");
        builder.SetStream(page + 1, "",
                          "BT /F1 24 Tf 20 100 Td (" + label + std::to_string(i + 1) + ") Tj ET");
    }
    builder.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    builder.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::ofstream(path, std::ios::binary) << builder.Build("/Root 1 0 R");
}

} // namespace ZelkTest

#pragma once

// The fonts that pdffonts lists for a file, as a second opinion on what our font layer reads:
// one row per font with its name, type, encoding, whether it is embedded and has a ToUnicode
// map, and the object that holds it (0 for a direct font dictionary).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"

namespace ZelkTest {

struct ListedFont
{
    std::string name;
    std::string type; // "TrueType", "Type 1C", "CID TrueType", "Type 3" ...
    bool embedded = false;
    uint32_t object = 0;
    std::string encoding; // "WinAnsi", "Identity-H", "90ms-RKSJ-H" ...
    bool unicode = false; // the font has a ToUnicode map
    bool subset = false;  // pdffonts' "sub": the name carries a subset tag
};

// pdffonts' rows for the file, with the pages from first to last when given (0: all pages).
inline std::vector<ListedFont> PdfFonts(const std::string& path, const std::string& password = "",
                                        int firstPage = 0, int lastPage = 0)
{
    std::vector<std::string> arguments{"pdffonts", "-upw", password};
    if (firstPage > 0)
        arguments.insert(arguments.end(), {"-f", std::to_string(firstPage), "-l", std::to_string(lastPage)});
    arguments.push_back(path);
    std::vector<ListedFont> fonts;
    const ProcessResult listing = RunProcess(arguments);
    std::istringstream lines(listing.output);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string word; words >> word;)
            columns.push_back(word);
        // name, the type's words, encoding, emb, sub, uni, then the object number and generation
        // or "[none]" for a direct font dictionary
        if (columns.size() < 7)
            continue;
        if (columns.back() == "[none]")
            columns.back() = "0", columns.push_back("0");
        if (columns.size() < 8)
            continue;
        const size_t n = columns.size();
        ListedFont font{columns[0],
                        columns[1],
                        columns[n - 5] == "yes",
                        static_cast<uint32_t>(std::stoul(columns[n - 2])),
                        columns[n - 6],
                        columns[n - 3] == "yes"};
        font.subset = columns[n - 4] == "yes";
        for (size_t i = 2; i + 6 < n; ++i)
            font.type += " " + columns[i];
        fonts.push_back(font);
    }
    return fonts;
}

} // namespace ZelkTest

#pragma once

// The encrypted files of the outside corpus as its MANIFEST.tsv lists them, with the user and
// owner passwords it records ("(empty)" the empty password, "(unknown)" none known).
#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace ZelkTest {

struct EncryptedCorpusEntry
{
    std::string file; // relative to the corpus folder
    std::optional<std::string> user, owner;

    std::string Path() const { return std::string(ZELK_CORPUS_DIR) + "/" + file; }
    // The file name with every character other than [A-Za-z0-9] as _, for test names.
    std::string TestName() const
    {
        std::string name = file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

inline void PrintTo(const EncryptedCorpusEntry& entry, std::ostream* out)
{
    *out << entry.file;
}

// The files carrying any of the tags (such as "enc-r5") whose user password is known.
inline std::vector<EncryptedCorpusEntry> EncryptedCorpusFiles(const std::vector<std::string>& tags)
{
    auto password = [](const std::string& text) -> std::optional<std::string> {
        if (text == "(unknown)")
            return std::nullopt;
        return text == "(empty)" ? std::string() : text;
    };
    std::vector<EncryptedCorpusEntry> files;
    std::ifstream manifest(std::string(ZELK_CORPUS_DIR) + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');)
            columns.push_back(column);
        if (columns.size() < 7 || !password(columns[5]))
            continue;
        const std::string fileTags = "," + columns[4] + ",";
        for (const std::string& tag : tags) {
            if (fileTags.find("," + tag + ",") != std::string::npos) {
                files.push_back({columns[0], password(columns[5]), password(columns[6])});
                break;
            }
        }
    }
    return files;
}

} // namespace ZelkTest

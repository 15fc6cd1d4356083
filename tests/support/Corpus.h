#pragma once

// The outside corpus of PDF files as its MANIFEST.tsv lists them: one record per file with
// the columns the tests look at, and a name for each file that a test name can carry.
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/TestPaths.h"

namespace ZelkTest {

struct CorpusFile
{
    std::string file;          // relative to the corpus folder
    std::string tags;          // comma separated
    std::string userPassword;  // as listed: "" not encrypted, "(empty)", "(unknown)" or the text
    std::string ownerPassword; // as listed, the same way
    std::string qpdfCheck;     // ok, warnings or errors
    std::string pages;         // the page count pdfinfo gives (other notes for some files)
    std::string testName;      // the file name with every other character than [A-Za-z0-9] as _

    bool HasTag(const std::string& tag) const
    {
        return ("," + tags + ",").find("," + tag + ",") != std::string::npos;
    }
    bool IsEncrypted() const { return !userPassword.empty(); }
    // A password as listed, as the text to type: none when it is unknown, "" for "(empty)".
    static std::optional<std::string> Password(const std::string& listed)
    {
        if (listed == "(unknown)")
            return std::nullopt;
        return listed == "(empty)" ? std::string() : listed;
    }
};

// Test output names the file rather than dumping the record's bytes.
inline void PrintTo(const CorpusFile& entry, std::ostream* out)
{
    *out << entry.file;
}

inline std::string CorpusFolder()
{
    return ZELK_CORPUS_DIR;
}

inline std::string CorpusPath(const CorpusFile& entry)
{
    return CorpusFolder() + "/" + entry.file;
}

// Every file of the manifest, in its order; empty when the corpus is not there.
inline std::vector<CorpusFile> CorpusFiles()
{
    std::vector<CorpusFile> files;
    std::ifstream in(CorpusFolder() + "/MANIFEST.tsv");
    std::string line;
    std::map<std::string, size_t> columns;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t'))
            cells.push_back(cell);
        if (columns.empty()) {
            for (size_t i = 0; i < cells.size(); ++i)
                columns[cells[i]] = i;
            continue;
        }
        auto get = [&](const char* name) {
            auto at = columns.find(name);
            return at != columns.end() && at->second < cells.size() ? cells[at->second] : std::string();
        };
        CorpusFile entry{
            get("file"),  get("tags"), get("user_password"), get("owner_password"), get("qpdf_check"),
            get("pages"), ""};
        for (char c : entry.file)
            entry.testName += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        files.push_back(entry);
    }
    return files;
}

// A sample of the corpus in which every tag of the manifest appears: in the manifest's order,
// each file that carries a tag no file before it in the sample carries. For checks that the
// corpus test already makes of every file, and that need each kind of file once.
inline std::vector<CorpusFile> CorpusFilesCoveringEveryTag()
{
    std::vector<CorpusFile> sample;
    std::set<std::string> covered;
    for (const CorpusFile& entry : CorpusFiles()) {
        bool adds = false;
        std::stringstream split(entry.tags);
        for (std::string tag; std::getline(split, tag, ',');)
            adds |= !tag.empty() && covered.insert(tag).second;
        if (adds)
            sample.push_back(entry);
    }
    return sample;
}

} // namespace ZelkTest

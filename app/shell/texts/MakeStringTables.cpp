// Build step: reads the six language files of this folder and the review list of long captions
// (review.tsv), refuses them unless every rule of the UI text tables holds, and writes the C++
// source of the constant tables. It reports how many rows
// of each translation still hold the English text.
//
//   zelk_make_string_tables <folder of the language files> <output .cpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/core/texts/TextTableFile.h"
#include "app/shell/core/texts/TextTableRules.h"

using namespace Zelk::App;

namespace {

// The text as the contents of a u"" literal: printable ASCII as it stands, everything else as an
// escape, so that the source's own encoding never matters.
std::string CxxLiteralContents(std::u16string_view text)
{
    // Walks UTF-16 code units, not characters; only the surrogate branch consumes two units in one
    // pass. The branch order matters, because the quote and the backslash are themselves printable
    // ASCII and have to be caught before that test.
    std::string literal;
    // The longest escape is a backslash, U and eight digits, 11 bytes with the terminating null.
    char escape[16];
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            literal += "\\n";
        } else if (c == u'\r') {
            literal += "\\r";
        } else if (c == u'"' || c == u'\\') {
            // Left bare, a quote would end the generated literal early and a backslash would start
            // an escape.
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            literal += static_cast<char>(c);
        } else if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
                   text[i + 1] < 0xe000) {
            // Joins a high and a low surrogate into one code point; the ++i steps over the low one
            // so that the loop does not emit it again. For D83D DE00: 0x3D << 10 is 0xF400, plus
            // 0x200 plus 0x10000 gives 0x1F600, written as \U0001F600.
            const uint32_t codePoint = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
            std::snprintf(escape, sizeof escape, "\\U%08X", codePoint);
            literal += escape;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            literal += escape;
        }
    }
    return literal;
}

// Returns the bytes unchanged, since binary mode keeps line ends untranslated. An empty file
// counts as read: inserting nothing sets the fail bit of buffer, not of in, so the result is true
// with empty contents.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return !in.bad();
}

} // namespace

// Exits with 2 for a wrong call, 1 for any unreadable, faulty or unwritable file and 0 on success,
// so a build can stop on nonzero. The output is touched only after every check has passed.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zelk_make_string_tables <folder of the language files> <output .cpp>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path output = argv[2];

    std::vector<TextFile> files;
    // Parse faults are collected over all files before giving up, so one run shows them all; a
    // file that cannot be opened ends the run at once.
    bool readable = true;
    // The position in kLanguageFileNames becomes the index into files, entries and tables, and
    // later the language number in the generated switch. Reordering the names therefore renumbers
    // the languages.
    for (const std::string_view language : kLanguageFileNames) {
        const std::filesystem::path path = folder / language;
        std::string contents;
        if (!ReadWholeFile(path, contents)) {
            std::cerr << path.string() << ": cannot be read\n";
            return 1;
        }
        files.push_back(ParseTextFile(contents));
        for (const std::string& fault : files.back().faults) {
            std::cerr << path.string() << ": " << fault << "\n";
            readable = false;
        }
    }
    std::string reviewContents;
    if (!ReadWholeFile(folder / kReviewListName, reviewContents)) {
        std::cerr << (folder / kReviewListName).string() << ": cannot be read\n";
        return 1;
    }
    const ReviewList review = ParseReviewList(reviewContents);
    for (const std::string& fault : review.faults) {
        std::cerr << (folder / kReviewListName).string() << ": " << fault << "\n";
        readable = false;
    }
    if (!readable)
        return 1;

    std::vector<std::vector<LocalizedStringEntry>> entries;
    std::vector<TextTableView> tables;
    for (const TextFile& file : files)
        entries.push_back(file.Entries());
    for (size_t i = 0; i < files.size(); ++i)
        tables.push_back({kLanguageFileNames[i], entries[i], files[i].CountFallbackRows()});
    const std::vector<std::string> faults = CheckTextTables(tables, review.rows);
    // Appending an empty path adds the trailing separator, so "texts" becomes "texts/" and the
    // fault text continues it directly.
    for (const std::string& fault : faults)
        std::cerr << (folder / "").string() << fault << "\n";
    if (!faults.empty())
        return 1;

    std::ostringstream source;
    source << "// Made by zelk_make_string_tables from the language files of app/shell/texts; edit those.\n"
              "#include \"app/shell/core/texts/StringTables.h\"\n\n"
              "namespace Zelk::App {\n\nnamespace {\n";
    // The language name is pasted into a C++ identifier as well as used as a file name, so it may
    // hold only characters valid in an identifier.
    for (size_t i = 0; i < files.size(); ++i) {
        source << "\nconstexpr LocalizedStringEntry kTable_" << kLanguageFileNames[i] << "[] = {\n";
        // The length written is that of the UTF-16 text, not of its escaped spelling: a line break
        // counts as 1 although the literal shows two characters.
        for (const TextFileRow& row : files[i].rows)
            source << "    {" << row.id << "u, {u\"" << CxxLiteralContents(row.text) << "\", "
                   << row.text.size() << "}},\n";
        source << "};\n";
    }
    source << "\n} // namespace\n\n"
              "std::span<const LocalizedStringEntry> StringTableOf(int32_t language)\n{\n"
              "    switch (language) {\n";
    // Starts at 1 because table 0 is the default case, which also answers every language number
    // outside the list.
    for (size_t i = 1; i < files.size(); ++i)
        source << "    case " << i << ": return kTable_" << kLanguageFileNames[i] << ";\n";
    source << "    default: return kTable_" << kLanguageFileNames[0]
           << ";\n    }\n}\n\n"
              "} // namespace Zelk::App\n";

    // Written beside the target and renamed over it, so that a failed run leaves no half a file.
    const std::filesystem::path temporary = output.string() + ".new";
    {
        // The enclosing block closes the stream before the rename, which some platforms refuse for
        // an open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source.str();
        // Flushing brings out errors still hidden in the buffer, such as a full disk; an earlier
        // failed write leaves the stream failed and is caught here too.
        if (!out.flush()) {
            std::cerr << temporary.string() << ": cannot be written\n";
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::cerr << output.string() << ": " << error.message() << "\n";
        return 1;
    }

    // These counts are information only: untranslated rows do not change the exit code.
    for (size_t i = 1; i < files.size(); ++i)
        std::cout << "UI texts " << kLanguageFileNames[i] << ": " << files[i].CountFallbackRows() << " of "
                  << files[i].rows.size() << " rows hold the English text until translated\n";
    return 0;
}

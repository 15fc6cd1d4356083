#pragma once

// PdfFixture: builds small PDF files byte by byte for the reader's tests, keeping track of the
// offsets (counted from the "%PDF-" header, as cross-reference sections count them) so that a
// test can state the one thing it breaks and leave everything else well formed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZelkTest {

class PdfFixture
{
public:
    // Starts the file with the junk, then the header line.
    explicit PdfFixture(std::string_view header = "%PDF-1.4\n", std::string_view junk = {})
    {
        m_bytes.append(junk);
        m_headerPos = m_bytes.size();
        m_bytes.append(header);
        // Binary comment, as writers add, and padding so that every fixture is 256 bytes or more.
        m_bytes.append("%\xE2\xE3\xCF\xD3\n");
        m_bytes.append(std::string(256, ' '));
        m_bytes.append("\n");
    }

    // Offset of the next byte, counted from the header.
    uint64_t Offset() const { return m_bytes.size() - m_headerPos; }

    PdfFixture& Append(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    // "num gen obj" LF, the body, LF "endobj" LF; records and returns the object's offset.
    uint64_t Object(uint32_t number, std::string_view body, uint16_t generation = 0)
    {
        uint64_t at = Offset();
        m_offsets[number] = at;
        m_generations[number] = generation;
        m_bytes += std::to_string(number) + " " + std::to_string(generation) + " obj\n";
        m_bytes.append(body);
        m_bytes += "\nendobj\n";
        return at;
    }

    // A stream object with a direct Length and the data unfiltered.
    uint64_t Stream(uint32_t number, std::string_view dictEntries, std::string_view data)
    {
        std::string body =
            "<</Length " + std::to_string(data.size()) + std::string(dictEntries) + ">>\nstream\n";
        body.append(data);
        body += "\nendstream";
        return Object(number, body);
    }

    // An object stream holding the bodies under their numbers, unfiltered.
    uint64_t ObjectStream(uint32_t number, const std::vector<std::pair<uint32_t, std::string>>& objects,
                          std::string_view extraEntries = {})
    {
        std::string pairs;
        std::string bodies;
        for (const auto& [n, body] : objects) {
            pairs += std::to_string(n) + " " + std::to_string(bodies.size()) + " ";
            bodies += body + "\n";
        }
        std::string dict = "/Type/ObjStm/N " + std::to_string(objects.size()) + "/First " +
                           std::to_string(pairs.size()) + std::string(extraEntries);
        return Stream(number, dict, pairs + bodies);
    }

    // A classic section listing the recorded objects of the given numbers (grouped into
    // subsections of consecutive numbers, with the free entry 0 first when withZero), then
    // "trailer" and the dictionary entries. Returns the offset of "xref".
    uint64_t ClassicSection(const std::vector<uint32_t>& numbers, std::string_view trailerEntries,
                            bool withZero = true, std::string_view eol = " \n")
    {
        uint64_t at = Offset();
        m_bytes += "xref\n";
        std::vector<std::pair<uint32_t, std::string>> lines;
        if (withZero)
            lines.push_back({0, Entry(0, 65535, 'f', eol)});
        for (uint32_t n : numbers)
            lines.push_back({n, Entry(m_offsets.at(n), m_generations.at(n), 'n', eol)});
        for (size_t i = 0; i < lines.size();) {
            size_t j = i + 1;
            while (j < lines.size() && lines[j].first == lines[j - 1].first + 1)
                ++j;
            m_bytes += std::to_string(lines[i].first) + " " + std::to_string(j - i) + "\n";
            for (size_t k = i; k < j; ++k)
                m_bytes += lines[k].second;
            i = j;
        }
        m_bytes += "trailer\n<<" + std::string(trailerEntries) + ">>\n";
        return at;
    }

    // One 20-byte (with the default end of line) classic entry.
    static std::string Entry(uint64_t offset, uint16_t generation, char type, std::string_view eol = " \n")
    {
        char line[32];
        std::snprintf(line, sizeof line, "%010llu %05u %c", static_cast<unsigned long long>(offset),
                      static_cast<unsigned>(generation), type);
        return std::string(line) + std::string(eol);
    }

    // One row of a cross-reference stream with the widths w0, w1, w2 (big-endian fields).
    static std::string Row(std::vector<int> widths, std::vector<uint64_t> fields)
    {
        std::string row;
        for (size_t i = 0; i < widths.size(); ++i)
            for (int b = widths[i] - 1; b >= 0; --b)
                row += static_cast<char>((fields[i] >> (8 * b)) & 0xFF);
        return row;
    }

    // Rows of type 1 (widths 1 4 2) for the recorded objects of the given numbers.
    std::string InUseRows(const std::vector<uint32_t>& numbers) const
    {
        std::string rows;
        for (uint32_t n : numbers)
            rows += Row({1, 4, 2}, {1, m_offsets.at(n), m_generations.at(n)});
        return rows;
    }

    // A cross-reference stream object (unfiltered) with the rows and the dictionary entries,
    // which must name W, Size and Index as the rows need. Returns its offset.
    uint64_t XrefStream(uint32_t number, std::string_view rows, std::string_view entries)
    {
        return Stream(number, "/Type/XRef" + std::string(entries), rows);
    }

    // "startxref", the offset, "%%EOF".
    PdfFixture& StartXref(uint64_t offset)
    {
        m_bytes += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
        return *this;
    }

    uint64_t OffsetOf(uint32_t number) const { return m_offsets.at(number); }
    const std::string& Bytes() const { return m_bytes; }
    std::string& Bytes() { return m_bytes; }

    // Writes the bytes to a new file in a private temporary folder and returns its path.
    std::string Write(std::string_view name = "fixture.pdf") const { return WriteFile(m_bytes, name); }

    static std::string WriteFile(std::string_view bytes, std::string_view name = "fixture.pdf")
    {
        static int counter = 0;
        std::filesystem::path path = Folder() / (std::to_string(++counter) + "-" + std::string(name));
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // A temporary folder of this test process, made on first use.
    static std::filesystem::path Folder()
    {
        static std::filesystem::path folder = [] {
            std::string pattern = (std::filesystem::temp_directory_path() / "zelk-reader-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                std::abort();
            return std::filesystem::path(pattern);
        }();
        static const bool cleanup = [] {
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            });
            return true;
        }();
        (void)cleanup;
        return folder;
    }

private:
    std::string m_bytes;
    size_t m_headerPos = 0;
    std::map<uint32_t, uint64_t> m_offsets;
    std::map<uint32_t, uint16_t> m_generations;
};

} // namespace ZelkTest

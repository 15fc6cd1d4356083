#pragma once

// Writes small PDF files for tests: numbered objects given as text, a correct classic
// cross-reference table and a trailer. Enough for fixtures that peers such as qpdf read.
#include <cstdio>
#include <map>
#include <string>

namespace ZelkTest {

class PdfBuilder
{
public:
    // The object's body (what lies between "N 0 obj" and "endobj"), written with generation 0.
    void SetObject(int number, std::string body) { m_objects[number] = std::move(body); }

    // A stream object: the dictionary's entries (without Length) and the stored bytes.
    void SetStream(int number, const std::string& entries, const std::string& data)
    {
        SetObject(number, "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                              data + "\nendstream");
    }

    // The whole file; the trailer's entries other than Size are given.
    std::string Build(const std::string& trailerEntries) const
    {
        std::string file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        int size = m_objects.empty() ? 1 : m_objects.rbegin()->first + 1;
        std::map<int, size_t> offsets;
        for (const auto& [number, body] : m_objects) {
            offsets[number] = file.size();
            file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        size_t table = file.size();
        file += "xref\n0 " + std::to_string(size) + "\n";
        for (int number = 0; number < size; ++number) {
            char line[24];
            auto found = offsets.find(number);
            if (found == offsets.end())
                std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, number == 0 ? 65535 : 0);
            else
                std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", found->second);
            file += line;
        }
        file += "trailer\n<< /Size " + std::to_string(size) + " " + trailerEntries + " >>\nstartxref\n" +
                std::to_string(table) + "\n%%EOF\n";
        return file;
    }

private:
    std::map<int, std::string> m_objects;
};

// Bytes as a PDF hexadecimal string.
inline std::string HexString(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text + ">";
}

} // namespace ZelkTest

#include "engine/interactive/signatures/FileRevisions.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEof = "%%EOF";
constexpr int64_t kBlockSize = 65536;
// The longest text between "startxref" and its "%%EOF" that still counts as one trailer end:
// blanks, up to twenty digits, an end of line and perhaps a comment.
constexpr size_t kTrailerTail = 256;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

} // namespace

std::vector<int64_t> FindRevisionEnds(CPDF_File& file)
{
    std::vector<int64_t> ends;
    const std::vector<uint64_t> offsets = file.Get_Xref_Offsets();
    const std::set<uint64_t> sections(offsets.begin(), offsets.end());
    const uint64_t header = static_cast<uint64_t>(std::max(0, file.GetHeaderOffset()));
    CDisk_File& disk = file.GetDiskFile();
    const int64_t size = disk.GetSize();
    // Each block reaches far enough past its end to hold a whole trailer tail, so that a
    // "startxref" near its end is read with its number and "%%EOF".
    const int64_t reach = static_cast<int64_t>(kStartXref.size() + kTrailerTail);
    std::string block;
    for (int64_t at = 0; at < size; at += kBlockSize) {
        const int64_t count = std::min(kBlockSize + reach, size - at);
        block.resize(static_cast<size_t>(count));
        int64_t got = 0;
        if (!disk.ReadAt(block.data(), count, at, got) || got != count)
            return {};
        for (size_t found = block.find(kStartXref); found != std::string::npos && found < kBlockSize;
             found = block.find(kStartXref, found + 1)) {
            size_t i = found + kStartXref.size();
            while (i < block.size() && IsBlank(block[i]))
                ++i;
            const size_t digits = i;
            uint64_t value = 0;
            while (i < block.size() && block[i] >= '0' && block[i] <= '9' && i - digits < 19)
                value = value * 10 + static_cast<uint64_t>(block[i++] - '0');
            if (i == digits)
                continue;
            const size_t eof = block.find(kEof, i);
            if (eof == std::string::npos || eof - i > kTrailerTail)
                continue;
            // The reader takes startxref as counted from the header; a file whose header starts
            // at 0 has one reading.
            if (sections.count(value + header) == 0 && sections.count(value) == 0)
                continue;
            ends.push_back(at + static_cast<int64_t>(eof + kEof.size()));
        }
    }
    return ends;
}

} // namespace Zelk

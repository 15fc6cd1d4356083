// The print verb's choice of printer, read from files' content: signatures, ZIP packages by their
// directory, UTF-8 text, and what no printer takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell/ShellPrint.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Platform;

namespace {

// ZIP numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void Put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
// The low half goes first as well, so 0x04034B50 comes out as 50 4B 03 04, the "PK" that starts a
// ZIP file.
void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A ZIP file of stored (uncompressed) entries, each named and holding its name as content; the
// checksums are left 0, which the directory walk does not read.
std::string Zip(const std::vector<std::string>& names)
{
    std::string out;
    std::string directory;
    for (const std::string& name : names) {
        // Taken before the entry is written, because the directory must point at the entry's
        // header. After "mimetype", with 30 header bytes, 8 of name and 8 of content, the next
        // entry starts at 46.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(name.size()));
        Put32(out, static_cast<uint32_t>(name.size()));
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);
        // The first copy is the header's name field and the second is the content, which is why
        // both sizes and the name length are name.size().
        out += name + name;

        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, static_cast<uint32_t>(name.size()));
        Put32(directory, static_cast<uint32_t>(name.size()));
        Put16(directory, static_cast<uint32_t>(name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, while the size of out is still the place
    // where the directory will begin.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single file.
    Put16(out, static_cast<uint32_t>(names.size()));
    Put16(out, static_cast<uint32_t>(names.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

PrintRoute RouteOf(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return PrintRoute::None;
    // Only the descriptor is handed over, so the file's name cannot take part in the choice.
    const PrintRoute route = PrintRouteOf(fd);
    ::close(fd);
    return route;
}

} // namespace

TEST(ShellPrint, ChoosesThePrinterFromTheContent)
{
    ZelkTest::ScratchFolder folder("shellprint");
    const struct
    {
        const char* name; // also the file's name, which never decides
        // Contents that need their NUL bytes are built with an explicit length, since a plain
        // literal stops at the first one: "h" holds just three bytes. The literal in "u.sh" is
        // split because the E of ELF would otherwise be read as another hex digit of \x7F.
        std::string content;
        PrintRoute route;
    } cases[] = {
        {"a.doc", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", PrintRoute::Scheduler},
        {"b.pdf", "%!PS-Adobe-3.0\n", PrintRoute::Scheduler},
        {"c.bin", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), PrintRoute::Office},
        {"d.txt", "{\\rtf1\\ansi hello}", PrintRoute::Office},
        {"e", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), PrintRoute::Office},
        {"f", "\xFF\xD8\xFF\xE0", PrintRoute::Office},
        {"g", "GIF89a\x01\x00", PrintRoute::Office},
        {"h", "BM\x36\x00", PrintRoute::Office},
        {"i", std::string("II*\0\x08\0\0\0", 8), PrintRoute::Office},
        {"j", std::string("MM\0*\0\0\0\x08", 8), PrintRoute::Office},
        {"k.odt", Zip({"mimetype", "content.xml"}), PrintRoute::Office},
        {"l.docx", Zip({"word/document.xml", "[Content_Types].xml"}), PrintRoute::Office},
        {"m.zip", Zip({"readme.txt", "mimetype.txt"}), PrintRoute::None},
        {"n.docx", "PK\x03\x04 broken", PrintRoute::None},
        {"o.pdf", "Plain text, one line\r\n\tand an indented one: \xC3\xA4\xE2\x82\xAC\n",
         PrintRoute::OfficeText},
        {"p", "", PrintRoute::OfficeText},
        {"q.txt", "latin-1 \xE4 is not UTF-8", PrintRoute::None},
        {"r.txt", std::string("a NUL\0inside", 12), PrintRoute::None},
        {"s.txt", "\xED\xA0\x80 a surrogate", PrintRoute::None},
        {"t.txt", "\xC0\xAF overlong", PrintRoute::None},
        {"u.sh",
         "\x7F"
         "ELF\x02\x01\x01",
         PrintRoute::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelkTest::WriteFile(folder / c.name, c.content);
        EXPECT_EQ(RouteOf(folder / c.name), c.route);
    }
    // A stored document checks the route beyond the minimal packages that Zip builds.
    EXPECT_EQ(RouteOf(std::filesystem::path(ZELK_TEST_SOURCE_DIR) / "app/operations/fixtures/report.docx"),
              PrintRoute::Office);

    // A long text whose last character is cut by the end of what is read is still text.
    std::string longText(64 * 1024 - 1, 'a');
    // After 65535 letters, the first of the euro sign's three bytes is the last byte of the first
    // 64 KiB and the other two lie beyond it. A broken sequence inside the text, as in "q.txt",
    // gives None instead.
    longText += "\xE2\x82\xAC tail";
    ZelkTest::WriteFile(folder / "long.txt", longText);
    EXPECT_EQ(RouteOf(folder / "long.txt"), PrintRoute::OfficeText);
}

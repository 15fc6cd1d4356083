// Revisions are counted by the trailers the reader followed, each ending at its "%%EOF": a
// linearized file's first-page trailer and a hybrid file's stream section add none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interactive/signatures/FileRevisions.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::vector<int64_t> RevisionEnds(const std::filesystem::path& path)
{
    CriticalSection lock;
    CPDF_File file(&lock);
    file.Load(WidePath(path));
    return FindRevisionEnds(file);
}

} // namespace

TEST(FileRevisions, EachFollowedTrailerEndsOneRevision)
{
    const std::filesystem::path corpus = ZELK_CORPUS_DIR;
    struct Case
    {
        const char* file;
        size_t revisions;
    };
    const std::vector<Case> cases = {
        {"mozilla_pdf.js/issue13269.pdf", 1},                                  // linearized
        {"mozilla_pdf.js/issue20324.pdf", 1},                                  // linearized, hybrid
        {"MatthiasValvekens_pyHanko/minimal-hybrid-xref.pdf", 2},              // hybrid, one update
        {"MatthiasValvekens_pyHanko/minimal-signed-twice-no-sig-type.pdf", 3}, // signed twice
        {"MatthiasValvekens_pyHanko/pades-lta-dss-indirect-arrs-test-2.pdf", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<int64_t> ends = RevisionEnds(corpus / c.file);
        EXPECT_EQ(ends.size(), c.revisions);
        // The last revision ends at the file's last "%%EOF".
        const std::string bytes = ReadFile(corpus / c.file);
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back(), static_cast<int64_t>(bytes.rfind("%%EOF") + 5));
    }
}

TEST(FileRevisions, AnUpdateAddsARevisionAndStrayTrailersDoNot)
{
    ScratchFolder folder("revisions");
    const std::string base = UnsignedFixture("adbe.pkcs7.detached");
    struct Case
    {
        const char* what;
        std::string bytes;
        size_t revisions;
    };
    const std::vector<Case> cases = {
        {"one revision", base, 1},
        {"an update", AppendUpdate(base), 2},
        {"two updates", AppendUpdate(AppendUpdate(base)), 3},
        // A trailer's text that the reader never followed (it points at no section).
        {"a stray trailer", UnsignedFixture("adbe.pkcs7.detached", "/Note (startxref 9\n%%EOF) "), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "file.pdf", c.bytes);
        EXPECT_EQ(RevisionEnds(folder / "file.pdf").size(), c.revisions);
    }
}

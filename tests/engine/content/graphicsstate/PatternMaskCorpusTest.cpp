// Pages of corpus files painted with shading patterns, soft masks and transparency groups placed
// by Do, drawn as elements at a low resolution beside mutool's drawing of the same page: all but
// a small share of the pixels match.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageObjects.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kDpi = 36;

struct CorpusCase
{
    const char* file;
    // The share of pixels, in thousandths, allowed to differ from mutool's beyond the tolerance.
    int allowedPerMille;
};

class PatternMaskCorpus : public ::testing::TestWithParam<CorpusCase>
{
};

TEST_P(PatternMaskCorpus, FirstPageMatchesMutool)
{
    const std::string path = CorpusFolder() + "/" + GetParam().file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    ScratchFolder folder("pattern-mask-corpus");
    const std::filesystem::path copy = folder / "page.pdf";
    std::filesystem::copy_file(path, copy);
    std::unique_ptr<OpenFile> open = Open(copy.string());
    const std::vector<uint32_t> pages = PageObjectsWithContents(open->file);
    ASSERT_FALSE(pages.empty());
    LoadedContentPage page(copy, pages.front());
    ASSERT_TRUE(page.page);
    const auto* box = ObjectCast<PDFObjectArray>(page.page->Get("MediaBox"));
    ASSERT_TRUE(box);
    Rectangle media;
    media.Set(*box);
    page.Load();
    const Picture ours = DrawElementsPicture(page.root, static_cast<int>(media.Width()),
                                             static_cast<int>(media.Height()), kDpi);
    const Picture theirs = MutoolPicture(copy, kDpi);
    std::string where;
    const int unmatched =
        UnmatchedPixels(ours, theirs, std::filesystem::path(GetParam().file).stem().string(), where);
    const int total = ours.width * ours.height;
    ASSERT_GT(total, 0);
    EXPECT_LE(unmatched * 1000 / total, GetParam().allowedPerMille)
        << unmatched << " of " << total << ": " << where;
}

INSTANTIATE_TEST_SUITE_P(Files, PatternMaskCorpus,
                         // A stitched gradient in an Oklab DeviceN space: its three bands show as
                         // pdftoppm shows them, where mutool draws them nearly flat.
                         ::testing::Values(CorpusCase{"mozilla_pdf.js/issue17065.pdf", 30},
                                           // Text under soft-masked groups; the glyph edges differ.
                                           CorpusCase{"mozilla_pdf.js/bug1885505.pdf", 10},
                                           CorpusCase{"mozilla_pdf.js/issue6769_no_matrix.pdf", 0},
                                           CorpusCase{"mozilla_pdf.js/coons-allflags-withfunction.pdf", 0}),
                         [](const auto& info) {
                             std::string name = std::filesystem::path(info.param.file).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

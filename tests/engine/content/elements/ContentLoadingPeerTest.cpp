// Content loaded into page elements and drawn beside mutool's drawing of the same page: colours
// and matrices saved and restored by q and Q at several levels, path clips (W and W*, with n and
// with a fill) and a text clip over paths painted before and after them, and inline images (colour
// and stencil mask). The pictures are kept as PNG files when they differ.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;

namespace {

constexpr int kDpi = 144;

struct PeerScene
{
    const char* name;
    const char* content;
    const char* resources = "<< >>";
};

void PrintTo(const PeerScene& scene, std::ostream* out)
{
    *out << scene.name;
}

const PeerScene kScenes[] = {
    {"SaveAndRestoreNest",
     "1 0 0 rg 0 0.5 0 RG 3 w "
     "q 2 0 0 2 10 10 cm 0 0 1 rg 0 0 10 10 re f "
     "  q 0 1 0 rg 1 0 0 1 12 0 cm 0 0 8 8 re f 0.5 0 0 0.5 0 20 cm 0 0 1 0 k 0 0 16 16 re b Q "
     "  30 0 10 10 re f Q "
     "60 10 20 20 re B "
     "q 0.7071 0.7071 -0.7071 0.7071 100 40 cm 0.2 0.4 0.6 RG 6 w [4 2] 0 d -15 0 m 15 0 l S Q "
     "0 70 m 120 70 l S"},
    {"PathClipsOverPaths",
     "0.9 0.9 0.2 rg 0 0 120 90 re f "
     "q 20 10 m 100 10 l 60 80 l h W n 0 0.5 1 rg 0 0 120 50 re f 1 0 0 RG 2 w 0 60 m 120 20 l S Q "
     "q 5 50 m 45 50 l 45 85 l 5 85 l h 15 60 m 35 60 l 35 75 l 15 75 l h W* f "
     "1 0 1 rg 0 40 60 50 re f Q "
     "q 0 0.6 0 rg 80 50 30 30 re W f 0.2 g 70 40 50 50 re f Q "
     "0 0 0 RG 1 w 0 0 m 120 90 l S"},
    // A path before the text is not clipped, the ones after it are clipped to the glyphs of both
    // runs, until the Q. The runs start on whole device pixels, where mutool puts the glyphs of a
    // clip.
    {"TextClipOverPaths",
     "0.9 0.8 0.2 rg 0 0 120 30 re f "
     "q BT /F1 64 Tf 7 Tr 4 18 Td (Z) Tj 1 0 0 1 52 18 Tm (k) Tj ET 0 0 1 rg 0 0 120 90 re f "
     "1 0 0 rg 0 50 120 10 re f Q "
     "0 0.6 0 rg 100 70 15 15 re f",
     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"},
    // A 4 × 3 RGB picture (hex data) and a stencil mask painted in the fill colour, placed by cm.
    {"InlineImages",
     "0.9 g 0 0 120 90 re f "
     "q 64 0 0 48 4 4 cm BI /W 4 /H 3 /CS /RGB /BPC 8 /F /AHx ID "
     "ff0000 00ff00 0000ff ffffff 000000 ffff00 00ffff ff00ff 808080 c04000 0040c0 40c000>\nEI Q "
     "0.2 0.3 0.9 rg q 40 0 0 40 74 40 cm BI /W 8 /H 8 /IM true /BPC 1 /F /AHx ID "
     "00 7e 42 5a 5a 42 7e 00>\nEI Q"},
};

class ContentLoadingPeer : public ::testing::TestWithParam<PeerScene>
{
};

TEST_P(ContentLoadingPeer, DrawsAsMutoolDraws)
{
    const PeerScene& scene = GetParam();
    ScratchFolder folder(std::string("content-peer-") + scene.name);
    ContentPageLayout layout;
    layout.content = scene.content;
    layout.resources = scene.resources;
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, ContentPagePdf(layout));
    const Picture ours = ContentPicture(pdf, layout.width, layout.height, kDpi, folder / "ours.png");
    EXPECT_TRUE(std::filesystem::exists(folder / "ours.png"));
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, MutoolPicture(pdf, kDpi), scene.name, where), 0) << "see " << where;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ContentLoadingPeer, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

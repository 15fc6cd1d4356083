// Soft masks drawn through pages whose content paints a red square under an ExtGState with an
// SMask: the mask of a white, black or transparent group, a transfer function clamped at both
// ends, the transfer kept when the mask is saved, and a gradient mask beside mutool's drawing.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kSize = 100;
constexpr int kDpi = 72;

// A page painting a red square 20 20 60 60 under /GS0, whose SMask is object 5 with the given
// S and TR entries, its group object 6 a form over the page painting the group content.
std::string MaskedPage(const std::string& kind, const std::string& transfer, const std::string& group,
                       const std::string& groupEntries = "/Group << /S /Transparency /CS /DeviceRGB >>")
{
    ContentPageLayout layout;
    layout.width = kSize;
    layout.height = kSize;
    layout.content = "/GS0 gs 1 0 0 rg 20 20 60 60 re f";
    layout.resources = "<< /ExtGState << /GS0 << /Type /ExtGState /SMask 5 0 R >> >> >>";
    layout.objects[5] = "<< /Type /Mask /S /" + kind + " /G 6 0 R " + transfer + " >>";
    layout.objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] " + groupEntries + " /Length " +
                      std::to_string(group.size()) + " >>\nstream\n" + group + "\nendstream";
    return ContentPagePdf(layout);
}

Picture DrawPage(const std::filesystem::path& pdf)
{
    LoadedContentPage page(pdf);
    page.Load();
    return DrawElementsPicture(page.root, kSize, kSize, kDpi);
}

// The RGB of the picture's pixel (x, y), y from the top.
uint32_t RgbAt(const Picture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return uint32_t{picture.bytes[at]} << 16 | uint32_t{picture.bytes[at + 1]} << 8 | picture.bytes[at + 2];
}

TEST(SoftMask, GroupsPassOrHideTheElement)
{
    struct Case
    {
        const char* name;
        std::string kind;
        std::string transfer;
        std::string group;
        uint32_t centre; // the middle of the square
    } cases[] = {
        {"white-luminosity", "Luminosity", "", "1 g 0 0 100 100 re f", 0xFF0000},
        {"black-luminosity", "Luminosity", "", "0 g 0 0 100 100 re f", 0xFFFFFF},
        {"transparent-alpha", "Alpha", "", "", 0xFFFFFF},
        {"opaque-alpha", "Alpha", "", "0 g 0 0 100 100 re f", 0xFF0000},
        // Black lifted to 1.5 by the transfer function: clamped to 1, the square passes.
        {"transfer-above-one", "Luminosity",
         "/TR << /FunctionType 2 /Domain [0 1] /C0 [1.5] /C1 [1.5] /N 1 >>", "0 g 0 0 100 100 re f",
         0xFF0000},
        // White pushed to -0.2: clamped to 0, the square is hidden.
        {"transfer-below-zero", "Luminosity",
         "/TR << /FunctionType 2 /Domain [0 1] /C0 [-0.2] /C1 [-0.2] /N 1 >>", "1 g 0 0 100 100 re f",
         0xFFFFFF},
        // Half the page white: the square shows only where the mask is.
        {"half-white", "Luminosity", "", "1 g 0 0 50 100 re f", 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("softmask-") + c.name);
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, MaskedPage(c.kind, c.transfer, c.group));
        const Picture picture = DrawPage(pdf);
        EXPECT_EQ(RgbAt(picture, 40, 50), c.centre);
        EXPECT_EQ(RgbAt(picture, 5, 5), 0xFFFFFFu); // outside the square
        if (std::string(c.name) == "half-white") {
            EXPECT_EQ(RgbAt(picture, 70, 50), 0xFFFFFFu);
        }
    }
}

TEST(SoftMask, LoadsItsEntriesAndASavedMaskKeepsTheTransfer)
{
    ScratchFolder folder("softmask-save");
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, MaskedPage("Luminosity",
                              "/BC [0.5] /TR << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>",
                              "1 g 0 0 100 100 re f"));
    LoadedContentPage page(pdf);
    page.Load();
    ASSERT_EQ(page.root.Count(), 1);
    auto* element = dynamic_cast<GraphicsObject*>(page.root.At(0));
    ASSERT_TRUE(element);
    const std::shared_ptr<SoftMask>& mask = element->GetState().softMask;
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->IsLuminosity());
    EXPECT_TRUE(mask->GetGroup());
    EXPECT_TRUE(mask->GetBackdrop());
    EXPECT_TRUE(mask->HasTransfer());

    // Saved: the mask it was loaded as, transfer function and all.
    const std::unique_ptr<PDFObject> saved = mask->Save(page.open->file);
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(page.open->file.LoadObjByRef(*reference).get());
    ASSERT_TRUE(dictionary);
    EXPECT_TRUE(dictionary->Get("TR"));
    EXPECT_TRUE(dictionary->Get("BC"));
}

TEST(SoftMask, AGradientMaskMatchesMutool)
{
    ScratchFolder folder("softmask-gradient");
    const auto pdf = folder / "page.pdf";
    ContentPageLayout layout;
    layout.width = kSize;
    layout.height = kSize;
    layout.content = "0 0 1 rg 0 0 100 100 re f /GS0 gs 1 0 0 rg 10 10 80 80 re f";
    layout.resources = "<< /ExtGState << /GS0 << /Type /ExtGState /SMask 5 0 R >> >> >>";
    layout.objects[5] = "<< /Type /Mask /S /Luminosity /G 6 0 R >>";
    const std::string group = "/Sh0 sh";
    layout.objects[6] =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] >> >> >> "
        "/Length " +
        std::to_string(group.size()) + " >>\nstream\n" + group + "\nendstream";
    WriteFile(pdf, ContentPagePdf(layout));
    const Picture ours = DrawPage(pdf);
    const Picture theirs = MutoolPicture(pdf, kDpi);
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, theirs, "softmask-gradient", where, 24), 0) << where;
    // The left of the square is nearly all blue, the right nearly all red.
    EXPECT_LT(RgbAt(ours, 12, 50) >> 16, 60u);
    EXPECT_GT(RgbAt(ours, 87, 50) >> 16, 200u);
}

} // namespace
} // namespace Zelk

// Pictures read for a page drawn once (an export) wait undecoded until they are drawn and let
// their pixels go once drawn; a picture drawn again, drawn by anything else or asked for its
// samples is decoded and kept. Every drawing gives the pixels a picture decoded at once gives.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/content/images/ReducedDecode.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/content/images/ImageElementSupport.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kSide = 8;

// An 8 × 8 RGB picture of Flate data in a colour of its own per sample, with an 8 × 8 soft mask
// (object 6) of levels of its own per sample.
PdfBuilder MaskedPicturePage()
{
    std::string colours, levels;
    for (int i = 0; i < kSide * kSide; ++i) {
        colours += SampleBytes({i * 4 % 256, 255 - i * 3 % 256, i * 37 % 256});
        levels += SampleBytes({i * 53 % 256});
    }
    const auto flate = [](const std::string& bytes) {
        return FlateEncode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 6);
    };
    PdfBuilder pdf = ImagePage(kSide, kSide);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceRGB /SMask 6 0 R /Filter /FlateDecode",
                  flate(colours));
    pdf.SetStream(6,
                  "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceGray /Filter /FlateDecode",
                  flate(levels));
    return pdf;
}

// The picture drawn over a page of side × side pixels.
Pixels Draw(ImageDocument& document, const std::shared_ptr<XObjectImage>& image, int side = kSide)
{
    const auto size = static_cast<float>(side);
    RasterImage element(CAString("Im0"), image, document.State(Matrix(size, 0, 0, size, 0, 0)));
    return DrawPage(side, side, [&](const DrawContext& context) { element.Draw(context); });
}

// What each step does to a picture loaded for a page drawn once: whether it is drawn inside
// the export's scope, whether the picture waits afterwards and how many decodes the step took.
struct Step
{
    const char* what;
    enum Kind
    {
        DrawnForExport,
        DrawnForView,
        Asked
    } kind;
    bool waitingAfter;
    int decodes;
};

TEST(DecodeWhenDrawn, APictureIsDecodedForEachDrawingUntilItIsWantedAgain)
{
    ScratchFolder folder("decode-when-drawn");
    const PdfBuilder pdf = MaskedPicturePage();
    ImageDocument eager(folder, pdf, "eager.pdf");
    const Pixels expected = Draw(eager, eager.Image());
    ASSERT_EQ(expected.argb.size(), static_cast<size_t>(kSide * kSide));

    const std::vector<std::vector<Step>> cases = {
        {{"first export drawing", Step::DrawnForExport, true, 1},
         {"second export drawing keeps it", Step::DrawnForExport, false, 1},
         {"third draws what is kept", Step::DrawnForExport, false, 0}},
        {{"drawn for the view", Step::DrawnForView, false, 1},
         {"kept for the export drawing", Step::DrawnForExport, false, 0}},
        {{"asked for its samples", Step::Asked, false, 1},
         {"kept for the export drawing", Step::DrawnForExport, false, 0}},
        {{"first export drawing", Step::DrawnForExport, true, 1},
         {"asked after it let its pixels go", Step::Asked, false, 1},
         {"kept for the export drawing", Step::DrawnForExport, false, 0}},
    };
    int run = 0;
    for (const std::vector<Step>& steps : cases) {
        ImageDocument document(folder, pdf, "waiting-" + std::to_string(run++) + ".pdf");
        std::shared_ptr<XObjectImage> image;
        {
            const DecodeWhenDrawnScope exported;
            const int64_t before = XObjectImage::GetDecodeCount();
            image = document.Image();
            ASSERT_TRUE(image);
            EXPECT_TRUE(image->IsWaitingToBeDrawn());
            // Only the soft mask is decoded with the loading.
            EXPECT_EQ(XObjectImage::GetDecodeCount() - before, 1);
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int64_t before = XObjectImage::GetDecodeCount();
            if (step.kind == Step::Asked) {
                const ImageSamples* samples = image->GetSamples();
                ASSERT_TRUE(samples && samples->GetImage());
                EXPECT_EQ(samples->GetImage()->GetWidth(), static_cast<uint32_t>(kSide));
            } else {
                std::optional<DecodeWhenDrawnScope> exported;
                if (step.kind == Step::DrawnForExport)
                    exported.emplace();
                const Pixels drawn = Draw(document, image);
                EXPECT_EQ(drawn.argb, expected.argb);
            }
            EXPECT_EQ(image->IsWaitingToBeDrawn(), step.waitingAfter);
            EXPECT_EQ(XObjectImage::GetDecodeCount() - before, step.decodes);
        }
    }
}

// A 1-bit picture over the budget of held pixels (lowered for the test), read for a small
// drawing, drawn small twice (and so kept) and then large: it is read again for the large
// drawing and draws as a picture read at once for it does.
TEST(DecodeWhenDrawn, AKeptPictureDrawnLargerIsReadAgainAndDrawn)
{
    constexpr int kBits = 64;
    std::string bits(kBits * kBits / 8, '\0');
    for (int y = 0; y < kBits; ++y)
        for (int x = 0; x < kBits; ++x)
            if ((x / 8 + y / 8) % 2 == 0)
                bits[static_cast<size_t>(y) * (kBits / 8) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    PdfBuilder pdf = ImagePage(kSide, kSide);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width 64 /Height 64 /BitsPerComponent 1 "
                  "/ColorSpace /DeviceGray /Filter /FlateDecode",
                  FlateEncode(std::span(reinterpret_cast<const uint8_t*>(bits.data()), bits.size()), 6));
    struct Lowered
    {
        Lowered() { SetImagePixelBudget(256); }
        ~Lowered() { SetImagePixelBudget(0); }
    } lowered;
    ScratchFolder folder("decode-when-drawn-larger");
    constexpr int kSmall = 4;
    constexpr int kLarge = 32;
    ImageDocument eager(folder, pdf, "eager.pdf");
    const Pixels expected = Draw(eager, eager.Image(), kLarge);

    ImageDocument document(folder, pdf, "waiting.pdf");
    const DecodeWhenDrawnScope exported;
    std::shared_ptr<XObjectImage> image;
    {
        const DrawnSizeScope small(DrawnSize{kSmall, kSmall});
        image = document.Image();
    }
    ASSERT_TRUE(image && image->IsWaitingToBeDrawn());
    Draw(document, image, kSmall);
    EXPECT_TRUE(image->IsWaitingToBeDrawn());
    Draw(document, image, kSmall);
    EXPECT_FALSE(image->IsWaitingToBeDrawn());
    const Pixels large = Draw(document, image, kLarge);
    EXPECT_EQ(large.argb, expected.argb);
    EXPECT_FALSE(image->IsWaitingToBeDrawn());
}

} // namespace
} // namespace Zelk

// Threads that ask for one image at once (pages drawn side by side that share it) get one
// picture, decoded once: a thread that finds the image being decoded waits for that decode.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/images/XObjectImage.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/content/images/ImageElementSupport.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

TEST(SharedDecode, ThreadsAskingForOneImageAtOnceShareOneDecode)
{
    // Large enough that every thread asks while the first still decodes.
    const int side = 1500;
    std::string samples(static_cast<size_t>(side) * side * 3, '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>(i * 7 % 251);
    ScratchFolder folder("shared-decode");
    PdfBuilder pdf = ImagePage(100, 100);
    pdf.SetStream(
        5,
        "/Type /XObject /Subtype /Image /Width 1500 /Height 1500 /BitsPerComponent 8 "
        "/ColorSpace /DeviceRGB /Filter /FlateDecode",
        FlateEncode(std::span(reinterpret_cast<const uint8_t*>(samples.data()), samples.size()), 1));
    ImageDocument document(folder, pdf);

    const int threads = 6;
    std::vector<std::shared_ptr<XObjectImage>> images(threads);
    std::latch start(threads);
    const int64_t before = XObjectImage::GetDecodeCount();
    {
        std::vector<std::jthread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] {
                start.arrive_and_wait();
                images[static_cast<size_t>(i)] = document.Image();
            });
    }
    EXPECT_EQ(XObjectImage::GetDecodeCount() - before, 1);
    ASSERT_TRUE(images[0] && images[0]->GetSamples() && images[0]->GetSamples()->GetImage());
    for (const auto& image : images)
        EXPECT_EQ(image, images[0]);
    EXPECT_EQ(images[0]->GetSamples()->GetImage()->GetWidth(), 1500u);
}

} // namespace
} // namespace Zelk

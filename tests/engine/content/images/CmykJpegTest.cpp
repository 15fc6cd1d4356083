#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

using Cmyk = std::array<int, 4>;
using Rgb = std::array<int, 3>;

// Four patches, left to right, top to bottom, none close to its own complement.
const std::array<Cmyk, 4> kPatches = {
    {{200, 50, 10, 0}, {0, 180, 220, 20}, {30, 30, 30, 160}, {255, 0, 0, 0}}};

Cmyk Complement(const Cmyk& value)
{
    return {255 - value[0], 255 - value[1], 255 - value[2], 255 - value[3]};
}

Rgb NaiveRgb(const Cmyk& value)
{
    Rgb rgb;
    for (int i = 0; i < 3; ++i)
        rgb[i] = (255 - value[i]) * (255 - value[3]) / 255;
    return rgb;
}

int Distance(const Rgb& a, const Rgb& b)
{
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// A page of 16 x 16 points showing the JPEG as a 16 x 16 DeviceCMYK image, with or without the
// Decode array that undoes stored inversion.
std::string CmykPdf(const std::string& jpeg, bool decode)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(
        3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 16 16] /Resources << /XObject << /Im 5 0 R >> >> "
           "/Contents 4 0 R >>");
    pdf.SetStream(4, "", "q 16 0 0 16 0 0 cm /Im Do Q");
    pdf.SetStream(5,
                  std::string("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK "
                              "/BitsPerComponent 8 /Filter /DCTDecode") +
                      (decode ? " /Decode [1 0 1 0 1 0 1 0]" : ""),
                  jpeg);
    return pdf.Build("/Root 1 0 R");
}

} // namespace

// CMYK JPEGs hold their values either as they are or inverted (Adobe's way), and a PDF file
// undoes the inversion with its Decode array. The samples are the values as stored, so that the
// image's own Decode array gives the colours: the patches' values when file and data agree, their
// complements when they do not. mutool and pdftoppm render the same four files with those same
// colours, which shows that each fixture is what it claims and that no peer inverts on its own.
TEST(CmykJpeg, DecodeArrayOfTheImageGivesTheColoursPeersShow)
{
    ScratchFolder folder("cmyk-jpeg");
    std::vector<std::string> arguments = {
        "/usr/bin/python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_cmyk_jpegs.py",
        folder.Path().string()};
    for (const Cmyk& patch : kPatches)
        for (int value : patch)
            arguments.push_back(std::to_string(value));
    RunPeer(arguments);

    for (const char* stored : {"stored-inverted", "stored-plain"}) {
        for (bool decode : {true, false}) {
            SCOPED_TRACE(std::string(stored) + (decode ? " with Decode" : " without Decode"));
            const bool intended = decode == (std::string(stored) == "stored-inverted");
            const auto path = folder / (std::string(stored) + (decode ? "-decode.pdf" : ".pdf"));
            WriteFile(path, CmykPdf(ReadFile(folder / (std::string(stored) + ".jpg")), decode));

            auto opened = Open(path.string());
            auto samples = DecodeImageObject(opened->file, 5);
            ASSERT_TRUE(samples);
            ASSERT_EQ(samples->GetComponents(), 4);
            EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::CMYK);
            const std::span<const uint8_t> bytes = samples->GetSampleBytes();

            const std::string mutool = (folder / "mutool.ppm").string();
            RunPeer({"mutool", "draw", "-q", "-r", "72", "-o", mutool, path.string()});
            RunPeer({"pdftoppm", "-r", "72", "-singlefile", path.string(), (folder / "poppler").string()});
            const std::optional<Picture> renders[] = {ReadPnm(ReadFile(mutool)),
                                                      ReadPnm(ReadFile(folder / "poppler.ppm"))};

            for (size_t index = 0; index < kPatches.size(); ++index) {
                const int x = static_cast<int>(index % 2) * 8 + 4;
                const int y = static_cast<int>(index / 2) * 8 + 4;
                const Cmyk shown = intended ? kPatches[index] : Complement(kPatches[index]);
                const size_t at = (static_cast<size_t>(y) * 16 + x) * 4;
                for (int k = 0; k < 4; ++k) {
                    const int value = decode ? 255 - bytes[at + k] : bytes[at + k];
                    EXPECT_NEAR(value, shown[k], 3) << "patch " << index << " component " << k;
                }
                for (const std::optional<Picture>& render : renders) {
                    ASSERT_TRUE(render && render->width == 16 && render->components == 3);
                    const size_t pixel = (static_cast<size_t>(y) * 16 + x) * 3;
                    const Rgb seen = {render->bytes[pixel], render->bytes[pixel + 1],
                                      render->bytes[pixel + 2]};
                    EXPECT_LT(Distance(seen, NaiveRgb(shown)), Distance(seen, NaiveRgb(Complement(shown))))
                        << "patch " << index;
                }
            }
        }
    }
}

// Engine start-up installs the decoder into the stream filters.
TEST(ImageDecoderInstall, ResourceClassesInstallTheDecoder)
{
    RegisterEngineResourceClasses();
    ASSERT_TRUE(HasImageDataDecoder());
    ScratchFolder folder("install");
    RunPeer({"cjpeg", "-outfile", (folder / "a.jpg").string(), [&] {
                 WriteFile(folder / "a.pgm", PnmText(TestPicture(5, 3, 1)));
                 return (folder / "a.pgm").string();
             }()});
    auto samples = DecodeImageData(FileBytes(folder / "a.jpg"));
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->GetComponents(), 1);
}

// A decoder installed before the resource classes are first registered (a test's own) stays.
// Meaningful in a process of its own, as CTest runs each test.
TEST(ImageDecoderInstall, DecoderInstalledBeforeStays)
{
    SetImageDataDecoder([](std::span<const uint8_t>) { return ImageSamples::FromBytes(AsBytes("own")); });
    RegisterEngineResourceClasses();
    auto samples = DecodeImageData({});
    // The engine's own decoder goes back in, so that tests run after this one in the same
    // process still decode their JPEG and JPEG 2000 images.
    SetImageDataDecoder(EngineImageDataDecoder());
    ASSERT_TRUE(samples);
    EXPECT_EQ(Bytes(samples->GetSampleBytes()), "own");
}

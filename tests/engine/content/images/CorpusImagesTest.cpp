#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/images/PdfImagesListing.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

bool IsCoded(const ListedImage& image)
{
    return image.encoding == "jpeg" || image.encoding == "jpx";
}

// Whether pdfimages writes the image's samples as they are: a DeviceGray or DeviceRGB image
// without a Decode array (other spaces and Decode arrays go through its colour conversion).
bool WrittenAsDecoded(CPDF_File& file, uint32_t object)
{
    std::shared_ptr<PDFObject> loaded = file.LoadObjByRef(object, 0);
    const auto* stream = loaded ? ObjectCast<PDFObjectStream>(loaded.get()) : nullptr;
    if (!stream || stream->Get("Decode"))
        return false;
    const auto* space = ObjectCast<PDFObjectName>(stream->Get("ColorSpace"));
    return space && (space->GetName().EqualsText("DeviceGray") || space->GetName().EqualsText("DeviceRGB"));
}

class CorpusImages : public testing::TestWithParam<CorpusFile>
{
};

std::vector<CorpusFile> CodedImageFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (entry.HasTag("img-dct") || entry.HasTag("img-jpx"))
            files.push_back(entry);
    return files;
}

// Pixel comparisons with pdfimages are limited to this many images of a file, to keep the run
// short; sizes are checked for every image.
constexpr int kComparedPerFile = 4;

} // namespace

// Every JPEG and JPEG 2000 image of the corpus decodes to the size and component count that
// pdfimages lists for it, and DeviceGray and DeviceRGB ones to the samples pdfimages writes,
// within two levels (the same libraries, but other colour paths).
TEST_P(CorpusImages, DecodeAsPdfimagesShowsThem)
{
    const CorpusFile& entry = GetParam();
    const std::vector<ListedImage> images = ListImages(entry);
    if (std::none_of(images.begin(), images.end(), IsCoded))
        GTEST_SKIP() << "pdfimages lists no JPEG or JPEG 2000 image";
    const std::unique_ptr<OpenFile> opened = OpenCorpusFile(entry);
    if (!opened)
        GTEST_SKIP() << "password unknown";

    // The first image of each page in pdfimages' numbering, for extracting one page at a time.
    std::map<int, int> firstOnPage;
    for (const ListedImage& image : images)
        firstOnPage.emplace(image.page, image.number);

    ScratchFolder folder("corpus-images");
    std::set<uint32_t> seen;
    int compared = 0;
    for (const ListedImage& image : images) {
        const uint32_t object = ObjectOf(opened->file, image);
        if (!object || !IsCoded(image) || !seen.insert(object).second)
            continue;
        SCOPED_TRACE("object " + std::to_string(object));
        auto samples = DecodeImageObject(opened->file, object);
        // A damaged file may lose the data itself, as our reader recovers it, or hold data of
        // another size than its dictionary says (xobject-image.pdf: a 1 x 1 JPEG under a
        // 200 x 100 dictionary), which pdfimages lists as the dictionary's.
        if (entry.HasTag("damaged") &&
            (!samples || GetWidth(*samples) != image.width || GetHeight(*samples) != image.height))
            continue;
        ASSERT_TRUE(samples);
        EXPECT_EQ(GetWidth(*samples), image.width);
        EXPECT_EQ(GetHeight(*samples), image.height);
        EXPECT_EQ(samples->GetComponents(), image.components);
        if (!WrittenAsDecoded(opened->file, object) || compared >= kComparedPerFile)
            continue;
        ++compared;

        // pdfimages numbers a page's images from 0 when asked for that page alone.
        std::vector<std::string> arguments = {"pdfimages", "-f", std::to_string(image.page), "-l",
                                              std::to_string(image.page)};
        const auto passwords = PasswordOptions(entry);
        arguments.insert(arguments.end(), passwords.begin(), passwords.end());
        const std::string prefix = (folder / ("page" + std::to_string(image.page))).string();
        arguments.insert(arguments.end(), {CorpusPath(entry), prefix});
        if (!std::filesystem::exists(prefix + "-000.ppm") && !std::filesystem::exists(prefix + "-000.pgm"))
            RunPeer(arguments);
        char index[8];
        std::snprintf(index, sizeof index, "%03d", image.number - firstOnPage[image.page]);
        const std::string base = prefix + "-" + index;
        const std::optional<Picture> reference =
            ReadPnm(ReadFile(std::filesystem::exists(base + ".ppm") ? base + ".ppm" : base + ".pgm"));
        ASSERT_TRUE(reference);
        // pdfimages writes some grey images as RGB.
        std::vector<uint8_t> decoded(samples->GetSampleBytes().begin(), samples->GetSampleBytes().end());
        if (reference->components == 3 && samples->GetComponents() == 1) {
            decoded.clear();
            for (uint8_t grey : samples->GetSampleBytes())
                decoded.insert(decoded.end(), {grey, grey, grey});
        }
        ASSERT_EQ(reference->bytes.size(), decoded.size());
        EXPECT_LE(LargestDifference(decoded, reference->bytes), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusImages, testing::ValuesIn(CodedImageFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });

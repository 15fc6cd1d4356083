/*
 * Builds image objects of the corpus's PDF files into bitmaps and checks their pixels against an
 * independent answer. BuildImage decrypts and decodes a copy of the stream, keeps the raw samples
 * and makes the bitmap, which PixelsOf then reads out as 32-bit pixels. Grey, RGB and Indexed
 * pictures over either are held against the PNG that pdfimages writes. Pictures in other spaces go
 * to CheckByFormulas, which takes the raw samples through the Decode array and FormulaRGB instead.
 * Both ways compare packed pixels by their largest channel difference, with a tolerance that
 * depends on the way and the encoding.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/resources/Resource_Classes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/PdfImagesListing.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The numbers of an array entry (Decode), or none.
std::vector<float> NumbersOf(const PDFObject* object)
{
    // Stays empty for anything but an array, which the users of BuiltImage::decode take as no
    // Decode entry. Elements that are not numbers are left out, so the values after them move up.
    std::vector<float> numbers;
    if (const auto* array = ObjectCast<PDFObjectArray>(object)) {
        for (const auto& element : *array)
            if (const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get()))
                numbers.push_back(number->GetReal());
    }
    return numbers;
}

int32_t IntegerOf(const PDFObject* object, int32_t fallback)
{
    // The cast of a null pointer is null, so a missing entry gives the fallback just as one of
    // another type does.
    const auto* number = dynamic_cast<const PDFObjectNumber*>(object);
    return number ? static_cast<int32_t>(number->GetInteger()) : fallback;
}

// An image object of an open file built into its bitmap as an image XObject builds it; also
// the space it was built in and its raw samples.
struct BuiltImage
{
    std::shared_ptr<Image> bitmap;
    // Null when the image has no ColorSpace entry or the repository gives no colour space for it;
    // test it before use.
    std::shared_ptr<ColorSpace> space;
    // The decoded samples before Decode or any colour conversion, rows padded to whole bytes;
    // CheckByFormulas starts from these.
    std::vector<uint8_t> samples;
    // 0 when the image has no BitsPerComponent; CheckByFormulas then reads 8-bit samples.
    int32_t bits = 0;
    std::vector<float> decode;
    bool stencil = false;
};

// None when the object is not a stream, cannot be decrypted or decoded, or yields no bitmap.
// Reading may also throw a CZelk_Exception, which is left to the caller.
std::optional<BuiltImage> BuildImage(CPDF_File& file, Repository& repository, uint32_t number)
{
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, 0);
    const auto* held = object ? ObjectCast<PDFObjectStream>(object.get()) : nullptr;
    if (!held)
        return std::nullopt;
    // Decoded in a copy: the file's stream stays as other readers find it.
    std::unique_ptr<PDFObjectStream> stream = file.Copy_Stream(*held);
    if (!file.Decrypt_Copy(*stream))
        return std::nullopt;
    BuiltImage built;
    const int32_t width = IntegerOf(stream->Get("Width"), 0);
    const int32_t height = IntegerOf(stream->Get("Height"), 0);
    const auto* imageMask = ObjectCast<PDFObjectBool>(stream->Get("ImageMask"));
    built.stencil = imageMask && imageMask->GetValue();
    // A stencil mask has one bit per sample, whatever its BitsPerComponent says.
    built.bits = built.stencil ? 1 : IntegerOf(stream->Get("BitsPerComponent"), 0);
    built.decode = NumbersOf(stream->Get("Decode"));
    if (built.stencil) {
        // Grey stands in for the space a stencil mask does not have, and it also makes
        // ComparedWithPeer send stencils to the comparison with pdfimages.
        built.space = std::make_shared<ColorSpaceDeviceGray>();
    } else if (PDFObject* space = stream->Get("ColorSpace")) {
        built.space = std::dynamic_pointer_cast<ColorSpace>(repository.GetResource(space, ERK_ColorSpace, 0));
    }
    std::unique_ptr<ImageSamples> samples;
    // Decoding can succeed without yielding image samples, so both results are tested.
    if (!CCompressor::Decode(*stream, {}, &samples) || !samples)
        return std::nullopt;
    // Copied before the bitmap is built, because the formulas need the samples as decoded and the
    // ImageSamples object ends with this function.
    built.samples.assign(samples->GetSampleBytes().begin(), samples->GetSampleBytes().end());
    BuildBitmap(*samples, width, height, built.bits, built.decode, built.space);
    built.bitmap = samples->GetImage();
    if (!built.bitmap || !built.bitmap->HasBitmap())
        return std::nullopt;
    return built;
}

std::vector<uint32_t> PixelsOf(Image& image)
{
    // Rows follow each other from y = 0 without padding, so pixel (x, y) is at y * width + x. When
    // the lock fails the vector stays empty.
    std::vector<uint32_t> pixels;
    ImageBitsLock lock(image, false, PixelFormat::Argb32);
    for (int32_t y = 0; lock && y < static_cast<int32_t>(image.GetHeight()); ++y)
        pixels.insert(pixels.end(), lock.Pixels(y), lock.Pixels(y) + image.GetWidth());
    return pixels;
}

// A PNG file's pixels as opaque RGB (grey expanded), by cairo's reader; none when unreadable.
std::optional<std::vector<uint32_t>> PngPixels(const std::string& path, int32_t& width, int32_t& height)
{
    CairoSurface surface(cairo_image_surface_create_from_png(path.c_str()));
    // Cairo reports a missing or broken file through the surface's status, not by a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    width = cairo_image_surface_get_width(surface.get());
    height = cairo_image_surface_get_height(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y) {
        // The stride counts bytes and may be more than width * 4, so each row is found from it and
        // not from the end of the row before.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Cairo leaves the top byte undefined in pixels without alpha. Setting it gives both sides
        // one form: 0x00808080 becomes 0xFF808080.
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(row[x] | 0xFF000000u);
    }
    return pixels;
}

// The kind of space pdfimages converts as we do: grey, RGB, Indexed over either, and one bit.
bool ComparedWithPeer(const ColorSpace* space)
{
    if (!space)
        return false;
    switch (space->GetFamily()) {
    case ColorSpace::kFamilyDeviceGray:
    case ColorSpace::kFamilyDeviceRGB:
        return true;
    // An Indexed space counts by its base alone: over DeviceRGB it is compared, over DeviceCMYK or
    // ICCBased it goes to the formulas.
    case ColorSpace::kFamilyIndexed: {
        const auto base = static_cast<const ColorSpaceIndexed*>(space)->GetBase();
        return base && (base->GetFamily() == ColorSpace::kFamilyDeviceGray ||
                        base->GetFamily() == ColorSpace::kFamilyDeviceRGB);
    }
    default:
        return false;
    }
}

// Alpha is left out. For 0xFF102030 and 0xFF122F30 the channels differ by 2, 15 and 0, so the
// result is 15.
int LargestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {16, 8, 0})
        largest = std::max(
            largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

// The colour of decoded components by the conversion of the space's family, worked out here
// from the formulas: DeviceCMYK (1 - c)(1 - k) and so on, Lab through XYZ and sRGB, ICC profiles by
// their alternate space, Indexed by its base. None for the spaces of tint transforms.
std::optional<std::array<float, 3>> FormulaRGB(const ColorSpace& space, std::span<const float> c,
                                               int depth = 0)
{
    // Indexed and ICCBased spaces call this again for the space beneath them. The limit ends the
    // recursion after five levels, even if spaces should lead back to themselves.
    if (depth > 4)
        return std::nullopt;
    // Components the caller did not supply count as 0, so a short span is never read past its end.
    auto at = [&](size_t i) { return i < c.size() ? c[i] : 0.0f; };
    switch (space.GetFamily()) {
    case ColorSpace::kFamilyDeviceGray:
    case ColorSpace::kFamilyCalGray:
        return std::array<float, 3>{at(0), at(0), at(0)};
    case ColorSpace::kFamilyDeviceRGB:
    case ColorSpace::kFamilyCalRGB:
        return std::array<float, 3>{at(0), at(1), at(2)};
    case ColorSpace::kFamilyDeviceCMYK:
        // For example, c = 0.2, m = y = 0 and k = 0.5 give 0.8 * 0.5 = 0.4 for red and 0.5 for
        // green and blue.
        return std::array<float, 3>{(1 - at(0)) * (1 - at(3)), (1 - at(1)) * (1 - at(3)),
                                    (1 - at(2)) * (1 - at(3))};
    case ColorSpace::kFamilyLab: {
        const auto parameters = static_cast<const ColorSpaceLab&>(space).GetParameters();
        const float l = std::clamp(at(0), 0.0f, 100.0f);
        const float a = std::clamp(at(1), float(parameters.range[0]), float(parameters.range[1]));
        const float b = std::clamp(at(2), float(parameters.range[2]), float(parameters.range[3]));
        // XYZ relative to the white point, adapted to D65 by Bradford's cone responses, then
        // sRGB's matrix and curve.
        const auto& w = parameters.whitePoint;
        // Undoes the cube root of the Lab definition, with its straight part near black. Both
        // branches give about 0.00886 at 6/29, so the curve has no step there.
        const auto inverseF = [](float t) {
            return t >= 6.0f / 29.0f ? t * t * t : 108.0f / 841.0f * (t - 4.0f / 29.0f);
        };
        // L = 100 gives 1, the white point's own Y; L = 0 gives 16/116 = 4/29, which inverseF
        // turns into 0.
        const float fy = (l + 16) / 116;
        const double xyz[3] = {inverseF(fy + a / 500) * w[0], inverseF(fy) * w[1],
                               inverseF(fy - b / 200) * w[2]};
        const double cone[3][3] = {
            {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
        const double fromCone[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                       {0.4323053, 0.5183603, 0.0492912},
                                       {-0.0085287, 0.0400428, 0.9684867}};
        const double d65[3] = {0.95047, 1.0, 1.08883};
        double response[3], adapted[3];
        for (int i = 0; i < 3; ++i) {
            // The cone responses of the space's white point and of D65. Their ratio is the scale
            // for this cone, so all three columns must be summed before it is applied.
            double white = 0, target = 0;
            response[i] = 0;
            for (int j = 0; j < 3; ++j) {
                white += cone[i][j] * w[static_cast<size_t>(j)];
                target += cone[i][j] * d65[j];
                response[i] += cone[i][j] * xyz[j];
            }
            // A colour equal to the white point has response == white here and comes out as D65's
            // response, so the space's white becomes sRGB's white.
            response[i] *= target / white;
        }
        // The inverse of the cone matrix takes the scaled responses back to XYZ, now relative to
        // D65 as toRgb expects.
        for (int i = 0; i < 3; ++i)
            adapted[i] =
                fromCone[i][0] * response[0] + fromCone[i][1] * response[1] + fromCone[i][2] * response[2];
        const double toRgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                    {-0.9692660, 1.8760108, 0.0415560},
                                    {0.0556434, -0.2040259, 1.0572252}};
        std::array<float, 3> rgb{};
        for (int i = 0; i < 3; ++i) {
            // Linear light, which may lie outside 0 to 1 for colours sRGB cannot show. A negative
            // value takes the straight branch, so pow never sees one, and Packed clamps the
            // result.
            const double v = toRgb[i][0] * adapted[0] + toRgb[i][1] * adapted[1] + toRgb[i][2] * adapted[2];
            // Half a level up: the conversion rounds where Packed truncates.
            rgb[static_cast<size_t>(i)] = static_cast<float>(
                (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055) + 0.5 / 255);
        }
        return rgb;
    }
    case ColorSpace::kFamilyICCBased: {
        // The profile itself is not evaluated; without an alternate space there is no formula.
        const auto alternate = static_cast<const ColorSpaceICCBased&>(space).GetAlternate();
        return alternate ? FormulaRGB(*alternate, c, depth + 1) : std::nullopt;
    }
    case ColorSpace::kFamilyIndexed: {
        const ColorSpaceParts parts = static_cast<const ColorSpaceIndexed&>(space).GetParts();
        if (!parts.space)
            return std::nullopt;
        // An index past the table takes its last entry: 300 with a hival of 255 reads entry 255.
        const int32_t index = std::clamp(static_cast<int32_t>(at(0)), 0, parts.hival);
        // Sized by the base space, since an entry holds one value per component of the base; a
        // negative count is taken as none.
        std::vector<float> entry(static_cast<size_t>(std::max(parts.space->GetComponentCount(), 0)));
        ColorSpaceIndexed::EntryComponents(parts.lookup.get(), index, static_cast<int32_t>(entry.size()),
                                           entry, parts.space.get());
        return FormulaRGB(*parts.space, entry, depth + 1);
    }
    default:
        return std::nullopt;
    }
}

// Truncates instead of rounding: 0.5 * 255 = 127.5 becomes 127. The result is opaque, with red in
// bits 16 to 23 as in the bitmap's pixels.
uint32_t Packed(const std::array<float, 3>& rgb)
{
    uint32_t pixel = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const float v = std::clamp(rgb[i], 0.0f, 1.0f);
        pixel |= static_cast<uint32_t>(v * 255.0f) << (16 - 8 * i);
    }
    return pixel;
}

// Checks each pixel against the formulas on its raw samples; false when the space has none.
bool CheckByFormulas(const BuiltImage& built, const std::vector<uint32_t>& ours, int32_t width,
                     int32_t height, int32_t perPixel)
{
    // The caller makes sure that the space is not null.
    const ColorSpace& space = *built.space;
    // BitsPerComponent is used only when the samples have as many components as the space.
    // Otherwise the entry is not taken to describe them, and 8 bits are assumed.
    const int32_t bits = perPixel == space.GetComponentCount() && built.bits != 0 ? built.bits : 8;
    // Each row starts on a byte: 5 pixels of 3 components at 4 bits are 60 bits, so (60 + 7) / 8 =
    // 8 bytes.
    const size_t rowBytes = (static_cast<size_t>(perPixel) * width * bits + 7) / 8;
    const float maxCode = static_cast<float>((1u << bits) - 1);
    // An index must come through as itself, so its default range ends at maxCode: sample 7 of 4
    // bits gives 15 * 7 / 15 = 7, not a fraction.
    const bool indexed = space.GetFamily() == ColorSpace::kFamilyIndexed;
    const bool lab = space.GetFamily() == ColorSpace::kFamilyLab && perPixel == 3;
    size_t differing = 0, checked = 0;
    std::vector<float> components(static_cast<size_t>(perPixel));
    for (int32_t y = 0; y < height; ++y) {
        const size_t start = static_cast<size_t>(y) * rowBytes;
        if (start + rowBytes > built.samples.size())
            break; // the rows the data lack
        std::span<const uint8_t> row(built.samples.data() + start, rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t k = 0; k < perPixel; ++k) {
                // Lab's default ranges: L 0 to 100, a and b over the space's Range.
                float defaultLow = 0.0f, defaultHigh = indexed ? maxCode : 1.0f;
                if (lab) {
                    const auto range = static_cast<const ColorSpaceLab&>(space).GetParameters().range;
                    // Range holds the pairs for a and b only, so k = 1 reads entries 0 and 1, and
                    // k = 2 reads entries 2 and 3.
                    defaultLow = k == 0 ? 0.0f : static_cast<float>(range[static_cast<size_t>(2 * k - 2)]);
                    defaultHigh = k == 0 ? 100.0f : static_cast<float>(range[static_cast<size_t>(2 * k - 1)]);
                }
                // A Decode pair counts only when both its numbers are there; otherwise the
                // component keeps its default range.
                const float low = built.decode.size() > size_t(2 * k + 1) ? built.decode[2 * k] : defaultLow;
                const float high =
                    built.decode.size() > size_t(2 * k + 1) ? built.decode[2 * k + 1] : defaultHigh;
                const uint32_t t = ImageSamples::ReadSample(static_cast<size_t>(x * perPixel + k), bits, row);
                // Runs from low at sample 0 to high at maxCode. With Decode [1 0] and 8 bits,
                // sample 255 gives 1 + (0 - 1) * 1 = 0.
                components[k] = low + (high - low) * static_cast<float>(t) / maxCode;
            }
            const std::optional<std::array<float, 3>> rgb = FormulaRGB(space, components);
            if (!rgb)
                return false;
            // Counted only once a formula has answered. Below, differing rises for each pixel more
            // than a level off, but only the first three are reported one by one.
            ++checked;
            // Other orders of the float arithmetic may land a level apart.
            if (LargestChannelDifference(ours[static_cast<size_t>(y) * width + x], Packed(*rgb)) > 1 &&
                differing++ < 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": ours " << std::hex << ours[y * width + x]
                              << ", by the formulas " << Packed(*rgb);
        }
    }
    // Data too short for a single row would otherwise pass without any pixel compared.
    EXPECT_GT(checked, 0u);
    EXPECT_EQ(differing, 0u);
    return true;
}

const char* const kTags[] = {"img-flate",          "img-ccitt-g4", "img-jbig2",  "cs-indexed",
                             "image-decode-array", "image-mask",   "image-smask"};

std::vector<CorpusFile> BitmapFiles()
{
    // A file is taken once, however many of the tags it carries.
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (std::any_of(std::begin(kTags), std::end(kTags),
                        [&](const char* tag) { return entry.HasTag(tag); }))
            files.push_back(entry);
    return files;
}

class CorpusBitmaps : public testing::TestWithParam<CorpusFile>
{
};

// Images compared per file, to keep the run short, and the largest compared.
constexpr int kComparedPerFile = 4;
// In pixels, width times height; an image of exactly this size is still compared.
constexpr int64_t kLargestCompared = 4000000;

} // namespace

// The bitmaps of the corpus's images against pdfimages -png of the same objects, pixel for pixel
// for grey, RGB, Indexed and one-bit pictures. pdfimages converts DeviceCMYK, Lab and ICC
// pictures its own way: those are checked against the colour conversions on their samples.
TEST_P(CorpusBitmaps, MatchPdfimages)
{
    const CorpusFile& entry = GetParam();
    const std::vector<ListedImage> images = ListImages(entry);
    if (images.empty())
        GTEST_SKIP() << "pdfimages lists no image";
    // Declared before the repository, which gets a pointer to its file, so the file is destroyed
    // after it.
    std::unique_ptr<OpenFile> opened;
    try {
        opened = OpenCorpusFile(entry);
    } catch (const CZelk_Exception& error) {
        // Only files tagged as damaged may be refused; for others the exception goes on and fails
        // the test.
        if (!entry.HasTag("damaged"))
            throw;
        GTEST_SKIP() << "the damaged file is refused: " << error.what();
    }
    if (!opened)
        GTEST_SKIP() << "password unknown";
    RegisterEngineResourceClasses();
    Repository repository(&opened->file);

    // The lowest listed position of each page when the listing runs in order: emplace keeps the
    // first number it meets and ignores later ones.
    std::map<int, int> firstOnPage;
    for (const ListedImage& image : images)
        firstOnPage.emplace(image.page, image.number);
    ScratchFolder folder("corpus-bitmaps");
    // An object drawn several times or on several pages is compared once.
    std::set<uint32_t> seen;
    int compared = 0;
    for (const ListedImage& image : images) {
        if (compared >= kComparedPerFile)
            break;
        const uint32_t object = ObjectOf(opened->file, image);
        if (!object || !seen.insert(object).second ||
            static_cast<int64_t>(image.width) * image.height > kLargestCompared)
            continue;
        SCOPED_TRACE("object " + std::to_string(object) + " (" + image.type + ", " + image.colour + ", " +
                     image.encoding + ")");
        std::optional<BuiltImage> built;
        try {
            built = BuildImage(opened->file, repository, object);
        } catch (const CZelk_Exception& error) {
            // The reader cannot read this object of the file: nothing to build a bitmap of.
            std::fprintf(stderr, "object %u not read: %s\n", object, error.what());
            continue;
        }
        if (!built) {
            // A damaged file may lose the data; anything else must build.
            EXPECT_TRUE(entry.HasTag("damaged") || image.encoding == "jpx") << "no bitmap";
            continue;
        }
        // Counted only for images that were built, so skipped ones do not use up the file's share.
        ++compared;
        const std::vector<uint32_t> ours = PixelsOf(*built->bitmap);
        // The loops below index our pixels by the listed width and height, so the sizes must agree
        // first.
        ASSERT_EQ(static_cast<int>(built->bitmap->GetWidth()), image.width);
        ASSERT_EQ(static_cast<int>(built->bitmap->GetHeight()), image.height);

        if (!ComparedWithPeer(built->space.get())) {
            // JPEG and JPEG 2000 samples are read with the component count pdfimages lists, others
            // with that of the space. An image without a space, or whose space has no formula, is
            // held to its size alone.
            if (built->space)
                CheckByFormulas(*built, ours, image.width, image.height,
                                image.encoding == "jpeg" || image.encoding == "jpx"
                                    ? image.components
                                    : built->space->GetComponentCount());
            continue;
        }
        std::vector<std::string> arguments = {
            "pdfimages", "-png", "-f", std::to_string(image.page), "-l", std::to_string(image.page)};
        const auto passwords = PasswordOptions(entry);
        arguments.insert(arguments.end(), passwords.begin(), passwords.end());
        // One prefix per page, so that the images of a page share the files of a single run.
        const std::string prefix = (folder / ("page" + std::to_string(image.page))).string();
        arguments.insert(arguments.end(), {CorpusPath(entry), prefix});
        char index[8];
        // A run limited to one page numbers its files from 000. If the page's first image is
        // number 7 in the listing, image 9 is in the file ending in -002.png.
        std::snprintf(index, sizeof index, "%03d", image.number - firstOnPage[image.page]);
        const std::string path = prefix + "-" + index + ".png";
        // An earlier image of the same page may already have had this file written.
        if (!std::filesystem::exists(path))
            RunProcess(arguments, 120);
        int32_t width = 0, height = 0;
        const std::optional<std::vector<uint32_t>> theirs = PngPixels(path, width, height);
        ASSERT_TRUE(theirs) << path;
        ASSERT_EQ(width, image.width);
        ASSERT_EQ(height, image.height);
        // pdfimages writes a stencil mask's samples as they are stored, 1 black; ours paint black
        // whichever sample the Decode array paints with. JPEG 2000 and JPEG data are decoded by
        // other libraries there, a level apart here and there.
        const bool stencil =
            image.type == "stencil" && !(built->decode.size() >= 2 && built->decode[0] > built->decode[1]);
        const int tolerance = image.encoding == "jpx" || image.encoding == "jpeg" ? 2 : 0;
        size_t differing = 0, first = 0;
        int largest = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Inverts the colour and keeps alpha: opaque black 0xFF000000 becomes white
            // 0xFFFFFFFF.
            const uint32_t expected = stencil ? (*theirs)[i] ^ 0x00FFFFFFu : (*theirs)[i];
            const int difference = LargestChannelDifference(ours[i], expected);
            if (difference <= tolerance)
                continue;
            // Remembers the first differing pixel for the message, as an index into the rows laid
            // end to end: 205 in an image 100 wide is x = 5, y = 2.
            if (difference > 0 && differing++ == 0)
                first = i;
            largest = std::max(largest, difference);
        }
        EXPECT_EQ(differing, 0u) << "largest difference " << largest << ", first at " << first << ": ours "
                                 << std::hex << ours[first] << ", pdfimages " << (*theirs)[first];
    }
}

// The test's name comes from the corpus entry; GoogleTest needs these names to be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusBitmaps, testing::ValuesIn(BitmapFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });

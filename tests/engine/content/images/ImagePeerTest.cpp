// Images of the corpus drawn beside the peers: a few files of each image tag, each image placed
// alone on a page of its own (an incremental update appended to a copy of the file, so that the
// image's masks, colour spaces and filters stay as the file has them), drawn by us on an image
// canvas under the page's device matrix and by pdftoppm and mutool at the same scale. Pictures
// are shrunk to at most 160 points a side, so that the filters of the three differ a little: the
// pixels must find their colour nearby in the peer's picture within a tolerance, all but a few.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/xobjects/RasterImage.h"
#include "tests/engine/content/canvas/PeerPictures.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/FileChecks.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kFilesPerTag = 2;
constexpr float kLargestSide = 160.0f;
constexpr int kTolerance = 48;
// Pixels allowed to find no match, per thousand: where a picture's fine detail is shrunk, each
// renderer's filter averages it its own way.
constexpr int kUnmatchedPerMille = 30;

// What the page placing one image shows and how it is drawn.
struct PlacedImage
{
    std::string name;
    int width = 0; // the page, in points and pixels
    int height = 0;
    std::string content;   // the page's content
    std::string resources; // the page's resource dictionary
};

// The file's last startxref offset and its trailer's Size.
bool TrailerOf(const std::string& bytes, uint64_t& startxref, uint64_t& size)
{
    const size_t at = bytes.rfind("startxref");
    const size_t sizeAt = bytes.rfind("/Size");
    if (at == std::string::npos || sizeAt == std::string::npos)
        return false;
    startxref = std::stoull(bytes.substr(at + 9));
    size = std::stoull(bytes.substr(sizeAt + 5));
    return true;
}

// The file with a new catalog whose one page shows the image: an incremental update.
std::string WithPage(const std::string& bytes, const PlacedImage& placed)
{
    uint64_t previous = 0, size = 0;
    if (!TrailerOf(bytes, previous, size))
        return {};
    std::string file = bytes;
    if (!file.ends_with("\n"))
        file += "\n";
    const uint64_t first = size;
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages " + std::to_string(first + 1) + " 0 R >>",
        "<< /Type /Pages /Kids [" + std::to_string(first + 2) + " 0 R] /Count 1 >>",
        "<< /Type /Page /Parent " + std::to_string(first + 1) + " 0 R /MediaBox [0 0 " +
            std::to_string(placed.width) + " " + std::to_string(placed.height) + "] /Resources " +
            placed.resources + " /Contents " + std::to_string(first + 3) + " 0 R >>",
        "<< /Length " + std::to_string(placed.content.size()) + " >>\nstream\n" + placed.content +
            "\nendstream",
    };
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(first + i) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t table = file.size();
    file += "xref\n" + std::to_string(first) + " " + std::to_string(bodies.size()) + "\n";
    for (size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(first + bodies.size()) + " /Root " + std::to_string(first) +
            " 0 R /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(table) +
            "\n%%EOF\n";
    return file;
}

Picture PictureOf(const Pixels& pixels)
{
    Picture picture{pixels.width, pixels.height, 3, 255, {}};
    for (uint32_t pixel : pixels.argb)
        picture.bytes.insert(picture.bytes.end(),
                             {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                              static_cast<uint8_t>(pixel)});
    return picture;
}

// The page's size for a picture: at most kLargestSide points a side, its shape kept.
void PageSize(int width, int height, PlacedImage& placed)
{
    const float scale = std::min(1.0f, kLargestSide / static_cast<float>(std::max(width, height)));
    placed.width = std::max(4, static_cast<int>(std::lround(width * scale)));
    placed.height = std::max(4, static_cast<int>(std::lround(height * scale)));
    placed.content =
        "q " + std::to_string(placed.width) + " 0 0 " + std::to_string(placed.height) + " 0 0 cm\n";
}

// The picture averaged over each pixel's 3 x 3 neighbourhood: where fine detail is shrunk, each
// renderer's filter spreads it a little differently, while the local average agrees.
Picture Smoothed(const Picture& picture)
{
    Picture smoothed = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height)
                            continue;
                        sum += picture.bytes[(static_cast<size_t>(ny) * picture.width + nx) * 3 + c];
                        ++count;
                    }
                smoothed.bytes[(static_cast<size_t>(y) * picture.width + x) * 3 + c] =
                    static_cast<uint8_t>(sum / count);
            }
    return smoothed;
}

// The peers' pictures of the page file, by name; none that failed.
std::vector<std::pair<std::string, Picture>> PeerPictures(const ScratchFolder& folder, const std::string& pdf)
{
    std::vector<std::pair<std::string, Picture>> pictures;
    const auto poppler = folder / "poppler";
    RunProcess({"pdftoppm", "-r", "72", "-singlefile", pdf, poppler.string()}, 60);
    if (auto picture = ReadPnm(ReadFile(poppler.string() + ".ppm")))
        pictures.emplace_back("pdftoppm", *picture);
    const auto mupdf = folder / "mupdf.ppm";
    RunProcess({"mutool", "draw", "-q", "-N", "-r", "72", "-c", "rgb", "-o", mupdf.string(), pdf, "1"}, 60);
    if (auto picture = ReadPnm(ReadFile(mupdf)))
        pictures.emplace_back("mutool", *picture);
    return pictures;
}

// The pictures compared so far, by name.
std::vector<std::string> g_compared;

// Compared with mutool, whose colour conversions without colour management (-N) are ours, and
// with pdftoppm unless poppler manages the image's colours (CMYK, ICC profiles, Lab).
void CompareWithPeers(const ScratchFolder& folder, const std::string& pdf, const PlacedImage& placed,
                      const Pixels& ours, bool managedColours)
{
    g_compared.push_back(placed.name);
    const Picture picture = Smoothed(PictureOf(ours));
    const auto peers = PeerPictures(folder, pdf);
    ASSERT_EQ(peers.size(), 2u) << "a peer could not draw " << placed.name;
    for (const auto& [peer, theirs] : peers) {
        if (managedColours && peer == "pdftoppm")
            continue;
        std::string where;
        const int unmatched =
            ComparePictures(picture, Smoothed(theirs), kTolerance, placed.name + "-" + peer, where);
        EXPECT_LE(unmatched * 1000, kUnmatchedPerMille * picture.width * picture.height)
            << placed.name << " beside " << peer << ": " << unmatched << " of "
            << picture.width * picture.height << " pixels unmatched; see " << where;
    }
}

// A copy of the file without object streams, its streams as stored, as qpdf writes it.
std::string NormalisedCopy(const ScratchFolder& folder, const CorpusFile& entry)
{
    const auto copy = folder / "copy.pdf";
    const ProcessResult result = RunProcess(
        {"qpdf", "--object-streams=disable", "--stream-data=preserve", CorpusPath(entry), copy.string()},
        120);
    if (result.exitCode != 0 && result.exitCode != 3)
        return {};
    return ReadFile(copy);
}

// Whether poppler manages the colours of the space (calibrated and ICC spaces, CMYK, Lab), so that
// pdftoppm's colours differ from the plain conversions that we and mutool -N make.
bool ManagedByPoppler(const ColorSpace* space)
{
    if (space && space->GetFamily() == ColorSpace::kFamilyIndexed)
        space = static_cast<const ColorSpaceIndexed*>(space)->GetBase().get();
    return space && space->GetFamily() != ColorSpace::kFamilyDeviceGray &&
           space->GetFamily() != ColorSpace::kFamilyDeviceRGB;
}

// The image of the listing that shows what the tag is about: its encoding, a stencil, an image
// with a soft mask; else the first image of its own object. Pictures above 12 million pixels are
// left out (they take seconds to decode).
const ListedImage* ChosenImage(const std::vector<ListedImage>& listed, const std::string& tag)
{
    const std::map<std::string, std::string> encodings = {{"img-flate", "image"},
                                                          {"img-dct", "jpeg"},
                                                          {"img-jpx", "jpx"},
                                                          {"img-ccitt-g4", "ccitt"},
                                                          {"img-jbig2", "jbig2"}};
    auto fits = [](const ListedImage& image) {
        return image.object != 0 && (image.type == "image" || image.type == "stencil") &&
               uint64_t(image.width) * uint64_t(image.height) <= 12'000'000;
    };
    auto masked = [&](const ListedImage& image) {
        return std::any_of(listed.begin(), listed.end(), [&](const ListedImage& other) {
            return other.type == "smask" && other.object == image.object;
        });
    };
    const ListedImage* first = nullptr;
    for (const ListedImage& image : listed) {
        if (!fits(image))
            continue;
        first = first ? first : &image;
        const auto encoding = encodings.find(tag);
        if ((encoding != encodings.end() && image.encoding == encoding->second) ||
            (tag == "image-mask" && image.type == "stencil") || (tag == "image-smask" && masked(image)))
            return &image;
    }
    return first;
}

// done holds the images already drawn, as file and object number.
void DrawXObjects(const ScratchFolder& folder, const CorpusFile& entry, const std::string& tag,
                  std::set<std::string>& done)
{
    const std::string bytes = NormalisedCopy(folder, entry);
    ASSERT_FALSE(bytes.empty()) << entry.file;
    const auto copy = folder / "copy.pdf";
    const std::vector<ListedImage> images = ListImagesAt(copy.string());
    const ListedImage* chosen = ChosenImage(images, tag);
    ASSERT_TRUE(chosen) << entry.file << " has no image of its own object";
    if (!done.insert(entry.file + " " + std::to_string(chosen->object)).second)
        return;
    {
        const ListedImage& listed = *chosen;
        PlacedImage placed;
        placed.name = tag + "-" + entry.testName + "-" + std::to_string(listed.object);
        PageSize(listed.width, listed.height, placed);
        placed.content += "/Im0 Do\nQ";
        placed.resources = "<< /XObject << /Im0 " + std::to_string(listed.object) + " 0 R >> >>";
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, WithPage(bytes, placed));

        TestDocument document(pdf.string());
        PDFObjectReference reference(listed.object, 0);
        auto image = std::dynamic_pointer_cast<XObjectImage>(
            document.repository->GetResource(&reference, ERK_XObject, 0));
        ASSERT_TRUE(image) << placed.name;
        GraphicsState state(*document.repository);
        state.ctm = Matrix(static_cast<float>(placed.width), 0, 0, static_cast<float>(placed.height), 0, 0);
        RasterImage element(CAString("Im0"), image, state);
        const Pixels ours =
            DrawPage(placed.width, placed.height, [&](const DrawContext& context) { element.Draw(context); });
        SCOPED_TRACE(placed.name);
        CompareWithPeers(folder, pdf.string(), placed, ours, ManagedByPoppler(image->GetColorSpace().get()));
    }
}

// The first inline image of the first page that has one, placed alone with that page's resources.
void DrawInlineImages(const ScratchFolder& folder, const CorpusFile& entry)
{
    const std::string bytes = NormalisedCopy(folder, entry);
    ASSERT_FALSE(bytes.empty()) << entry.file;
    const auto copy = folder / "copy.pdf";
    TestDocument source(copy.string());
    // The pages as qpdf lists them: "page 1: 3 0 R".
    const ProcessResult pages = RunProcess({"qpdf", "--show-pages", copy.string()}, 60);
    std::regex line("page [0-9]+: ([0-9]+) 0 R");
    for (std::sregex_iterator it(pages.output.begin(), pages.output.end(), line), end; it != end; ++it) {
        const uint32_t number = static_cast<uint32_t>(std::stoul((*it)[1]));
        const auto* page = ObjectCast<PDFObjectDictionary>(source.Object(number).get());
        if (!page || !page->Get("Contents"))
            continue;
        OperatorList operators;
        try {
            CPDF_Content_Stream::Read(*page->Get("Contents"), source.file, operators);
        } catch (const CZelk_Exception&) {
            continue;
        }
        for (const auto& op : operators) {
            if (op->GetType() != EPOP_BI)
                continue;
            const auto& inlineImage = static_cast<const CPOP_BI&>(*op);
            PlacedImage placed;
            placed.name = "inline-" + entry.testName;
            PageSize(inlineImage.GetWidth(), inlineImage.GetHeight(), placed);
            placed.content += Written(*op) + "Q";
            placed.resources = page->Get("Resources") ? ZelkTest::Written(page->Get("Resources")) : "<< >>";
            const auto pdf = folder / "page.pdf";
            WriteFile(pdf, WithPage(bytes, placed));

            TestDocument document(pdf.string());
            PageRepository resources(document.repository.get());
            const auto* original = ObjectCast<PDFObjectDictionary>(document.Object(number).get());
            resources.Load(original ? original->Get("Resources") : nullptr);
            GraphicsState state(*document.repository);
            state.ctm =
                Matrix(static_cast<float>(placed.width), 0, 0, static_cast<float>(placed.height), 0, 0);
            InlineImage element(state, inlineImage, resources, document.file);
            const Pixels ours = DrawPage(placed.width, placed.height,
                                         [&](const DrawContext& context) { element.Draw(context); });
            SCOPED_TRACE(placed.name);
            CompareWithPeers(folder, pdf.string(), placed, ours,
                             ManagedByPoppler(element.GetColorSpace().get()));
            return;
        }
    }
    ADD_FAILURE() << entry.file << " has no inline image in a page's own content";
}

// The undamaged, unencrypted files of the tag that qpdf reads (with warnings at most).
std::vector<CorpusFile> FilesTagged(const std::string& tag)
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (entry.HasTag(tag) && !entry.HasTag("damaged") && !entry.IsEncrypted() &&
            entry.qpdfCheck != "errors" && entry.file.ends_with(".pdf"))
            files.push_back(entry);
    return files;
}

TEST(ImagePeers, CorpusImagesDrawAsThePeersDrawThem)
{
    const std::vector<std::string> tags = {"img-flate",   "img-dct",    "img-jpx",     "img-ccitt-g4",
                                           "img-jbig2",   "image-mask", "image-smask", "image-decode-array",
                                           "inline-image"};
    std::set<std::string> done;
    for (const std::string& tag : tags) {
        int files = 0;
        for (const CorpusFile& entry : FilesTagged(tag)) {
            if (files == kFilesPerTag)
                break;
            ++files;
            SCOPED_TRACE(tag + " " + entry.file);
            ScratchFolder folder("image-peers");
            if (tag == "inline-image")
                DrawInlineImages(folder, entry);
            else
                DrawXObjects(folder, entry, tag, done);
        }
        EXPECT_GT(files, 0) << "no corpus file tagged " << tag;
    }
    std::string compared;
    for (const std::string& name : g_compared)
        compared += name + " ";
    RecordProperty("compared", compared);
    EXPECT_GE(g_compared.size(), tags.size()) << compared;
}

} // namespace
} // namespace Zelk

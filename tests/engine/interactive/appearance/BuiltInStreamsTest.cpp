/*
 * Inflates the built-in artwork streams with zlib, splits their content into operators and checks
 * these against tables kept here. AllArtwork lists the stamps, both icons and the signature with
 * their expected box and sections, and Inflate followed by Operations turns an item into keyword
 * and operand text for the checks. The stamp tables share one index, the number passed to
 * BuiltInStamp, so an entry moved in one table must move in the others. The last test wraps each
 * inflated stamp in a one-page PDF, compares two renderings of it, then passes a larger one to the
 * text recogniser.
 */
#include "engine/interactive/appearance/BuiltInStreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/recognition/RecognitionJob.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// One artwork item with what is expected of it. The stream is held by reference, so a case is
// valid only while that stream exists.
struct ArtworkCase
{
    const char* label;
    const BuiltInStream& item;
    float width;
    float height;
    // True when the content must open with its box as a clip; the stamps are listed as false.
    bool clipsFirst;
    // The property names of the BDC operators, in the order they must appear.
    std::vector<std::string> sections;
};

// Unpacks an item's zlib data. The buffer holds 256 KiB; a stream that inflates to more makes
// uncompress return an error, which fails the test.
std::string Inflate(const BuiltInStream& item)
{
    std::string out(256 * 1024, '\0');
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf size = static_cast<uLongf>(out.size());
    const int result =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, item.data, static_cast<uLong>(item.size));
    // EXPECT and not ASSERT, since a fatal assertion returns from the function and so needs one
    // that returns void.
    EXPECT_EQ(result, Z_OK);
    // A failed inflate gives an empty string, so callers never parse the zero padding.
    out.resize(result == Z_OK ? size : 0);
    return out;
}

// Each operator's keyword and operands as written, in order.
std::vector<std::vector<std::string>> Operations(const std::string& content)
{
    std::vector<std::vector<std::string>> operations;
    for (const auto& op : Parse(content)) {
        // Splitting at white space puts the keyword last: "0 0 24 24 re" gives five words, and
        // callers read the operator with back().
        std::istringstream in(Written(*op));
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        // Operators that write no text are left out, so back() is valid on each list returned.
        if (!words.empty())
            operations.push_back(words);
    }
    return operations;
}

std::vector<ArtworkCase> AllArtwork()
{
    // Widths by stamp index; the height is 52 for all of them.
    static const float kStampWidths[kBuiltInStampCount] = {182, 232, 232, 142, 142, 322, 232, 142, 142,
                                                           232, 232, 232, 142, 322, 182, 322, 322, 142};
    std::vector<ArtworkCase> cases;
    for (int i = 0; i < kBuiltInStampCount; ++i)
        cases.push_back({"stamp", BuiltInStamp(i), kStampWidths[i], 52, false, {"/MC0", "/MC1"}});
    cases.push_back({"icon A", BuiltInNoteIconA(), 24, 24, true, {"/MC0"}});
    cases.push_back({"icon B", BuiltInNoteIconB(), 24, 24, true, {"/MC0"}});
    cases.push_back({"signature", BuiltInSignature(), 296, 296, true, {"/MC0"}});
    return cases;
}

const char* const kWording[kBuiltInStampCount] = {"APPROVED",
                                                  "EXPERIMENTAL",
                                                  "NOT APPROVED",
                                                  "AS IS",
                                                  "EXPIRED",
                                                  "NOT FOR PUBLIC RELEASE",
                                                  "CONFIDENTIAL",
                                                  "FINAL",
                                                  "SOLD",
                                                  "DEPARTMENTAL",
                                                  "FOR COMMENT",
                                                  "TOP SECRET",
                                                  "DRAFT",
                                                  "FOR PUBLIC RELEASE",
                                                  "COMPLETED",
                                                  "INFORMATION ONLY",
                                                  "PRELIMINARY RESULTS",
                                                  "VOID"};

// 0 green, 1 red, 2 blue: the hue of each stamp's lettering.
const int kHue[kBuiltInStampCount] = {0, 2, 1, 2, 1, 2, 2, 0, 2, 2, 2, 1, 2, 2, 0, 2, 2, 1};

// Keeps only letters, in upper case, so spacing, line breaks and punctuation cannot decide a
// comparison: "As is." and "AS IS" both give "ASIS". The unsigned char matters because isalpha is
// undefined for negative values.
std::string Letters(const std::string& text)
{
    std::string letters;
    for (unsigned char c : text)
        if (std::isalpha(c))
            letters += static_cast<char>(std::toupper(c));
    return letters;
}

} // namespace

// Every item is paths in DeviceRGB only, inside its marked sections, its inflated size as listed,
// and the icons and the emblem clip to their box before they draw.
TEST(BuiltInStreams, EveryItemHoldsOnlyPathsInItsSectionsWithinItsBox)
{
    // Filling with f is the only painting allowed: strokes, text, Do and gs all fail here, as does
    // any colour operator but rg.
    const std::set<std::string> allowed = {"m", "l", "c", "y",  "h",  "re",  "f",  "W",
                                           "n", "q", "Q", "cm", "rg", "BDC", "EMC"};
    int index = 0;
    for (const ArtworkCase& item : AllArtwork()) {
        SCOPED_TRACE(std::string(item.label) + " " + std::to_string(index++));
        EXPECT_EQ(item.item.width, item.width);
        EXPECT_EQ(item.item.height, item.height);
        const std::string content = Inflate(item.item);
        EXPECT_EQ(static_cast<int32_t>(content.size()), item.item.contentLength);
        const auto operations = Operations(content);
        // Also guards the reads of operations 0 to 2 below.
        ASSERT_GT(operations.size(), 3u);
        std::vector<std::string> sections;
        int depth = 0;
        for (const auto& words : operations) {
            const std::string& keyword = words.back();
            EXPECT_TRUE(allowed.count(keyword)) << keyword;
            if (keyword == "BDC") {
                ASSERT_EQ(words.size(), 3u);
                EXPECT_EQ(words[0], "/Layer");
                // Sections may not nest. A stray EMC takes depth to -1, which the next BDC or the
                // check after the loop reports.
                EXPECT_EQ(depth, 0);
                sections.push_back(words[1]);
                ++depth;
            } else if (keyword == "EMC") {
                --depth;
            }
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(sections, item.sections);
        if (item.clipsFirst) {
            // One number serves for both sides because the clipped items are square, 24 or 296.
            // The cast to int gives "24", where a float would give "24.000000".
            const std::string w = std::to_string(static_cast<int>(item.width));
            EXPECT_EQ(operations[0], (std::vector<std::string>{"0", "0", w, w, "re"}));
            EXPECT_EQ(operations[1].back(), "W");
            EXPECT_EQ(operations[2].back(), "n");
        }
    }
}

TEST(BuiltInStreams, EachStampLettersInItsHueAndAnOutsideIndexGivesStampZero)
{
    for (int i = 0; i < kBuiltInStampCount; ++i) {
        SCOPED_TRACE(kWording[i]);
        // The lettering's colour is the last one set, in the second section.
        std::vector<double> colour;
        for (const auto& words : Operations(Inflate(BuiltInStamp(i))))
            if (words.back() == "rg")
                colour = {std::stod(words[0]), std::stod(words[1]), std::stod(words[2])};
        // A stamp that sets no colour stops here, before the largest component is looked up.
        ASSERT_EQ(colour.size(), 3u);
        const int largest = static_cast<int>(std::max_element(colour.begin(), colour.end()) - colour.begin());
        // Maps the component order red, green, blue to the numbering of kHue: a colour of 0.1 0.6
        // 0.2 has its largest at index 1, so its hue is 0, green.
        const int hue = largest == 1 ? 0 : largest == 0 ? 1 : 2;
        EXPECT_EQ(hue, kHue[i]);
    }
    // Addresses are compared, so an outside index must give the very same object and not an equal
    // copy.
    EXPECT_EQ(&BuiltInStamp(-1), &BuiltInStamp(0));
    // 18 is the first index past the end.
    EXPECT_EQ(&BuiltInStamp(18), &BuiltInStamp(0));
}

// Each stamp drawn by the engine looks as mutool draws it (at 144 dpi, where every box is a whole
// number of pixels), and the text recogniser reads its wording back from our drawing at 300 dpi: a
// stamp that reads wrong is badly drawn artwork.
TEST(BuiltInStreams, StampsDrawAsMutoolDrawsThemAndReadAsTheirWording)
{
    RecognitionJob job;
    ASSERT_TRUE(job.IsReady()) << "the English language data is not installed";
    ScratchFolder folder("artwork");
    for (int i = 0; i < kBuiltInStampCount; ++i) {
        SCOPED_TRACE(kWording[i]);
        const BuiltInStream& item = BuiltInStamp(i);
        ContentPageLayout layout;
        // The page is exactly the stamp's box, so the artwork fills the picture.
        layout.width = static_cast<int>(item.width);
        layout.height = static_cast<int>(item.height);
        layout.content = Inflate(item);
        const auto pdf = folder / ("stamp" + std::to_string(i) + ".pdf");
        WriteFile(pdf, ContentPagePdf(layout));
        // At 144 dpi a point is two pixels: a stamp of 182 by 52 gives 364 by 104, or 37856
        // pixels, of which at most 75 may differ.
        const Picture drawn = ContentPicture(pdf, layout.width, layout.height, 144);
        std::string where;
        // Antialiased edges may differ a little; the share of pixels apart stays within the bar the
        // render harness sets for a page drawn as the peers draw it.
        EXPECT_LE(UnmatchedPixels(drawn, MutoolPicture(pdf, 144), "stamp" + std::to_string(i), where, 16),
                  drawn.width * drawn.height / 500)
            << where;

        constexpr int kDpi = 300;
        const Picture ours = ContentPicture(pdf, layout.width, layout.height, kDpi);
        std::shared_ptr<Image> image = Image::Create(ours.width, ours.height, PixelFormat::Argb32);
        {
            // The lock lives in its own block so that it is released before the image is handed to
            // the recogniser.
            ImageBitsLock lock(*image, true);
            ASSERT_TRUE(lock);
            for (int y = 0; y < ours.height; ++y) {
                uint32_t* row = lock.Pixels(y);
                for (int x = 0; x < ours.width; ++x) {
                    const uint8_t* p = &ours.bytes[(static_cast<size_t>(y) * ours.width + x) * 3];
                    // Packs three bytes into one opaque pixel: 12 34 56 in hex becomes FF123456.
                    row[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                }
            }
        }
        image->SetResolution(kDpi, kDpi);
        job.SetPicture(ImageSamples(image));
        // Nothing here sets stop, so the recognition is never asked to end early, and progress is
        // not read.
        std::atomic<bool> stop{false};
        std::atomic<int32_t> progress{0};
        EXPECT_EQ(Letters(job.Recognize(stop, progress).Str()), Letters(kWording[i]));
    }
}

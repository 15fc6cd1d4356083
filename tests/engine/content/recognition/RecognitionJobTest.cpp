#include "engine/content/recognition/RecognitionJob.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/ImageSamples.h"

using namespace Zelk;

namespace {

constexpr float kResolution = 300.0f;

// A white picture at 300 dpi with the lines drawn in black in a URW font at 12 points, one line
// every 1.5 line heights.
std::shared_ptr<Image> TextPicture(const std::vector<std::string>& lines, int32_t width, int32_t height)
{
    std::shared_ptr<Image> image = Image::Create(width, height, PixelFormat::Argb32);
    image->SetResolution(kResolution, kResolution);
    CairoSurface surface = image->GetSurface();
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Nimbus Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double size = 12.0 * kResolution / 72.0;
    cairo_set_font_size(cr, size);
    double y = 2 * size;
    for (const std::string& line : lines) {
        cairo_move_to(cr, size, y);
        cairo_show_text(cr, line.c_str());
        y += 1.5 * size;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    cairo_surface_mark_dirty(surface.get());
    return image;
}

std::vector<std::string> LowerWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(word);
    }
    return words;
}

CAString RecognizeText(RecognitionJob& job)
{
    std::atomic<bool> stop{false};
    std::atomic<int32_t> progress{-1};
    CAString text = job.Recognize(stop, progress);
    EXPECT_EQ(progress.load(), 100);
    return text;
}

} // namespace

TEST(RecognitionJob, TheGreyPictureFollowsTheWeightsOverWhite)
{
    std::shared_ptr<Image> image = Image::Create(5, 1, PixelFormat::Argb32);
    {
        ImageBitsLock lock(*image, true);
        ASSERT_TRUE(lock);
        uint32_t* row = lock.Pixels(0);
        row[0] = 0xFFFFFFFF; // white: 29 + 99 + 127
        row[1] = 0xFF000000; // black: 0 + 0 + ((0 + 1) x 511) >> 10 = 0
        row[2] = 0xFF0000FF; // pure blue: 0 + 0 + 127
        row[3] = 0xFFFF0000; // pure red: 29 + 0 + 0
        row[4] = 0x00000000; // transparent: white underneath
    }
    ImageSamples samples(image);
    RecognitionJob job;
    job.SetPicture(samples);
    EXPECT_EQ(job.GetWidth(), 5);
    EXPECT_EQ(job.GetHeight(), 1);
    EXPECT_EQ(job.GetGreyPicture(), (std::vector<uint8_t>{255, 0, 127, 29, 255}));
}

TEST(RecognitionJob, TwoDrawnLinesComeBackAsTwoLines)
{
    const std::vector<std::string> drawn = {"The quick brown fox jumps", "over the lazy dog again"};
    RecognitionJob job;
    ASSERT_TRUE(job.IsReady()) << "the English language data is not installed";
    job.SetPicture(ImageSamples(TextPicture(drawn, 1600, 400)));
    const std::string text = RecognizeText(job).Str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << text;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(LowerWords(lines[i]), LowerWords(drawn[i])) << text;
}

// The recogniser and the libraries behind it are mapped only once a job is made, so that a process
// that never recognises text does not pay for them. Checked in a process of its own (a death-test
// child started anew), in which no other test has made a job.
TEST(RecognitionJob, TheRecogniserIsLoadedWhenTheFirstJobIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto mapped = [] {
        void* library = dlopen("libtesseract.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        return library != nullptr;
    };
    EXPECT_EXIT(
        {
            const bool before = mapped();
            const bool ready = RecognitionJob().IsReady();
            std::exit(!before && ready && mapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RecognitionJob, ABlankPictureOrNoPictureGivesNoText)
{
    RecognitionJob job;
    ASSERT_TRUE(job.IsReady());
    EXPECT_EQ(RecognizeText(job).Str(), ""); // no picture yet
    job.SetPicture(ImageSamples(TextPicture({}, 800, 600)));
    EXPECT_EQ(RecognizeText(job).Str(), "");
}

TEST(RecognitionJob, AStopBeforeOrDuringTheWorkGivesNoText)
{
    RecognitionJob job;
    ASSERT_TRUE(job.IsReady());
    // A page full of text, so that the work is long enough to be stopped in the middle.
    std::vector<std::string> page;
    for (int line = 0; line < 40; ++line)
        page.push_back("Line " + std::to_string(line) + " of a page that is read while it is stopped");
    job.SetPicture(ImageSamples(TextPicture(page, 2400, 3300)));

    std::atomic<bool> stop{true};
    std::atomic<int32_t> progress{-1};
    EXPECT_EQ(job.Recognize(stop, progress).Str(), "");
    EXPECT_EQ(progress.load(), 0);

    // The stop comes from another thread once the recogniser has reported progress.
    stop = false;
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    std::thread canceller([&] {
        while (!finished && progress.load() <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = !finished;
        stop = true;
    });
    const CAString text = job.Recognize(stop, progress);
    finished = true;
    canceller.join();
    EXPECT_TRUE(stopped) << "the recogniser finished before it reported progress";
    EXPECT_EQ(text.Str(), "");
    EXPECT_LT(progress.load(), 100);
}

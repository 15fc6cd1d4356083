// Printing without a window: the walk over the chosen pages (order, subset, status and progress),
// a page's extra rotation and paper, a refused high-quality print, a stop, and the PDF the sink
// writes checked by qpdf, pdfinfo and a rendering peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/operations/core/PrintJob.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// Runs print jobs from loaded documents into recording or file sinks and checks what arrives.
// PrintJob takes pages from a PrintPages, hands them to a PrintSink and reports to a PrintMonitor;
// Begin has to succeed before Run does the walk and returns its outcome. The recording classes log
// these calls for the tests of order, rotation, paper and resolution. The file tests write a PDF
// instead and judge it with outside tools, mostly by comparing renderings of the job with
// renderings of the original. Small PDFs built in memory supply the pages that need known content.
bool HasInk(cairo_surface_t* image)
{
    // Cairo requires a flush before a surface's memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // The stride is in bytes and can exceed four times the width, so the row is found on the byte
    // pointer before the cast to 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x)
            if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu) != 0xFFFFFFu)
                return true;
    return false;
}

// What reached the sink, in order.
class RecordingSink final : public PrintSink
{
public:
    std::vector<std::string> calls;
    // Paper sizes in points as StartPage received them, one for each page started.
    std::vector<std::pair<double, double>> sheets;
    // Each picture's size in points as placed, and its resolution.
    std::vector<std::pair<double, double>> placed;
    std::vector<double> resolutions;
    // Whether each picture shows anything but white (the page's text landed on it).
    std::vector<bool> inked;
    // A copy of the settings at Begin, which shows whether the job had already lowered the quality
    // by then.
    PrintSettings begun;

    bool Begin(const std::string& title, const PrintSettings& settings) override
    {
        calls.push_back("Begin " + title);
        begun = settings;
        return true;
    }
    bool StartPage(double width, double height) override
    {
        sheets.emplace_back(width, height);
        calls.push_back("StartPage");
        return true;
    }
    bool DrawPage(const PagePicture& picture) override
    {
        // A missing picture is logged under another name, so counting the exact text DrawPage
        // counts just the pages that had one.
        calls.push_back(picture.image ? "DrawPage" : "DrawPage without picture");
        if (picture.image) {
            // Pixels times 72 over the resolution gives points: 1240 pixels at 150 dpi are 595.2
            // points, about the width of A4.
            placed.emplace_back(cairo_image_surface_get_width(picture.image) * 72.0 / picture.dpi,
                                cairo_image_surface_get_height(picture.image) * 72.0 / picture.dpi);
            resolutions.push_back(picture.dpi);
            inked.push_back(HasInk(picture.image));
        }
        return true;
    }
    // Pictures only: the walk's pictures are what this sink records.
    std::optional<VectorSheet> GetVectorSheet() override { return std::nullopt; }
    bool EndPage() override
    {
        calls.push_back("EndPage");
        return true;
    }
    bool End() override
    {
        calls.push_back("End");
        return true;
    }
    void Abort() override { calls.push_back("Abort"); }
    // No call of this sink fails, so there is no error to describe.
    std::string GetError() const override { return {}; }
};

// The engine's pages, each drawing recorded with its resolution and extra rotation.
class RecordingPages final : public PrintPages
{
public:
    // Drawing is left to the engine's own pages; this wrapper only notes the requests on the way
    // through.
    explicit RecordingPages(Document& document) : m_pages(document) {}
    struct Drawing
    {
        int32_t index;
        double dpi;
        int32_t rotation;
    };
    std::vector<Drawing> drawn;

    bool IsLoaded() const override { return m_pages.IsLoaded(); }
    std::string GetPageLabel(int32_t number) const override { return m_pages.GetPageLabel(number); }
    bool GetPageInfo(int32_t index, PrintPageInfo& info) override { return m_pages.GetPageInfo(index, info); }
    CairoSurface DrawPage(int32_t index, double& dpi, int32_t rotation, bool grey) override
    {
        // Noted before the call, because dpi is passed by reference and the engine may lower it.
        // The list therefore holds the resolution the job asked for, while the sink sees the one
        // that was used.
        drawn.push_back({index, dpi, rotation});
        return m_pages.DrawPage(index, dpi, rotation, grey);
    }
    bool DrawPageOnto(int32_t index, const VectorSheet& sheet, double dpi, int32_t rotation,
                      bool grey) override
    {
        drawn.push_back({index, dpi, rotation});
        return m_pages.DrawPageOnto(index, sheet, dpi, rotation, grey);
    }
    // Page indices in drawing order, for comparing a whole walk with one expected list.
    std::vector<int32_t> Indices() const
    {
        std::vector<int32_t> indices;
        for (const Drawing& drawing : drawn)
            indices.push_back(drawing.index);
        return indices;
    }

private:
    EnginePrintPages m_pages;
};

class RecordingMonitor final : public PrintMonitor
{
public:
    std::vector<std::string> statuses;
    std::vector<int32_t> progress;
    // The answer AskHighQuality gives; a test sets it to false to refuse printing at low quality.
    bool highQuality = true;
    // How often the question was put, since it may come up once for a job and not for each page.
    int32_t asked = 0;
    // Replaceable by a test, so a stop can depend on how far the job has come. By default nothing
    // stops it.
    std::function<bool()> stop = [] { return false; };

    void SetTitle(const std::string&) override {}
    void SetStatus(const std::string& status) override { statuses.push_back(status); }
    void SetProgress(int32_t percent) override { progress.push_back(percent); }
    bool IsStopRequested() const override { return stop(); }
    bool AskHighQuality() override
    {
        ++asked;
        return highQuality;
    }
};

struct LoadedFile
{
    // A constructor cannot use the ASSERT macros, which return from the function, so the result is
    // kept in loaded and each test asserts it.
    explicit LoadedFile(const fs::path& path)
    {
        loaded = document.Load(CUString::FromUtf8(path.string()), {});
    }
    Document document;
    bool loaded = false;
};

// Pages of the sizes and /Rotate values given, one line of text each.
void WritePages(const fs::path& path, const std::vector<std::tuple<int, int, int>>& pages)
{
    ZelkTest::PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Objects 1 to 3 are the catalogue, the page tree and the font. Page i takes object 4 + 2i
        // and its content the next one, so the second page is object 6 with content 7.
        const int object = 4 + 2 * static_cast<int>(i);
        const auto [width, height, rotate] = pages[i];
        kids += std::to_string(object) + " 0 R ";
        builder.SetObject(object, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) +
                                      " " + std::to_string(height) + "] /Rotate " + std::to_string(rotate) +
                                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                                      std::to_string(object + 1) + " 0 R >>");
        // Every page carries some text, which gives HasInk something to find.
        builder.SetStream(object + 1, "", "BT /F1 24 Tf 20 40 Td (P" + std::to_string(i + 1) + ") Tj ET");
    }
    // Set after the loop, because the list of kids is complete only then; the builder accepts
    // objects out of numerical order.
    builder.SetObject(2,
                      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    builder.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // caller loads it.
    std::ofstream(path, std::ios::binary) << builder.Build("/Root 1 0 R");
}

} // namespace

TEST(PrintJob, WalksTheRangesInOrderWithSubsetStatusAndProgress)
{
    ZelkTest::ScratchFolder scratch("print-walk");
    ZelkTest::WriteNumberedPdf(scratch / "ten.pdf", "N", 10);
    LoadedFile file(scratch / "ten.pdf");
    ASSERT_TRUE(file.loaded);
    // Subset 1 keeps the odd pages and 2 the even ones. Skipped pages still count for the
    // position: in the first case the ranges hold 4 pages, the second page printed is number 3 of
    // 4, and its progress is 2/4, or 50. Reversing turns round the whole walk, across ranges as
    // well as within them.
    const struct
    {
        std::vector<PageRange> ranges;
        int32_t subset;
        bool reverse;
        std::vector<int32_t> printed;
        std::vector<std::string> statuses;
        std::vector<int32_t> progress;
    } cases[] = {
        {{{0, 2}, {5, 5}}, 1, false, {0, 2}, {"\"1\" (Page 1 of 4) ", "\"3\" (Page 3 of 4) "}, {0, 50}},
        {{{0, 1}, {3, 4}}, 0, true, {4, 3, 1, 0}, {}, {0, 25, 50, 75}},
        {{{0, 9}}, 2, false, {1, 3, 5, 7, 9}, {"\"2\" (Page 2 of 10) "}, {10, 30, 50, 70, 90}},
    };
    for (const auto& c : cases) {
        // The number of printed pages (2, 4 or 5) is different in each case and so names the one
        // that failed.
        SCOPED_TRACE(c.printed.size());
        RecordingPages pages(file.document);
        RecordingSink sink;
        RecordingMonitor monitor;
        PrintOptions options;
        options.ranges = c.ranges;
        options.pageSubset = c.subset;
        options.reversePages = c.reverse;
        // The last argument is the resolution; 36 dpi keeps the pictures small, as this test looks
        // at order and not at looks.
        PrintJob job(pages, sink, options, PrintSettings{}, 36.0);
        ASSERT_TRUE(job.Begin("ten.pdf", true));
        EXPECT_EQ(job.Run(monitor), PrintOutcome::Ended);
        EXPECT_EQ(pages.Indices(), c.printed);
        // Compares just the leading statuses a case lists, and at() throws if the job gave fewer.
        // The reversed case lists none.
        for (size_t i = 0; i < c.statuses.size(); ++i)
            EXPECT_EQ(monitor.statuses.at(i), c.statuses[i]);
        // Compared as a whole, so a report for a skipped page would fail here.
        EXPECT_EQ(monitor.progress, c.progress);
        EXPECT_EQ(sink.calls.front(), "Begin ten.pdf");
        EXPECT_EQ(sink.calls.back(), "End");
        EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), "DrawPage"),
                  static_cast<std::ptrdiff_t>(c.printed.size()));
    }
}

TEST(PrintJob, RotationPaperQualityAndStop)
{
    ZelkTest::ScratchFolder scratch("print-page");
    // The second page has another size and a /Rotate of its own, so values taken over from the
    // first page would be noticed.
    WritePages(scratch / "pages.pdf", {{595, 842, 0}, {300, 200, 90}, {595, 842, 0}, {595, 842, 0}});
    LoadedFile file(scratch / "pages.pdf");
    ASSERT_TRUE(file.loaded);

    // The extra rotation: the page's own with auto-rotate, a quarter more in landscape.
    EXPECT_EQ(PrintJob::ExtraRotation(90, true, true), 180);
    EXPECT_EQ(PrintJob::ExtraRotation(90, true, false), 90);
    EXPECT_EQ(PrintJob::ExtraRotation(0, true, true), 90);
    // Without auto-rotate nothing is added, not even the quarter turn for landscape.
    EXPECT_EQ(PrintJob::ExtraRotation(90, false, true), 0);

    PrintOptions options;
    options.ranges = {{0, 1}};
    options.autoRotateAndCenter = true;
    options.paperByPageSize = true;
    PrintSettings landscape;
    landscape.orientation = PrintOrientation::Landscape;
    {
        RecordingPages pages(file.document);
        RecordingSink sink;
        RecordingMonitor monitor;
        monitor.highQuality = false;
        PrintJob job(pages, sink, options, landscape);
        // Not permitted at high quality: the job is begun at low quality, the refusal shown once
        // by the walk, and the pages drawn at 150 dpi.
        ASSERT_TRUE(job.Begin("pages", false));
        EXPECT_EQ(sink.begun.quality, PrintQuality::Draft);
        EXPECT_EQ(job.Run(monitor), PrintOutcome::Ended);
        // Asked once although two pages are drawn, so the answer holds for the rest of the job.
        EXPECT_EQ(monitor.asked, 1);
        ASSERT_EQ(pages.drawn.size(), 2u);
        EXPECT_EQ(pages.drawn[0].dpi, PrintJob::kLowResolution);
        EXPECT_EQ(pages.drawn[0].rotation, 90);
        // The page's own 90 plus 90 for landscape. On top of its /Rotate this makes 270 in all,
        // which is why the 300 by 200 box ends up 200 wide and 300 high.
        EXPECT_EQ(pages.drawn[1].rotation, 180);
        // Paper by page size: each page's own box, turned as landscape paper, and the page turned
        // onto it.
        ASSERT_EQ(sink.sheets.size(), 2u);
        EXPECT_EQ(sink.sheets[0], (std::pair<double, double>{842, 595}));
        EXPECT_EQ(sink.sheets[1], (std::pair<double, double>{200, 300}));
        ASSERT_EQ(sink.placed.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // A picture has whole pixels, and one pixel at 150 dpi is 0.48 points, so sizes can
            // agree only to within about a point.
            EXPECT_NEAR(sink.placed[i].first, sink.sheets[i].first, 1.0) << i;
            EXPECT_NEAR(sink.placed[i].second, sink.sheets[i].second, 1.0) << i;
        }
        EXPECT_EQ(sink.inked, (std::vector<bool>{true, true}));
    }
    {
        RecordingPages pages(file.document);
        RecordingSink sink;
        RecordingMonitor monitor;
        // A copy, so that the shared options keep their two pages for the block after this.
        PrintOptions one = options;
        one.ranges = {{0, 0}};
        PrintJob job(pages, sink, one, PrintSettings{});
        ASSERT_TRUE(job.Begin("pages", true));
        EXPECT_EQ(job.Run(monitor), PrintOutcome::Ended);
        // The size in points turned into tenths of a millimetre: 595 × 254 / 72 is 2099.03, and
        // 842 gives 2970.39, both cut to whole numbers.
        EXPECT_EQ(job.GetSettings().paperWidth, 2099);
        EXPECT_EQ(job.GetSettings().paperLength, 2970);
        // A size taken from the page is not one of the listed media, and its code is 0, as for the
        // custom size in the dialog's test.
        EXPECT_EQ(job.GetSettings().paperCode, 0);
        EXPECT_EQ(job.GetSettings().quality, PrintQuality::Normal);
        EXPECT_EQ(pages.drawn.at(0).dpi, PrintJob::kDefaultResolution);
    }
    {
        // Stop after the second page: the job is aborted before the third, never ended.
        RecordingPages pages(file.document);
        RecordingSink sink;
        RecordingMonitor monitor;
        // Turns true once two pages have been drawn. The lambda refers to pages, which therefore
        // has to stay alive for as long as the monitor is asked.
        monitor.stop = [&pages] { return pages.drawn.size() >= 2; };
        PrintOptions all = options;
        all.ranges = {{0, 3}};
        PrintJob job(pages, sink, all, PrintSettings{}, 36.0);
        ASSERT_TRUE(job.Begin("pages", true));
        EXPECT_EQ(job.Run(monitor), PrintOutcome::Stopped);
        EXPECT_EQ(pages.drawn.size(), 2u);
        // A stopped job has to finish with Abort, so that the sink does not take the two pages for
        // a complete job.
        EXPECT_EQ(sink.calls.back(), "Abort");
        EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), "End"), 0);
    }
}

// A page whose picture at the job's resolution would pass the engine's bound on a picture's bytes
// is drawn at a lower resolution that fits, and still covers its sheet.
TEST(PrintJob, APageTooLargeForOnePictureIsDrawnAtAResolutionThatFits)
{
    ZelkTest::ScratchFolder scratch("print-large");
    WritePages(scratch / "a4.pdf", {{595, 842, 0}});
    LoadedFile file(scratch / "a4.pdf");
    ASSERT_TRUE(file.loaded);
    constexpr size_t kBudget = 4u << 20; // an A4 page at 300 dpi takes some 33 MiB
    // Set after the file is loaded, so the small bound applies to drawing the page and not to
    // reading the document.
    SetMaxDecodedSize(kBudget);
    RecordingPages pages(file.document);
    RecordingSink sink;
    RecordingMonitor monitor;
    PrintOptions options;
    options.ranges = {{0, 0}};
    options.paperByPageSize = true;
    PrintJob job(pages, sink, options, PrintSettings{});
    ASSERT_TRUE(job.Begin("a4", true));
    // The outcome is kept in a variable and compared once the limit has been put back to 0.
    const PrintOutcome outcome = job.Run(monitor);
    SetMaxDecodedSize(0);
    EXPECT_EQ(outcome, PrintOutcome::Ended);
    ASSERT_EQ(sink.resolutions.size(), 1u);
    // The bound leaves 4 MiB / 4 bytes = 1048576 pixels. The page has about 96.6 × dpi² pixels, so
    // roughly 104 dpi is the highest that fits, between the 72 of the next check and the job's
    // default.
    EXPECT_LT(sink.resolutions[0], PrintJob::kDefaultResolution);
    EXPECT_GT(sink.resolutions[0], 72.0);
    // The picture's area worked out from the page size and the resolution used; at 4 bytes a pixel
    // it has to stay within the budget.
    const double pixels = (595 * sink.resolutions[0] / 72) * (842 * sink.resolutions[0] / 72);
    EXPECT_LE(pixels * 4, kBudget);
    // The lower resolution must not shrink the picture on paper: the pixels are fewer, but they
    // still cover the full 595 by 842 points.
    EXPECT_NEAR(sink.placed[0].first, 595, 1.0);
    EXPECT_NEAR(sink.placed[0].second, 842, 1.0);
}

// A page of text, a page covered by a photograph-like picture and a page of flat colour, printed
// into a file in colour and in black: the photograph is stored as JPEG, the others as their
// pixels; printed in black, every picture is grey.
TEST(PrintJob, PhotographsGoAsJpegAndBlackPrintsGrey)
{
    ZelkTest::ScratchFolder scratch("print-photo");
    std::string noise;
    // A fixed start makes the noise the same on each run; the multiplication wraps round, which is
    // well defined for unsigned numbers.
    uint32_t state = 12345;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                state = state * 1103515245u + 12345u;
                // A slope over x and y plus up to 39 of noise, with the channels 60 apart so that
                // the picture is clearly coloured. The sum can pass 255 and is cut to its low
                // byte.
                noise += static_cast<char>((x * 3 + y * 2 + channel * 60 + (state >> 24) % 40) & 0xFF);
            }
    ZelkTest::PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>");
    builder.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The shared beginning of the three page dictionaries; it stops at /Contents so that each page
    // can add its own stream.
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 "
        "0 R >> /XObject << /Im 10 0 R >> >> /Contents ";
    builder.SetObject(4, page + "5 0 R >>");
    builder.SetStream(5, "", "BT /F1 24 Tf 20 200 Td (Text only) Tj ET");
    builder.SetObject(6, page + "7 0 R >>");
    // Scales the unit square of the image to 300 by 400, the whole page, so the second page is
    // nothing but the photograph.
    builder.SetStream(7, "", "q 300 0 0 400 0 0 cm /Im Do Q");
    builder.SetObject(8, page + "9 0 R >>");
    builder.SetStream(9, "", "0.2 0.4 0.8 rg 0 0 300 400 re f");
    builder.SetStream(10,
                      "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Interpolate true",
                      noise);
    std::ofstream(scratch / "three.pdf", std::ios::binary) << builder.Build("/Root 1 0 R");
    LoadedFile file(scratch / "three.pdf");
    ASSERT_TRUE(file.loaded);

    for (const bool black : {false, true}) {
        SCOPED_TRACE(black);
        EnginePrintPages pages(file.document);
        const fs::path out = scratch / (black ? "black.pdf" : "colour.pdf");
        // With false the sink takes pages as pictures and not as vectors, so the file should hold
        // one picture for each page.
        auto sink = MakeFilePrintSink(out.string(), false);
        PrintOptions options;
        options.ranges = {{0, 2}};
        options.paperByPageSize = true;
        options.printAsBlack = black;
        PrintJob job(pages, *sink, options, PrintSettings{}, 100.0);
        RecordingMonitor monitor;
        ASSERT_TRUE(job.Begin("three", true));
        ASSERT_EQ(job.Run(monitor), PrintOutcome::Ended) << sink->GetError();
        // pdfimages -list: page, number, type, width, height, colour, components, bits, encoding.
        const auto listed = ZelkTest::RunProcess({"pdfimages", "-list", out.string()});
        std::vector<std::string> encodings;
        std::vector<std::string> colours;
        // Captures the page, the colour space and the encoding. A row starts with its newline and
        // the match ends before the next one, so consecutive rows are found and the heading is
        // passed over.
        const std::regex row(
            "\n +([1-3]) +[0-9]+ +image +[0-9]+ +[0-9]+ +([a-z]+) +[0-9]+ +[0-9]+ +([a-z]+)");
        for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), row);
             it != std::sregex_iterator(); ++it) {
            colours.push_back((*it)[2]);
            encodings.push_back((*it)[3]);
        }
        // The encoding column says image for pixels stored without a picture format such as JPEG.
        // Text and flat colour have to stay that way, since JPEG would blur their edges.
        EXPECT_EQ(encodings, (std::vector<std::string>{"image", "jpeg", "image"})) << listed.output;
        ASSERT_EQ(colours.size(), 3u);
        EXPECT_EQ(colours[0], "gray") << listed.output; // black text on white
        EXPECT_EQ(colours[2], black ? "gray" : "rgb") << listed.output;
        // The photograph as it comes out: grey in black, coloured otherwise.
        const std::string drawn = (scratch / "photo.ppm").string();
        ASSERT_EQ(
            ZelkTest::RunProcess({"mutool", "draw", "-r", "20", "-o", drawn, out.string(), "2"}).exitCode, 0);
        std::ifstream in(drawn, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, maximum = 0;
        in >> magic >> width >> height >> maximum;
        // Takes the single whitespace byte that ends a PPM header. Skipping whitespace in general
        // could swallow pixel bytes with the same values.
        in.get();
        std::string pixels(static_cast<size_t>(width) * height * 3, '\0');
        in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        ASSERT_EQ(magic, "P6");
        int coloured = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            const int r = static_cast<uint8_t>(pixels[i]);
            const int g = static_cast<uint8_t>(pixels[i + 1]);
            const int b = static_cast<uint8_t>(pixels[i + 2]);
            // A pixel counts as coloured when neighbouring channels differ by more than 3, which
            // leaves room for the rounding of JPEG and of the renderer.
            coloured += std::abs(r - g) > 3 || std::abs(g - b) > 3 ? 1 : 0;
        }
        // A black print may have no coloured pixel at all, while a coloured one needs more than
        // half, as noise or the page's edge alone could give a few.
        if (black)
            EXPECT_EQ(coloured, 0);
        else
            EXPECT_GT(coloured, width * height / 2);
    }
}

// The job's PDF in a file: well formed, the pages at their sizes, each page's picture as the
// renderer draws the page.
TEST(PrintJob, FileSinkWritesAPdfOfThePages)
{
    ZelkTest::ScratchFolder scratch("print-file");
    const fs::path source = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
    LoadedFile file(source);
    ASSERT_TRUE(file.loaded);
    EnginePrintPages pages(file.document);
    RecordingMonitor monitor;
    PrintOptions options;
    options.ranges = {{0, 3}};
    options.autoRotateAndCenter = true;
    options.paperByPageSize = true;
    const fs::path out = scratch / "out.pdf";
    auto sink = MakeFilePrintSink(out.string());
    PrintJob job(pages, *sink, options, PrintSettings{}, 150.0);
    ASSERT_TRUE(job.Begin("fourpages.pdf", true));
    ASSERT_EQ(job.Run(monitor), PrintOutcome::Ended) << sink->GetError();
    ASSERT_TRUE(fs::exists(out));
    // Counted before the renderings below are written into the same folder; at this point out.pdf
    // has to be its single entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1)
        << "no partial file";

    const auto check = ZelkTest::RunProcess({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    // Given a page range, pdfinfo prints a size line for each page, which is what the count of
    // four below relies on.
    const auto info = ZelkTest::RunProcess({"pdfinfo", "-f", "1", "-l", "4", out.string()});
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +4\n"))) << info.output;
    const std::regex letter("Page +[1-4] size: +612 x 792 pts");
    EXPECT_EQ(std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), letter),
                            std::sregex_iterator()),
              4)
        << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Title: +fourpages.pdf\n"))) << info.output;

    const std::string ours = (scratch / "ours.png").string();
    // The %d is replaced by the page number, so page 2 arrives as peer-2.png.
    const std::string peer = (scratch / "peer-%d.png").string();
    // The job's file is drawn by mutool and the source by the project's own renderer, both at the
    // job's 150 dpi, so the pictures can be compared pixel by pixel.
    ASSERT_EQ(ZelkTest::RunProcess({"mutool", "draw", "-r", "150", "-o", ours, out.string(), "2"}).exitCode,
              0);
    const auto render = ZelkTest::RunProcess(
        {ZELK_TOOL_PATH, "render", source.string(), "--page", "2", "--dpi", "150", "-o", peer});
    ASSERT_EQ(render.exitCode, 0) << render.errorOutput;
    const auto figures =
        ZelkTest::RunProcess({ZELK_PAGE_COMPARE_PATH, ours, (scratch / "peer-2.png").string()});
    ASSERT_EQ(figures.exitCode, 0) << figures.errorOutput;
    std::smatch share;
    const std::regex differing("differing ([0-9.]+)");
    ASSERT_TRUE(std::regex_search(figures.output, share, differing)) << figures.output;
    // Up to 2% of the pixels may differ, which allows for two renderers smoothing edges in their
    // own ways.
    EXPECT_LT(std::stod(share[1]), 0.02) << figures.output;
    EXPECT_NE(figures.output.find("sizes agree"), std::string::npos) << figures.output;
}

namespace {

// Sorted because set_intersection needs sorted input. Repeated words are kept, so a word lost once
// out of ten times still lowers the count.
std::vector<std::string> WordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    std::sort(words.begin(), words.end());
    return words;
}

// cairo keeps a FreeType font face whose scaled fonts are still cached as a "zombie" and never
// frees its user-data array: a few bytes per embedded font program that no code of ours holds.
// Allocations made while this lives are left out of the leak report (a no-op without the leak
// checker).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class CairoFontFacesKept
{
public:
    CairoFontFacesKept()
    {
        // A weak symbol that nothing defines has a null address, so the test of the name decides
        // whether the leak checker is present.
        if (__lsan_disable)
            __lsan_disable();
    }
    // Leaving the scope ends the exemption, even when a failed ASSERT returns from the test early.
    ~CairoFontFacesKept()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
    // A copy would call enable a second time for one disable, and the two calls have to balance.
    CairoFontFacesKept(const CairoFontFacesKept&) = delete;
    CairoFontFacesKept& operator=(const CairoFontFacesKept&) = delete;
};

} // namespace

// Printed to a file as vectors, documents keep their text in embedded fonts, draw as the
// original does, and stay near the original's size.
TEST(PrintJob, VectorJobsKeepTextFontsAndLooks)
{
    const struct
    {
        const char* file;
        // Counted from 1, as mutool takes it, unlike the ranges of the job.
        int page; // compared with the original's drawing
        double differing;
        bool fontsEmbedded; // the original embeds all its fonts, so the job stays near its size
    } cases[] = {
        {"Hopding_pdf-lib/us_constitution.pdf", 3, 0.02, true}, // CID-keyed CFF programs
        // TrueType, a font not embedded. A form: its Reset button has no print flag, so the job
        // leaves it out as poppler's print path does (mutool's drawing of the original shows it),
        // and its many hairline boxes fall on other pixels than mutool's (about 0.04 together).
        {"mozilla_pdf.js/160F-2019.pdf", 1, 0.05, false},
        {"pikepdf_pikepdf/fourpages.pdf", 2, 0.02, false}, // standard fonts, embedded by the job
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ZelkTest::ScratchFolder scratch("print-vector");
        const fs::path source = fs::path(ZELK_CORPUS_DIR) / c.file;
        LoadedFile file(source);
        ASSERT_TRUE(file.loaded);
        EnginePrintPages pages(file.document);
        RecordingMonitor monitor;
        PrintOptions options;
        // The range includes its last index, so the whole document ends at the page count minus 1.
        options.ranges = {{0, file.document.GetPageCount() - 1}};
        options.autoRotateAndCenter = true;
        options.paperByPageSize = true;
        const fs::path out = scratch / "out.pdf";
        // With true the sink offers a vector sheet, and pages are drawn onto it instead of into a
        // picture.
        auto sink = MakeFilePrintSink(out.string(), true);
        PrintJob job(pages, *sink, options, PrintSettings{}, 150.0);
        {
            // Covers just the job, where cairo makes its font faces; leaks from loading and from
            // the checks are still reported.
            const CairoFontFacesKept kept;
            ASSERT_TRUE(job.Begin("vector", true));
            ASSERT_EQ(job.Run(monitor), PrintOutcome::Ended) << sink->GetError();
        }
        // Counts pages that had to go as one picture. It must be 0, or the checks on text and
        // fonts would say nothing about those pages.
        EXPECT_EQ(job.GetPicturePages(), 0);

        const auto check = ZelkTest::RunProcess({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        // No page went as one picture: pictures at the job's resolution cover parts of pages only.
        const auto images = ZelkTest::RunProcess({"pdfimages", "-list", out.string()});
        const std::regex picture("\n +[0-9]+ +[0-9]+ +image +([0-9]+) +([0-9]+) .* 150 +150 ");
        // A full Letter page at 150 dpi is 1275 by 1650 pixels, so a picture of at least 1200 by
        // 1600 would be a whole page, while smaller ones may be illustrations.
        for (auto it = std::sregex_iterator(images.output.begin(), images.output.end(), picture);
             it != std::sregex_iterator(); ++it)
            EXPECT_FALSE(std::stoi((*it)[1]) >= 1200 && std::stoi((*it)[2]) >= 1600) << it->str();
        const auto fonts = ZelkTest::RunProcess({"pdffonts", out.string()});
        // pdffonts prints two heading lines, so more than two newlines mean that at least one font
        // is listed.
        EXPECT_GT(std::count(fonts.output.begin(), fonts.output.end(), '\n'), 2) << fonts.output;
        // The three yes or no columns are embedded, subset and unicode, followed by the object
        // number and generation. A no in the first of them is a font left out of the file.
        EXPECT_FALSE(std::regex_search(fonts.output, std::regex(" no +(yes|no) +(yes|no) +[0-9]+ +0\n")))
            << "every font embedded\n"
            << fonts.output;

        // pdftotext's words of the job against its words of the original.
        const std::vector<std::string> ours =
            WordsOf(ZelkTest::RunProcess({"pdftotext", out.string(), "-"}).output);
        const std::vector<std::string> theirs =
            WordsOf(ZelkTest::RunProcess({"pdftotext", source.string(), "-"}).output);
        // Without this, an original with no words would pass the next comparison as 0 of 0.
        ASSERT_FALSE(theirs.empty());
        std::vector<std::string> common;
        std::set_intersection(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                              std::back_inserter(common));
        // Measured against the original's words, so extra words in the job do not hide lost ones:
        // of 1000 words, 980 have to be found again.
        EXPECT_GE(static_cast<double>(common.size()), 0.98 * static_cast<double>(theirs.size()))
            << common.size() << " of " << theirs.size();
        if (c.fontsEmbedded) {
            // Fonts embedded again for each page, or pages turned into pictures, would push the
            // file well past one and a half times the original.
            EXPECT_LE(static_cast<double>(fs::file_size(out)),
                      1.5 * static_cast<double>(fs::file_size(source)))
                << fs::file_size(out) << " against " << fs::file_size(source);
        }

        const std::string page = std::to_string(c.page);
        const std::string drawn = (scratch / "ours.png").string();
        // Both files are drawn by the same renderer at the same resolution, so a difference comes
        // from the job and not from the drawing program.
        ASSERT_EQ(
            ZelkTest::RunProcess({"mutool", "draw", "-r", "150", "-o", drawn, out.string(), page}).exitCode,
            0);
        const std::string peer = (scratch / "peer-%d.png").string();
        ASSERT_EQ(
            ZelkTest::RunProcess({"mutool", "draw", "-r", "150", "-o", peer, source.string(), page}).exitCode,
            0);
        const auto figures = ZelkTest::RunProcess(
            {ZELK_PAGE_COMPARE_PATH, drawn, (scratch / ("peer-" + page + ".png")).string()});
        ASSERT_EQ(figures.exitCode, 0) << figures.errorOutput;
        std::smatch share;
        ASSERT_TRUE(std::regex_search(figures.output, share, std::regex("differing ([0-9.]+)")))
            << figures.output;
        EXPECT_LT(std::stod(share[1]), c.differing) << figures.output;
    }
}

namespace {

// One page of 200 × 200 points (or the box given) with the content and resources, and the objects
// they use (numbered from 10).
struct Fixture
{
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::pair<int, std::string>> objects; // number, dictionary ("stream:" entries after
                                                      // a stream's data, split at the first '\0')
    std::string pageEntries;
    // Prints the fixture as black, draws both files in greys and adds the check that no colour is
    // left.
    bool black = false;
};

// Objects 1 to 4 are the frame around the fixture: catalogue, page tree, page and content. The
// fixture's own numbers must not collide with them.
std::string FixturePdf(const Fixture& fixture)
{
    ZelkTest::PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " +
                             fixture.resources + " >> /Contents 4 0 R " + fixture.pageEntries + " >>");
    builder.SetStream(4, "", fixture.content);
    for (const auto& [number, body] : fixture.objects) {
        // The first zero byte divides dictionary from data. Later zeros belong to the data, which
        // matters for the binary samples and the mesh; a body without one is a plain object.
        const size_t split = body.find('\0');
        if (split == std::string::npos)
            builder.SetObject(number, body);
        else
            builder.SetStream(number, body.substr(0, split), body.substr(split + 1));
    }
    return builder.Build("/Root 1 0 R");
}

// The zero byte is built as a string of length 1, because a literal of it would count as empty
// text and add nothing.
std::string StreamObject(const std::string& entries, const std::string& data)
{
    return entries + std::string(1, '\0') + data;
}

// 32 × 32 RGB samples sweeping red across and blue down, green in rings.
std::string SweepSamples()
{
    std::string samples;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            samples += static_cast<char>(x * 8);
            // The squared distance from the centre, wrapped at 256: 8 pixels from the centre give
            // 64, and 16 pixels give 256, which starts again at 0. The wrap makes the rings.
            samples += static_cast<char>(((x - 16) * (x - 16) + (y - 16) * (y - 16)) % 256);
            samples += static_cast<char>(y * 8);
        }
    return samples;
}

// The sweep as JPEG data.
std::string SweepJpeg()
{
    auto bitmap = Image::Create(32, 32, PixelFormat::Rgb32);
    const std::string samples = SweepSamples();
    std::vector<uint32_t> row(32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Three bytes a pixel in rows of 32, so pixel (x, y) starts at byte (32y + x) × 3.
            const auto* p = reinterpret_cast<const uint8_t*>(&samples[static_cast<size_t>(y * 32 + x) * 3]);
            // One opaque pixel as a 32-bit number with red above green above blue; the shifts bind
            // tighter than the bars.
            row[static_cast<size_t>(x)] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        bitmap->SetRow(y, row);
    }
    // Row writing is closed before the bitmap is handed on to be encoded.
    bitmap->EndRowWrites();
    ImageSamples encoded(bitmap);
    std::vector<uint8_t> jpeg;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE(EncodeJpeg(encoded, 4, jpeg));
    return std::string(jpeg.begin(), jpeg.end());
}

// page_compare's share of differing pixels between two drawings.
double Differing(const std::string& ours, const std::string& theirs)
{
    const auto figures = ZelkTest::RunProcess({ZELK_PAGE_COMPARE_PATH, ours, theirs});
    EXPECT_EQ(figures.exitCode, 0) << figures.errorOutput;
    // A share of differing pixels means little between pictures of unequal size, so the tool also
    // has to report that the sizes agree.
    EXPECT_NE(figures.output.find("sizes agree"), std::string::npos) << figures.output;
    std::smatch share;
    // Without a figure the answer is 1.0, everything different, which fails the limits the callers
    // set.
    if (!std::regex_search(figures.output, share, std::regex("differing ([0-9.]+)")))
        return 1.0;
    return std::stod(share[1]);
}

} // namespace

// Pages of what a vector job draws in ways of its own (cairo's, or pictures of just an area),
// each printed to a file as vectors and drawn by mutool as mutool draws the original page; in
// black, both drawn in greys and the job's drawing without a colour.
TEST(PrintJob, VectorJobsDrawEachKindOfContentAsTheOriginal)
{
    const std::string image = "/Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 8 ";
    const std::string sweep = StreamObject(image + "/ColorSpace /DeviceRGB", SweepSamples());
    // A linear blend from red to blue between x = 20 and x = 180, extended past both ends so that
    // the clip area is filled completely.
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.1] /C1 [0.1 0.2 0.9] /N 1 >> "
                              "/Extend [true true] >>";
    // Two triangles of a free-form mesh: flag, x and y of 16 bits, red, green, blue.
    std::string mesh;
    // Writes one vertex in 8 bytes with the high byte of each coordinate first. Flag 0 starts a
    // new triangle, so three such vertices make one without reference to an earlier edge.
    const auto vertex = [&mesh](int x, int y, int r, int g, int b) {
        for (const int v : {0, x >> 8, x & 0xFF, y >> 8, y & 0xFF, r, g, b})
            mesh += static_cast<char>(v);
    };
    vertex(0, 0, 255, 0, 0), vertex(65535, 0, 0, 255, 0), vertex(0, 65535, 0, 0, 255);
    // The second triangle repeats two corners of the first with the same colours, so the square is
    // covered without a visible seam. The /Decode entry maps 0 to 65535 onto 10 to 190 points.
    vertex(65535, 65535, 255, 255, 0), vertex(65535, 0, 0, 255, 0), vertex(0, 65535, 0, 0, 255);
    // One bit a pixel, two bytes a row: 0x0F and 0xF0 swap every two rows, which gives a
    // checkerboard of fields 4 pixels wide and 2 high.
    std::string stencil;
    for (int y = 0; y < 16; ++y)
        stencil += std::string(2, static_cast<char>(y % 4 < 2 ? 0x0F : 0xF0));
    const std::string jpeg = SweepJpeg();

    // The rows vary one feature at a time. In the Type 3 font the square takes the text's colour
    // (d1) and the triangle brings its own (d0). The soft mask is white on the left and half grey
    // on the right, so the red shows at two strengths. The last row mixes fills, strokes, shading,
    // JPEG and text to find a kind of content that escapes the turn to grey.
    const Fixture fixtures[] = {
        {"type 3 font",
         "BT /T3 36 Tf 20 80 Td (ABAB) Tj ET",
         "/Font << /T3 10 0 R >>",
         {{10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /square 11 0 R /tri 12 0 R >> /Encoding << /Type /Encoding /Differences [65 "
               "/square /tri] >> /FirstChar 65 /LastChar 66 /Widths [900 900] /Resources << >> >>"},
          {11, StreamObject("", "900 0 0 0 750 750 d1 0 0 750 750 re f")},
          {12, StreamObject("", "900 0 d0 0.2 0.6 0.9 rg 0 0 m 750 0 l 375 750 l f")}},
         ""},
        {"soft mask",
         "/GS1 gs 0.8 0.1 0.1 rg 0 0 200 200 re f",
         "/ExtGState << /GS1 << /SMask << /Type /Mask "
         "/S /Luminosity /G 10 0 R >> >> >>",
         {{10,
           StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS "
                        "/DeviceRGB >>",
                        "1 g 20 20 80 160 re f 0.5 g 100 20 80 160 re f")}},
         ""},
        {"blend mode",
         "0.2 0.6 0.9 rg 20 20 120 120 re f /GS1 gs 0.9 0.7 0.1 rg 60 60 120 120 re f",
         "/ExtGState << /GS1 << /BM /Multiply /ca 0.8 >> >>",
         {},
         ""},
        {"axial shading", "q 20 20 160 160 re W n /Sh1 sh Q", "/Shading << /Sh1 " + axial + " >>", {}, ""},
        {"mesh shading",
         "q 10 10 180 180 re W n /Sh1 sh Q",
         "/Shading << /Sh1 10 0 R >>",
         {{10, StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                            "/BitsPerFlag 8 /Decode [10 190 10 190 0 1 0 1 0 1]",
                            mesh)}},
         ""},
        {"image mask",
         "q 0.1 0.5 0.2 rg 160 0 0 160 20 20 cm /Im Do Q",
         "/XObject << /Im 10 0 R >>",
         {{10, StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true "
                            "/BitsPerComponent 1",
                            stencil)}},
         ""},
        {"clipped picture",
         "q 100 20 m 180 100 l 100 180 l 20 100 l h W n 160 0 0 160 20 20 cm /Im Do Q",
         "/XObject << /Im 10 0 R >>",
         {{10, sweep}},
         ""},
        {"rotated page",
         "0.9 0.3 0.1 rg 20 20 60 160 re f BT /F1 24 Tf 90 150 Td (Up) Tj ET",
         "/Font << /F1 10 0 R >>",
         {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
         "/Rotate 90"},
        {"black and white",
         "0.9 0.2 0.1 rg 10 10 80 80 re f 0.1 0.3 0.9 RG 4 w 110 10 80 80 re S q 10 110 80 80 re W n /Sh1 sh "
         "Q "
         "q 80 0 0 80 110 110 cm /Im Do Q BT /F1 20 Tf 0.2 0.7 0.2 rg 20 95 Td (Grey) Tj ET",
         "/Shading << /Sh1 " + axial + " >> /XObject << /Im 10 0 R >> /Font << /F1 11 0 R >>",
         {{10, StreamObject(image + "/ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg)},
          {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
         "",
         true},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        ZelkTest::ScratchFolder scratch("print-kinds");
        const fs::path source = scratch / "original.pdf";
        std::ofstream(source, std::ios::binary) << FixturePdf(fixture);
        LoadedFile file(source);
        ASSERT_TRUE(file.loaded);
        EnginePrintPages pages(file.document);
        RecordingMonitor monitor;
        PrintOptions options;
        options.ranges = {{0, 0}};
        options.paperByPageSize = true;
        // Only the last fixture sets this; the others have to keep their colours.
        options.printAsBlack = fixture.black;
        const fs::path out = scratch / "out.pdf";
        auto sink = MakeFilePrintSink(out.string(), true);
        PrintJob job(pages, *sink, options, PrintSettings{}, 150.0);
        {
            const CairoFontFacesKept kept;
            ASSERT_TRUE(job.Begin("kinds", true));
            ASSERT_EQ(job.Run(monitor), PrintOutcome::Ended) << sink->GetError();
        }
        EXPECT_EQ(job.GetPicturePages(), 0);
        const auto check = ZelkTest::RunProcess({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;

        // The original of the black fixture is coloured, so both files are drawn in grey to make
        // them comparable.
        const std::string colours = fixture.black ? "gray" : "rgb";
        const std::string ours = (scratch / "ours.png").string();
        const std::string theirs = (scratch / "theirs.png").string();
        for (const auto& [pdf, png] : {std::pair{out.string(), ours}, std::pair{source.string(), theirs}})
            ASSERT_EQ(ZelkTest::RunProcess(
                          {"mutool", "draw", "-q", "-r", "100", "-c", colours, "-o", png, pdf, "1"})
                          .exitCode,
                      0);
        EXPECT_LT(Differing(ours, theirs), 0.02);
        if (fixture.black) {
            // Drawn again without asking for grey, since a rendering forced to grey could not show
            // a colour left in the job's file.
            const std::string drawn = (scratch / "ours.ppm").string();
            ASSERT_EQ(
                ZelkTest::RunProcess({"mutool", "draw", "-q", "-r", "50", "-o", drawn, out.string(), "1"})
                    .exitCode,
                0);
            // An empty result stands for an unreadable picture. The lambda cannot assert for
            // itself because it returns a value, so the test does it on the result.
            const std::optional<std::string> pixels = [&]() -> std::optional<std::string> {
                std::ifstream in(drawn, std::ios::binary);
                std::string magic;
                int width = 0, height = 0, maximum = 0;
                in >> magic >> width >> height >> maximum;
                in.get();
                std::string bytes(static_cast<size_t>(width) * height * 3, '\0');
                in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                // The stream is still good only if the full number of pixel bytes was read, so a
                // cut-off file gives no pixels instead of zeros that would count as grey.
                return magic == "P6" && in ? std::optional(bytes) : std::nullopt;
            }();
            ASSERT_TRUE(pixels);
            int coloured = 0;
            for (size_t i = 0; i + 2 < pixels->size(); i += 3) {
                const int r = static_cast<uint8_t>((*pixels)[i]);
                const int g = static_cast<uint8_t>((*pixels)[i + 1]);
                const int b = static_cast<uint8_t>((*pixels)[i + 2]);
                coloured += std::abs(r - g) > 2 || std::abs(g - b) > 2 ? 1 : 0;
            }
            EXPECT_EQ(coloured, 0);
            // The text is still text.
            EXPECT_NE(ZelkTest::RunProcess({"pdftotext", out.string(), "-"}).output.find("Grey"),
                      std::string::npos);
        }
    }
}

// Pictures of JPEG data go into the job as the file holds them, with their soft masks; those the
// data alone do not show (a Decode array) go as the samples drawn.
TEST(PrintJob, VectorJobsCarryJpegPicturesAsTheyCame)
{
    const std::string jpeg = SweepJpeg();
    // The left half is opaque (255), while the right half runs from 0 at the top row to 248 at the
    // bottom, so a mask that is lost, flipped or stretched changes the drawing.
    std::string mask;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            mask += static_cast<char>(x < 16 ? 255 : y * 8);
    const std::string image =
        "/Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
        "/Filter /DCTDecode ";
    // Three pictures share the same JPEG data: A is plain, B has a soft mask, and C has a /Decode
    // array that inverts its colours. B is drawn a second time over a yellow field, where its
    // transparent part lets the colour through.
    const Fixture fixture{
        "pictures",
        "q 80 0 0 80 10 110 cm /A Do Q q 80 0 0 80 110 110 cm /B Do Q q 80 0 0 80 10 10 cm /C Do Q "
        "0.9 0.8 0.2 rg 100 10 90 90 re f q 80 0 0 80 110 10 cm /B Do Q",
        "/XObject << /A 10 0 R /B 11 0 R /C 12 0 R >>",
        {{10, StreamObject(image, jpeg)},
         {11, StreamObject(image + "/SMask 13 0 R", jpeg)},
         {12, StreamObject(image + "/Decode [1 0 1 0 1 0]", jpeg)},
         {13, StreamObject("/Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceGray",
                           mask)}},
        ""};
    ZelkTest::ScratchFolder scratch("print-jpeg");
    const fs::path source = scratch / "original.pdf";
    std::ofstream(source, std::ios::binary) << FixturePdf(fixture);
    LoadedFile file(source);
    ASSERT_TRUE(file.loaded);
    EnginePrintPages pages(file.document);
    RecordingMonitor monitor;
    PrintOptions options;
    options.ranges = {{0, 0}};
    options.paperByPageSize = true;
    const fs::path out = scratch / "out.pdf";
    auto sink = MakeFilePrintSink(out.string(), true);
    PrintJob job(pages, *sink, options, PrintSettings{}, 150.0);
    ASSERT_TRUE(job.Begin("pictures", true));
    ASSERT_EQ(job.Run(monitor), PrintOutcome::Ended) << sink->GetError();

    // pdfimages -list: one row per drawing of a picture, the soft mask's after its picture's.
    const auto listed = ZelkTest::RunProcess({"pdfimages", "-list", out.string()});
    std::vector<std::string> rows;
    // Captures whether the row is a picture or a mask, its encoding, and its object number; the
    // comparison uses the first two.
    const std::regex row(
        "\n +1 +[0-9]+ +(image|smask) +32 +32 +[a-z]+ +[0-9]+ +[0-9]+ +([a-z]+) +[a-z]+ +([0-9]+)");
    for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), row);
         it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[1].str() + " " + (*it)[2].str());
    // In drawing order: A, B with its mask, C, then B with its mask again. C is not listed as JPEG
    // because its bytes alone would show the colours uninverted.
    EXPECT_EQ(rows, (std::vector<std::string>{"image jpeg", "image jpeg", "smask image", "image image",
                                              "image jpeg", "smask image"}))
        << listed.output;
    // The data byte for byte, once for both drawings of B and once for A.
    const std::string job_bytes = ZelkTest::ReadFile(out);
    // A and B have an object each, which makes two copies. A third would mean that B was stored
    // again for its second drawing, or that C was written as JPEG data; fewer, that the data was
    // encoded anew.
    size_t copies = 0;
    for (size_t at = job_bytes.find(jpeg); at != std::string::npos; at = job_bytes.find(jpeg, at + 1))
        ++copies;
    EXPECT_EQ(copies, 2u);

    const std::string ours = (scratch / "ours.png").string();
    const std::string theirs = (scratch / "theirs.png").string();
    for (const auto& [pdf, png] : {std::pair{out.string(), ours}, std::pair{source.string(), theirs}})
        ASSERT_EQ(ZelkTest::RunProcess({"mutool", "draw", "-q", "-r", "100", "-o", png, pdf, "1"}).exitCode,
                  0);
    // The bytes can be right and the page still wrong, for instance with a mask upside down, so
    // the drawings are compared as well.
    EXPECT_LT(Differing(ours, theirs), 0.02);
}

// The header/footer retain on small files: a picture selected on one page becomes a header of
// every page, of the pages of its parity, or of nothing, as the scan finds it; the worker posts its
// title and rising progress and closes its dialog; one Undo takes the block away again. With text,
// the result is what zelktool make-header makes of the same selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/operations/core/HeaderRetain.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The matrix maps the image's unit square to 40 by 30 points with its lower left corner at (100,
// 150). The q and Q around it keep that matrix from moving the body text appended after it.
const std::string kLogo = "q 40 0 0 30 100 150 cm /Im1 Do Q ";
const std::string kHeader = "BT /F1 12 Tf 1 0 0 1 20 180 Tm (Quarterly report) Tj ET ";

// The number makes the body differ from page to page, so what repeats across pages is the logo or
// the header line alone.
std::string Body(int page)
{
    return "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Page " + std::to_string(page) + ") Tj ET ";
}

// Pages whose content has the logo where the mask says so.
fs::path LogoPages(const fs::path& path, const std::vector<bool>& logo)
{
    std::vector<std::string> contents;
    // The mask counts from 0 and the printed numbers from 1: {false, true, false, true} puts the
    // logo on the pages that read "Page 2" and "Page 4".
    for (size_t i = 0; i < logo.size(); ++i)
        contents.push_back((logo[i] ? kLogo : "") + Body(static_cast<int>(i) + 1));
    return HeaderPagesPdf(path, contents);
}

// Members are destroyed in reverse order, so editing goes before the document it was built on.
// Keep document declared first.
struct RetainDocument
{
    explicit RetainDocument(const fs::path& path)
    {
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        // The raw pointer has to be taken before the move, because owned is empty once the
        // document has the manager.
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // outcome is kept for the test to check.
        opened = document.Open(path);
        editing = std::make_unique<DocumentEditing>(document);
    }
    // Takes a page index from 0 and gives the first picture on that page, or null when it has
    // none.
    RasterImage* Logo(int32_t page)
    {
        const auto pictures = ElementsOf<RasterImage>(*document.GetPage(page), kElementRasterImage);
        return pictures.empty() ? nullptr : pictures.front();
    }

    CountingDocument document;
    // Not owned: the document received the manager in the constructor, so this pointer is good for
    // no longer than the document.
    ZelkColontitleMng* manager = nullptr;
    std::unique_ptr<DocumentEditing> editing;
    bool opened = false;
};

// Keeps what the worker reports. Nothing here is locked, so the test reads the fields after it has
// called Stop on the worker.
class RecordingSink final : public App::RetainProgressSink
{
public:
    void SetTitle(std::u16string text) override { title = std::move(text); }
    void SetProgress(float percent) override { progress.push_back(percent); }
    void Close() override { closed = true; }

    std::u16string title;
    std::vector<float> progress;
    bool closed = false;
};

} // namespace

// Each case builds its own file, keeps a drawing of its pages, runs the retain on the worker and
// compares the outcome with the table. Cases that made a block are then undone, and the pages must
// draw as they did at first.
TEST(HeaderRetain, TheScanFindsTheRangeAndOneUndoTakesTheBlockAway)
{
    struct Case
    {
        const char* name;
        std::vector<bool> logo;
        // Page index from 0, so 1 selects the logo on page 2.
        int32_t page;
        int32_t result;
        uint32_t message;
    };
    // The parity follows the selected page. Index 1 is page 2, and with the logo on 2 and 4 the
    // result is the even pages. In the last case page 4 lacks the logo, so the even pages do not
    // agree and nothing is found.
    const Case cases[] = {
        {"pages 2 and 4 of 4", {false, true, false, true}, 1, App::HeaderRetain::kEvenNumberedPages, 60416},
        {"pages 1 and 3 of 4", {true, false, true, false}, 2, App::HeaderRetain::kOddNumberedPages, 60417},
        {"every page", {true, true, true, true}, 1, App::HeaderRetain::kAllPages, 0},
        {"a single page", {true}, 0, App::HeaderRetain::kAllPages, 0},
        {"missing on a page of its parity",
         {false, true, false, false},
         1,
         App::HeaderRetain::kNotFound,
         60415},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("header-retain");
        RetainDocument retained(LogoPages(folder / "logo.pdf", c.logo));
        ASSERT_TRUE(retained.opened);
        // Drawn before the retain runs, as the reference for both the refused cases and the state
        // after Undo.
        std::vector<std::string> before;
        for (int32_t page = 0; page < retained.document.GetPageCount(); ++page)
            before.push_back(DrawPageBytes(retained.document, page, 36));

        App::HeaderRetain retain(*retained.manager, retained.editing->GetCaret());
        retain.SetSelection(c.page, {retained.Logo(c.page)}, {});
        ManualResetEvent ready;
        RecordingSink sink;
        App::HeaderRetainThread worker(retain, ready, sink);
        // The event is set once the worker has started, and the results are read after Stop.
        // Reading them earlier would race with the worker.
        ASSERT_TRUE(worker.Start());
        ready.Set();
        worker.Stop();
        // The exit code tells only whether a range was found. Which range it was comes from
        // GetResult.
        EXPECT_EQ(worker.GetExitCode(), c.result != App::HeaderRetain::kNotFound ? 1u : 0u);
        EXPECT_EQ(retain.GetResult(), c.result);
        EXPECT_EQ(App::HeaderRetain::MessageOf(c.result), c.message);
        EXPECT_EQ(sink.title, App::LoadLocalizedString(App::HeaderRetain::kTitleText));
        EXPECT_TRUE(sink.closed);
        ASSERT_FALSE(sink.progress.empty());
        EXPECT_FLOAT_EQ(sink.progress.back(), 100.0f);
        // Starts at 1 because each value is compared with the one before it. The small allowance
        // accepts float rounding, not a visible step back.
        for (size_t i = 1; i < sink.progress.size(); ++i)
            EXPECT_GE(sink.progress[i], sink.progress[i - 1] - 0.001f) << "the bar only advances";

        UndoHistory& history = retained.editing->GetUndoHistory();
        // A failed scan must leave no trace: no undo entry, no block and unchanged pages.
        if (c.result == App::HeaderRetain::kNotFound) {
            EXPECT_EQ(history.Count(), 0);
            EXPECT_EQ(retained.manager->GetBlockCount(), 0);
            for (int32_t page = 0; page < retained.document.GetPageCount(); ++page)
                EXPECT_EQ(DrawPageBytes(retained.document, page, 36), before[page]) << page;
            continue;
        }
        // One entry covers the whole block, however many pages show it, so a single Undo is enough
        // below.
        EXPECT_EQ(history.Count(), 1);
        ASSERT_EQ(retained.manager->GetBlockCount(), 1);
        EXPECT_EQ(retained.manager->GetBlock(0)->GetMode(), c.result);
        history.Undo(&retained.document);
        EXPECT_EQ(retained.manager->GetBlockCount(), 0);
        for (int32_t page = 0; page < retained.document.GetPageCount(); ++page)
            EXPECT_EQ(DrawPageBytes(retained.document, page, 36), before[page]) << page;
    }
}

// Runs two programs on the same input with the same page and search text, then compares their
// files page by page, as text and as pixels.
TEST(HeaderRetain, TextRetainedMakesWhatMakeHeaderMakes)
{
    ScratchFolder folder("header-retain-peer");
    std::vector<std::string> contents;
    for (int page = 1; page <= 3; ++page)
        contents.push_back(kHeader + Body(page));
    const fs::path in = HeaderPagesPdf(folder / "text.pdf", contents);
    const fs::path ours = folder / "retained.pdf";
    const fs::path peers = folder / "made.pdf";
    const ProcessResult retain = RunProcess({ZELK_VIEW_DRIVE_PATH, "retain", in.string(), ours.string(),
                                             "--page", "2", "--find", "Quarterly report"},
                                            120);
    ASSERT_EQ(retain.exitCode, 0) << retain.errorOutput;
    EXPECT_EQ(retain.output, "result 1\n");
    const ProcessResult made = RunProcess({ZELK_TOOL_PATH, "make-header", in.string(), peers.string(),
                                           "--page", "2", "--find", "Quarterly report"},
                                          120);
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    // The same range that the first program reports as "result 1".
    EXPECT_NE(made.output.find("mode 1"), std::string::npos) << made.output;

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // Equal first and last page numbers limit pdftotext to one page, and "-" sends the text to
        // standard output. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        auto text = [&](const fs::path& file) {
            const ProcessResult read = RunProcess(
                {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), file.string(), "-"},
                60);
            EXPECT_EQ(read.exitCode, 0) << read.errorOutput;
            return read.output;
        };
        EXPECT_EQ(text(ours), text(peers));
        // Equal texts would also result if both programs had lost the header, so its presence is
        // checked separately.
        EXPECT_NE(text(ours).find("Quarterly report"), std::string::npos);
        auto render = [&](const fs::path& file) {
            // The stem keeps the pictures apart: page 1 gives retained1.png and made1.png.
            const fs::path png = folder / (file.stem().string() + std::to_string(page) + ".png");
            const ProcessResult drawn = RunProcess({ZELK_TOOL_PATH, "render", file.string(), "--page",
                                                    std::to_string(page), "--dpi", "72", "-o", png.string()},
                                                   120);
            EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
            RgbPicture picture;
            std::string error;
            EXPECT_TRUE(ReadPng(png.string(), picture, error)) << error;
            return picture;
        };
        EXPECT_EQ(render(ours).rgb, render(peers).rgb);
    }
    // Matching text and pixels do not prove a sound file structure, so qpdf checks that as well.
    const ProcessResult check = RunProcess({"qpdf", "--check", ours.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;

    // A picture that is not there is refused.
    const ProcessResult refused = RunProcess({ZELK_VIEW_DRIVE_PATH, "retain", in.string(),
                                              (folder / "no.pdf").string(), "--page", "1", "--image", "1"},
                                             60);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errorOutput, "error: page 1 has no image 1\n");
}

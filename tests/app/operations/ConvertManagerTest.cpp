// The export to a Word document over a sink that records its calls: the target's extension, the
// page setups and breaks, the reading order, the runs and their formats, the progress, a stop
// with its two answers, unloading of long documents and a target that is open elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/app/operations/WordExportFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using namespace ZelkTest;

namespace {

struct Exported
{
    explicit Exported(const std::vector<WordTestPage>& pages, int stopAtCheck = 0)
    {
        WriteWordTestPdf(scratch / "in.pdf", pages);
        Open(stopAtCheck);
    }
    Exported(const std::string& label, int pageCount, int stopAtCheck = 0)
    {
        WriteNumberedPdf(scratch / "in.pdf", label, pageCount);
        Open(stopAtCheck);
    }
    void Open(int stopAtCheck)
    {
        document = std::make_unique<OpenedWordTestDocument>(scratch / "in.pdf");
        host.stopAtCheck = stopAtCheck;
        manager =
            std::make_unique<ConvertManager>(document->Engine(), sink, host, (scratch / "out.docx").string());
    }
    int32_t Run() { return manager->Run(); }

    ScratchFolder scratch{"word-export"};
    std::unique_ptr<OpenedWordTestDocument> document;
    RecordingWordSink sink;
    RecordingConvertHost host;
    std::unique_ptr<ConvertManager> manager;
};

// The texts written, in order, without the trailing spaces of words.
std::vector<std::string> Texts(const RecordingWordSink& sink)
{
    std::vector<std::string> texts;
    for (std::string line : sink.Lines("text ")) {
        line = line.substr(5);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        texts.push_back(line);
    }
    return texts;
}

constexpr float kA4Width = 595.276f;
constexpr float kA4Height = 841.89f;

} // namespace

TEST(ConvertManager, TargetExtensionAndPageSide)
{
    const struct
    {
        const char* path;
        const char* target;
    } targets[] = {
        {"/tmp/report", "/tmp/report.doc"},
        {"/tmp/report.docx", "/tmp/report.docx"},
        {"/tmp/report.doc", "/tmp/report.doc"},
        {"/tmp/report.DOC", "/tmp/report.DOC.doc"},
        {"/tmp/my.docs/report", "/tmp/my.docs/report.doc"},
        {"/tmp/report.txt", "/tmp/report.txt.doc"},
    };
    for (const auto& c : targets)
        EXPECT_EQ(WordTargetPath(c.path), c.target) << c.path;

    const struct
    {
        float millimetres;
        float centimetres;
    } sides[] = {{1000.0f, 55.87f}, {1.0f, 0.26f}, {210.0f, 21.0f}, {2.6f, 0.26f}, {558.7f, 55.87f}};
    for (const auto& c : sides)
        EXPECT_FLOAT_EQ(WordPageCentimetres(c.millimetres), c.centimetres) << c.millimetres;

    EXPECT_EQ(WordColour(0xFF102030u), 0x00302010u);
    EXPECT_EQ(OfficeLockFilePath("/home/u/report.docx"), "/home/u/.~lock.report.docx#");
}

TEST(ConvertManager, PageSetupsAndBreaksFollowTheShownSizes)
{
    // A4, A4, landscape A4, A4 turned by /Rotate, A4, a page 1000 mm wide and 1 mm high.
    Exported run({{kA4Width, kA4Height, "", 0},
                  {kA4Width, kA4Height, "", 0},
                  {kA4Height, kA4Width, "", 0},
                  {kA4Width, kA4Height, "", 90},
                  {kA4Width, kA4Height, "", 0},
                  {2834.646f, 2.835f, "", 0}});
    ASSERT_TRUE(run.document->loaded);
    EXPECT_EQ(run.Run(), 1);
    std::vector<std::string> layout;
    for (const std::string& line : run.sink.log)
        if (line.rfind("size", 0) == 0 || line.find("break") != std::string::npos)
            layout.push_back(line);
    const std::vector<std::string> expected = {"size 21.00x29.70", "page break",    "section break",
                                               "size 29.70x21.00", "page break",    "section break",
                                               "size 21.00x29.70", "section break", "size 55.87x0.26"};
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(run.sink.log.front(), "add");
    EXPECT_EQ(run.sink.log.back(), "save " + (run.scratch / "out.docx").string());
    EXPECT_EQ(run.host.shown, std::vector<std::string>{(run.scratch / "out.docx").string()});
    EXPECT_EQ(run.host.titles, std::vector<uint32_t>{kConvertTitleText});
    EXPECT_EQ(run.host.closes, 1);
    EXPECT_FALSE(run.manager->IsStopped());
}

TEST(ConvertManager, EntriesGoInReadingOrder)
{
    // Two blocks side by side on a wide page, the left one's text 2 points lower than the right
    // one's (within a twentieth of their heights): left first. Then an image on the right whose
    // top lies between them and a lower block, though images are collected before text.
    const std::string content = "BT /F1 30 Tf 400 698 Td (Right) Tj ET "
                                "BT /F1 30 Tf 50 696 Td (Left) Tj ET "
                                "BT /F1 30 Tf 50 400 Td (Below) Tj ET "
                                "q 100 0 0 50 600 450 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID AAAAAABBBBBB EI Q";
    Exported run({{1000.0f, 842.0f, content, 0}});
    ASSERT_TRUE(run.document->loaded);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(Texts(run.sink), (std::vector<std::string>{"Left", "Right", "Below"}));
    const auto picture = std::find(run.sink.log.begin(), run.sink.log.end(), "add picture");
    const auto right = std::find(run.sink.log.begin(), run.sink.log.end(), "text Right ");
    const auto below = std::find(run.sink.log.begin(), run.sink.log.end(), "text Below ");
    ASSERT_NE(picture, run.sink.log.end());
    EXPECT_LT(right, picture);
    EXPECT_LT(picture, below);
    // The picture is scaled to its 100 x 50 points on the page, upright and in line.
    EXPECT_EQ(run.sink.Lines("picture "), std::vector<std::string>{"picture 3.53x1.76"});
    EXPECT_EQ(run.sink.Lines("rotation "), std::vector<std::string>{"rotation 0"});
    EXPECT_EQ(run.sink.Lines("wrap "), std::vector<std::string>{"wrap 7"});
}

TEST(ConvertManager, RunsMergeByColourFontAndWholeSize)
{
    // Sizes 11.9 and 11.2 make one run of 11; half opacity does not split a run; another colour
    // and another font do.
    const std::string content =
        "BT /F1 11.9 Tf 0.0628 0.1256 0.1883 rg 50 700 Td (Abc) Tj /F1 11.2 Tf (def) Tj "
        "/GS1 gs (ghi) Tj 1 0 0 rg ( red) Tj /F2 11.2 Tf ( times) Tj ET";
    Exported run({{kA4Width, kA4Height, content, 0}});
    ASSERT_TRUE(run.document->loaded);
    EXPECT_EQ(run.Run(), 1);
    const std::vector<std::string> texts = Texts(run.sink);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(run.sink.log);
    EXPECT_EQ(texts[0], "Abcdefghi");
    EXPECT_EQ(texts[1], " red");
    EXPECT_EQ(texts[2], " times");
    const std::vector<std::string> fonts = run.sink.Lines("font ");
    ASSERT_EQ(fonts.size(), 3u);
    // Each run's range ends where its text ended, one before the end of the last paragraph.
    // The fonts by the installed families that stand in for them.
    EXPECT_EQ(fonts[0], "font 0-9 Nimbus Sans 11 00302010");
    EXPECT_NE(fonts[1].find(" Nimbus Sans 11 000000FF"), std::string::npos) << fonts[1];
    EXPECT_NE(fonts[2].find(" Nimbus Roman 11 000000FF"), std::string::npos) << fonts[2];
    EXPECT_GT(run.sink.proofingChecks, 0);
}

TEST(ConvertManager, ProgressFollowsPagesItemsAndParagraphs)
{
    // Two pages; the first has four items, the second of which has five paragraphs.
    ConvertProgress progress;
    progress.SetPageCount(2);
    progress.SetItemCount(4);
    EXPECT_FLOAT_EQ(progress.Percentage(), 0.0f);
    progress.ItemDone();
    EXPECT_FLOAT_EQ(progress.Percentage(), 12.5f);
    progress.SetParagraphCount(5);
    const float afterParagraphs[] = {15.0f, 17.5f, 20.0f, 22.5f, 25.0f};
    for (float expected : afterParagraphs) {
        progress.ParagraphDone();
        EXPECT_FLOAT_EQ(progress.Percentage(), expected);
    }
    progress.ItemDone(); // the paragraphs start again at 0
    EXPECT_FLOAT_EQ(progress.Percentage(), 25.0f);
    progress.ItemDone();
    progress.ItemDone();
    EXPECT_FLOAT_EQ(progress.Percentage(), 50.0f);
    progress.PageDone(); // the items start again at 0
    EXPECT_FLOAT_EQ(progress.Percentage(), 50.0f);
    progress.SetItemCount(0); // a page without items counts whole
    progress.PageDone();
    EXPECT_FLOAT_EQ(progress.Percentage(), 100.0f);

    // A real run of three one-line pages reports a step's value after each step.
    Exported run("A", 3);
    EXPECT_EQ(run.Run(), 1);
    const std::vector<float> expected = {100.0f / 3, 100.0f / 3, 100.0f / 3, 200.0f / 3, 200.0f / 3,
                                         200.0f / 3, 100.0f,     100.0f,     100.0f};
    ASSERT_EQ(run.host.progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(run.host.progress[i], expected[i], 1e-3) << i;
}

TEST(ConvertManager, AStopKeepsWhatWasWrittenForTheAnswer)
{
    // Each one-line page checks the flag three times (paragraph, item, page): the fifth check is
    // the item step of page 2, after its paragraph was written.
    for (const bool keep : {true, false}) {
        Exported run("P", 3, 5);
        EXPECT_EQ(run.Run(), 0);
        EXPECT_TRUE(run.manager->IsStopped());
        EXPECT_EQ(run.host.closes, 1);
        EXPECT_TRUE(run.sink.Lines("save").empty());
        EXPECT_EQ(Texts(run.sink), (std::vector<std::string>{"P1", "P2"}));
        if (keep) {
            EXPECT_TRUE(run.manager->Finish());
            EXPECT_EQ(run.sink.log.back(), "save " + (run.scratch / "out.docx").string());
            EXPECT_EQ(run.host.shown.size(), 1u);
        } else {
            run.manager->Discard();
            EXPECT_EQ(run.sink.log.back(), "quit");
            EXPECT_EQ(run.sink.log[run.sink.log.size() - 2], "close");
            EXPECT_TRUE(run.host.shown.empty());
        }
    }
}

TEST(ConvertManager, LongDocumentsGiveTheirPagesBack)
{
    for (const int pages : {14, 15}) {
        Exported run("U", pages);
        ASSERT_TRUE(run.document->loaded);
        Zelk::Document& engine = run.document->Engine();
        engine.GetPageList().GetPage(2)->SetModified(true);
        EXPECT_EQ(run.Run(), 1);
        for (int index = 0; index < pages; ++index) {
            const bool loaded = engine.GetPageList().PageAt(index)->IsLoaded();
            EXPECT_EQ(loaded, pages < ConvertManager::kUnloadPageCount || index == 2)
                << pages << " " << index;
        }
    }
}

TEST(ConvertManager, ATargetOpenElsewhereIsRefused)
{
    for (const bool lockFile : {true, false}) {
        Exported run("L", 1);
        if (lockFile)
            std::ofstream(run.scratch / ".~lock.out.docx#") << "user,host\n";
        else
            run.sink.names.push_back((run.scratch / "OUT.DOCX").string());
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(run.host.messages, std::vector<std::string>{"5451"});
        EXPECT_TRUE(run.sink.Lines("add").empty());
        EXPECT_FALSE(run.manager->IsStopped());
        EXPECT_EQ(run.host.closes, 1);
        // Quits only when nothing else is open.
        EXPECT_EQ(run.sink.Lines("quit").size(), lockFile ? 1u : 0u);
    }

    Exported neither("N", 1);
    neither.sink.opens = false;
    EXPECT_EQ(neither.Run(), 0);
    EXPECT_TRUE(neither.sink.log.empty());
    EXPECT_TRUE(neither.host.messages.empty());
    EXPECT_EQ(neither.host.closes, 1);
}

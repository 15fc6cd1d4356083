// Editing the text runs of a document's page: every change keeps the render thread off the page
// it changes (also while the thread draws that page over and over), marks the page for saving, and
// a page whose runs changed font saves as a file that peers read with the same text in the new
// font.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextRunEditor.h"
#include "engine/editing/text/WordPart.h"
#include "engine/editing/text/WordTrailer.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/document/GateManager.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The standard Times font, entered in the page's resources.
CZelk_Font TimesFor(Page& page)
{
    TextAttributes times;
    times.fontName = CAString("Times-Roman");
    return page.GetResourceDictionary().GetFont(times);
}

// A page of plain text in Helvetica (WinAnsi): accented letters, a euro sign and a kerned TJ.
fs::path HelveticaPdf(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(
        4, "",
        "BT /F1 14 Tf 20 170 Td (Hello, world.) Tj 0 -20 Td (Caf\\351 na\\357ve: 5 \\200 each) Tj "
        "0 -20 Td [(Kerned) -250 (text, and more)] TJ 0 -20 Td (\\(brackets\\) & quotes \\223ok\\224) Tj "
        "0 -20 Td 1 0 0 rg (The quick brown fox jumps over the lazy dog) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const fs::path path = folder / "helvetica.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// A document of the Helvetica page whose drawings the gate holds until it lets them go.
struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        auto manager = std::make_unique<GateManager>();
        gate = manager.get();
        document.SetColontitleManager(std::move(manager));
        ASSERT_TRUE(document.Open(HelveticaPdf(folder.Path())));
    }
    void TearDown() override { gate->Release(true); }
    bool Show()
    {
        int32_t index = 0;
        float zoom = 100.0f, rotation = 0.0f;
        return document.DrawOnScreen(index, &target, zoom, rotation, visible);
    }
    Page& PageZero() { return *document.GetPageList().PageAt(0); }

    ScratchFolder folder{"text-run-editor"};
    CountingTarget target;
    WindowRect visible{0, 0, 300, 200};
    GateManager* gate = nullptr;
    CountingDocument document;
};

} // namespace

TEST_F(EditorFixture, AnEditStopsTheRenderingOfItsPageAndMarksThePage)
{
    EXPECT_FALSE(Show());
    ASSERT_TRUE(gate->WaitHeld()); // the render thread is drawing the page now
    Page& page = PageZero();
    ASSERT_FALSE(page.IsModified());
    std::vector<CPhrase*> runs = RunsOf(page);
    ASSERT_FALSE(runs.empty());
    WordPart part(0.0f, runs[0]);

    TextRunEditor editor(document, page);
    editor.InsertCharAt(part, u'>', 0);
    // The drawing was stopped before the symbols changed, and no new one started meanwhile.
    EXPECT_TRUE(document.IsRenderThreadIdle());
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kAbandoned);
    EXPECT_EQ(runs[0]->GetText().ToUtf8(), ">Hello, world.");
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.NeedsRedraw());

    // A failed edit still leaves the render thread free, and changes nothing.
    EXPECT_THROW(editor.SplitAt(*runs[0], 100), CPhrase::Symbols::ZelkListException);
    EXPECT_EQ(runs[0]->GetTextObject()->Count(), static_cast<int32_t>(RunsOf(page).size()));
    EXPECT_EQ(RunsOf(page).size(), runs.size());
    gate->Release(true);
    EXPECT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(2));
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kCompleted);
}

// The render thread draws the page again and again while its runs are typed into, cut, split,
// moved, turned and given another font: the sanitizers see no use of a freed symbol or run list.
TEST_F(EditorFixture, EditsWhileThePageIsDrawnOverAndOver)
{
    gate->Release(true);
    ASSERT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(1));
    Page& page = PageZero();
    TextRunEditor editor(document, page);
    const CZelk_Font times = TimesFor(page);
    ASSERT_NE(times.GetFont(), nullptr);

    std::vector<CPhrase*> runs = RunsOf(page);
    ASSERT_GE(runs.size(), 5u);
    std::vector<WordPart> parts;
    for (CPhrase* run : runs)
        parts.emplace_back(0.0f, run);
    int64_t handed = 0;
    for (int round = 0; round < 300; ++round) {
        page.Invalidate();
        if (!Show())
            ++handed;
        // Each run in turn goes through every kind of edit.
        WordPart& part = parts[static_cast<size_t>(round / 6) % parts.size()];
        CPhrase& run = *part.GetPhrase();
        switch (round % 6) {
        case 0: // many insertions make the symbol list grow past its storage
            for (int k = 0; k < 40; ++k)
                editor.InsertCharAt(part, static_cast<char16_t>(u'a' + k % 26), part.Size() / 2);
            break;
        case 1:
            while (part.Size() > 3)
                editor.DeleteSymbol(part, part.Size() - 1);
            break;
        case 2: {
            // New runs make the text object's run list grow.
            CPhrase* tail = editor.SplitAt(run, run.GetSymbolCount() / 2);
            editor.MoveTo(*tail, {tail->GetOrigin().x + 5.0f, tail->GetOrigin().y});
            part = WordPart(0.0f, &run); // its tail went into the new run
            break;
        }
        case 3:
            editor.SetFont(run, times);
            break;
        case 4:
            editor.RotateTo(run, static_cast<float>(round % 360));
            editor.SetFontSizeInPage(run, 8.0f + static_cast<float>(round % 10));
            break;
        case 5: {
            WordTrailer trailer;
            trailer.InitSimple(&run, 1.0f);
            editor.MoveTo(trailer, {20.0f, static_cast<float>(round % 180)});
            editor.DropTextObjectClips(run);
            break;
        }
        }
    }
    EXPECT_GT(handed, 0);
    EXPECT_GT(document.GetRenderThread().GetRenderCount(), 0);
    // A last rendering of the edited page completes.
    page.Invalidate();
    const int before = target.Invalidations();
    EXPECT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(before + 1));
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kCompleted);
}

// Every run of a page set from Helvetica to Times and the page saved: pdftotext reads the same
// text, and mutool draws every glyph from Times under the same glyph name as before.
TEST(TextRunEditorSave, RunsSetToAnotherFontSaveWithTheSameText)
{
    ScratchFolder folder("text-run-font");
    const fs::path original = HelveticaPdf(folder.Path());
    const fs::path saved = folder.Path() / "times.pdf";
    const std::vector<TracedGlyph> before = TraceGlyphs(original.string(), 1);
    ASSERT_FALSE(before.empty());
    for (const TracedGlyph& glyph : before)
        ASSERT_NE(glyph.font.find("Helvetica"), std::string::npos) << glyph.font;
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(original));
        Page& page = *document.GetPage(0);
        const CZelk_Font times = TimesFor(page);
        ASSERT_NE(times.GetFont(), nullptr);
        TextRunEditor editor(document, page);
        for (CPhrase* run : RunsOf(page))
            editor.SetFont(*run, times);
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    }

    const ProcessResult textBefore = RunProcess({"pdftotext", original.string(), "-"});
    const ProcessResult textAfter = RunProcess({"pdftotext", saved.string(), "-"});
    ASSERT_EQ(textBefore.exitCode, 0);
    ASSERT_EQ(textAfter.exitCode, 0) << textAfter.errorOutput;
    EXPECT_NE(textBefore.output.find("Caf\u00e9 na\u00efve: 5 \u20ac each"), std::string::npos)
        << textBefore.output;
    // Only the positions may differ: the same words in the same order.
    auto words = [](const std::string& text) {
        std::vector<std::string> found;
        std::string word;
        for (char c : text + " ") {
            if (c == ' ' || c == '\n' || c == '\f') {
                if (!word.empty())
                    found.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return found;
    };
    EXPECT_EQ(words(textAfter.output), words(textBefore.output));

    const std::vector<TracedGlyph> after = TraceGlyphs(saved.string(), 1);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NE(after[i].font.find("Times"), std::string::npos) << i << " " << after[i].font;
        EXPECT_EQ(after[i].glyph, before[i].glyph) << i;
        EXPECT_EQ(after[i].unicode, before[i].unicode) << i;
    }
    const ProcessResult fonts = RunProcess({"pdffonts", saved.string()});
    EXPECT_EQ(fonts.output.find("Helvetica"), std::string::npos) << fonts.output;
}

// The left button and the pointer of the document view over a real laid-out page of text, two
// pictures, a note, a highlight, a stamp, an ink drawing, a link and a text field: record
// sequences through the interaction modes and the pointer handlers, and what they leave: the
// selection's kind, whether it is editable, the caret, the cursor codes and what was asked of
// the view, in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/core/ClippingMng.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/ViewPointerHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

using K = PointerEventKind;

// Text at the top; two pictures at the bottom left; a note, a stamp, an ink drawing, a link and a
// text field on the right; a highlight over the first word.
std::filesystem::path PointerPage(const std::filesystem::path& path)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [30 0 R] >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8";
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12);
    pdf.SetStream(5, image, pixels);
    pdf.SetStream(6, image, pixels);
    pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 11 0 R "
                      "/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 5 0 R /Im2 6 0 R >> >> "
                      "/Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 30 0 R] >>");
    pdf.SetStream(11, "",
                  "q 40 0 0 40 20 20 cm /Im1 Do Q q 40 0 0 40 100 20 cm /Im2 Do Q\n"
                  "BT /F1 12 Tf 1 0 0 1 20 350 Tm (Alpha Beta Gamma) Tj ET\n"
                  "BT /F1 12 Tf 1 0 0 1 20 300 Tm (Delta Epsilon) Tj ET\n");
    pdf.SetObject(25, "<< /Type /Annot /Subtype /Text /Rect [250 260 268 278] /Contents () /T (Ann) >>");
    pdf.SetObject(20,
                  "<< /Type /Annot /Subtype /Text /Rect [250 300 268 318] /Contents (Read me) /T (Ann) >>");
    pdf.SetObject(21, "<< /Type /Annot /Subtype /Stamp /Rect [250 200 310 240] /Name /Approved >>");
    pdf.SetObject(22, "<< /Type /Annot /Subtype /Ink /Rect [320 200 380 260] /C [0 0 1] "
                      "/Border [0 0 3] /InkList [[320 200 380 260]] >>");
    pdf.SetObject(23, "<< /Type /Annot /Subtype /Link /Rect [250 100 310 120] /Border [0 0 0] "
                      "/Dest [10 0 R /XYZ 0 400 0] >>");
    pdf.SetObject(24, "<< /Type /Annot /Subtype /Highlight /Rect [18 296 60 312] /C [0 1 0] "
                      "/QuadPoints [18 312 60 312 18 296 60 296] /Contents (Marked) /T (Bob) >>");
    pdf.SetObject(30, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [320 100 390 120] "
                      "/P 10 0 R >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

struct PointerFixture
{
    // At zoom 75 one page unit is one pixel.
    explicit PointerFixture(const ScratchFolder& folder, ClientSize client = {600, 600}, float zoom = 100.0f)
        : edited(PointerPage(folder / "pointer.pdf")),
          host(edited.app, edited.document, edited.editing->GetCaret(), client, zoom)
    {
        pictures = ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage);
    }
    ClientPoint At(float x, float y) const { return host.At(0, {x, y}); }
    ClientPoint Moved(ClientPoint point, int32_t dx, int32_t dy) const
    {
        return {point.x + dx, point.y + dy};
    }
    // The page point under a client point.
    Point PagePoint(ClientPoint point) const { return host.view->ClientPointToPageByIndex(point, 0); }
    // The rulers shown again (a click on their corner box), the pages moved aside for them and
    // the rulers laid out as a paint lays them out.
    ViewRulers& ShowRulers()
    {
        ViewRulers& rulers = host.view->GetRulers();
        rulers.BeginDrag({5, 5});
        rulers.EndDrag({5, 5});
        host.view->GetManager().OnRulersToggled();
        host.view->Update();
        host.Paint();
        return rulers;
    }
    uint32_t Kind() const { return host.view->GetTransformerType(); }
    bool Editable() const { return host.view->IsTransformerEditable(); }

    EditedDocument edited;
    ViewPointerHost host;
    std::vector<RasterImage*> pictures;
};

} // namespace

TEST(PointerHandlers, APressOnAWordPlacesTheCaretAndADragSelectsMore)
{
    ScratchFolder folder;
    PointerFixture page(folder);
    ASSERT_TRUE(page.edited.opened);
    CCaret& caret = page.host.Caret();

    // Press inside "Beta": the I-beam, the caret placed in the first line's block, extending.
    EXPECT_EQ(page.host.Send(K::LeftPress, page.At(60, 354)), kCursorIBeam);
    EXPECT_TRUE(caret.IsPlaced());
    EXPECT_TRUE(caret.IsSelecting());
    EXPECT_FALSE(caret.HasSelection());
    EXPECT_EQ(page.Kind(), uint32_t(kTextBlockTransformer));
    EXPECT_TRUE(page.Editable());
    EXPECT_TRUE(page.host.view->GetCaret().IsVisible());
    EXPECT_TRUE(page.host.Logged("capture"));

    // Dragging right grows the selection; over empty page space the I-beam stays.
    EXPECT_EQ(page.host.Send(K::Move, page.At(75, 354)), kCursorIBeam);
    EXPECT_TRUE(caret.HasSelection());
    const TextIndices first = caret.GetSelection().second.GetIndices();
    EXPECT_EQ(page.host.Send(K::Move, page.At(110, 354)), kCursorIBeam);
    EXPECT_GT(caret.GetSelection().second.GetIndices(), first);
    EXPECT_EQ(page.host.Send(K::Move, page.At(200, 250)), kCursorIBeam);

    // The release ends the extension and keeps the selection.
    page.host.log.clear();
    EXPECT_EQ(page.host.Send(K::LeftRelease, page.At(110, 354)), -1);
    EXPECT_FALSE(caret.IsSelecting());
    EXPECT_TRUE(caret.HasSelection());
    EXPECT_EQ(page.host.log,
              (std::vector<std::string>{"release capture", "group 2234", "group 2239", "command 57603"}));
    // A move with the button up no longer extends.
    const TextIndices kept = caret.GetSelection().second.GetIndices();
    page.host.Send(K::Move, page.At(150, 354));
    EXPECT_EQ(caret.GetSelection().second.GetIndices(), kept);
}

TEST(PointerHandlers, TheMovesAndReleaseAfterADoubleClickLeaveItsSelectionAlone)
{
    ScratchFolder folder;
    PointerFixture page(folder);
    CCaret& caret = page.host.Caret();
    // GTK's order: press, release, press, double click, moves with the button held, release.
    page.host.Drag(page.At(60, 354), page.At(60, 354));
    page.host.Send(K::LeftPress, page.At(60, 354));
    ASSERT_TRUE(caret.IsSelecting());
    page.host.Send(K::DoubleClick, page.At(60, 354));
    EXPECT_FALSE(caret.IsSelecting());
    const auto [anchor, end] = caret.GetSelection();
    page.host.Send(K::Move, page.At(110, 354));
    page.host.Send(K::LeftRelease, page.At(110, 354));
    EXPECT_EQ(caret.GetSelection().first.GetIndices(), anchor.GetIndices());
    EXPECT_EQ(caret.GetSelection().second.GetIndices(), end.GetIndices());
}

TEST(PointerHandlers, AClickOnASelectedPictureDropsItAndAOnePixelDragMovesIt)
{
    ScratchFolder folder;
    struct Case
    {
        const char* name;
        int32_t dx;
        bool kept;
        int32_t actions;
    };
    for (const Case& c :
         {Case{"click", 0, false, 0}, Case{"one pixel", 1, true, 1}, Case{"ten pixels", 10, true, 1}}) {
        SCOPED_TRACE(c.name);
        PointerFixture page(folder);
        ASSERT_EQ(page.pictures.size(), 2u);
        // The first press selects the picture, red, editable and grabbed.
        EXPECT_EQ(page.host.Send(K::LeftPress, page.At(40, 40)), kCursorMove);
        EXPECT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));
        EXPECT_TRUE(page.Editable());
        EXPECT_EQ(static_cast<GraphicObjectsTransformer*>(page.host.view->GetTransformer())->GetFrameColour(),
                  0xFF0000u);
        page.host.Send(K::LeftRelease, page.At(40, 40));
        ASSERT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));
        const Matrix before = page.pictures[0]->GetCtm();
        const int32_t recorded = page.edited.History().Count();

        // The second press grabs the selection; the release decides.
        const ClientPoint press = page.At(40, 40);
        EXPECT_EQ(page.host.Send(K::LeftPress, press), kCursorMove);
        if (c.dx != 0)
            page.host.Send(K::Move, page.Moved(press, c.dx, 0));
        page.host.Send(K::LeftRelease, page.Moved(press, c.dx, 0));
        EXPECT_EQ(page.host.view->GetTransformer() != nullptr, c.kept);
        EXPECT_EQ(page.edited.History().Count() - recorded, c.actions);
        EXPECT_EQ(!(page.pictures[0]->GetCtm() == before), c.dx != 0);
    }
}

TEST(PointerHandlers, AClickOnTheEditedBlocksFrameDropsItAndTheCaretTakesNoKeysThen)
{
    ScratchFolder folder;
    PointerFixture page(folder);
    CCaret& caret = page.host.Caret();
    page.host.Drag(page.At(60, 354), page.At(60, 354));
    ASSERT_TRUE(caret.IsPlaced());
    ASSERT_EQ(page.Kind(), uint32_t(kTextBlockTransformer));
    ASSERT_TRUE(page.Editable());
    // The frame's top edge, half-way along: it grabs the block.
    Rectangle block = page.host.view->GetTransformer()->GetBounds();
    block.Normalize();
    const ClientPoint edge = page.At((block.x1 + block.x2) / 2, block.y2);
    EXPECT_NE(page.host.Send(K::LeftPress, edge), -1);
    ASSERT_TRUE(page.host.view->GetTransformer()->IsDragging());
    // Released where it was pressed: the selection goes, and so does the caret's place.
    page.host.Send(K::LeftRelease, edge);
    EXPECT_EQ(page.host.view->GetTransformer(), nullptr);
    EXPECT_FALSE(caret.IsPlaced());
    EXPECT_FALSE(page.host.view->GetCaret().IsVisible());
}

TEST(PointerHandlers, CtrlClicksGatherPicturesIntoOneSelectionAndTogglingDownToOneEndsIt)
{
    ScratchFolder folder;
    PointerFixture page(folder);
    const ClientPoint first = page.At(40, 40);
    const ClientPoint second = page.At(120, 40);
    page.host.Drag(first, first);
    page.host.Send(K::LeftPress, first); // grabbed: a click on it again would drop it
    page.host.Send(K::LeftRelease, page.Moved(first, 1, 0));
    ASSERT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));

    // Ctrl+click on the same picture is an ordinary press on the selection.
    EXPECT_EQ(page.host.Send(K::LeftPress, first, true), kCursorMove);
    page.host.Send(K::LeftRelease, page.Moved(first, 1, 0));
    EXPECT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));

    // Ctrl+click on the other picture: both in one selection.
    EXPECT_EQ(page.host.Send(K::LeftPress, second, true), kCursorArrow);
    page.host.Send(K::LeftRelease, second);
    ASSERT_EQ(page.Kind(), uint32_t(kMultiSelectionTransformer));
    EXPECT_EQ(static_cast<MultiSelectionTransformer*>(page.host.view->GetTransformer())->GetCount(), 2);

    // Toggling the second off again leaves one member: nothing stays selected.
    EXPECT_EQ(page.host.Send(K::LeftPress, second, true), kCursorArrow);
    EXPECT_EQ(page.host.view->GetTransformer(), nullptr);
    // Text selected over both lines, then Ctrl+click on a picture: both blocks and the picture.
    PointerFixture text(folder);
    text.host.Drag(text.At(30, 354), text.At(60, 304));
    ASSERT_TRUE(text.host.Caret().HasSelection());
    ASSERT_EQ(text.Kind(), uint32_t(kTextBlockTransformer));
    EXPECT_EQ(text.host.Send(K::LeftPress, text.At(40, 40), true), kCursorArrow);
    ASSERT_EQ(text.Kind(), uint32_t(kMultiSelectionTransformer));
    EXPECT_EQ(static_cast<MultiSelectionTransformer*>(text.host.view->GetTransformer())->GetCount(), 3);
    EXPECT_FALSE(text.host.Caret().IsPlaced());
    // Selecting changes nothing a save would write.
    EXPECT_FALSE(text.edited.GetPage().IsModified());
}

TEST(PointerHandlers, PressesOnAnnotationsAskTheirPermissionAndHiddenCommentsAreNotDragged)
{
    ScratchFolder folder;
    struct Case
    {
        const char* name;
        float x, y;
        uint32_t kind;
        int32_t permission; // -1: none asked
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"note", 259, 309, kTextAnnotationTransformer, 16, {}},
        {"stamp", 280, 220, kStampTransformer, 8, {}},
        {"ink",
         350,
         230,
         kInkTransformer,
         8,
         {"command 2419 width 3", "command 2421 colour 16711680", "command 2419 width 3"}},
        {"text field", 350, 110, kWidgetTransformer, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Allowed: the annotation is selected, editable and grabbed.
        {
            PointerFixture page(folder);
            EXPECT_NE(page.host.Send(K::LeftPress, page.At(c.x, c.y)), -1);
            EXPECT_EQ(page.Kind(), c.kind);
            EXPECT_TRUE(page.Editable());
            EXPECT_TRUE(page.host.view->GetTransformer()->IsDragging());
            EXPECT_EQ(page.host.Logged("permission " + std::to_string(c.permission)), c.permission != -1);
            // The line commands show the drawing's width, colour and width again, in that order.
            std::vector<std::string> commands;
            for (const std::string& entry : page.host.log)
                if (entry.starts_with("command 24"))
                    commands.push_back(entry);
            EXPECT_EQ(commands, c.commands);
        }
        // Refused: the press ends with no cursor, nothing selected.
        if (c.permission != -1) {
            PointerFixture page(folder);
            page.host.gate.Init(kInitialPermissions & ~(kPermitModify | kPermitAnnotations), false);
            EXPECT_EQ(page.host.Send(K::LeftPress, page.At(c.x, c.y)), -1);
            EXPECT_EQ(page.host.view->GetTransformer(), nullptr);
            EXPECT_TRUE(page.host.Logged("refused " + std::to_string(c.permission)));
        }
    }

    // A picture needs the right to change the contents, too.
    PointerFixture refused(folder);
    refused.host.gate.Init(kInitialPermissions & ~kPermitModify, false);
    EXPECT_EQ(refused.host.Send(K::LeftPress, refused.At(40, 40)), -1);
    EXPECT_EQ(refused.host.view->GetTransformer(), nullptr);

    // With comments hidden a press on the stamp's handle drops the selection instead of dragging.
    PointerFixture hidden(folder);
    hidden.host.Drag(hidden.At(280, 220), hidden.At(280, 220));
    hidden.host.Drag(hidden.At(280, 220), hidden.At(282, 220));
    ASSERT_EQ(hidden.Kind(), uint32_t(kStampTransformer));
    hidden.host.view->SetCommentsHidden(true);
    hidden.host.Send(K::LeftPress, hidden.At(310, 240));
    EXPECT_EQ(hidden.host.view->GetTransformer(), nullptr);
}

TEST(PointerHandlers, PointingShowsTipsFramesAndPicksTheHighlightColourOnlyInTheSelectMode)
{
    ScratchFolder folder;
    for (int32_t mode : {0, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        PointerFixture page(folder);
        page.host.modes.SetModeDirect(mode);
        // A note's text as a tip with its author.
        EXPECT_EQ(page.host.Send(K::Move, page.At(259, 309)), kCursorArrow);
        EXPECT_TRUE(page.host.Logged("tip Ann: Read me"));
        // While a tip shows no other comes.
        page.host.log.clear();
        page.host.tipVisible = true;
        page.host.Send(K::Move, page.At(30, 304));
        EXPECT_FALSE(page.host.Logged("tip Bob: Marked"));
        page.host.tipVisible = false;
        // A note without a text shows none.
        page.host.Send(K::Move, page.At(259, 269));
        EXPECT_FALSE(page.host.Logged("tip Ann: "));
        // The highlight is selected; only the select mode takes its colour (green, 0x00BBGGRR).
        page.host.log.clear();
        page.host.modes.SetHighlightColor(0x123456);
        page.host.Send(K::Move, page.At(30, 304));
        EXPECT_TRUE(page.host.Logged("tip Bob: Marked"));
        EXPECT_EQ(page.host.modes.GetHighlightColor(), mode == 0 ? 0x00FF00u : 0x123456u);
        EXPECT_EQ(page.host.Logged("command 2336 colour 65280"), mode == 0);
        // Leaving it deselects it and tells the highlight command.
        page.host.log.clear();
        page.host.Send(K::Move, page.At(200, 60));
        EXPECT_TRUE(page.host.Logged("command 2336 colour 0"));
        // Over a picture a faint frame; over text the I-beam and a frame round its block (its
        // blocks built already, as a press builds them).
        EXPECT_EQ(page.host.Send(K::Move, page.At(40, 40)), kCursorMove);
        EXPECT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));
        EXPECT_FALSE(page.Editable());
        BuildTextBlocks(page.edited.GetPage());
        EXPECT_EQ(page.host.Send(K::Move, page.At(60, 354)), kCursorIBeam);
        EXPECT_EQ(page.Kind(), uint32_t(kTextBlockTransformer));
        EXPECT_FALSE(page.Editable());
        // Empty space: the frame goes.
        EXPECT_EQ(page.host.Send(K::Move, page.At(200, 60)), kCursorArrow);
        EXPECT_EQ(page.host.view->GetTransformer(), nullptr);
    }
}

TEST(PointerHandlers, PointingAtTextBuildsItsBlocksOnceAndTheNextMoveFramesThem)
{
    ScratchFolder folder;
    PointerFixture page(folder);
    Page& shown = page.edited.GetPage();
    ASSERT_FALSE(shown.AreTextBlocksBuilt());

    // Over text of a page not structured yet: the I-beam, and the blocks built, so that the click
    // the user is about to make finds them; the run under the pointer was split by the build and
    // is framed at the next move.
    EXPECT_EQ(page.host.Send(K::Move, page.At(60, 354)), kCursorIBeam);
    EXPECT_EQ(page.host.blockBuilds, 1);
    EXPECT_TRUE(shown.AreTextBlocksBuilt());
    EXPECT_EQ(page.host.view->GetTransformer(), nullptr);
    EXPECT_EQ(page.host.Send(K::Move, page.At(80, 304)), kCursorIBeam);
    EXPECT_EQ(page.Kind(), uint32_t(kTextBlockTransformer));
    EXPECT_FALSE(page.Editable());

    // A press places the caret without building again.
    EXPECT_EQ(page.host.Send(K::LeftPress, page.At(60, 354)), kCursorIBeam);
    page.host.Send(K::LeftRelease, page.At(60, 354));
    EXPECT_EQ(page.host.blockBuilds, 1);
    EXPECT_TRUE(page.host.Caret().IsPlaced());
}

TEST(PointerHandlers, TheHighlightModeEndsAfterItsReleaseWithOrWithoutASelection)
{
    ScratchFolder folder;
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "over a selection" : "without a selection");
        PointerFixture page(folder);
        page.host.modes.SetTool(true, kModeHighlight);
        ASSERT_EQ(page.host.modes.GetMode(), kModeHighlight);
        const ClientPoint from = selected ? page.At(60, 354) : page.At(200, 60);
        const ClientPoint to = selected ? page.At(110, 354) : page.At(210, 60);
        page.host.log.clear();
        page.host.Drag(from, to);
        EXPECT_EQ(page.host.modes.GetMode(), kModeSelect);
        const auto made =
            std::count_if(page.host.log.begin(), page.host.log.end(),
                          [](const std::string& entry) { return entry.starts_with("highlight 0"); });
        EXPECT_EQ(made, selected ? 1 : 0);
        ASSERT_FALSE(page.host.log.empty());
        EXPECT_EQ(page.host.log.back(), "command 2336");
    }
}

TEST(PointerHandlers, ADraggedSelectionSnapsOntoAGuideFivePixelsAwayButNotSix)
{
    ScratchFolder folder;
    for (int32_t gap : {5, 6}) {
        SCOPED_TRACE("gap " + std::to_string(gap));
        PointerFixture page(folder);
        // Rulers shown again, a vertical guide pulled out of the left ruler.
        ViewRulers& rulers = page.ShowRulers();
        ASSERT_TRUE(rulers.IsShown());
        // Select the picture, then find where its left edge lies.
        page.host.Drag(page.At(40, 40), page.At(40, 40));
        WindowRect bounds;
        ASSERT_TRUE(page.host.view->PageRectToClientByIndex(page.host.view->GetTransformer()->GetBounds(), 0,
                                                            bounds));
        const int32_t guideX = bounds.left + 30;
        rulers.BeginDrag({5, 300});
        rulers.Track({static_cast<float>(guideX), 300});
        rulers.EndDrag({static_cast<float>(guideX), 300});
        ASSERT_EQ(rulers.GetGuides().size(), 1u);

        // Drag the picture right so that its left edge ends the gap short of the guide.
        const ClientPoint press = page.At(40, 40);
        const ClientPoint release = page.Moved(press, 30 - gap, 0);
        page.host.Send(K::LeftPress, press);
        page.host.Send(K::Move, release);
        page.host.Send(K::LeftRelease, release);
        ASSERT_TRUE(page.host.view->PageRectToClientByIndex(page.host.view->GetTransformer()->GetBounds(), 0,
                                                            bounds));
        if (gap == 5)
            EXPECT_NEAR(bounds.left, guideX, 1);
        else
            EXPECT_NEAR(bounds.left, guideX - gap, 1);
    }
}

TEST(PointerHandlers, ToolBandsMakeStampsAndFieldsOfTheirSizeAndTheFieldToolsLeaveThePreviousMode)
{
    ScratchFolder folder;
    // Bands from the page point (100, 200), dx right and dy down in pixels, one page unit each.
    enum Made
    {
        AtRelease, // at the release point
        InBand,    // the band's rectangle
        Default,   // the tool's default size from the release point to the right and down
    };
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t dx, dy;
        std::string what;
        Made made;
        float width, height;
        int32_t modeAfter;
    };
    const std::vector<Case> cases = {
        {"stamp 20 x 30", 6, 20, 30, "stamp at point 0 ", AtRelease, 0, 0, 0},
        {"stamp 30 x 20", 6, 30, 20, "stamp at point 0 ", AtRelease, 0, 0, 0},
        {"stamp 21 x 21", 6, 21, 21, "stamp in rect 0 ", InBand, 0, 0, 0},
        {"stamp click", 6, 0, 0, "stamp at point 0 ", AtRelease, 0, 0, 0},
        {"signature 20 x 30", 9, 20, 30, "signature at point 0 ", AtRelease, 0, 0, 0},
        {"signature 21 x 21", 9, 21, 21, "signature in rect 0 ", InBand, 0, 0, 0},
        {"text field band", 10, 100, 30, "field 0 0 ", InBand, 0, 0, 0},
        {"text field narrow", 10, 4, 30, "field 0 0 ", Default, 150, 20, 0},
        {"push button narrow", 11, 4, 30, "field 1 0 ", Default, 72, 20, 0},
        {"check box low", 12, 30, 4, "field 2 0 ", Default, 10, 10, 0},
        {"radio button click", 13, 0, 0, "field 3 0 ", Default, 10, 10, 0},
        {"list box narrow", 14, 4, 30, "field 4 0 ", Default, 100, 72, 0},
        {"combo box narrow", 15, 4, 30, "field 5 0 ", Default, 72, 20, 0},
        {"link band", 5, 60, 20, "link 0 ", InBand, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerFixture page(folder, {600, 600}, 75.0f);
        page.host.modes.SetMode(kModeHand);
        page.host.modes.SetMode(kModeSelect);
        page.host.modes.SetTool(true, c.mode);
        ASSERT_EQ(page.host.modes.GetMode(), c.mode);
        page.host.log.clear();
        const ClientPoint from = page.At(100, 200);
        const ClientPoint to = page.Moved(from, c.dx, c.dy);
        const Point p = page.PagePoint(from);
        const Point r = page.PagePoint(to);
        std::string made = c.what;
        if (c.made == AtRelease)
            made += LogPoint(r);
        else if (c.made == InBand)
            made += LogRect(Rectangle::ConstructFromValues(p.x, p.y, r.x, r.y));
        else
            made += LogRect(Rectangle::ConstructFromValues(r.x, r.y, r.x + c.width, r.y - c.height));
        page.host.Drag(from, to);
        EXPECT_TRUE(page.host.Logged(made)) << made << " " << ::testing::PrintToString(page.host.log);
        EXPECT_EQ(page.host.modes.GetMode(), c.modeAfter);
        if (c.mode >= kModeSignatureField) {
            // Straight back to the select mode: the mode before the tool stays what it was.
            EXPECT_EQ(page.host.modes.GetPreviousMode(), kModeHand);
            EXPECT_TRUE(page.host.Logged("group 2234"));
        }
        EXPECT_EQ(page.host.Logged("command 2366"), c.mode == kModeSignatureField);
        EXPECT_EQ(page.host.Logged("command 2417"), c.mode == kModeStamp);
    }

    // A stamp press outside every page only leaves the tool.
    PointerFixture outside(folder, {600, 600}, 75.0f);
    outside.host.modes.SetTool(true, kModeStamp);
    outside.host.Drag({590, 300}, {595, 310});
    EXPECT_EQ(outside.host.modes.GetMode(), kModeSelect);
    EXPECT_FALSE(outside.host.Logged("stamp at point 0 (0 0)"));
}

TEST(PointerHandlers, TheRealTextFieldToolMakesItsFieldWithTheDefaultSizeAtTheRelease)
{
    ScratchFolder folder;
    PointerFixture page(folder, {600, 600}, 75.0f);
    page.host.makeForReal = true;
    page.host.modes.SetTool(true, kModeTextField);
    const ClientPoint release = page.Moved(page.At(100, 200), 4, 30);
    page.host.Drag(page.At(100, 200), release);
    const Point r = page.PagePoint(release);
    const auto& widgets = page.edited.GetPage().GetAnnotationsManager().GetWidgetAnnotations();
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(LogRect(widgets.back()->GetRect()),
              LogRect(Rectangle::ConstructFromValues(r.x, r.y, r.x + 150, r.y - 20)));
    EXPECT_EQ(page.host.history.Count(), 1);
}

TEST(PointerHandlers, TheGuidesTheCornerBoxTheSnapshotAndTheHand)
{
    ScratchFolder folder;
    // A ruler press in the stamp tool drags a guide; its release goes back to the stamp tool.
    {
        PointerFixture page(folder, {600, 600}, 75.0f);
        ViewRulers& rulers = page.ShowRulers();
        page.host.modes.SetTool(true, kModeStamp);
        page.host.Send(K::LeftPress, {10, 300});
        EXPECT_EQ(page.host.modes.GetMode(), kModeGuideDrag);
        EXPECT_EQ(page.host.Send(K::Move, {150, 300}), kCursorWestEast);
        page.host.Send(K::LeftRelease, {150, 300});
        EXPECT_EQ(page.host.modes.GetMode(), kModeStamp);
        EXPECT_EQ(rulers.GetGuides().size(), 1u);
        EXPECT_FALSE(page.host.Logged("stamp at point 0 (0 0)"));

        // Leaving the window while a guide is dragged takes the guide away and the tool back.
        page.host.Send(K::LeftPress, {10, 400});
        ASSERT_EQ(page.host.modes.GetMode(), kModeGuideDrag);
        page.host.Send(K::Move, {200, 400});
        page.host.Send(K::Leave, {200, 400});
        EXPECT_EQ(page.host.modes.GetMode(), kModeStamp);
        EXPECT_EQ(rulers.GetGuides().size(), 1u);
    }

    // The corner box hides the rulers, the pages shift left by 23 pixels; again, back.
    {
        PointerFixture page(folder, {250, 250}, 100.0f);
        ViewRulers& rulers = page.ShowRulers();
        page.host.view->GetManager().ScrollBy({100, 0});
        page.host.view->Update();
        const int32_t before = page.host.view->GetManager().GetState().GetScrollX();
        ASSERT_GT(before, 50);
        page.host.Drag({5, 5}, {5, 5});
        EXPECT_FALSE(rulers.IsShown());
        EXPECT_EQ(page.host.view->GetManager().GetState().GetScrollX(), before - 23);
        page.host.Paint();
        page.host.Drag({5, 5}, {5, 5});
        EXPECT_TRUE(rulers.IsShown());
        EXPECT_EQ(page.host.view->GetManager().GetState().GetScrollX(), before);
    }

    // A snapshot click copies nothing; a band does.
    {
        PointerFixture page(folder, {600, 600}, 75.0f);
        page.host.modes.SetMode(kModeSnapshot);
        page.host.Drag(page.At(100, 200), page.At(100, 200));
        EXPECT_FALSE(page.host.Logged("snapshot copied"));
        page.host.Drag(page.At(100, 200), page.At(150, 150));
        EXPECT_TRUE(page.host.Logged("snapshot copied"));
    }

    // The hand follows a link released on; released off every page it only forgets it.
    {
        PointerFixture page(folder, {600, 360}, 75.0f);
        page.host.modes.SetMode(kModeHand);
        EXPECT_EQ(page.host.Send(K::Move, page.At(280, 110)), kCursorPointHand);
        EXPECT_EQ(page.host.Send(K::Move, page.At(100, 200)), kCursorOpenHand);
        // The link manager takes the press (the closed hand) and keeps the link pressed.
        EXPECT_EQ(page.host.Send(K::LeftPress, page.At(280, 110)), kCursorGrabHand);
        EXPECT_NE(page.host.links.GetPressedLink(), nullptr);
        page.host.Send(K::LeftRelease, {590, 300});
        EXPECT_EQ(page.host.links.GetPressedLink(), nullptr);
        EXPECT_FALSE(page.host.Logged("link destination 1"));
        page.host.Drag(page.At(280, 110), page.At(280, 110));
        EXPECT_TRUE(page.host.Logged("link destination 1"));

        // Elsewhere the hand drags the pages by the pointer's distance.
        const int32_t before = page.host.view->GetManager().GetState().GetScrollY();
        page.host.Drag(page.At(100, 200), page.Moved(page.At(100, 200), 0, -40));
        EXPECT_EQ(page.host.view->GetManager().GetState().GetScrollY(), before + 40);
    }
}

TEST(PointerHandlers, TheNoteDestinationPencilTextSelectionCropAndClippingTools)
{
    ScratchFolder folder;
    PointerFixture page(folder, {600, 600}, 75.0f);
    // The note tool: a note at the press, then back to the select mode.
    page.host.modes.SetTool(true, kModeStickyNote);
    page.host.Drag(page.At(100, 200), page.At(100, 200));
    EXPECT_TRUE(page.host.Logged("note 0 " + LogPoint(page.PagePoint(page.At(100, 200)))));
    EXPECT_TRUE(page.host.Logged("command 2300"));
    EXPECT_EQ(page.host.modes.GetMode(), kModeSelect);

    // The destination pick: the position of the page pressed on, then back to the select mode.
    page.host.modes.SetMode(kModePickDestination);
    EXPECT_EQ(page.host.Send(K::Move, page.At(100, 200)), kCursorTarget);
    page.host.Send(K::LeftPress, {590, 300});
    EXPECT_EQ(page.host.modes.GetMode(), kModePickDestination);
    page.host.Drag(page.At(120, 210), page.At(120, 210));
    EXPECT_TRUE(page.host.Logged("destination 0 " + LogPoint(page.PagePoint(page.At(120, 210)))));
    EXPECT_EQ(page.host.modes.GetMode(), kModeSelect);

    // The pencil: one stroke on the page.
    page.host.modes.SetTool(true, kModePencil);
    EXPECT_EQ(page.host.Drag(page.At(100, 200), page.At(150, 150))[1], kCursorPencil);
    ASSERT_EQ(page.host.pencil->GetStrokes().size(), 1u);
    EXPECT_GE(page.host.pencil->GetStrokes()[0]->size(), 4u);
    EXPECT_TRUE(page.host.Logged("command 57603"));

    // Text selection: the caret and the I-beam, without building the page's text blocks.
    page.host.modes.SetTool(false, kModePencil);
    page.host.modes.SetMode(kModeTextCopy);
    EXPECT_EQ(page.host.Send(K::Move, page.At(60, 354)), kCursorIBeam);
    EXPECT_EQ(page.host.Send(K::Move, page.At(200, 60)), kCursorArrow);
    const std::vector<int32_t> codes = page.host.Drag(page.At(60, 354), page.At(110, 354));
    EXPECT_EQ(codes.front(), kCursorIBeam);
    EXPECT_TRUE(page.host.Caret().HasSelection());
    EXPECT_FALSE(page.host.Caret().IsSelecting());

    // Crop and clipping without a selection to work on: every event does nothing.
    for (int32_t mode : {kModeCropping, kModeClipping}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        page.host.modes.ClearSelection();
        page.host.modes.SetModeDirect(mode);
        page.host.log.clear();
        for (const int32_t code : page.host.Drag(page.At(100, 200), page.At(150, 150)))
            EXPECT_EQ(code, kCursorArrow);
        EXPECT_TRUE(page.host.log.empty()) << ::testing::PrintToString(page.host.log);
    }
}

// A drawing just made with the pencil is pressed like one the file brought: selected in an ink
// frame, the line commands showing its width and colour.
TEST(PointerHandlers, APencilDrawingJustMadeIsPressedAtOnce)
{
    ScratchFolder folder;
    PointerFixture page(folder, {600, 600}, 75.0f);
    page.host.makeForReal = true;
    page.host.modes.SetTool(true, kModePencil);
    page.host.pencil->SetWidth(2.0f);
    page.host.Drag(page.At(100, 200), page.At(150, 150));
    // Two idle seconds later the strokes are handed over.
    page.host.pencil->Clear();
    EXPECT_TRUE(page.host.Logged("ink 0 strokes 1"));
    EXPECT_EQ(page.host.history.Count(), 1);
    page.host.modes.SetTool(false, kModePencil);
    page.host.modes.SetMode(kModeSelect);

    page.host.log.clear();
    EXPECT_NE(page.host.Send(K::LeftPress, page.At(125, 175)), -1);
    EXPECT_EQ(page.Kind(), uint32_t(kInkTransformer));
    EXPECT_TRUE(page.Editable());
    EXPECT_TRUE(page.host.Logged("command 2419 width 2")) << ::testing::PrintToString(page.host.log);
    EXPECT_TRUE(page.host.Logged("command 2421 colour 255"));
}

TEST(PointerHandlers, TheClippingModeCutsThePictureItStartedOnWithABand)
{
    ScratchFolder folder;
    PointerFixture page(folder, {600, 600}, 75.0f);
    page.host.Drag(page.At(40, 40), page.At(40, 40));
    page.host.Drag(page.At(40, 40), page.At(41, 40));
    ASSERT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));
    page.host.modes.SetMode(kModeClipping);
    ASSERT_EQ(page.host.clipping.GetObject(), page.pictures[0]);

    // A band across the picture's lower left quarter becomes its clip.
    const std::vector<int32_t> codes = page.host.Drag(page.At(25, 45), page.At(45, 25));
    EXPECT_EQ(codes.front(), ClippingMng::kCursorCrosshair);
    const ClipList* clips = page.pictures[0]->GetState().clipList.get();
    ASSERT_NE(clips, nullptr);
    Rectangle bounds;
    bool found = false;
    for (int32_t i = 0; i < clips->Count() && !found; ++i)
        found = ClippingMng::GetClipBounds(*clips->At(i), bounds);
    ASSERT_TRUE(found);
    EXPECT_NEAR(bounds.x1, 25, 1.5);
    EXPECT_NEAR(bounds.x2, 45, 1.5);
    EXPECT_NEAR(bounds.y1, 25, 1.5);
    EXPECT_NEAR(bounds.y2, 45, 1.5);
    // Inside the new clip the move cursor.
    EXPECT_EQ(page.host.Send(K::Move, page.At(35, 35)), kCursorMove);

    // Leaving the mode gives the picture back as the editable selection.
    page.host.modes.SetMode(kModeSelect);
    EXPECT_EQ(page.Kind(), uint32_t(kGraphicObjectsTransformer));
    EXPECT_TRUE(page.Editable());
    EXPECT_EQ(page.host.clipping.GetObject(), nullptr);
}

TEST(PointerHandlers, APickedPositionGoesToThePageObjectOrToThePageNumberOfThisFile)
{
    const ActionCatalog catalog;
    const PDFObjectReference page(12, 0);
    struct Case
    {
        const char* name;
        const PDFObjectReference* page;
        bool remote;
        std::string destination;
    };
    for (const Case& c : {Case{"this document", &page, false, "[12 0 R /XYZ 72 500 1.5]"},
                          Case{"another document", nullptr, true, "[2 /XYZ 72 500 1.5]"}}) {
        SCOPED_TRACE(c.name);
        PDFActionTree tree(catalog);
        AppendPickedDestination(tree, c.page, 2, {72, 500}, 150.0f, "/tmp/picked here.pdf");
        ASSERT_EQ(tree.GetActions().size(), 1u);
        const PDFAction* action = tree.GetActions()[0].get();
        const CPDF_Destination* destination = nullptr;
        if (const auto* remote = dynamic_cast<const PDFActionGoToR*>(action)) {
            destination = remote->GetDestination().get();
            ASSERT_NE(remote->GetFileSpecification(), nullptr);
            EXPECT_EQ(remote->GetFileSpecification()->GetFileName(CUString(u"")).ToUtf8(),
                      "/tmp/picked here.pdf");
        } else if (const auto* local = dynamic_cast<const PDFActionGoTo*>(action)) {
            destination = local->GetDestination();
        }
        EXPECT_EQ(dynamic_cast<const PDFActionGoToR*>(action) != nullptr, c.remote);
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(ZelkTest::Written(*destination->ToArray()), c.destination);
    }
}

TEST(PointerHandlers, APressOnTextNotStructuredYetPlacesTheCaretInTheWordPressed)
{
    ScratchFolder folder;
    struct Case
    {
        const char* name;
        bool structured; // the page's blocks built before the press
        bool released;   // the button let go while the press builds them
    };
    for (const Case& c :
         {Case{"structured before", true, false}, Case{"structured by the press", false, false},
          Case{"released while structuring", false, true}}) {
        SCOPED_TRACE(c.name);
        PointerFixture page(folder);
        if (c.structured)
            BuildTextBlocks(page.edited.GetPage());
        page.host.releaseDuringBuild = c.released;
        // "Gamma" runs from 82 to 125 on its line.
        EXPECT_EQ(page.host.Send(K::LeftPress, page.At(100, 354)), kCursorIBeam);
        CCaret& caret = page.host.Caret();
        ASSERT_TRUE(caret.IsPlaced());
        EXPECT_GT(caret.GetCaretRect()[0].x, 82.0f);
        EXPECT_LT(caret.GetCaretRect()[0].x, 125.0f);
        // A release the builder's dialog took leaves nothing extending and nothing captured.
        EXPECT_EQ(caret.IsSelecting(), !c.released);
        EXPECT_EQ(page.host.captures, c.released ? 0 : 1);
        EXPECT_EQ(page.host.blockBuilds, c.structured ? 0 : 1);
    }
}

// Hidden comments are inert in every mode that could reach them: no press selects or drags one, no
// hover shows a note's tip, the hand follows no link and the link tool edits none; showing them
// again brings all of it back.
TEST(PointerHandlers, HiddenCommentsTakeNoPressHoverOrLinkFollow)
{
    ScratchFolder folder;
    PointerFixture page(folder, {600, 600}, 75.0f);
    // A selected stamp is let go as the comments hide.
    page.host.Drag(page.At(280, 220), page.At(280, 220));
    ASSERT_EQ(page.Kind(), uint32_t(kStampTransformer));
    page.host.view->SetCommentsHidden(true);
    EXPECT_EQ(page.host.view->GetTransformer(), nullptr);

    const struct
    {
        const char* name;
        float x, y;
    } annotations[] = {{"note", 259, 309}, {"stamp", 280, 220}, {"ink", 350, 230}, {"link", 280, 110}};
    for (const auto& a : annotations) {
        SCOPED_TRACE(a.name);
        page.host.modes.SetMode(kModeSelect);
        page.host.log.clear();
        page.host.Send(K::Move, page.At(a.x, a.y));
        page.host.Drag(page.At(a.x, a.y), page.At(a.x + 20, a.y + 20));
        const Transformer* held = page.host.view->GetTransformer();
        EXPECT_TRUE(held == nullptr || !IsAnnotationTransformer(*held));
        EXPECT_FALSE(page.host.Logged("tip Ann: Read me"));
        EXPECT_FALSE(page.host.Logged("permission 8"));
        EXPECT_FALSE(page.host.Logged("permission 16"));
    }
    page.host.modes.SetMode(kModeHand);
    EXPECT_EQ(page.host.Send(K::Move, page.At(280, 110)), kCursorOpenHand);
    page.host.Drag(page.At(280, 110), page.At(280, 110));
    EXPECT_FALSE(page.host.Logged("link destination 1"));
    page.host.modes.SetMode(kModeLink);
    page.host.Send(K::LeftPress, page.At(280, 110));
    EXPECT_NE(page.Kind(), uint32_t(kLinkTransformer));
    page.host.Send(K::LeftRelease, page.At(280, 110));

    // Shown again, the same gestures reach them.
    page.host.view->SetCommentsHidden(false);
    page.host.modes.SetMode(kModeLink);
    page.host.Send(K::LeftPress, page.At(280, 110));
    EXPECT_EQ(page.Kind(), uint32_t(kLinkTransformer));
    page.host.Send(K::LeftRelease, page.At(280, 110));
    page.host.modes.SetMode(kModeHand);
    page.host.Drag(page.At(280, 110), page.At(280, 110));
    EXPECT_TRUE(page.host.Logged("link destination 1"));
    page.host.modes.SetMode(kModeSelect);
    page.host.Send(K::Move, page.At(259, 309));
    EXPECT_TRUE(page.host.Logged("tip Ann: Read me"));
}

// A header/footer block takes presses and hover in the select mode: the pointer over its picture
// frames it, a press selects it (its frame painted over the page), a press beside it drops it, and
// leaving the select mode drops it too.
TEST(PointerHandlers, HeaderFooterBlocksTakePressesHoverAndTheirFrame)
{
    ScratchFolder folder("pointer-header");
    const std::string picture = "q 40 0 0 30 100 150 cm /Im1 Do Q ";
    const std::string body = "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Body) Tj ET ";
    EditedDocument edited(HeaderPagesPdf(folder.Path() / "header.pdf", {picture + body, picture + body}));
    ASSERT_TRUE(edited.opened);
    RasterImage* image = ElementsOf<RasterImage>(edited.GetPage(0), kElementRasterImage).at(0);
    ColontitleCreation& creation = edited.manager->GetCreation();
    creation.SetSource(0, {image}, {});
    ASSERT_EQ(creation.FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(creation.Create(Colontitle::kAllPages, edited.editing->GetCaret()));
    ASSERT_EQ(edited.manager->GetBlockCount(), 1);
    const Colontitle* block = edited.manager->GetBlock(0);
    ViewPointerHost host(edited.app, edited.document, edited.editing->GetCaret(), {600, 600});
    const ClientPoint onBlock = host.At(0, {120, 165});
    const ClientPoint beside = host.At(0, {20, 40});
    // Pages whose images are blank, so that what the view draws over them shows.
    struct BlankPages final : ScreenPages
    {
        bool IsRenderThreadFreeFor(int32_t) const override { return true; }
        bool DrawOnScreen(int32_t, float&, float&, const WindowRect&) override { return true; }
        bool PagePixelCopy(int32_t, Canvas&, float, float, const WindowRect&, int32_t, int32_t) override
        {
            return true;
        }
        void DrawLiveLayer(int32_t, Canvas&, int32_t, int32_t) override {}
    } pages;
    const auto paint = [&] {
        PictureCanvas canvas(600, 600, 0xFFFFFFFFu);
        host.view->Paint(canvas.Canvas(), &pages);
        return canvas.Pixels();
    };
    const std::vector<uint32_t> plain = paint();

    host.Send(PointerEventKind::Move, onBlock);
    EXPECT_EQ(edited.manager->GetHighlighted(), block);
    EXPECT_NE(paint(), plain) << "the hovered block is framed";
    host.Send(PointerEventKind::Move, beside);
    EXPECT_EQ(edited.manager->GetHighlighted(), nullptr);
    EXPECT_EQ(paint(), plain);

    host.Send(PointerEventKind::LeftPress, onBlock);
    host.Send(PointerEventKind::LeftRelease, onBlock);
    EXPECT_EQ(edited.manager->GetSelected(), block);
    host.Send(PointerEventKind::Move, beside);
    EXPECT_NE(paint(), plain) << "the selected block keeps its frame";
    host.Send(PointerEventKind::LeftPress, beside);
    host.Send(PointerEventKind::LeftRelease, beside);
    EXPECT_EQ(edited.manager->GetSelected(), nullptr);

    host.Send(PointerEventKind::LeftPress, onBlock);
    host.Send(PointerEventKind::LeftRelease, onBlock);
    ASSERT_EQ(edited.manager->GetSelected(), block);
    host.modes.SetMode(App::kModeHand);
    EXPECT_EQ(edited.manager->GetSelected(), nullptr) << "leaving the select mode drops it";
}

// The document view's pointer in the running program on a virtual screen, driven by real pointer
// events: a click into a word puts a blinking caret there, and the text field tool's band makes a
// field whose rectangle is the band's, which the saved file keeps (zelktool lists it).
#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/operations/ActionEditors.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/view/DocumentView.h"
#include "app/view/ViewTipWindow.h"
#include "app/view/core/ClippingMng.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/LayoutState.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/base/UString.h"
#include "tests/support/EventPump.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Page 1 is 612 x 396; "Hello" stands at x 100-155, y 279-301 from the top.
const fs::path kSimple = fs::path(ZELK_CORPUS_DIR) / "pdf-association_pdf20examples/Simple_PDF_2.0_file.pdf";

// A button of a dialog pressed.
void Press(wxWindow& button)
{
    wxCommandEvent press(wxEVT_BUTTON, button.GetId());
    press.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(press);
}

// The create-link dialog shown, or null.
CreateLinkDialog* ShownLinkDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CreateLinkDialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

// A copy of the file opened in the program at zoom 100, painted; closed unsaved at the end.
class PointerWindow : public ::testing::Test
{
protected:
    void SetUp() override { Open(kSimple); }
    // Opens a copy of the file, in place of the one open.
    void Open(const fs::path& file)
    {
        if (m_document) {
            m_document->Modify(false);
            m_document->DeleteAllViews();
            m_document = nullptr;
        }
        // A file made in the folder is opened where it is; others as a copy.
        const fs::path opened = m_folder.Path() / file.filename();
        if (file != opened)
            fs::copy_file(file, opened, fs::copy_options::overwrite_existing);
        m_document = GetGuiApplication()->GetEmptyTemplate()->OpenDocumentFile(opened.string(), true);
        ASSERT_NE(m_document, nullptr);
        View().SetZoom(100.0f);
        View().GoToPage(1);
        ASSERT_TRUE(PumpUntil([&] {
            View().Refresh(false);
            View().wxWindow::Update();
            return View().IsPaintCurrent();
        }));
    }
    void TearDown() override
    {
        // The pointer leaves the windows the next tests open alone (no hover frames over them).
        const wxSize screen = wxGetDisplaySize();
        wxUIActionSimulator().MouseMove(screen.x - 1, screen.y - 1);
        Pump(std::chrono::milliseconds(50));
        if (!m_document)
            return;
        m_document->Modify(false);
        m_document->DeleteAllViews();
        Pump(std::chrono::milliseconds(50));
    }

    DocumentView& View() const { return *m_document->GetFirstDocumentView(); }
    // The screen point of a point of a page (page 1 unless given) from its top-left corner.
    wxPoint OnScreen(float x, float fromTop, int32_t pageIndex = 0) const
    {
        const Zelk::Rectangle box =
            View().GetDocument()->GetEngineDocument()->GetPage(pageIndex)->GetPageBox();
        const ClientPoint client =
            View().GetCore().PagePointToClientByIndex(pageIndex, {x, std::max(box.y1, box.y2) - fromTop});
        return View().ClientToScreen(wxPoint(client.x, client.y));
    }
    // A press, moves in steps and a release, as the hand makes them.
    void Drag(wxPoint from, wxPoint to)
    {
        wxUIActionSimulator input;
        input.MouseMove(from);
        Pump(std::chrono::milliseconds(50));
        input.MouseDown();
        Pump(std::chrono::milliseconds(50));
        for (int step = 1; step <= 5; ++step) {
            input.MouseMove(from + (to - from) * step / 5);
            Pump(std::chrono::milliseconds(30));
        }
        input.MouseUp();
        Pump(std::chrono::milliseconds(100));
    }

    ScratchFolder m_folder{"pointer-window"};
    PDFDocument* m_document = nullptr;
};

} // namespace

TEST_F(PointerWindow, AClickIntoAWordPutsABlinkingCaretThere)
{
    const wxPoint inWord = OnScreen(120, 290);
    wxUIActionSimulator input;
    input.MouseMove(inWord);
    Pump(std::chrono::milliseconds(50));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return View().GetTextCaret() && View().GetTextCaret()->IsPlaced(); },
                          std::chrono::seconds(10)));
    EXPECT_FALSE(View().GetTextCaret()->IsSelecting());
    EXPECT_EQ(View().GetTextCaret()->GetPageIndex(), 0);
    EXPECT_EQ(View().GetTransformerType(), uint32_t(Zelk::App::kTextBlockTransformer));
    // The caret line blinks: it shows and hides by its timer.
    CCaret_View& caret = View().GetCore().GetCaret();
    EXPECT_TRUE(caret.IsVisible());
    EXPECT_TRUE(caret.GetTimer().IsRunning());
    const bool drawn = caret.IsDrawn();
    EXPECT_TRUE(PumpUntil([&] { return caret.IsDrawn() != drawn; }, std::chrono::seconds(3)));
    EXPECT_TRUE(PumpUntil([&] { return caret.IsDrawn() == drawn; }, std::chrono::seconds(3)));
    // It stands in the word clicked.
    const wxPoint line = View().ClientToScreen(wxPoint(caret.GetTop().x, caret.GetTop().y));
    EXPECT_GE(line.x, OnScreen(100, 290).x);
    EXPECT_LE(line.x, OnScreen(155, 290).x);
    // The keys follow the click.
    EXPECT_EQ(wxWindow::FindFocus(), &View());
}

TEST_F(PointerWindow, TheTextFieldToolsBandBecomesAFieldOfItsSize)
{
    View().SetTool(true, Zelk::App::kModeTextField);
    // 150 x 40 pixels at zoom 100 on the 96-dpi screen: 112.5 x 30 page units.
    const wxPoint from = OnScreen(300, 100);
    const wxPoint to = from + wxPoint(150, 40);
    Drag(from, to);
    ASSERT_TRUE(
        PumpUntil([&] { return View().GetMode() == Zelk::App::kModeSelect; }, std::chrono::seconds(10)));
    EXPECT_TRUE(m_document->IsModified());

    // The band's corners in page space, and the rectangle the saved file keeps.
    const auto pageOf = [&](wxPoint screen) {
        const wxPoint client = View().ScreenToClient(screen);
        return View().GetCore().ClientPointToPageByIndex({client.x, client.y}, 0);
    };
    const Zelk::Point a = pageOf(from);
    const Zelk::Point b = pageOf(to);
    const fs::path saved = m_folder / "saved.pdf";
    ASSERT_EQ(View().GetDocument()->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(saved.string()),
                                                              Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    const ProcessResult listed = RunProcess({ZELK_TOOL_PATH, "annots", saved.string(), "--page", "1"}, 60);
    ASSERT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::istringstream lines(listed.output);
    int fields = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream row(line);
        std::string page, kind;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::getline(row, page, '\t');
        std::getline(row, kind, '\t');
        if (kind != "Widget")
            continue;
        ++fields;
        row >> x1 >> y1 >> x2 >> y2;
        EXPECT_NEAR(x1, a.x, 1.0f);
        EXPECT_NEAR(x2, b.x, 1.0f);
        EXPECT_NEAR(y1, b.y, 1.0f);
        EXPECT_NEAR(y2, a.y, 1.0f);
        EXPECT_NEAR(x2 - x1, 112.5f, 1.0f);
        EXPECT_NEAR(y2 - y1, 30.0f, 1.0f);
    }
    EXPECT_EQ(fields, 1) << listed.output;

    // The window shows page 1 as zelktool draws the saved file at the screen's 96 dpi.
    ASSERT_TRUE(PumpUntil([&] {
        View().Refresh(false);
        View().wxWindow::Update();
        return View().IsPaintCurrent();
    }));
    const fs::path shown = m_folder / "shown.png";
    const fs::path drawn = m_folder / "drawn.png";
    ASSERT_EQ(cairo_surface_write_to_png(View().GetPaintedSurface(), shown.string().c_str()),
              CAIRO_STATUS_SUCCESS);
    const ProcessResult render = RunProcess(
        {ZELK_TOOL_PATH, "render", saved.string(), "--page", "1", "--dpi", "96", "-o", drawn.string()}, 120);
    ASSERT_EQ(render.exitCode, 0) << render.errorOutput;
    RgbPicture window;
    RgbPicture peer;
    std::string error;
    ASSERT_TRUE(ReadPng(shown.string(), window, error)) << error;
    ASSERT_TRUE(ReadPng(drawn.string(), peer, error)) << error;
    // Above and below the field the two agree; the field itself shows in the window (with the
    // form highlight over it, which the peer does not draw).
    const PagePlacement page = View().GetPlacements().front();
    const wxPoint fieldTop = View().ScreenToClient(from);
    const wxPoint fieldBottom = View().ScreenToClient(to);
    const auto compare = [&](int32_t top, int32_t bottom) {
        const int32_t left = page.visibleRect.left;
        const int32_t width = page.visibleRect.right - left;
        const RgbPicture ours = CropPicture(window, left, top, width, bottom - top);
        const RgbPicture theirs =
            CropPicture(peer, left - page.pageRect.left, top - page.pageRect.top, width, bottom - top);
        return ComparePages(ours, theirs);
    };
    for (const PageFigures& figures : {compare(page.visibleRect.top, fieldTop.y - 3),
                                       compare(fieldBottom.y + 3, page.visibleRect.bottom)}) {
        EXPECT_TRUE(figures.sizesAgree);
        EXPECT_FALSE(figures.oursBlank);
        EXPECT_LT(figures.differingShare, 0.005);
    }
    EXPECT_FALSE(IsUniform(CropPicture(window, fieldTop.x - 2, fieldTop.y - 2, 154, 44)));
    if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOTS"))
        fs::copy_file(shown, fs::path(keep) / "text-field-tool.png", fs::copy_options::overwrite_existing);
}

TEST_F(PointerWindow, TheLinkToolsBandAsksForTheLinkAndTheFileKeepsItsAddress)
{
    View().SetTool(true, Zelk::App::kModeLink);
    // The create-link dialog the release opens is answered with a web address and OK.
    bool answered = false;
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (CreateLinkDialog* dialog = ShownLinkDialog(); dialog && dialog->IsModal() && !answered) {
            answered = true;
            PDFActionControl& actions = dialog->GetActionControl();
            ASSERT_TRUE(actions.GetModel().AddUri("https://zelk.example/pointer"));
            actions.ShowChain();
            Press(*dialog->FindWindow(wxID_OK));
        }
    });
    answer.Start(100);
    const wxPoint from = OnScreen(300, 150);
    Drag(from, from + wxPoint(120, 30));
    ASSERT_TRUE(PumpUntil([&] { return answered; }, std::chrono::seconds(10)));
    answer.Stop();
    Pump(std::chrono::milliseconds(100));
    // The tool stays; the page holds the new link.
    EXPECT_EQ(View().GetMode(), Zelk::App::kModeLink);
    Zelk::Page* page = View().GetDocument()->GetEngineDocument()->GetPage(0);
    ASSERT_EQ(page->GetAnnotationsManager().GetLinkAnnotations().size(), 1u);

    const fs::path saved = m_folder / "linked.pdf";
    ASSERT_EQ(View().GetDocument()->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(saved.string()),
                                                              Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    const ProcessResult json = RunProcess({"qpdf", "--json", saved.string()}, 60);
    ASSERT_EQ(json.exitCode, 0) << json.errorOutput;
    EXPECT_NE(json.output.find("\"/Subtype\": \"/Link\""), std::string::npos);
    EXPECT_NE(json.output.find("https://zelk.example/pointer"), std::string::npos);
}

TEST_F(PointerWindow, ALinkToAPagePickedInTheViewGoesToThatPagesObject)
{
    Open(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf");
    Zelk::Document& engine = *View().GetDocument()->GetEngineDocument();
    View().SetTool(true, Zelk::App::kModeLink);
    // The dialog the release opens: "Go to a page", Add; the view picks on page 3; the dialog is
    // back and OK.
    int step = 0;
    bool hostBack = false;
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CreateLinkDialog* dialog = ShownLinkDialog();
        if (step == 0 && dialog && dialog->IsShownOnScreen()) {
            step = 1;
            PDFActionControl& actions = dialog->GetActionControl();
            actions.GetModel().SelectKind(Zelk::App::ActionKind::kPage);
            Press(*actions.FindWindow(PDFActionControl::kAddId));
        } else if (step == 1 && View().GetMode() == SelectDestinationDialog::kPickingMode) {
            step = 2;
            View().GoToPage(3);
            View().wxWindow::Update();
            wxUIActionSimulator input;
            input.MouseMove(OnScreen(100, 100, 2));
            input.MouseClick();
        } else if (step == 2 && dialog && !SelectDestinationDialog::IsPicking()) {
            step = 3;
            hostBack = dialog->IsModal();
            Press(*dialog->FindWindow(wxID_OK));
        }
    });
    answer.Start(100);
    const wxPoint from = OnScreen(100, 100);
    Drag(from, from + wxPoint(120, 30));
    ASSERT_TRUE(PumpUntil([&] { return step == 3; }, std::chrono::seconds(15))) << "step " << step;
    answer.Stop();
    EXPECT_TRUE(hostBack);
    // The main window takes input again once the dialog is done.
    EXPECT_TRUE(wxTheApp->GetTopWindow()->IsEnabled());
    EXPECT_EQ(View().GetMode(), Zelk::App::kModeSelect);

    // The link on page 1 goes to page 3's object.
    const auto& links = engine.GetPage(0)->GetAnnotationsManager().GetLinkAnnotations();
    ASSERT_EQ(links.size(), 1u);
    const std::shared_ptr<Zelk::PDFActionTree> actions = links[0]->GetActions();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->GetActions().size(), 1u);
    const auto* goTo = dynamic_cast<const Zelk::PDFActionGoTo*>(actions->GetActions()[0].get());
    ASSERT_NE(goTo, nullptr);
    const Zelk::CPDF_Destination* destination = goTo->GetDestination();
    ASSERT_NE(destination, nullptr);
    ASSERT_NE(destination->GetPageReference(), nullptr);
    EXPECT_EQ(destination->GetPageReference()->GetObjectNumber(),
              engine.GetPage(2)->GetPageDictionary()->GetOwnReference().GetObjectNumber());
    EXPECT_EQ(destination->GetFit(), Zelk::CPDF_Destination::kXYZ);
    EXPECT_FLOAT_EQ(destination->GetZoom(), View().GetZoom() * 0.01f);
}

TEST_F(PointerWindow, TheHandDragsThePagesByThePointersDistance)
{
    Open(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf");
    View().SetZoom(200.0f);
    View().GoToPage(2);
    View().SetMode(Zelk::App::kModeHand);
    const int32_t x = View().GetLayout().GetScrollX();
    const int32_t y = View().GetLayout().GetScrollY();
    const wxPoint from = View().ClientToScreen(wxPoint(300, 300));
    Drag(from, from + wxPoint(-60, -100));
    EXPECT_EQ(View().GetLayout().GetScrollX(), x + 60);
    EXPECT_EQ(View().GetLayout().GetScrollY(), y + 100);
    EXPECT_EQ(View().GetMode(), Zelk::App::kModeHand);
    EXPECT_FALSE(View().HasCapture());
}

TEST_F(PointerWindow, APictureClickedThenCutInTheClippingModeKeepsTheBandAsItsClip)
{
    // The first picture stands at x 72-172, 124-224 from the top of the 612 x 396 page.
    Open(fs::path(ZELK_CORPUS_DIR) / "Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf");
    wxUIActionSimulator input;
    input.MouseMove(OnScreen(122, 174));
    Pump(std::chrono::milliseconds(50));
    input.MouseClick();
    // Pointing at it gives it a faint frame first; the click makes it the editable selection.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return View().GetTransformerType() == Zelk::App::kGraphicObjectsTransformer &&
                   View().IsTransformerEditable();
        },
        std::chrono::seconds(10)));

    View().SetMode(Zelk::App::kModeClipping);
    Drag(OnScreen(80, 130), OnScreen(120, 170));
    auto* picture = dynamic_cast<GraphicObjectsTransformer*>(View().GetCore().GetTransformer());
    ASSERT_NE(picture, nullptr);
    const Zelk::ClipList* clips = picture->GetObject().GetState().clipList.get();
    ASSERT_NE(clips, nullptr);
    Zelk::Rectangle bounds;
    bool found = false;
    for (int32_t i = 0; i < clips->Count() && !found; ++i)
        found = ClippingMng::GetClipBounds(*clips->At(i), bounds);
    ASSERT_TRUE(found);
    EXPECT_NEAR(bounds.x1, 80.0f, 1.5f);
    EXPECT_NEAR(bounds.x2, 120.0f, 1.5f);
    EXPECT_NEAR(bounds.Height(), 40.0f, 1.5f);
    EXPECT_TRUE(m_document->IsModified());

    // The new clip is selected: Delete takes it off the picture again.
    View().SetFocus();
    input.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] {
        const Zelk::ClipList* now = picture->GetObject().GetState().clipList.get();
        Zelk::Rectangle any;
        for (int32_t i = 0; now && i < now->Count(); ++i)
            if (ClippingMng::GetClipBounds(*now->At(i), any))
                return false;
        return true;
    }));

    // Leaving the mode gives the picture back as the selection.
    View().SetMode(Zelk::App::kModeSelect);
    EXPECT_EQ(View().GetTransformerType(), uint32_t(Zelk::App::kGraphicObjectsTransformer));
    EXPECT_TRUE(View().IsTransformerEditable());
    if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOTS")) {
        PumpUntil([&] {
            View().Refresh(false);
            View().wxWindow::Update();
            return View().IsPaintCurrent();
        });
        cairo_surface_write_to_png(View().GetPaintedSurface(),
                                   (fs::path(keep) / "clipped.png").string().c_str());
    }
}

TEST_F(PointerWindow, PointingAtAHighlightShowsItsTextAsATipAndSelectsIt)
{
    // A highlight with a text and no colour over x 100-400, 160-196 from the top.
    Open(fs::path(ZELK_CORPUS_DIR) / "pdf-association_pdf20examples/PDF_2.0_UTF-8_string_and_annotation.pdf");
    const uint32_t before = View().GetModes().GetHighlightColor();
    ASSERT_NE(before, 0u);
    wxUIActionSimulator input;
    input.MouseMove(OnScreen(240, 180));
    Pump(std::chrono::milliseconds(50));
    input.MouseMove(OnScreen(250, 178));
    // The tip is a popup of the view's own.
    const auto shownTip = [&] {
        for (wxWindow* child : View().GetChildren())
            if (dynamic_cast<ViewTipWindow*>(child) && child->IsShown())
                return child;
        return static_cast<wxWindow*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return shownTip() != nullptr; }, std::chrono::seconds(5)));
    // The tip stands beside the highlight; the highlight's colour (none: black) is the one the
    // highlight tool takes next.
    const wxRect tip = shownTip()->GetScreenRect();
    EXPECT_GE(tip.x, OnScreen(100, 160).x - 2);
    EXPECT_EQ(View().GetModes().GetHighlightColor(), 0u);
}

TEST_F(PointerWindow, TheHandFollowsALinkToAnotherPage)
{
    // Two pages; a link on the first goes to the top of the second.
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R] >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Link /Rect [100 600 300 650] /Border [0 0 1] "
                     "/Dest [4 0 R /XYZ 0 792 0] >>");
    const fs::path linked = m_folder.Path() / "two-pages.pdf";
    WriteFile(linked, pdf.Build("/Root 1 0 R"));
    Open(linked);
    ASSERT_EQ(View().FindCurrentPage(), 1);
    View().SetMode(Zelk::App::kModeHand);
    wxUIActionSimulator input;
    input.MouseMove(OnScreen(200, 167));
    Pump(std::chrono::milliseconds(50));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return View().FindCurrentPage() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(View().GetMode(), Zelk::App::kModeHand);
}

TEST_F(PointerWindow, TheHighlightToolMarksTheTextDraggedOverAndEnds)
{
    View().SetTool(true, Zelk::App::kModeHighlight);
    Drag(OnScreen(102, 290), OnScreen(215, 290));
    ASSERT_TRUE(
        PumpUntil([&] { return View().GetMode() == Zelk::App::kModeSelect; }, std::chrono::seconds(10)));
    const auto& markups =
        View().GetDocument()->GetEngineDocument()->GetPage(0)->GetAnnotationsManager().GetMarkupAnnotations();
    ASSERT_EQ(markups.size(), 1u);
    // Over "Hello World": x 100-217, 279-301 from the top of the 396-high page.
    const Zelk::Rectangle rect = markups[0]->GetRect();
    EXPECT_LE(std::min(rect.x1, rect.x2), 103.0f);
    EXPECT_GE(std::max(rect.x1, rect.x2), 210.0f);
    EXPECT_LE(std::min(rect.y1, rect.y2), 396.0f - 295.0f);
    EXPECT_GE(std::max(rect.y1, rect.y2), 396.0f - 285.0f);
    EXPECT_TRUE(m_document->IsModified());
}

namespace {

// Forty pages of 400 x 400; a picture at x 20-120, 20-120 from the top of the first, text on the
// others.
fs::path LongManual(const fs::path& path)
{
    PdfBuilder pdf;
    std::string kids;
    for (int32_t i = 0; i < 40; ++i)
        kids += std::to_string(100 + i) + " 0 R ";
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count 40 >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetStream(
        5, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12));
    pdf.SetStream(10, "", "q 100 0 0 100 20 280 cm /Im1 Do Q\n");
    pdf.SetStream(11, "", "BT /F1 24 Tf 1 0 0 1 40 300 Tm (A page of the manual) Tj ET\n");
    for (int32_t i = 0; i < 40; ++i)
        pdf.SetObject(100 + i,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents " +
                          std::string(i == 0 ? "10" : "11") +
                          " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 5 0 R >> >> >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace

// The selected picture's page stays loaded while the reader pages far away: moving and clicking
// there afterwards reaches a sound selection (the picture's page released under it once crashed).
TEST_F(PointerWindow, APictureSelectedThenPagedAwayFromLeavesTheViewWhole)
{
    Open(LongManual(m_folder.Path() / "manual.pdf"));
    wxUIActionSimulator input;
    input.MouseMove(OnScreen(70, 70));
    Pump(std::chrono::milliseconds(50));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return View().GetTransformerType() == Zelk::App::kGraphicObjectsTransformer &&
                   View().IsTransformerEditable();
        },
        std::chrono::seconds(10)));
    View().SetFocus();
    for (int i = 0; i < 5; ++i) {
        input.Char(WXK_PAGEDOWN);
        Pump(std::chrono::milliseconds(50));
    }
    ASSERT_GT(View().FindCurrentPage(), 3);
    const wxPoint middle =
        View().ClientToScreen(wxPoint(View().GetClientSize().x / 2, View().GetClientSize().y / 2));
    for (int step = 0; step < 4; ++step) {
        input.MouseMove(middle + wxPoint(step * 20, step * 10));
        Pump(std::chrono::milliseconds(30));
    }
    input.MouseClick();
    Pump(std::chrono::milliseconds(100));
    input.MouseMove(middle + wxPoint(-40, 30));
    Pump(std::chrono::milliseconds(50));
    // The press on page text let the picture go; its page is released by the next layout.
    EXPECT_NE(View().GetTransformerType(), uint32_t(Zelk::App::kGraphicObjectsTransformer));
    View().Update();
    EXPECT_FALSE(View().GetDocument()->GetEngineDocument()->GetPageList().MadePageAt(0)->IsLoaded());
    if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOTS")) {
        PumpUntil([&] {
            View().Refresh(false);
            View().wxWindow::Update();
            return View().IsPaintCurrent();
        });
        cairo_surface_write_to_png(View().GetPaintedSurface(),
                                   (fs::path(keep) / "paged-away.png").string().c_str());
    }
}

// A link whose GoTo action names the third page at XYZ with nulls shows that page's top at the
// zoom the reader had, as the same destination in the link itself would.
TEST_F(PointerWindow, AGoToActionWithNullsShowsItsPagesTopAtTheSameZoom)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R 7 0 R] /Count 4 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R] >>");
    for (int n : {4, 6, 7})
        pdf.SetObject(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Link /Rect [100 600 300 650] /Border [0 0 1] "
                     "/A << /S /GoTo /D [6 0 R /XYZ null null null] >> >>");
    const fs::path linked = m_folder.Path() / "action-link.pdf";
    WriteFile(linked, pdf.Build("/Root 1 0 R"));
    Open(linked);
    View().SetZoom(150.0f);
    View().GoToPage(1);
    View().SetMode(Zelk::App::kModeHand);
    wxUIActionSimulator input;
    input.MouseMove(OnScreen(200, 167));
    Pump(std::chrono::milliseconds(50));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return View().FindCurrentPage() == 3; }, std::chrono::seconds(5)));
    EXPECT_FLOAT_EQ(View().GetZoom(), 150.0f);
    const PagePlacement* third = View().GetCore().GetManager().FindPlacement(2);
    ASSERT_NE(third, nullptr);
    // At the window's top, below the top ruler when the rulers show.
    EXPECT_NEAR(third->pageRect.top, View().GetCore().GetRulers().IsShown() ? LayoutState::kRulerSize : 0,
                12);
}

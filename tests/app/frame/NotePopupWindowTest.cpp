// The popups of notes and highlights in the program's own frame on the virtual screen, driven by
// real pointer and key events: a note whose popup the file saved open shows its window where the
// popup's Rect maps (as the ready file says too) and hides while scrolled away; dragged past the
// view's right edge it stays inside, and Ctrl+Z moves it back in one step; a double click on a
// highlight opens its popup, the close button closes it, and Ctrl+Z opens it again; typed into,
// the saved note holds the text and the user as its author (qpdf reads them back).
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"
#include "app/operations/PDFDocument.h"
#include "app/view/DocumentView.h"
#include "app/view/popups/MarkupDialog.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kUndo = 57643;

// One page of 400 by 1600 points (taller than the view, so that it scrolls): a note at
// (50 1530 70 1550) whose popup (150 1450 300 1530) is open, with an author and a date, and a
// highlight over (50 1300 200 1330) with Contents whose popup (220 1240 360 1320) is closed.
fs::path NoteFile(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 1600] /Resources << >> "
                     "/Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>");
    pdf.SetObject(10, "<< /Type /Annot /Subtype /Text /Rect [50 1530 70 1550] /NM (note-1) /T (Ann Author) "
                      "/M (D:20240102030405+00'00') /C [1 0.8 0.3] /Popup 11 0 R >>");
    pdf.SetObject(11,
                  "<< /Type /Annot /Subtype /Popup /Rect [150 1450 300 1530] /Open true /Parent 10 0 R >>");
    pdf.SetObject(12, "<< /Type /Annot /Subtype /Highlight /Rect [50 1300 200 1330] /NM (mark-1) /C [1 1 0] "
                      "/Contents (Marked) /QuadPoints [50 1330 200 1330 50 1300 200 1300] /Popup 13 0 R >>");
    pdf.SetObject(13, "<< /Type /Annot /Subtype /Popup /Rect [220 1240 360 1320] /Parent 12 0 R >>");
    const fs::path path = folder / "notes.pdf";
    std::ofstream(path, std::ios::binary) << pdf.Build("/Root 1 0 R");
    return path;
}

// The popup windows shown.
std::vector<MarkupDialog*> ShownPopups()
{
    std::vector<MarkupDialog*> shown;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<MarkupDialog*>(window); dialog && dialog->IsShown())
            shown.push_back(dialog);
    return shown;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Drag(const wxPoint& from, const wxPoint& to)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(from);
    Pump(std::chrono::milliseconds(30));
    pointer.MouseDown();
    Pump(std::chrono::milliseconds(30));
    for (int step = 1; step <= 8; ++step) {
        pointer.MouseMove(from + (to - from) * step / 8);
        Pump(std::chrono::milliseconds(20));
    }
    pointer.MouseUp();
    Pump(std::chrono::milliseconds(50));
}

class NotePopupWindow : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ::setenv("ZELK_UI_READY_FILE", m_ready.string().c_str(), 1);
        m_document = OpenFile(NoteFile(m_folder.Path()));
        ASSERT_NE(m_document, nullptr);
        View().SetZoom(100.0f);
        ASSERT_TRUE(PumpUntil([&] {
            View().Refresh(false);
            View().wxWindow::Update();
            return View().IsPaintCurrent() && !ShownPopups().empty();
        }));
    }
    void TearDown() override
    {
        ::unsetenv("ZELK_UI_READY_FILE");
        if (m_document)
            m_document->Modify(false);
        FrameTest::TearDown();
    }
    DocumentView& View() const { return *m_document->GetFirstDocumentView(); }
    // The screen point of a page point of page 1.
    wxPoint OnScreen(float x, float y) const
    {
        const ClientPoint client = View().GetCore().PagePointToClientByIndex(0, {x, y});
        return View().ClientToScreen(wxPoint(client.x, client.y));
    }
    Zelk::PopupAnnotation& NotePopup() const
    {
        auto& notes = dynamic_cast<GUIAnnotationsManager&>(View().GetTextAnnotationsManager());
        return *static_cast<GUIMarkupAnnotation&>(*notes.GetWrappers().at(0)).GetPopup();
    }
    GUIMarkupAnnotation& Highlight() const
    {
        auto& markups = dynamic_cast<GUIAnnotationsManager&>(View().GetTextMarkupAnnotationsManager());
        return static_cast<GUIMarkupAnnotation&>(*markups.GetWrappers().at(0));
    }
    // Repainted until the ready file's popup lines say what is expected.
    std::string ReadyPopups(const std::function<bool(const std::string&)>& wanted)
    {
        std::string lines;
        PumpUntil(
            [&] {
                View().Refresh(false);
                View().wxWindow::Update();
                std::istringstream in(ReadText(m_ready));
                lines.clear();
                for (std::string line; std::getline(in, line);)
                    if (line.rfind("popup ", 0) == 0)
                        lines += line + "\n";
                return wanted(lines);
            },
            std::chrono::seconds(10));
        return lines;
    }

    ScratchFolder m_folder{"note-popup-window"};
    fs::path m_ready = m_folder.Path() / "ready.txt";
    PDFDocument* m_document = nullptr;
};

} // namespace

TEST_F(NotePopupWindow, ASavedOpenPopupShowsWhereItsRectMapsAndHidesWhileScrolledAway)
{
    const std::vector<MarkupDialog*> shown = ShownPopups();
    ASSERT_EQ(shown.size(), 1u);
    const wxRect window = shown[0]->GetScreenRect();
    const wxPoint topLeft = OnScreen(150, 1530);
    const wxPoint bottomRight = OnScreen(300, 1450);
    EXPECT_NEAR(window.x, topLeft.x, 1);
    EXPECT_NEAR(window.y, topLeft.y, 1);
    EXPECT_NEAR(window.GetRight() + 1, bottomRight.x, 1);
    EXPECT_NEAR(window.GetBottom() + 1, bottomRight.y, 1);
    EXPECT_EQ(shown[0]->GetTextBox()->GetValue(), "");

    // The ready file names it with the same rectangle.
    const std::string lines = ReadyPopups([](const std::string& text) { return !text.empty(); });
    std::istringstream in(lines);
    std::string word, name;
    int x = 0, y = 0, w = 0, h = 0;
    in >> word >> name >> x >> y >> w >> h;
    EXPECT_EQ(name, "note-1");
    EXPECT_NEAR(x, window.x, 1);
    EXPECT_NEAR(y, window.y, 1);
    EXPECT_NEAR(w, window.width, 1);
    EXPECT_NEAR(h, window.height, 1);

    // Scrolled so that the Rect leaves the view: hidden; back: where it was.
    const int32_t away = 400;
    View().ScrollBy(0, away);
    ASSERT_TRUE(PumpUntil([] { return ShownPopups().empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(ReadyPopups([](const std::string& text) { return text.empty(); }), "");
    View().ScrollBy(0, -away);
    ASSERT_TRUE(PumpUntil([] { return ShownPopups().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(ShownPopups()[0]->GetScreenRect(), window);
}

TEST_F(NotePopupWindow, APopupDraggedPastTheRightEdgeStaysInsideAndCtrlZMovesItBack)
{
    MarkupDialog& popup = *ShownPopups().at(0);
    const Zelk::Rectangle start = NotePopup().GetRect();
    const int32_t steps = View().CanUndo() ? 1 : 0;
    const wxRect before = popup.GetScreenRect();
    const wxPoint grip = before.GetTopLeft() + wxPoint(40, 8);
    const int viewRight = View().ClientToScreen(wxPoint(View().wxWindow::GetClientSize().x, 0)).x;
    Drag(grip, wxPoint(viewRight + 200, grip.y + 20));

    EXPECT_EQ(popup.GetScreenRect().GetRight() + 1, viewRight - 2);
    EXPECT_EQ(popup.GetScreenRect().width, before.width);
    EXPECT_EQ(popup.GetScreenRect().y, before.y + 20);
    EXPECT_TRUE(popup.IsShown());
    EXPECT_FALSE(NotePopup().GetRect() == start);
    EXPECT_TRUE(m_document->IsModified());
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(View().CanUndo());

    // Ctrl+Z typed in the popup's text (the key goes to the document's undo): the Rect and the
    // window go back.
    wxUIActionSimulator keys;
    keys.MouseMove(popup.GetTextBox()->GetScreenRect().GetPosition() + wxPoint(10, 10));
    Pump(std::chrono::milliseconds(30));
    keys.MouseClick();
    Pump(std::chrono::milliseconds(50));
    keys.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return NotePopup().GetRect() == start; }, std::chrono::seconds(10)));
    EXPECT_FALSE(View().CanUndo()) << "the drag was one step";
    ASSERT_TRUE(PumpUntil([&] { return popup.GetScreenRect() == before; }, std::chrono::seconds(10)));
}

TEST_F(NotePopupWindow, ADoubleClickOpensAHighlightsPopupItsButtonClosesItAndCtrlZReopensIt)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(OnScreen(120, 1315));
    Pump(std::chrono::milliseconds(30));
    pointer.MouseDblClick();
    ASSERT_TRUE(PumpUntil([] { return ShownPopups().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(Highlight().GetPopup()->IsOpen());
    MarkupDialog* opened = nullptr;
    for (MarkupDialog* dialog : ShownPopups())
        if (dialog->GetTextBox()->GetValue() == "Marked")
            opened = dialog;
    ASSERT_NE(opened, nullptr);

    const wxRect button = opened->GetCloseButton()->GetScreenRect();
    pointer.MouseMove(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    Pump(std::chrono::milliseconds(30));
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return ShownPopups().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(Highlight().GetPopup()->IsOpen());

    View().SetFocus();
    Pump(std::chrono::milliseconds(30));
    pointer.MouseMove(OnScreen(380, 1580));
    wxUIActionSimulator().Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([] { return ShownPopups().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(Highlight().GetPopup()->IsOpen());
}

TEST_F(NotePopupWindow, TextTypedIntoAPopupIsSavedWithTheUserAsAuthor)
{
    MarkupDialog& popup = *ShownPopups().at(0);
    const wxRect box = popup.GetTextBox()->GetScreenRect();
    wxUIActionSimulator pointer;
    pointer.MouseMove(box.GetPosition() + wxPoint(10, 10));
    Pump(std::chrono::milliseconds(30));
    pointer.MouseClick();
    Pump(std::chrono::milliseconds(30));
    popup.GetTextBox()->SetFocus();
    pointer.Text("Hello");
    ASSERT_TRUE(
        PumpUntil([&] { return popup.GetTextBox()->GetValue() == "Hello"; }, std::chrono::seconds(10)));
    EXPECT_TRUE(m_document->IsModified());

    // A look at the popup as drawn, kept when asked for.
    if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOT")) {
        const wxRect around = popup.GetScreenRect().Inflate(120, 60);
        RunProcess({ZELK_SCREENSHOT_PATH, (fs::path(keep) / "note-popup.png").string(),
                    std::to_string(around.x), std::to_string(around.y), std::to_string(around.width),
                    std::to_string(around.height)},
                   60);
    }

    const fs::path saved = m_folder.Path() / "typed.pdf";
    ASSERT_TRUE(m_document->SaveTo(saved.string()));
    const ProcessResult json = RunProcess({"qpdf", "--json", saved.string()}, 60);
    ASSERT_EQ(json.exitCode, 0) << json.errorOutput;
    EXPECT_NE(json.output.find("\"/Contents\": \"u:Hello\""), std::string::npos) << json.output;
    const std::string user = RunProcess({"id", "-un"}, 10).output;
    ASSERT_FALSE(user.empty());
    EXPECT_NE(json.output.find("\"/T\": \"u:" + user.substr(0, user.find('\n')) + "\""), std::string::npos)
        << json.output;
}

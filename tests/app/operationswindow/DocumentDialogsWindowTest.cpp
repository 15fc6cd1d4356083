// The document properties and the custom tab dialog shown on the screen and used as a person
// would: tabs clicked, a title typed, commands added and OK pressed with the toolkit's simulated
// mouse and keyboard; what they changed read back from the document, the settings and the
// frame's Custom toolbar, and a screenshot of each taken.
#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>

#include "app/commands/bars/CommandToolBar.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/services/CustomTabCommands.h"
#include "app/operations/CustomTabDlg.h"
#include "app/operations/DocumentPropertiesDialog.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;
namespace fs = std::filesystem;

namespace {

// Clicks a point in screen coordinates with the simulated mouse. The toolkit sees the input only
// when its events are handled, so the loop is pumped after the move, to let the pointer arrive,
// and after the click, so that its effects are there when the caller goes on. Click aims this at
// the middle of a window; the tests call it directly for a notebook tab and a ribbon button, which
// they know only by position.
void ClickAt(const wxPoint& point)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(point);
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

// The middle of the window must be visible on the screen and not covered, as the click goes to
// whatever lies at that point.
void Click(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    ClickAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

wxImage Shoot(wxWindow& window, const std::string& name)
{
    return ZelkTest::ShootScreen(window.GetScreenRect(), name);
}

// Pixels of the picture that are not the dialog's plain ground: something was drawn.
int InkedPixels(const wxImage& image)
{
    // A pixel counts when its channels add up to less than 384, an average below 128: black text
    // (0) counts, a light grey of 240, 240, 240 (720) does not.
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128)
                ++count;
    return count;
}

// A copy of a corpus file with an information dictionary, opened without defaults.
struct OpenedCopy
{
    // The members are ready before this body runs, so the path inside the scratch folder can be
    // used at once. Working on a copy leaves the corpus file as it is. A failed load is reported
    // with EXPECT, since the ASSERT macros cannot be used in a constructor. The fake document
    // keeps the address of the engine member, so an OpenedCopy has to stay where it was built.
    OpenedCopy()
    {
        fs::copy_file(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf", path);
        EXPECT_TRUE(engine.Load(CUString::FromUtf8(path.string()), {}));
        document.engineDocument = &engine;
        document.pathName = path.string();
    }

    // The order of the members matters: path is made from folder, and on destruction the document
    // and the engine go before the folder their file lies in.
    ZelkTest::ScratchFolder folder{"properties-window"};
    fs::path path = folder / "fourpages.pdf";
    Document engine;
    ZelkTest::FakePDFDocument document;
};

} // namespace

// The steps run in a callback while the dialog is modal; what they find is kept in locals and
// checked after it has closed. An ASSERT inside the callback leaves only the callback, not the
// test.
TEST(DocumentPropertiesWindow, AdvancedTabAndATypedTitle)
{
    OpenedCopy copy;
    Document& engine = copy.engine;
    ZelkTest::FakePDFDocument& document = copy.document;

    Gui::DocumentPropertiesDialog dialog(true, document, nullptr);
    bool advancedShown = false;
    wxString version;
    wxImage advanced;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(10);
        wxNotebook& tabs = *dialog.GetTabs();
        EXPECT_EQ(tabs.GetSelection(), 0);
        // The second tab's caption, found along the tab strip, clicked.
        const wxPoint origin = tabs.GetScreenPosition();
        // HitTest takes a point relative to the notebook and gives the index of the tab there, so
        // the scan goes along y = 12 in steps of 4 pixels until it meets tab 1, whatever the width
        // of the captions. The click lands 12 pixels further right, away from the caption's edge;
        // a hit at x = 80 is clicked at 92.
        for (int x = 0; x < tabs.GetSize().x; x += 4) {
            if (tabs.HitTest(wxPoint(x, 12)) == 1) {
                ClickAt(origin + wxPoint(x + 12, 12));
                break;
            }
        }
        PumpUntil([&] { return tabs.GetSelection() == 1; });
        Pump(10);
        advancedShown = tabs.GetPage(1)->IsShownOnScreen() && !tabs.GetPage(0)->IsShownOnScreen();
        // If the control is missing or of another type the cast gives null, the version stays
        // empty, and the comparison after the dialog reports it.
        if (auto* label =
                dynamic_cast<wxStaticText*>(dialog.FindWindow(Gui::DocumentPropertiesDialog::kVersionId)))
            version = label->GetLabel();
        advanced = Shoot(dialog, "properties-advanced");

        // Back to the description: the title typed over, OK pressed.
        tabs.SetSelection(0);
        Pump(10);
        auto* title = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(Gui::DocumentPropertiesDialog::kTitleId));
        ASSERT_NE(title, nullptr);
        // The click gives the field the keyboard focus, which the simulated keys need; selecting
        // everything then makes the typed text replace the old title instead of joining it.
        Click(*title);
        title->SelectAll();
        wxUIActionSimulator().Text("Typed title");
        Pump(10);
        Shoot(dialog, "properties-description");
        Click(*dialog.FindWindow(Gui::DocumentPropertiesDialog::kOkId));
    });
    EXPECT_TRUE(advancedShown);
    EXPECT_EQ(version, "1.3");
    EXPECT_GT(InkedPixels(advanced), 200); // the rows' texts
    EXPECT_TRUE(document.modified);
    // Read from the engine's document and not from the dialog, so this shows that OK carried the
    // title through.
    EXPECT_EQ(engine.GetFileInfo()->GetTitle().ToUtf8(), "Typed title");
    EXPECT_EQ(engine.GetFileInfo()->GetProducer().ToUtf8(), "Zelk PDF");
}

// OK is pressed here as well, so this is the ordinary way out of the dialog and not a cancel: it
// must leave both the document's modified flag and the file information's changed flag unset.
TEST(DocumentPropertiesWindow, NotEditableDisablesTheFourTextsAndOkWritesNothing)
{
    OpenedCopy copy;
    Document& engine = copy.engine;
    ZelkTest::FakePDFDocument& document = copy.document;

    Gui::DocumentPropertiesDialog dialog(false, document, nullptr);
    int enabled = 0;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(5);
        // The loop relies on the ids of the four text fields being consecutive, from the title to
        // the keywords.
        for (int id = Gui::DocumentPropertiesDialog::kTitleId;
             id <= Gui::DocumentPropertiesDialog::kKeywordsId; ++id)
            enabled += dialog.FindWindow(id)->IsEnabled() ? 1 : 0;
        Click(*dialog.FindWindow(Gui::DocumentPropertiesDialog::kOkId));
    });
    EXPECT_EQ(enabled, 0);
    EXPECT_FALSE(document.modified);
    EXPECT_FALSE(engine.GetFileInfo()->IsChanged());
}

TEST(CustomTabWindow, AnAddedCommandIsOnTheCustomTabAtOnceAndStored)
{
    ZelkTest::ScratchFolder folder("custom-tab-window");
    // Set before the ribbon and the dialog are made, so that the settings are read and written
    // below the scratch folder and not in the user's own configuration.
    ZelkTest::ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    constexpr uint32_t kRotate = 2401;
    std::vector<std::string> journal;
    // The journal is declared first because the commands write into it; a run of command 2401
    // appears there as "2401:Execute".
    ZelkTest::SwappedCommands commands(journal, {kRotate, 57601, 57607});

    auto* frame = new wxFrame(nullptr, wxID_ANY, "custom tab", wxPoint(0, 0), wxSize(1100, 420));
    wxAuiManager manager(frame);
    manager.AddPane(new wxWindow(frame, wxID_ANY), wxAuiPaneInfo().CenterPane());
    Gui::RibbonBarCreator& creator = Gui::RibbonBarCreator::Instance();
    creator.CreateRibbon(*frame, {});
    // The frame manager lays out added panes only on Update, so this comes after the ribbon is
    // created and before the frame is shown.
    manager.Update();
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
    Pump(25);
    EXPECT_TRUE(creator.GetCustomTabCommandIds().empty()); // nothing on the tab yet
    ASSERT_NE(creator.GetRibbon()->FindTab(App::kCustomTab), nullptr);
    EXPECT_EQ(creator.GetRibbon()->FindTab(App::kCustomTab)->FindGroup(App::kCustomTabCommandGroup), nullptr);

    bool onlyAddEnabled = false;
    {
        // The dialog goes before its parent frame.
        Gui::CustomTabDlg dialog(frame);
        ZelkTest::ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            Pump(10);
            // Taken before a command is chosen: the custom list is still empty, so there is
            // nothing to remove or to move up.
            onlyAddEnabled = dialog.FindWindow(Gui::CustomTabDlg::kAddId)->IsEnabled() &&
                             !dialog.FindWindow(Gui::CustomTabDlg::kRemoveId)->IsEnabled() &&
                             !dialog.FindWindow(Gui::CustomTabDlg::kUpId)->IsEnabled();
            auto* available = dynamic_cast<wxListBox*>(dialog.FindWindow(Gui::CustomTabDlg::kAvailableId));
            ASSERT_NE(available, nullptr);
            const int rotate = available->FindString("Rotate");
            ASSERT_NE(rotate, wxNOT_FOUND);
            // A selection set from code sends no event, so Add has to go by what the list has
            // selected when it is pressed.
            available->SetSelection(rotate);
            Click(*dialog.FindWindow(Gui::CustomTabDlg::kAddId));
            Shoot(dialog, "custom-tab-dialog");
            Click(*dialog.FindWindow(wxID_OK));
        });
    }
    EXPECT_TRUE(onlyAddEnabled);
    Pump(10);
    EXPECT_EQ(creator.GetCustomTabCommandIds(), std::vector<uint32_t>{kRotate});
    Gui::RibbonWindow& ribbon = *creator.GetRibbonWindow();
    ASSERT_TRUE(ribbon.SelectTab(App::kCustomTab));
    Pump(10);
    // Stays empty when no control carries the command's id, and the assertion after the loop then
    // stops the test before a click is aimed with it.
    wxRect tool;
    for (const auto& [id, rect] : ribbon.GetControlRects()) {
        if (id == static_cast<int32_t>(kRotate))
            tool = rect;
    }
    ASSERT_FALSE(tool.IsEmpty()) << "the command shows on the Custom tab";
    Shoot(*frame, "custom-tab-frame");
    // This reads the stored setting, where the checks above looked at the live ribbon.
    EXPECT_EQ(App::ReadCustomTabCommands(), std::vector<uint32_t>{kRotate});

    // The button is the command's: a click runs it.
    ClickAt(wxPoint(tool.x + tool.width / 2, tool.y + tool.height / 2));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "2401:Execute"), journal.end());

    // The creator is a single shared instance, so its group is emptied for whichever test comes
    // next. The manager must let go of the frame before the frame is destroyed, and Destroy may
    // only schedule the deletion, which the last Pump gives the loop time to carry out.
    creator.FillCustomGroup({});
    manager.UnInit();
    frame->Destroy();
    Pump(5);
}

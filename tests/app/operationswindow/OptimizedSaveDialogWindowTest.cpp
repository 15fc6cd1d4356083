// The Save Optimizer on the screen, used as a person would: a resolution typed out of range and
// left comes back, "Off" disables the resolutions, "Remove Metadata" clicked checks every box
// under it, and OK stores into the process's optimize records (Cancel stores nothing).
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/operations/OptimizedSaveDialog.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "tests/app/dialogs/DialogTestSupport.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

// Moves the real pointer to the middle of the control and clicks there, so the control must be on
// the screen, with nothing on top of it. The first Pump lets the move arrive before the button
// goes down.
void Click(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

// Hands out a reference, so it cannot report a missing control by null. An unknown id and a
// control of another type both throw, with the id in the message.
template <typename Control> Control& Find(wxWindow& dialog, int id)
{
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    if (!control)
        throw std::runtime_error("no control " + std::to_string(id));
    return *control;
}

} // namespace

TEST(OptimizedSaveDialogWindow, EditsChecksAndOkStores)
{
    // Both are references to the process's own records, so what OK stores can be read through them
    // afterwards.
    ImageOptimizeSettings& images = ImageOptimizeSettings::Instance();
    MetadataOptimizeSettings& metadata = MetadataOptimizeSettings::Instance();
    // A copy, not a reference: it has to keep the old values for the comparison after Cancel.
    const ImageOptimizeGroup colourBefore = images.GetGroup(ImageOptimizeSettings::kColour);

    // Cancel keeps the records as they were.
    {
        Gui::OptimizedSaveDialog dialog(nullptr);
        ZelkTest::ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            // Changes the control without sending an event, which is enough here: Cancel has to
            // drop whatever the controls hold.
            Find<wxChoice>(dialog, 7071).SetSelection(3);
            Find<wxCheckBox>(dialog, 7124).SetValue(true);
            Click(*dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(images.GetGroup(ImageOptimizeSettings::kColour), colourBefore);
        // Counts on the flag being off before this test ran in the process.
        EXPECT_FALSE(metadata.GetDocument());
    }

    Gui::OptimizedSaveDialog dialog(nullptr);
    bool offDisables = false;
    bool bicubicEnables = false;
    wxString targetAfterFive;
    wxString thresholdAfter300;
    bool allChecked = false;
    wxImage shot;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(10);
        EXPECT_EQ(dialog.GetTitle(), "Save Optimizer");
        wxNotebook& tabs = *dialog.GetTabs();
        EXPECT_EQ(tabs.GetPageText(0), "Images");
        EXPECT_EQ(tabs.GetPageText(1), "Metadata");
        auto& downsampling = Find<wxChoice>(dialog, 7071);
        auto& target = Find<wxTextCtrl>(dialog, 7073);
        // Expects the stored colour settings to start at "Off", the first choice.
        offDisables = downsampling.GetSelection() == 0 && !target.IsEnabled();
        // "Bicubic to" chosen as the list tells it.
        downsampling.SetSelection(3);
        // Selecting by code sends no event, so the one a user's choice would send is made by hand;
        // the resolution boxes are enabled in answer to it.
        wxCommandEvent chosen(wxEVT_CHOICE, 7071);
        chosen.SetEventObject(&downsampling);
        downsampling.ProcessWindowEvent(chosen);
        bicubicEnables = target.IsEnabled();
        // 5 dpi typed and left: the last good value comes back.
        Click(target);
        // The typed text then replaces the old value instead of being added to it.
        target.SelectAll();
        wxUIActionSimulator().Text("5");
        Pump(5);
        // Clicking the next box takes the focus away, and leaving is what sets off the check of
        // the typed value.
        Click(Find<wxTextCtrl>(dialog, 7074));
        // If nothing corrects the value, the wait runs out and the "5" fails the comparison with
        // "150" below.
        PumpUntil([&] { return target.GetValue() != "5"; });
        targetAfterFive = target.GetValue();
        // 300 typed and left: the threshold (225) is brought within 300 to 3000.
        Click(target);
        target.SelectAll();
        wxUIActionSimulator().Text("300");
        Pump(5);
        // The click moves the focus but also drops the choice's list down, so Escape closes the
        // list before the test goes on.
        Click(Find<wxChoice>(dialog, 7077));
        wxUIActionSimulator().Char(WXK_ESCAPE);
        // The old threshold of 225 lies below the new target of 300. It becomes 3000, the upper
        // end of the range, and not the nearer 300.
        PumpUntil([&] { return Find<wxTextCtrl>(dialog, 7074).GetValue() != "225"; });
        thresholdAfter300 = Find<wxTextCtrl>(dialog, 7074).GetValue();
        shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "save-optimizer-images");

        // The boxes of this page can be clicked only once its tab is in front.
        tabs.SetSelection(1);
        Pump(10);
        Click(Find<wxCheckBox>(dialog, 7123));
        // The first two boxes have three states and must be fully checked, not undetermined; the
        // other two are plain ones.
        allChecked = Find<wxCheckBox>(dialog, 7123).Get3StateValue() == wxCHK_CHECKED &&
                     Find<wxCheckBox>(dialog, 7126).Get3StateValue() == wxCHK_CHECKED &&
                     Find<wxCheckBox>(dialog, 7128).GetValue() && Find<wxCheckBox>(dialog, 7130).GetValue();
        ZelkTest::ShootScreen(dialog.GetScreenRect(), "save-optimizer-metadata");
        Click(*dialog.FindWindow(wxID_OK));
    });
    EXPECT_TRUE(offDisables);
    EXPECT_TRUE(bicubicEnables);
    EXPECT_EQ(targetAfterFive, "150");
    EXPECT_EQ(thresholdAfter300, "3000");
    EXPECT_TRUE(allChecked);
    EXPECT_GT(shot.GetWidth(), 0);
    // Fetched again, since the earlier copy does not follow what OK stored.
    const ImageOptimizeGroup colour = images.GetGroup(ImageOptimizeSettings::kColour);
    EXPECT_EQ(colour.downsampling, 3);
    EXPECT_EQ(colour.targetResolution, 300);
    EXPECT_EQ(colour.thresholdResolution, 3000);
    EXPECT_TRUE(metadata.IsEnabled());
    EXPECT_TRUE(metadata.GetDocument() && metadata.GetForms() && metadata.GetColorSpaces());
    // The records outlive the dialog, so the metadata switch is turned off for whatever runs next
    // in the process.
    metadata.SetEnabled(false);
}

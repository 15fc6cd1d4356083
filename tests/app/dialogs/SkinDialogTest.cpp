/*
 * Checks how a dialog's fonts follow the application's language and the screen's resolution. The
 * dialog is built but not shown; a test either sets the language and then calls UpdateFonts, or
 * calls ApplyFonts with a resolution of its choice, and reads back faces, weights and sizes. The
 * language outlives a single dialog, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <wx/fontutil.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;

namespace {

// A dialog with a label and a panel holding a label of its own font.
class FontsDialog : public SkinDialog
{
public:
    FontsDialog() : SkinDialog(nullptr, wxID_ANY, "fonts", wxSize(200, 100))
    {
        // Changes the size alone and keeps the rest of the dialog's font, so the 11 points found
        // on the children later must have come from the dialog.
        wxNativeFontInfo eleven;
        eleven.FromString(GetFont().GetNativeFontInfoDesc());
        eleven.SetFractionalPointSize(11);
        SetFont(wxFont(eleven));
        label = new wxStaticText(this, wxID_ANY, "direct");
        panel = new wxPanel(this);
        inner = new wxStaticText(panel, wxID_ANY, "inner");
        // Both size and family differ from the dialog's font, so an update reaching this label
        // would show.
        inner->SetFont(wxFontInfo(14).Family(wxFONTFAMILY_TELETYPE));
    }
    using DialogFontUpdater::ApplyFonts;

    wxStaticText* label;
    wxPanel* panel;
    wxStaticText* inner;
};

// The settings store is a test's own, and the language is English again afterwards.
class DialogFonts : public ::testing::Test
{
protected:
    void TearDown() override { SetLanguage(kLanguageEnglish); }
    ZelkTest::ShellFolders m_folders;
};

} // namespace

TEST_F(DialogFonts, DirectChildrenGetTheLanguagesFace)
{
    FontsDialog dialog;
    const wxFont innerBefore = dialog.inner->GetFont();
    SetLanguage(kLanguageJapanese);
    dialog.UpdateFonts();
    ASSERT_NE(dialog.GetNormalFont(), nullptr);
    for (wxWindow* child : {static_cast<wxWindow*>(dialog.label), static_cast<wxWindow*>(dialog.panel)}) {
        EXPECT_EQ(child->GetFont().GetFaceName(), "MS Mincho");
        EXPECT_EQ(child->GetFont().GetPointSize(), 11);
    }
    EXPECT_EQ(dialog.inner->GetFont(), innerBefore); // a grandchild keeps its own
    EXPECT_EQ(dialog.GetBoldFont()->GetFaceName(), "MS Mincho");
    EXPECT_EQ(dialog.GetBoldFont()->GetNumericWeight(), 700);
    EXPECT_EQ(dialog.GetNormalFont()->GetNumericWeight(), dialog.GetFont().GetNumericWeight());

    // A second update replaces all three fonts, and the children follow.
    SetLanguage(kLanguageEnglish);
    dialog.UpdateFonts();
    EXPECT_EQ(dialog.label->GetFont().GetFaceName(), "Tahoma");
    EXPECT_EQ(dialog.GetNormalFont()->GetFaceName(), "Tahoma");
    EXPECT_EQ(dialog.GetBoldFont()->GetFaceName(), "Tahoma");
    EXPECT_EQ(dialog.GetNinePointFont()->GetFaceName(), "Tahoma");
}

TEST_F(DialogFonts, NinePointFontFollowsTheResolution)
{
    FontsDialog dialog;
    // A height is 9 points of 1/72 inch in pixels, negative as Windows writes character heights: 9
    // * 96 / 72 gives -12, and at 100 pixels per inch 12.5 is rounded to -13.
    const struct
    {
        int pixelsPerInch, height;
    } cases[] = {{96, -12}, {120, -15}, {144, -18}, {100, -13}};
    for (const auto& c : cases) {
        // Passing the resolution in makes the result independent of the screen the test runs on.
        dialog.ApplyFonts(dialog, c.pixelsPerInch);
        EXPECT_EQ(dialog.GetNinePointHeight(), c.height) << c.pixelsPerInch;
        EXPECT_DOUBLE_EQ(dialog.GetNinePointFont()->GetFractionalPointSize(), 9.0) << c.pixelsPerInch;
        EXPECT_EQ(dialog.GetNinePointFont()->GetNumericWeight(), 700);
        EXPECT_EQ(dialog.GetNinePointFont()->GetFaceName(), "Tahoma");
    }
}

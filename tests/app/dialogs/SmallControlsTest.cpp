// The small controls of the dialogs on one dialog of the test's own process, on a virtual screen:
// keys typed as a person types them (through the toolkit's input simulator) reach the page fields'
// filters, the empty report list shows its text on the screen, a colour chosen lands in the
// owner's variable and on the button's face, the drawn button frames itself or shows its picture,
// and a click on the coloured label does nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/hyperlink.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "app/shell/controls/ColorButton.h"
#include "app/shell/controls/ColorStatic.h"
#include "app/shell/controls/RangeEdit.h"
#include "app/shell/controls/ReportControl.h"
#include "app/shell/controls/UnborderButton.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/dialogs/WxText.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using ZelkTest::At;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

constexpr uint32_t kRed = 0x0000FF;  // Windows order
constexpr uint32_t kBlue = 0xFF0000; // Windows order

// One dialog holding the five controls, as a page dialog would lay them out.
class ControlsDialog : public SkinDialog
{
public:
    ControlsDialog() : SkinDialog(nullptr, wxID_ANY, "controls", wxSize(520, 420))
    {
        SetBackgroundColour(*wxWHITE);
        auto* column = new wxBoxSizer(wxVERTICAL);
        range = new RangeEdit(this, wxID_ANY);
        button = new UnborderButton(this, wxID_ANY, "Pages", wxDefaultPosition, wxSize(120, 36));
        colour = new CColor_Button(this, wxID_ANY, &chosen, wxDefaultPosition, wxSize(60, 36));
        label = new ColorStatic(this, wxID_ANY, kRed, "Coloured label");
        list = new ReportControl(this, wxID_ANY, wxDefaultPosition, wxSize(480, 160));
        list->AppendColumn("Pages", wxLIST_FORMAT_LEFT, 200);
        for (wxWindow* control : std::initializer_list<wxWindow*>{range, button, colour, label, list})
            column->Add(control, 0, wxALL, 6);
        SetSizer(column);
        Layout();
        UpdateFonts();
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { ++buttonEvents, event.Skip(); });
        Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { ++linkEvents; });
        Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { ++colourEvents; });
    }

    RangeEdit* range;
    UnborderButton* button;
    CColor_Button* colour;
    ColorStatic* label;
    ReportControl* list;
    uint32_t chosen = 0x00FFFFFF;
    int buttonEvents = 0;
    int linkEvents = 0;
    int colourEvents = 0;
};

class SmallControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = new ControlsDialog();
        dialog->Move(20, 20);
        dialog->Show();
        dialog->Raise();
        ASSERT_TRUE(PumpUntil([this] { return dialog->IsShownOnScreen(); }));
        Pump(5);
    }
    void TearDown() override
    {
        SetLanguage(kLanguageEnglish);
        dialog->Destroy();
        Pump(5);
    }

    // Gives the field the focus and types the keys; the text then as the field holds it.
    wxString TypeInto(wxTextCtrl& field, const char* keys)
    {
        field.SetFocus();
        Pump(3);
        wxUIActionSimulator simulator;
        for (const char* key = keys; *key; ++key) {
            simulator.Char(static_cast<unsigned char>(*key));
            Pump(2);
        }
        Pump(3);
        return field.GetValue();
    }

    // The dialog's client area as the screen shows it.
    wxImage Shoot(const char* name)
    {
        dialog->Refresh();
        dialog->Update();
        Pump(10);
        const std::filesystem::path file = m_scratch / name;
        const wxPoint origin = dialog->ClientToScreen(wxPoint(0, 0));
        const wxSize size = dialog->GetClientSize();
        const ZelkTest::ProcessResult taken =
            ZelkTest::RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(origin.x),
                                  std::to_string(origin.y), std::to_string(size.x), std::to_string(size.y)},
                                 60);
        EXPECT_EQ(taken.exitCode, 0) << taken.errorOutput;
        wxImage image;
        EXPECT_TRUE(image.LoadFile(file.string(), wxBITMAP_TYPE_PNG));
        if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        return image;
    }

    ZelkTest::ShellFolders m_folders;
    ZelkTest::ScratchFolder m_scratch{"controls"};
    ControlsDialog* dialog = nullptr;
};

// Pixels of the rectangle clearly darker than the white around them.
int InkPixels(const wxImage& image, const wxRect& rect)
{
    int ink = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x)
            ink += At(image, x, y).GetLuminance() < 0.7 ? 1 : 0;
    return ink;
}

// What the button draws, on a white bitmap of its size.
wxImage DrawnFace(DrawnButton& button)
{
    const wxSize size = button.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        button.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

TEST_F(SmallControls, TypedKeysPassThePageFieldsFilters)
{
    struct Case
    {
        const char* keys;
        const char* text;
    };
    // The page selection, typed into an empty field each time.
    const Case kRangeCases[] = {{"0", ""},    {",-", ""},         {"10", "10"},
                                {"1,", "1,"}, {"1-3,5", "1-3,5"}, {"2a;b4", "24"}};
    for (const Case& c : kRangeCases) {
        dialog->range->ChangeValue("");
        EXPECT_EQ(TypeInto(*dialog->range, c.keys), c.text) << c.keys;
    }
    // Text set by the program is not filtered, and the ranges come from the field's text.
    dialog->range->ChangeValue("7,2-3,1");
    std::vector<PageRange> ranges;
    ASSERT_TRUE(dialog->range->GetRanges(ranges, 10));
    EXPECT_EQ(ranges, (std::vector<PageRange>{{0, 0}, {1, 2}, {6, 6}}));
    EXPECT_FALSE(RangeEdit::CheckText(",1"));

    // A cell of the report list: the whole text selected, a 0 replaces it and goes as the key is
    // released; then one range, a second hyphen, a 0 after the hyphen and a comma refused.
    dialog->list->InsertItem(0, "12");
    wxTextCtrl* cell = dialog->list->EditCell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(dynamic_cast<CInplace_Edit*>(cell), nullptr);
    Pump(5);
    long from = -1;
    long to = -1;
    cell->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);
    EXPECT_EQ(TypeInto(*cell, "0"), "");
    EXPECT_EQ(TypeInto(*cell, "3--0,5"), "3-5");
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return dialog->list->GetItemText(0) == "3-5"; }))
        << dialog->list->GetItemText(0);
}

TEST_F(SmallControls, TheEmptyListShowsItsTextInTheCurrentLanguage)
{
    EXPECT_EQ(ReportControl::GetEmptyText(), "There are no items to show.");
    const wxRect rows = dialog->list->GetRect();
    // A band across the middle of the rows' area just below the header, where the text is centred.
    const wxRect band(rows.x + rows.width / 4, rows.y + 20, rows.width / 2, 40);
    const wxImage empty = Shoot("empty-list.png");
    EXPECT_GT(InkPixels(empty, band), 40);

    dialog->list->InsertItem(0, "5");
    const wxImage filled = Shoot("filled-list.png");
    EXPECT_EQ(InkPixels(filled, band), 0);

    SetLanguage(kLanguageFrench);
    std::u16string french;
    for (const LocalizedStringEntry& entry : GetStringTable())
        if (entry.id == 507)
            french = entry.text;
    ASSERT_FALSE(french.empty());
    EXPECT_EQ(ReportControl::GetEmptyText(), ToWxString(french));
}

TEST_F(SmallControls, AChosenColourLandsInTheOwnersVariableAndOnTheFace)
{
    dialog->colour->ChooseColour(wxColour(static_cast<unsigned long>(kBlue)));
    EXPECT_EQ(dialog->chosen, kBlue);
    EXPECT_EQ(dialog->colourEvents, 1); // the owner hears of the change too
    const wxImage face = DrawnFace(*dialog->colour);
    const wxSize size = dialog->colour->GetClientSize();
    EXPECT_EQ(At(face, 4, 4), *wxBLUE);
    EXPECT_EQ(At(face, size.x - 5, size.y - 5), *wxBLUE);
    EXPECT_NE(At(face, 3, size.y / 2), *wxBLUE);
    EXPECT_NE(At(face, size.x - 4, size.y / 2), *wxBLUE);
}

TEST_F(SmallControls, TheButtonFramesItselfOrShowsItsPicture)
{
    UnborderButton& button = *dialog->button;
    const wxSize size = button.GetClientSize();
    const wxColour theme = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    wxImage face = DrawnFace(button);
    for (const wxPoint corner : {wxPoint(0, 0), wxPoint(size.x - 1, 0), wxPoint(size.x - 1, size.y - 1),
                                 wxPoint(0, size.y - 1), wxPoint(size.x / 2, 0), wxPoint(0, size.y / 2)})
        EXPECT_EQ(At(face, corner.x, corner.y).GetAsString(), theme.GetAsString())
            << corner.x << "," << corner.y;
    button.SetFrameColour(kRed);
    face = DrawnFace(button);
    EXPECT_EQ(At(face, size.x / 2, size.y - 1), *wxRED);

    // A green picture of 10 × 10 at the corner, without a frame; pushed, one pixel down and right.
    wxImage green(10, 10);
    green.SetRGB(wxRect(0, 0, 10, 10), 0, 200, 0);
    wxMemoryOutputStream png;
    ASSERT_TRUE(green.SaveFile(png, wxBITMAP_TYPE_PNG));
    std::vector<uint8_t> bytes(png.GetSize());
    png.CopyTo(bytes.data(), bytes.size());
    ASSERT_TRUE(button.SetImage(bytes));
    face = DrawnFace(button);
    EXPECT_EQ(At(face, 0, 0), wxColour(0, 200, 0));
    EXPECT_EQ(At(face, 9, 9), wxColour(0, 200, 0));
    EXPECT_NE(At(face, 10, 10), wxColour(0, 200, 0));

    wxUIActionSimulator simulator;
    simulator.MouseMove(button.GetScreenRect().GetPosition() + wxPoint(5, 5));
    Pump(3);
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&button] { return button.IsPushed(); }));
    face = DrawnFace(button);
    EXPECT_NE(At(face, 0, 0), wxColour(0, 200, 0));
    EXPECT_EQ(At(face, 10, 10), wxColour(0, 200, 0));
    simulator.MouseUp();
    EXPECT_TRUE(PumpUntil([this] { return dialog->buttonEvents == 1; }));
    EXPECT_FALSE(button.IsPushed());
}

TEST_F(SmallControls, AClickOnTheColouredLabelDoesNothing)
{
    ColorStatic& label = *dialog->label;
    EXPECT_EQ(label.GetForegroundColour(), *wxRED);
    EXPECT_FALSE(label.GetFont().GetUnderlined());
    EXPECT_EQ(label.GetToolTip(), nullptr);
    const wxImage before = Shoot("label-before.png");
    wxUIActionSimulator simulator;
    const wxRect rect = label.GetScreenRect();
    simulator.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    Pump(5);
    const wxImage hovered = Shoot("label-hovered.png");
    simulator.MouseClick();
    Pump(5);
    EXPECT_EQ(dialog->buttonEvents, 0);
    EXPECT_EQ(dialog->linkEvents, 0);
    EXPECT_EQ(label.GetLabel(), "Coloured label");
    // The label is red text, and looks the same with the mouse over it.
    const wxRect area = label.GetRect();
    int red = 0;
    int changed = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            const wxColour pixel = At(hovered, x, y);
            red += pixel.Red() > 150 && pixel.Green() < 100 && pixel.Blue() < 100 ? 1 : 0;
            changed += pixel != At(before, x, y) ? 1 : 0;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(changed, 0);
}

} // namespace

// The print dialog on the screen over a four-page file and printers the test makes: its captions,
// the preview panel's pixels on the screen against the picture its paint made, a Print with an
// empty page box that keeps the dialog open, and Pages "2-3" typed, Tab leaving the box and
// Enter printing them.
#include <gtest/gtest.h>

#include <cairo.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <map>

#include "app/operations/PrintDialog.h"
#include "app/view/DialogView.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/PageCompare.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

// Fixed printers and papers, so the test does not depend on the print system of the machine it
// runs on.
class TwoPrinters final : public App::PrinterCatalogue
{
public:
    std::vector<App::PrinterInfo> ListPrinters() override
    {
        return {{"Office", true, 3, "", "Laser", "Hall", "ipp://office"},
                {"Photo", false, 5, "Paused", "Inkjet", "", "usb://photo"}};
    }
    std::vector<App::PrinterMedium> ListMedia(const std::string&,
                                              std::optional<size_t>& defaultIndex) override
    {
        // A4 is the default for either printer, yet the test expects a sheet of 8.5 x 11 inches.
        // The preview's paper must therefore come from the page and not from this default.
        defaultIndex = 0;
        return {App::MakePrinterMedium("iso_a4_210x297mm", {210, 297}),
                App::MakePrinterMedium("na_letter_8.5x11in", {215.9, 279.4})};
    }
};

// Clicks near the left edge, where a radio button has its mark, as the window may be much wider
// than its caption. A width of 200 gives min(100, 8) = 8 pixels from the edge, a width of 10 gives
// 5.
void ClickOn(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(wxPoint(rect.x + std::min(rect.width / 2, 8), rect.y + rect.height / 2));
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

// A missing control gives a text that no caption has, so the comparison fails with a readable
// message instead of a crash.
wxString Caption(wxDialog& dialog, int id)
{
    wxWindow* window = dialog.FindWindow(id);
    return window ? window->GetLabel() : wxString("<none>");
}

// The panel's picture as its paint made it, left of the bar.
ZelkTest::RgbPicture Painted(Gui::DialogView& preview, int width, int height)
{
    ZelkTest::RgbPicture picture;
    cairo_surface_t* surface = preview.GetPaintedSurface();
    if (!surface)
        return picture;
    // Cairo requires a flush before the pixels of a surface are read directly, or pending drawing
    // could be missed.
    cairo_surface_flush(surface);
    // Takes the smaller of the asked size and the surface's, so the loops stay within the pixel
    // data.
    picture.width = std::min(width, cairo_image_surface_get_width(surface));
    picture.height = std::min(height, cairo_image_surface_get_height(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so the start of a row is found in bytes by the stride, and only then is
    // it read as 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            // Cairo keeps a pixel as one 32-bit number with blue in the lowest byte, so shifting
            // works on either byte order: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30. The
            // top byte is dropped.
            picture.rgb.insert(picture.rgb.end(),
                               {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                static_cast<uint8_t>(pixel)});
        }
    return picture;
}

// wxImage keeps three bytes per pixel without padding, so the whole block can be copied at once.
// The product is taken as size_t so that a large picture does not overflow an int.
ZelkTest::RgbPicture FromImage(const wxImage& image)
{
    ZelkTest::RgbPicture picture;
    if (!image.IsOk())
        return picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.rgb.assign(image.GetData(),
                       image.GetData() + static_cast<size_t>(picture.width) * picture.height * 3);
    return picture;
}

} // namespace

TEST(PrintDialogWindow, PreviewOnTheScreenAndPagesTypedThenPrinted)
{
    // The document and the catalogue are declared before the dialog that uses them, so they are
    // destroyed after it.
    Document document;
    ASSERT_TRUE(document.Load(
        CUString::FromUtf8(
            (std::filesystem::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string()),
        {}));
    TwoPrinters catalogue;
    Gui::PrintDialog dialog(nullptr, &document, 1, catalogue);
    std::map<int, wxString> captions;
    wxString counter, status;
    // What the rulers label: the sheet in inches.
    float paperWide = 0.0f;
    float paperHigh = 0.0f;
    bool openAfterEmptyBox = false;
    bool tabLeftTheBox = false;
    ZelkTest::PageFigures figures;
    bool paintedCurrent = false;
    const int result = ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Gui::DialogView& preview = *dialog.GetPreview();
        // The preview may take a while to draw; comparing earlier would set the screen against an
        // unfinished picture.
        paintedCurrent = PumpUntil([&] { return preview.IsPaintCurrent(); }, std::chrono::seconds(20));
        Pump(10);
        for (int id :
             {Gui::PrintDialog::kPrintToFileId, Gui::PrintDialog::kPrintAsBlackId, Gui::PrintDialog::kPagesId,
              Gui::PrintDialog::kPropertiesId, 5130, Gui::PrintDialog::kPrintId})
            captions[id] = Caption(dialog, id);
        counter = Caption(dialog, Gui::PrintDialog::kCounterId);
        paperWide = preview.GetCore().GetRulers().GetHorizontal().GetPageEnd();
        paperHigh = preview.GetCore().GetRulers().GetVertical().GetPageEnd();
        status = Caption(dialog, Gui::PrintDialog::kStatusId);

        // What the screen shows of the panel is what its paint drew.
        const wxRect panel = preview.GetScreenRect();
        // The bar is a part of the panel that the painted picture is compared without: a panel 400
        // wide with a bar of 16 is compared over 384 pixels.
        const int width = panel.width - preview.GetBar().GetSize().x;
        const wxImage shot =
            ZelkTest::ShootScreen(wxRect(panel.x, panel.y, width, panel.height), "print-preview");
        // Both pictures are brought to the same plain RGB form first, so only their size and
        // colours count.
        figures = ZelkTest::ComparePages(FromImage(shot), Painted(preview, width, panel.height));
        ZelkTest::ShootScreen(dialog.GetScreenRect(), "print-dialog");

        // Pages: the empty box is filled; emptied again, Print keeps the dialog open.
        ClickOn(*dialog.FindWindow(Gui::PrintDialog::kPagesId));
        auto* box = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(Gui::PrintDialog::kRangeTextId));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetValue(), "1-4");
        box->SelectAll();
        box->SetFocus();
        // A real key press empties the box, so the dialog sees the change as it would from a user.
        wxUIActionSimulator().Char(WXK_DELETE);
        Pump(5);
        ClickOn(*dialog.FindWindow(Gui::PrintDialog::kPrintId));
        // The box must also still be empty: Print may neither close the dialog nor fill in a range
        // of its own.
        openAfterEmptyBox = dialog.IsModal() && box->GetValue().empty();
        // "2-3" typed; Tab moves on to the next control; back in the box, Enter prints.
        box->SetFocus();
        wxUIActionSimulator().Text("2-3");
        Pump(10);
        wxUIActionSimulator().Char(WXK_TAB);
        // The focus moves only when the key event has been handled, so the test waits for it, two
        // seconds at most.
        tabLeftTheBox = PumpUntil([&] { return wxWindow::FindFocus() != box; }, std::chrono::seconds(2));
        box->SetFocus();
        Pump(5);
        // Goes to the box, which was given the focus again; from there Enter has to act as the
        // Print button.
        wxUIActionSimulator().Char(WXK_RETURN);
        PumpUntil([&] { return !dialog.IsModal(); }, std::chrono::seconds(2));
        // If Enter did not print, this ends the modal loop so that the run does not hang. The
        // abort id then fails the check for wxID_OK.
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(captions[Gui::PrintDialog::kPrintToFileId], "Print to File");
    EXPECT_EQ(captions[Gui::PrintDialog::kPrintAsBlackId], "Print Color as Black");
    EXPECT_EQ(captions[Gui::PrintDialog::kPagesId], "Pages");
    EXPECT_EQ(captions[Gui::PrintDialog::kPropertiesId], "Properties");
    EXPECT_EQ(captions[5130], "Preview: Composite (Units: Inches)");
    EXPECT_EQ(captions[Gui::PrintDialog::kPrintId], "Print");
    EXPECT_EQ(dialog.GetTitle(), "Print");
    EXPECT_EQ(counter, "\"1\" (Page 1 of 4)");
    EXPECT_EQ(status, "Ready");
    // Paper by page size: the Letter page's 8.5 x 11 inches.
    EXPECT_NEAR(paperWide, 8.5f, 0.05f);
    EXPECT_NEAR(paperHigh, 11.0f, 0.05f);
    EXPECT_TRUE(paintedCurrent);
    EXPECT_TRUE(figures.sizesAgree);
    // Up to one percent of the pixels may differ. Two blank pictures would agree as well, which is
    // why blankness is checked separately.
    EXPECT_LT(figures.differingShare, 0.01);
    EXPECT_FALSE(figures.oursBlank);
    EXPECT_TRUE(openAfterEmptyBox);
    EXPECT_TRUE(tabLeftTheBox);
    EXPECT_EQ(result, wxID_OK);
    // The box counts pages from 1 and the options from 0, so the typed "2-3" is stored as 1 to 2.
    EXPECT_EQ(dialog.GetOptions().ranges, (std::vector<App::PageRange>{{1, 2}}));
}

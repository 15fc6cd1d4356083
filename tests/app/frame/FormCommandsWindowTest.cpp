// The form and make-default commands in the program's own windows: the field tools switch the
// view's mode as one group and the text field made in that mode reaches the saved form as qpdf
// reads it; Highlight Form Fields tints the form's fields on the screen and takes the tint away
// again; Make Default, answered Yes, makes the program the desktop's PDF viewer.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/shell/core/PdfAssociation.h"
#include "app/shell/dialogs/AssociationDialog.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/DesktopProfile.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kFormFile = kCorpus / "py-pdf_sample-files/libreoffice-form.pdf";

constexpr uint32_t kTextField = 2566;
constexpr uint32_t kCheckBox = 2560;
constexpr uint32_t kFieldHighlight = 2569;
constexpr uint32_t kMakeDefault = 2329;

Zelk::App::ActionStore& Store()
{
    return Zelk::App::ActionStore::Instance();
}

// The text fields of the file as qpdf reads them, one line each: flags, rectangle, pages.
std::vector<std::string> TextFields(const fs::path& file)
{
    const ProcessResult listed = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_form_widgets.py", file.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::vector<std::string> fields;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Tx\t", 0) == 0)
            fields.push_back(line.substr(3));
    return fields;
}

// The RGB of the view's last painted picture at a client point.
uint32_t PaintedPixel(DocumentView& view, const wxPoint& point)
{
    cairo_surface_t* surface = view.GetPaintedSurface();
    cairo_surface_flush(surface);
    double scaleX = 1.0;
    double scaleY = 1.0;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    const int x = static_cast<int>(point.x * scaleX);
    const int y = static_cast<int>(point.y * scaleY);
    const unsigned char* row = cairo_image_surface_get_data(surface) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    return pixel & 0xFFFFFF;
}

// Each primary of the colour laid over the base at alpha 100 of 255, within a step of rounding.
bool IsTintOf(uint32_t tinted, uint32_t base)
{
    for (const int shift : {0, 8, 16}) {
        const int under = static_cast<int>((base >> shift) & 0xFF);
        const int tint = static_cast<int>((Zelk::Gui::GUIWidgetAnnotation::kTint >> shift) & 0xFF);
        const int expected = (tint * 100 + under * 155) / 255;
        if (std::abs(static_cast<int>((tinted >> shift) & 0xFF) - expected) > 3)
            return false;
    }
    return true;
}

// Answers the association offer with Yes.
class OfferYes final : public wxExpectModalBase<Zelk::App::AssociationDialog, OfferYes>
{
protected:
    int OnInvoked(Zelk::App::AssociationDialog*) const override { return wxID_YES; }
};

class FormCommandsWindow : public FrameTest
{
};

} // namespace

// Text Field, then Check Box, then Text Field again: each takes the view into its own mode and
// releases the other. A field drawn in the text field's mode (the drag's end, which the view turns
// into a rectangle on page 1) is saved as one more text field, and other readers draw the page.
TEST_F(FormCommandsWindow, TheFieldToolsAreOneGroupAndTheTextFieldReachesTheSavedForm)
{
    PDFDocument* document = OpenFile(kFormFile);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    const struct
    {
        uint32_t command;
        int32_t mode;
    } steps[] = {{kTextField, 10}, {kCheckBox, 12}, {kTextField, 10}};
    for (const auto& step : steps) {
        Store().Refresh(step.command);
        ASSERT_TRUE(Store().Get(step.command)->IsEnabled()) << step.command;
        Store().Execute(step.command);
        EXPECT_EQ(view.GetMode(), step.mode) << step.command;
        EXPECT_EQ(Store().Get(kTextField)->IsChecked(), step.command == kTextField) << step.command;
        EXPECT_EQ(Store().Get(kCheckBox)->IsChecked(), step.command == kCheckBox) << step.command;
    }

    const std::vector<std::string> before = TextFields(kFormFile);
    EXPECT_EQ(view.CreateField(FieldKind::Text, 0, Zelk::Rectangle::ConstructFromValues(300, 420, 450, 400)), -1);
    ScratchFolder folder("text-field-tool");
    const fs::path saved = folder / "one-more.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    std::vector<std::string> expected = before;
    expected.push_back("0\t300.0 400.0 450.0 420.0\t1");
    EXPECT_EQ(TextFields(saved), expected);
    const ProcessResult text = RunProcess({"pdftotext", "-f", "1", "-l", "1", saved.string(), "-"}, 60);
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-o", (folder / "page.png").string(), saved.string(), "1"}, 60);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;

    // Once more: back to the select mode, no tool checked.
    Store().Execute(kTextField);
    EXPECT_EQ(view.GetMode(), 0);
    EXPECT_FALSE(Store().Get(kTextField)->IsChecked());
}

// On, a field's widget is painted over with the tint while the page around it keeps its colour;
// off again, the widget looks as before. The command's check follows.
TEST_F(FormCommandsWindow, HighlightFormFieldsTintsTheFieldsAndTakesTheTintAway)
{
    PDFDocument* document = OpenFile(kFormFile);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    ASSERT_TRUE(PumpUntil([&] { return view.IsPaintCurrent(); }, std::chrono::seconds(20)));

    // The first field that takes the tint and lies wholly in the window.
    Zelk::Page* page = document->GetEngineDocument()->GetPageList().PageAt(0);
    ASSERT_NE(page, nullptr);
    const wxSize client = view.GetClientSize();
    wxPoint inside;
    bool found = false;
    for (const auto& widget : page->GetAnnotationsManager().GetWidgetAnnotations()) {
        Zelk::WindowRect rect;
        const std::shared_ptr<Zelk::FormField> field = widget ? widget->GetField() : nullptr;
        const bool tinted =
            field && (field->GetFlags() & Zelk::FieldFlags::kReadOnly) == 0 && widget->IsVisible();
        if (!tinted || !view.GetCore().PageRectToClientByIndex(widget->GetRect(), 0, rect))
            continue;
        if (rect.left < 0 || rect.top < 8 || rect.right >= client.x || rect.bottom >= client.y ||
            rect.right - rect.left < 6 || rect.bottom - rect.top < 6)
            continue;
        inside = wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        found = true;
        break;
    }
    ASSERT_TRUE(found) << "no field in the window";
    // The page's top left corner holds no field.
    const std::vector<PagePlacement> placements = view.GetPlacements();
    ASSERT_FALSE(placements.empty());
    const wxPoint outside(placements[0].pageRect.left + 4, placements[0].pageRect.top + 4);

    const uint32_t plain = PaintedPixel(view, inside);
    const uint32_t around = PaintedPixel(view, outside);
    Store().Refresh(kFieldHighlight);
    ASSERT_TRUE(Store().Get(kFieldHighlight)->IsEnabled());
    EXPECT_FALSE(Store().Get(kFieldHighlight)->IsChecked());

    Store().Execute(kFieldHighlight);
    EXPECT_TRUE(Store().Get(kFieldHighlight)->IsChecked());
    EXPECT_TRUE(PumpUntil([&] { return PaintedPixel(view, inside) != plain; }, std::chrono::seconds(10)));
    EXPECT_TRUE(IsTintOf(PaintedPixel(view, inside), plain))
        << std::hex << PaintedPixel(view, inside) << " over " << plain;
    EXPECT_EQ(PaintedPixel(view, outside), around);
    Pump(std::chrono::milliseconds(100));
    ShootScreen(wxRect(view.ClientToScreen(wxPoint(0, 0)), client), "field-highlight");

    Store().Execute(kFieldHighlight);
    EXPECT_FALSE(Store().Get(kFieldHighlight)->IsChecked());
    EXPECT_TRUE(PumpUntil([&] { return PaintedPixel(view, inside) == plain; }, std::chrono::seconds(10)));
}

// With a desktop of its own where another program is the PDF viewer: unchecked; Yes to the offer
// makes the program the viewer, the command shows checked and the desktop's xdg-mime agrees.
TEST_F(FormCommandsWindow, MakeDefaultAnsweredYesMakesTheProgramTheViewer)
{
    DesktopProfile profile("make-default");
    profile.AddViewer("evince.desktop");
    WriteFile(profile.MimeApps(), "[Default Applications]\napplication/pdf=evince.desktop\n");

    Store().Refresh(kMakeDefault);
    ASSERT_TRUE(Store().Get(kMakeDefault)->IsEnabled());
    EXPECT_FALSE(Store().Get(kMakeDefault)->IsChecked());
    wxTEST_DIALOG(Store().Execute(kMakeDefault), OfferYes());
    EXPECT_TRUE(Store().Get(kMakeDefault)->IsChecked());
    const ProcessResult query = RunProcess({"xdg-mime", "query", "default", "application/pdf"}, 30);
    EXPECT_EQ(query.output, std::string(Zelk::App::kProgramDesktopEntry) + "\n");

    // Yes again gives the choice back.
    wxTEST_DIALOG(Store().Execute(kMakeDefault), OfferYes());
    EXPECT_FALSE(Store().Get(kMakeDefault)->IsChecked());
    EXPECT_EQ(RunProcess({"xdg-mime", "query", "default", "application/pdf"}, 30).output, "evince.desktop\n");
}

// The form properties pane on the main frame, driven as a person would on a virtual screen: the
// select tool's click on a text field shows its rows in the pane, a new border colour and value
// typed there change the field at once, undo takes back the last, and the saved file holds what
// is left; the events page lists the field's scripts; another click beside the fields empties it.
#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/commands/core/ActionStore.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/panes/FormPaneViews.h"
#include "engine/content/colour/Color.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/app/panes/core/FormPropertiesFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

constexpr uint32_t kUndo = 57643;

void RunCommand(uint32_t command)
{
    Zelk::App::ActionStore::Instance().Refresh(command);
    Zelk::App::ActionStore::Instance().Execute(command);
}

class FormPropertiesPane : public FrameTest
{
protected:
    void TearDown() override
    {
        Frame().GetFormPanes().ShowFormPropertiesPane(true);
        FrameTest::TearDown();
    }
};

} // namespace

TEST_F(FormPropertiesPane, ASelectedFieldIsEditedInThePaneUndoneAndSaved)
{
    ScratchFolder folder("form-properties-pane");
    const std::filesystem::path source = folder.Path() / "form.pdf";
    std::ofstream(source, std::ios::binary) << FormPropertiesBytes();
    MainFrameWindow& frame = Frame();
    PanesManager& panes = frame.GetFormPanes();
    PDFDocument* document = OpenFile(source);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitPainted(*view));
    panes.ShowPane(PanesManager::kFormPropertiesPane, true);
    Pump(std::chrono::milliseconds(200));
    FormPropertiesPaneView& pane = *panes.GetPropertiesView();
    ASSERT_NE(pane.GetGrid(), nullptr);
    view->SetMode(Zelk::App::kModeSelect);

    // The select tool's click on the text field.
    auto screenOf = [&](float x, float y) {
        const ClientPoint point = view->GetCore().PagePointToClientByIndex(0, Zelk::Point{x, y});
        return view->ClientToScreen(wxPoint(point.x, point.y));
    };
    ClickAt(screenOf(60, 20));
    ASSERT_TRUE(PumpUntil([&] { return panes.GetSelectedWidget() != nullptr; }, std::chrono::seconds(5)));
    GUIWidgetAnnotation& widget = *panes.GetSelectedWidget();
    EXPECT_EQ(widget.GetFieldName(), u"person.name");
    wxPropertyGrid& grid = *pane.GetGrid();
    ASSERT_NE(pane.FindRow(6800), nullptr);
    EXPECT_EQ(pane.FindRow(6818)->GetValueAsString(), "Hello");
    EXPECT_EQ(pane.FindRow(6837)->GetValueAsString(), "Text");
    EXPECT_TRUE(pane.FindRow(6837)->HasFlag(wxPG_PROP_READONLY));
    // The ready file lists the rows where a click edits them.
    const std::string ready = panes.DescribeForReadyFile();
    EXPECT_NE(ready.find("tool 6853 "), std::string::npos) << ready;
    EXPECT_NE(ready.find(" down\n"), std::string::npos) << ready;
    EXPECT_NE(ready.find("rw Value=Hello\n"), std::string::npos) << ready;
    EXPECT_NE(ready.find("ro Type=Text\n"), std::string::npos) << ready;

    // A blue border and a new value, as the grid's editors hand them on.
    wxVariant blue;
    blue << wxColour(0, 0, 255);
    ASSERT_TRUE(grid.ChangePropertyValue("6800", blue));
    ASSERT_TRUE(grid.ChangePropertyValue("6818", wxString("World")));
    Zelk::WidgetAnnotation& engineWidget = widget.GetWidget();
    ASSERT_NE(engineWidget.GetBorderColor(), nullptr);
    EXPECT_EQ(engineWidget.GetBorderColor()->ToARGB(1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(widget.GetField()->GetValue().ToUtf8(), "World");
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(WaitPainted(*view));
    const std::filesystem::path shot = folder.Path() / "form-properties-pane.png";
    ASSERT_TRUE(TakeScreenshot(shot, frame.GetScreenRect()));

    // Undo takes back the value; the border stays blue.
    RunCommand(kUndo);
    EXPECT_EQ(widget.GetField()->GetValue().ToUtf8(), "Hello");
    EXPECT_EQ(engineWidget.GetBorderColor()->ToARGB(1) & 0xFFFFFF, 0x0000FFu);

    // The events page: the field's Calculate script.
    wxCommandEvent events(wxEVT_TOOL, FormPropertiesPaneView::kEventsTool);
    pane.GetToolBar()->ProcessWindowEvent(events);
    ASSERT_NE(pane.FindRow(6864), nullptr);
    EXPECT_EQ(pane.FindRow(6864)->GetValueAsString(), "JavaScript;");
    EXPECT_EQ(pane.FindRow(6800), nullptr);
    pane.ShowPage(Zelk::App::FormPropertiesModel::Page::Properties);

    const std::filesystem::path out = folder.Path() / "out.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(out.string()),
                                                  Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    const ProcessResult shown = RunProcess({"qpdf", "--show-object=11", out.string()});
    EXPECT_NE(shown.output.find("/BC [ 0 0 1 ]"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("/V <feff00480065006c006c006f>"), std::string::npos) << shown.output;

    // A click beside the fields empties the pane.
    ClickAt(screenOf(200, 200));
    EXPECT_TRUE(PumpUntil([&] { return panes.GetSelectedWidget() == nullptr; }, std::chrono::seconds(5)));
    EXPECT_EQ(grid.GetRoot()->GetChildCount(), 0u);
}

// The form fields the view's field tools make, on a page built for the test: each kind saved with
// its type, flags and rectangle as qpdf reads them, its widget flagged for printing; radio buttons
// joining one group until a new one is started; one undo taking field and widget away and a redo
// bringing both back.
#include "app/view/core/FieldCreation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/RecordingInteractionHost.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Saves the document and lists its fields as qpdf reads them; withFlags adds the widgets' F,
// withLook their MK colours and caption.
std::string SavedFields(EditedDocument& edited, const std::filesystem::path& saved, bool withFlags = false,
                        bool withLook = false)
{
    EXPECT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    std::vector<std::string> command{"python3", "-S",
                                     std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_form_widgets.py"};
    if (withFlags)
        command.push_back("--flags");
    if (withLook)
        command.push_back("--look");
    command.push_back(saved.string());
    const ProcessResult listed = RunProcess(command, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    return listed.output;
}

Rectangle Band(float left, float bottom)
{
    return Rectangle::ConstructFromValues(left, bottom + 20, left + 100, bottom);
}

} // namespace

TEST(FieldCreation, EachKindIsSavedWithItsTypeFlagsAndRectangle)
{
    struct Case
    {
        FieldKind kind;
        const char* listed; // FT, Ff, Rect, page, the widget's F (4: printed)
    };
    const Case cases[] = {
        {FieldKind::Text, "Tx\t0\t50.0 700.0 150.0 720.0\t1\t4"},
        {FieldKind::PushButton, "Btn\t65536\t50.0 600.0 150.0 620.0\t1\t4"},
        {FieldKind::CheckBox, "Btn\t0\t50.0 500.0 150.0 520.0\t1\t4"},
        {FieldKind::RadioButton, "Btn\t49152\t50.0 400.0 150.0 420.0\t1\t4"},
        {FieldKind::ListBox, "Ch\t0\t50.0 300.0 150.0 320.0\t1\t4"},
        {FieldKind::ComboBox, "Ch\t131072\t50.0 200.0 150.0 220.0\t1\t4"},
    };
    ScratchFolder folder("field-creation");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    ZelkTest::FakeWrapperHost fieldView(edited.app);
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    std::string expected;
    float bottom = 700;
    for (const Case& c : cases) {
        EXPECT_TRUE(CreateField(widgets, edited.app, 0, c.kind, Band(50, bottom), &edited.History()));
        expected += std::string(c.listed) + "\n";
        bottom -= 100;
    }
    EXPECT_EQ(widgets.GetWrappers().size(), 6u);
    EXPECT_EQ(edited.History().Count(), 6);
    EXPECT_TRUE(edited.GetPage().IsModified());
    EXPECT_EQ(SavedFields(edited, folder.Path() / "fields.pdf", true), expected);
}

TEST(FieldCreation, RadioButtonsShareAGroupUntilANewOneStartsAndUndoTakesFieldAndWidgetAway)
{
    ScratchFolder folder("field-creation-radio");
    // Two radio buttons of one group, one of a group of its own, a text field; then the steps
    // undone and redone (a save empties the history, so each file is made afresh).
    const auto made = [&](int undos, int redos, const char* name) {
        EditedDocument edited(BlankLetterPage(folder.Path()));
        EXPECT_TRUE(edited.opened);
        ZelkTest::FakeWrapperHost fieldView(edited.app);
        Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
        EXPECT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, 700), &edited.History()));
        EXPECT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, 600), &edited.History()));
        widgets.EndRadioGroup();
        EXPECT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, 500), &edited.History()));
        EXPECT_TRUE(CreateField(widgets, edited.app, 0, FieldKind::Text, Band(300, 500), &edited.History()));
        for (int step = 0; step < undos; ++step)
            edited.History().Undo(&edited.document);
        for (int step = 0; step < redos; ++step)
            edited.History().Redo(&edited.document);
        return SavedFields(edited, folder.Path() / name);
    };
    const std::string all = "Btn\t49152\t50.0 700.0 150.0 720.0;50.0 600.0 150.0 620.0\t1;1\n"
                            "Btn\t49152\t50.0 500.0 150.0 520.0\t1\n"
                            "Tx\t0\t300.0 500.0 400.0 520.0\t1\n";
    EXPECT_EQ(made(0, 0, "all.pdf"), all);
    // The text field undone goes with its widget; the lone radio button too; the second button of
    // the group leaves the group with one widget.
    EXPECT_EQ(made(1, 0, "no-text.pdf"), "Btn\t49152\t50.0 700.0 150.0 720.0;50.0 600.0 150.0 620.0\t1;1\n"
                                         "Btn\t49152\t50.0 500.0 150.0 520.0\t1\n");
    EXPECT_EQ(made(3, 0, "undone.pdf"), "Btn\t49152\t50.0 700.0 150.0 720.0\t1\n");
    EXPECT_EQ(made(3, 3, "redone.pdf"), all);
}

TEST(FieldCreation, TheToolTellsThePaneLaysOutMarksTheDocumentAndRefreshesItsCommandAndSave)
{
    ScratchFolder folder("field-creation-tool");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    ZelkTest::FakeWrapperHost fieldView(edited.app);
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    const std::pair<FieldKind, const char*> tools[] = {
        {FieldKind::Text, "command 2566"},     {FieldKind::PushButton, "command 2564"},
        {FieldKind::CheckBox, "command 2560"}, {FieldKind::RadioButton, "command 2561"},
        {FieldKind::ListBox, "command 2563"},  {FieldKind::ComboBox, "command 2562"},
    };
    for (const auto& [kind, command] : tools) {
        RecordingHost host;
        edited.app.modified = false;
        EXPECT_EQ(CreateFormField(host, widgets, edited.app, 0, kind, Band(50, 500)), -1);
        EXPECT_EQ(host.log, (std::vector<std::string>{"hierarchy", "layout", command, "command 57603"}));
        EXPECT_TRUE(edited.app.modified);
    }
    EXPECT_EQ(edited.History().Count(), 6);

    // No page there: nothing made, nothing told.
    RecordingHost host;
    edited.app.modified = false;
    EXPECT_EQ(CreateFormField(host, widgets, edited.app, 5, FieldKind::Text, Band(50, 500)), -1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(edited.app.modified);
    EXPECT_EQ(widgets.GetWrappers().size(), 6u);
}

// The radio buttons of one use of the tool: one field whose buttons have on-states "1", "2", "3"
// and switch from one to the other when clicked; a check box drawn turns "Yes" and back.
TEST(FieldCreation, DrawnButtonsAreFilledByClicks)
{
    ScratchFolder folder("field-creation-states");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    ZelkTest::FakeWrapperHost fieldView(edited.app);
    fieldView.LayOut({0});
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    for (float bottom : {700.0f, 650.0f, 600.0f})
        ASSERT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, bottom), &edited.History()));
    ASSERT_TRUE(CreateField(widgets, edited.app, 0, FieldKind::CheckBox, Band(50, 500), &edited.History()));
    widgets.UpdatePlacements();
    ASSERT_EQ(widgets.GetWrappers().size(), 4u);
    const auto button = [&](size_t i) -> Zelk::ButtonWidgetAnnotation& {
        return static_cast<Zelk::ButtonWidgetAnnotation&>(*widgets.GetWrappers()[i]->GetAnnotation());
    };
    EXPECT_EQ(button(0).GetField(), button(2).GetField());
    std::vector<std::string> states;
    for (size_t i = 0; i < 3; ++i)
        states.push_back(button(i).GetOnStateName().GetData());
    EXPECT_EQ(states, (std::vector<std::string>{"1", "2", "3"}));

    const auto click = [&](size_t i) {
        Zelk::Rectangle rect = button(i).GetRect();
        rect.Normalize();
        const Zelk::Point centre{(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
        widgets.OnMouseMove(centre, 0, false);
        widgets.OnLButtonDown(centre, 0);
        widgets.OnLButtonUp(centre, 0);
    };
    click(1);
    EXPECT_EQ(button(1).GetField()->GetValue().ToUtf8(), "2");
    click(2);
    EXPECT_EQ(button(1).GetField()->GetValue().ToUtf8(), "3");
    EXPECT_EQ(std::string(button(1).GetAppearanceState().GetData()), "Off");
    click(3);
    EXPECT_EQ(button(3).GetField()->GetValue().ToUtf8(), "Yes");
    click(3);
    EXPECT_EQ(button(3).GetField()->GetValue().ToUtf8(), "Off");
}

// The tools' colours and captions as another reader finds them: push buttons light blue with the
// field's name, check boxes and radio buttons white with their symbols, list and combo boxes white,
// every button framed in black; text, list and combo boxes keep the black frame they are made with.
TEST(FieldCreation, EachToolsColoursAndCaptionAreSaved)
{
    ScratchFolder folder("field-creation-look");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    ZelkTest::FakeWrapperHost fieldView(edited.app);
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    const FieldKind kinds[] = {FieldKind::Text,        FieldKind::PushButton, FieldKind::CheckBox,
                               FieldKind::RadioButton, FieldKind::ListBox,    FieldKind::ComboBox};
    float bottom = 700;
    for (FieldKind kind : kinds) {
        ASSERT_TRUE(CreateField(widgets, edited.app, 0, kind, Band(50, bottom), &edited.History()));
        bottom -= 100;
    }
    const std::string listed = SavedFields(edited, folder.Path() / "look.pdf", false, true);
    std::vector<std::string> looks;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        looks.push_back(line.substr(line.rfind('\t') + 1));
    ASSERT_EQ(looks.size(), 6u) << listed;
    EXPECT_EQ(looks[0], "-/0/-");
    // The push button's caption is the name the form gave its field.
    EXPECT_TRUE(looks[1].starts_with("0.749 0.859 1/0/")) << looks[1];
    EXPECT_GT(looks[1].size(), std::string("0.749 0.859 1/0/").size());
    EXPECT_EQ(looks[2], "1/0/6");
    EXPECT_EQ(looks[3], "1/0/l");
    // List and combo boxes keep the black frame they are made with.
    EXPECT_EQ(looks[4], "1/0/-");
    EXPECT_EQ(looks[5], "1/0/-");
}

// The Delete key's work on a widget the select tool holds: the widget leaves its page and its field,
// the field leaves the form with its last widget, the focus leaves it, and one undo each brings
// them back.
TEST(FieldCreation, DeletingAWidgetTakesItsLastFieldAlongAndUndoBringsBoth)
{
    ScratchFolder folder("field-creation-delete");
    const auto made = [&](int undos, const char* name) {
        EditedDocument edited(BlankLetterPage(folder.Path()));
        EXPECT_TRUE(edited.opened);
        ZelkTest::FakeWrapperHost fieldView(edited.app);
        fieldView.LayOut({0});
        Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
        EXPECT_TRUE(CreateField(widgets, edited.app, 0, FieldKind::Text, Band(300, 700), &edited.History()));
        EXPECT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, 700), &edited.History()));
        EXPECT_TRUE(
            CreateField(widgets, edited.app, 0, FieldKind::RadioButton, Band(50, 600), &edited.History()));
        widgets.UpdatePlacements();
        auto& text = static_cast<GUIWidgetAnnotation&>(*widgets.GetWrappers()[0]);
        auto& second = static_cast<GUIWidgetAnnotation&>(*widgets.GetWrappers()[2]);
        widgets.SetFocusedWidget(&text);
        edited.app.modified = false;
        EXPECT_TRUE(DeleteWidget(widgets, text, edited.app, &edited.History()));
        EXPECT_EQ(widgets.GetFocusedWidget(), nullptr);
        EXPECT_TRUE(edited.app.modified);
        EXPECT_FALSE(text.IsShown());
        // Deleted once, it is gone: a second delete changes nothing.
        EXPECT_FALSE(DeleteWidget(widgets, text, edited.app, &edited.History()));
        EXPECT_TRUE(DeleteWidget(widgets, second, edited.app, &edited.History()));
        EXPECT_EQ(edited.History().Count(), 5);
        for (int step = 0; step < undos; ++step)
            edited.History().Undo(&edited.document);
        return SavedFields(edited, folder.Path() / name);
    };
    const std::string text = "Tx\t0\t300.0 700.0 400.0 720.0\t1\n";
    const std::string group = "Btn\t49152\t50.0 700.0 150.0 720.0;50.0 600.0 150.0 620.0\t1;1\n";
    EXPECT_EQ(made(0, "deleted.pdf"), "Btn\t49152\t50.0 700.0 150.0 720.0\t1\n");
    EXPECT_EQ(made(1, "one-back.pdf"), group);
    // A root field brought back joins the end of the form's fields.
    EXPECT_EQ(made(2, "both-back.pdf"), group + text);
}

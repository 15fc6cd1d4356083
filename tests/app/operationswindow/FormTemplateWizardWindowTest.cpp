// The New Form Assistant on the screen, driven as a person would: clicks on its buttons, its
// task panel and its choices, typing into its edits; what it answers after Finish.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/operations/FormTemplateWizard.h"
#include "app/shell/core/UiReadyFile.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/Environment.h"

using namespace Zelk;
using App::WizardSteps;
using ZelkTest::Pump;

namespace {

// The lowest of the input helpers: Press aims it at the middle of a control, Type presses an edit
// and then sends keys, and the first test calls it directly for rows of the task panel. Each step
// pumps the event loop, so the wizard has reacted by the time the next check reads its state. The
// tests pass their steps to ShowModalWith, which runs them while the wizard is modal, and read the
// answers after it has ended.
void ClickAt(const wxPoint& point)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(point);
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

void Press(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    ClickAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

// Pressing the edit first gives it the keyboard focus. Nothing clears old text, so the edit is
// expected to be empty.
void Type(wxWindow& edit, const std::string& text)
{
    Press(edit);
    wxUIActionSimulator simulator;
    simulator.Text(text.c_str());
    Pump(5);
}

// Throws when the id is missing or belongs to a control of another type, so callers can use the
// reference without a check.
template <class T> T& Control(Gui::FormTemplateWizard& wizard, int id)
{
    auto* control = dynamic_cast<T*>(wizard.FindWindow(id));
    if (!control)
        throw std::runtime_error("no control " + std::to_string(id));
    return *control;
}

int32_t CurrentId(const Gui::FormTemplateWizard& wizard)
{
    // The current index can be negative, when no item stands behind it; it is then returned as it
    // is instead of being used as a subscript.
    const WizardSteps& steps = wizard.GetSteps();
    return steps.GetCurrent() >= 0 ? steps.GetItems()[steps.GetCurrent()].id : steps.GetCurrent();
}

// The rows the task panel shows.
int VisibleRows(const Gui::FormTemplateWizard& wizard)
{
    // A row the panel does not show has an empty rectangle; each comparison adds 0 or 1 to the
    // count.
    int rows = 0;
    for (size_t i = 0; i < wizard.GetSteps().GetItems().size(); ++i)
        rows += !wizard.GetTaskPanel()->GetItemRect(static_cast<int32_t>(i)).IsEmpty();
    return rows;
}

// A dialog that Finish did not end is cancelled, so that the test fails instead of waiting.
void EndIfStillOpen(wxDialog& dialog)
{
    // EndModal stores its argument as the return code, so anything but 0 means that Finish has
    // already ended the dialog, and it must not be ended twice.
    if (dialog.GetReturnCode() == 0)
        dialog.EndModal(wxID_CANCEL);
}

// The ready file's lines that start with the word.
std::vector<std::string> ReadyLines(const std::filesystem::path& file, const std::string& word)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    // The space added to the word keeps a longer word with the same beginning from matching, and
    // rfind from position 0 tests only the start of the line. A file that cannot be opened gives
    // an empty list.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(word + " ", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

// Goes through the whole template path, from the first step to a Finish that is refused once and
// then accepted. The ready file is compared with the wizard along the way.
TEST(FormTemplateWizardWindow, AFormFromATemplateWithTheCompanysData)
{
    ZelkTest::ScratchFolder folder("wizard-ready");
    const std::filesystem::path ready = folder / "ready";
    // In place before the wizard is constructed and kept until the test ends, so every step shown
    // is written to this test's own file.
    const ZelkTest::ScopedEnvironment readyFile(App::kUiReadyFileVariable, ready.string());
    Gui::FormTemplateWizard wizard(nullptr);
    std::vector<std::string> messages;
    // The messages are collected in place of a box on the screen, which would need an answer
    // before the steps could go on.
    wizard.SetMessageShower([&](const wxString& message) { messages.push_back(message.ToStdString()); });
    App::FormTemplateAnswers answers;
    int32_t command = 0;
    const int result = ZelkTest::ShowModalWith(wizard, [&] {
        Pump(10);
        auto& next = Control<wxButton>(wizard, Gui::FormTemplateWizard::kNextId);
        auto& back = Control<wxButton>(wizard, Gui::FormTemplateWizard::kBackId);
        // At the start: three steps, Getting Started, Back disabled.
        EXPECT_EQ(VisibleRows(wizard), 3);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kGettingStarted);
        EXPECT_FALSE(back.IsEnabled());
        EXPECT_EQ(next.GetLabel(), "Next");
        EXPECT_TRUE(wizard.GetPage(WizardSteps::kGettingStarted)->IsShown());

        Press(next);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kDocumentSetup);
        EXPECT_TRUE(back.IsEnabled());
        // Shown once, the template setup reveals the four company steps.
        EXPECT_EQ(VisibleRows(wizard), 7);
        // The ready file names the step, the panel's steps and the controls where they are.
        EXPECT_EQ(ReadyLines(ready, "wizard"), (std::vector<std::string>{"wizard 8004"}));
        // All ten steps have a line although the panel shows seven, so an index here is also the
        // step's index in the panel. Index 1 is the step just entered, the one whose line ends in
        // "c"; index 6 is among the rows not shown.
        const std::vector<std::string> steps = ReadyLines(ready, "wstep");
        ASSERT_EQ(steps.size(), 10u);
        EXPECT_TRUE(steps[1].ends_with(" v e c")) << steps[1];
        EXPECT_TRUE(steps[2].rfind("wstep 8005 ", 0) == 0 && steps[2].ends_with(" v e -")) << steps[2];
        EXPECT_TRUE(steps[6].ends_with(" h e -")) << steps[6];
        // The expected line is built from the button's real screen rectangle as id, x, y, width
        // and height, so the file has to agree with the screen to the pixel.
        const wxRect nextRect = next.GetScreenRect();
        const std::string nextLine = "wctl 8002 " + std::to_string(nextRect.x) + " " +
                                     std::to_string(nextRect.y) + " " + std::to_string(nextRect.width) + " " +
                                     std::to_string(nextRect.height);
        const std::vector<std::string> controls = ReadyLines(ready, "wctl");
        EXPECT_NE(std::find(controls.begin(), controls.end(), nextLine), controls.end());
        EXPECT_NE(std::find_if(controls.begin(), controls.end(),
                               [](const std::string& line) { return line.rfind("wctl 8012 ", 0) == 0; }),
                  controls.end());
        auto& choice = Control<wxChoice>(wizard, 8012);
        choice.SetSelection(3);
        // SetSelection sends no event, so the one a person's pick would cause is made by hand,
        // with the same index 3, and sent through the control; otherwise the wizard would not be
        // told of the choice.
        wxCommandEvent chosen(wxEVT_CHOICE, 8012);
        chosen.SetInt(3);
        chosen.SetEventObject(&choice);
        choice.ProcessWindowEvent(chosen);

        Press(next);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kCompanyName);
        Type(Control<wxTextCtrl>(wizard, 8016), "Acme Tools");
        Press(next); // the logo: none
        Press(next);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kAddress);
        Type(Control<wxTextCtrl>(wizard, 8018), "1 Main Street");
        Press(next);
        Type(Control<wxTextCtrl>(wizard, 8022), "555-0100");
        Press(next);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kReturnSetup);
        // The same button that read "Next" on the earlier steps; on the last one a press tries to
        // end the wizard.
        EXPECT_EQ(next.GetLabel(), "Finish");

        // Finish with the Email box checked and no address: the message, and the step stays.
        Press(next);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kReturnSetup);
        // A click on a step jumps there without a question; the return step is one click away.
        const wxRect first = wizard.GetTaskPanel()->GetItemRect(0);
        // Item rectangles are in the panel's own coordinates and the mouse needs screen ones,
        // hence the conversion. The point lies 40 pixels in from the row's left edge, at half its
        // height.
        ClickAt(wizard.GetTaskPanel()->ClientToScreen(wxPoint(first.x + 40, first.y + first.height / 2)));
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kGettingStarted);
        // Index 9 is the last of the ten steps, counted with the hidden ones.
        const wxRect last = wizard.GetTaskPanel()->GetItemRect(9);
        ClickAt(wizard.GetTaskPanel()->ClientToScreen(wxPoint(last.x + 40, last.y + last.height / 2)));
        EXPECT_EQ(CurrentId(wizard), WizardSteps::kReturnSetup);
        Type(Control<wxTextCtrl>(wizard, 8015), "orders@example.org");
        // Still the one message from the refused Finish: neither the jumps between steps nor the
        // typing caused another.
        EXPECT_EQ(messages.size(), 1u);
        Press(next);
        EndIfStillOpen(wizard);
    });
    EXPECT_EQ(result, wxID_OK);
    // Many steps have been shown by now, yet there is one such line: the file is written anew for
    // a step and not added to.
    EXPECT_EQ(ReadyLines(ready, "wizard").size(), 1u);
    // The wizard is a local object that outlives its modal loop, so the answers can still be read
    // after it has closed.
    answers = wizard.GetAnswers();
    command = wizard.GetTemplateCommand();
    EXPECT_TRUE(wizard.IsBasedOnTemplate());
    EXPECT_EQ(command, 8060);
    EXPECT_EQ(answers.companyName, u"Acme Tools");
    EXPECT_EQ(answers.address, u"1 Main Street");
    EXPECT_EQ(answers.phone, u"555-0100");
    EXPECT_TRUE(answers.addEmailButton);
    EXPECT_EQ(answers.returnEmail, u"orders@example.org");
    // Nothing in the test touched this setting, so it is on from the start.
    EXPECT_TRUE(answers.addPrintButton);
}

// The other way through: choosing the blank form turns Next into Finish on the first step, and a
// single press ends the wizard.
TEST(FormTemplateWizardWindow, ABlankFormFinishesFromTheFirstStep)
{
    Gui::FormTemplateWizard wizard(nullptr);
    const int result = ZelkTest::ShowModalWith(wizard, [&] {
        Pump(10);
        Press(Control<wxRadioButton>(wizard, 8010));
        auto& next = Control<wxButton>(wizard, Gui::FormTemplateWizard::kNextId);
        EXPECT_EQ(next.GetLabel(), "Finish");
        // The step is still in the list and can be looked up, but it no longer counts as part of
        // the way to the end.
        EXPECT_FALSE(wizard.GetSteps().Counts(wizard.GetSteps().IndexOf(WizardSteps::kDocumentSetup)));
        Press(next);
        EndIfStillOpen(wizard);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_FALSE(wizard.IsBasedOnTemplate());
}

// New forms from the program's templates: the template commands' titles, and "From Template"
// through the New Form Assistant to a form with the company's block, the buttons and the date,
// saved and read back by peers.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

#include "app/commands/core/ActionStore.h"
#include "app/operations/FormTemplateWizard.h"
#include "app/operations/PDFDocument.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace ZelkTest;
using Zelk::Gui::PDFDocument;

namespace {

Zelk::App::ActionStore& Store()
{
    return Zelk::App::ActionStore::Instance();
}

// Null when no document is current or it is of another class, so the tests check the result before
// using it.
PDFDocument* CurrentDocument()
{
    return dynamic_cast<PDFDocument*>(wxDocManager::GetDocumentManager()->GetCurrentDocument());
}

// Answers the assistant when it shows: a form from the Invoice template for Acme Tools with both
// buttons, finished through its own Next button.
class AssistantAnswers final : public wxModalDialogHook
{
public:
    // The hook is active for just this object's lifetime, so it has to exist before the command
    // that opens the assistant runs.
    AssistantAnswers() { Register(); }
    ~AssistantAnswers() override { Unregister(); }

    bool shown = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* wizard = dynamic_cast<Zelk::Gui::FormTemplateWizard*>(dialog);
        // Any other dialog passes through unanswered and is shown as usual.
        if (!wizard)
            return wxID_NONE;
        shown = true;
        // Enter runs before the dialog's modal loop starts. The queued call waits for that loop,
        // so the presses reach a wizard that is already modal and can end itself.
        wizard->CallAfter([wizard] {
            // The click is handled before press returns, so the next statement already sees its
            // effect.
            const auto press = [wizard] {
                wxCommandEvent click(wxEVT_BUTTON, Zelk::Gui::FormTemplateWizard::kNextId);
                click.SetEventObject(wizard->FindWindow(Zelk::Gui::FormTemplateWizard::kNextId));
                wizard->FindWindow(Zelk::Gui::FormTemplateWizard::kNextId)->ProcessWindowEvent(click);
            };
            press(); // to the template
            auto* choice = dynamic_cast<wxChoice*>(wizard->FindWindow(8012));
            // Indices count from zero, so this picks the fourth entry.
            choice->SetSelection(3);
            dynamic_cast<wxTextCtrl*>(wizard->FindWindow(8016))->SetValue("Acme Tools");
            dynamic_cast<wxTextCtrl*>(wizard->FindWindow(8018))->SetValue("1 Main Street");
            dynamic_cast<wxTextCtrl*>(wizard->FindWindow(8022))->SetValue("555-0100");
            // The apostrophe is deliberate: it must be escaped inside the mail button's script,
            // which the test checks in the saved file.
            dynamic_cast<wxTextCtrl*>(wizard->FindWindow(8015))->SetValue("d'accord@example.org");
            // Stops as soon as the wizard ends with a return code; the limit of six keeps a page
            // that refuses to advance from looping forever.
            for (int step = 0; step < 6 && wizard->IsModal() && wizard->GetReturnCode() == 0; ++step)
                press();
            // Still unfinished: cancelling lets the modal call return, so the test fails on its
            // checks instead of hanging.
            if (wizard->GetReturnCode() == 0)
                wizard->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class FormTemplateCommandsWindow : public FrameTest
{
};

std::string Peer(const std::vector<std::string>& command)
{
    const ProcessResult result = RunProcess(command, 60);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the output still goes back to the caller.
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

} // namespace

TEST_F(FormTemplateCommandsWindow, EachOpeningOfATemplateIsANewNumberedForm)
{
    // The count carries over from earlier forms in the same process, so titles are checked
    // relative to it: from 4, the two forms are numbered 5 and 6.
    const int32_t before = TheApp().GetFormTemplate()->GetUntitledCount();
    Store().Execute(8060);
    Pump(std::chrono::milliseconds(50));
    PDFDocument* first = CurrentDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle().utf8_string(), "New Form " + std::to_string(before + 1) + " - Invoice");
    // The new form is not tied to a file yet.
    EXPECT_TRUE(first->GetFilename().empty());
    Store().Execute(8060);
    Pump(std::chrono::milliseconds(50));
    PDFDocument* second = CurrentDocument();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetTitle().utf8_string(), "New Form " + std::to_string(before + 2) + " - Invoice");
}

TEST_F(FormTemplateCommandsWindow, FromTemplateMakesTheFormTheAssistantWasAskedFor)
{
    AssistantAnswers answers;
    Store().Execute(2451);
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(answers.shown);
    PDFDocument* document = CurrentDocument();
    ASSERT_NE(document, nullptr);
    // Only the ending is compared, because the number before it depends on the forms made earlier.
    EXPECT_TRUE(document->GetTitle().utf8_string().ends_with(" - Invoice")) << document->GetTitle();
    // Nothing of the generation can be undone.
    EXPECT_FALSE(document->GetFirstDocumentView()->GetUndoHistory().CanUndo());

    ScratchFolder folder("from-template");
    const fs::path saved = folder / "invoice.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(saved.string()), {}),
              Zelk::Document::kSaved);
    Peer({"qpdf", "--check", saved.string()});
    // The final "-" sends the text to standard output, which Peer returns.
    const std::string text = Peer({"pdftotext", "-layout", saved.string(), "-"});
    EXPECT_NE(text.find("Acme Tools"), std::string::npos) << text;
    EXPECT_NE(text.find("1 Main Street"), std::string::npos);
    EXPECT_NE(text.find("555-0100"), std::string::npos);
    // Rewritten without object streams, the scripts can be searched for as plain text.
    const std::string expanded = Peer({"qpdf", "--qdf", "--object-streams=disable", saved.string(), "-"});
    EXPECT_NE(expanded.find("/JS (this.mailDoc\\(true, 'd\\\\'accord@example.org'\\);)"), std::string::npos);
    EXPECT_NE(expanded.find("/JS (this.print\\(true\\);)"), std::string::npos);
}

// The document's boxes on the main window: the open password asked again with an empty box after a
// wrong one, saying the password was wrong, and the refusal of a forbidden operation, which Enter leaves open
// and Escape ends, its ticked box switching the operation's message off.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/AskPasswordDialog.h"
#include "app/operations/PermissionDialog.h"
#include "app/operations/PermissionPromptDialog.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Every static text of the window and its children, each as one line (a label may be wrapped).
void CollectTexts(wxWindow& window, std::vector<std::string>& texts)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            texts.push_back(text->GetLabel().utf8_string());
            std::replace(texts.back().begin(), texts.back().end(), '\n', ' ');
        }
        CollectTexts(*child, texts);
    }
}

// Answers each password box with the next text (nothing: Cancel), noting what the box showed.
class PasswordBoxes final : public wxModalDialogHook
{
public:
    explicit PasswordBoxes(std::vector<std::optional<std::string>> answers)
        : m_answers(answers.begin(), answers.end())
    {
        Register();
    }
    ~PasswordBoxes() override { Unregister(); }

    struct Seen
    {
        std::string title;
        std::string value;  // the box's text when it showed
        std::string notice; // the line under the box; empty without one
        bool prompted = false;
        bool onMainWindow = false;
    };
    std::vector<Seen> seen;
    std::vector<std::string> others;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<AskPasswordDialog*>(dialog);
        if (!box) {
            others.push_back(dialog->GetTitle().utf8_string());
            return wxID_OK;
        }
        std::vector<std::string> texts;
        CollectTexts(*box, texts);
        const auto* notice = dynamic_cast<wxStaticText*>(box->FindWindow(AskPasswordDialog::kNoticeId));
        seen.push_back(
            {box->GetTitle().utf8_string(), box->GetValue().utf8_string(),
             notice && notice->IsShown() ? notice->GetLabel().utf8_string() : std::string(),
             std::find(texts.begin(), texts.end(),
                       "Document is protected. Please enter a Document Open Password") != texts.end(),
             box->GetParent() == &Frame()});
        if (m_answers.empty() || !m_answers.front())
            return wxID_CANCEL;
        box->SetValue(wxString::FromUTF8(*m_answers.front()));
        m_answers.pop_front();
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<std::optional<std::string>> m_answers;
};

class DocumentPrompts : public FrameTest
{
};

PermissionDialog* ShownPermissionDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<PermissionDialog*>(window); dialog && dialog->IsShownOnScreen())
            return dialog;
    }
    return nullptr;
}

wxColour PixelAt(const wxImage& image, wxPoint at)
{
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

} // namespace

TEST_F(DocumentPrompts, AWrongPasswordBringsTheBoxBackEmpty)
{
    ScratchFolder folder("frame-password");
    const fs::path file = folder / "secret.pdf";
    ASSERT_EQ(EncryptWithQpdf(kFourPages, file, "secret", "owner", "128", {"--use-aes=y"}), "");
    {
        PasswordBoxes boxes({"wrong", "wrong again", "secret"});
        ASSERT_NE(OpenFile(file), nullptr);
        ASSERT_EQ(boxes.seen.size(), 3u);
        for (const auto& box : boxes.seen) {
            EXPECT_EQ(box.title, "Document Password");
            EXPECT_EQ(box.value, "");
            EXPECT_TRUE(box.prompted);
            EXPECT_TRUE(box.onMainWindow);
        }
        // The first box asks; the ones after a wrong password say so.
        EXPECT_EQ(boxes.seen[0].notice, "");
        EXPECT_EQ(boxes.seen[1].notice, "The password is incorrect. Please try again.");
        EXPECT_EQ(boxes.seen[2].notice, "The password is incorrect. Please try again.");
        EXPECT_TRUE(boxes.others.empty());
        EXPECT_EQ(Frame().GetClientWindow()->GetPageCount(), 1u);
    }
    CloseAllDocuments();
    // Cancel: no tab, no message.
    PasswordBoxes boxes({std::nullopt});
    EXPECT_EQ(OpenFile(file), nullptr);
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.others.empty());
    EXPECT_EQ(Frame().GetClientWindow()->GetPageCount(), 0u);
    EXPECT_EQ(TheApp().GetFirstDocument(), nullptr);
}

TEST_F(DocumentPrompts, ARefusalStaysUntilOkOrEscapeAndItsBoxSwitchesTheMessageOff)
{
    ScratchFolder folder("frame-refusal");
    Zelk::App::PermissionGate gate(&PermissionPromptDialog::Shared());
    gate.Init(-3904, false);
    std::string title;
    bool onMainWindow = false;
    bool openAfterEnter = false;
    bool endedByEscape = false;
    std::string shot;
    wxImage image;
    wxTheApp->CallAfter([&] {
        PermissionDialog* dialog = nullptr;
        PumpUntil([&] { return (dialog = ShownPermissionDialog()) != nullptr; }, std::chrono::seconds(10));
        if (!dialog)
            return;
        Pump(std::chrono::milliseconds(300));
        title = dialog->GetTitle().utf8_string();
        onMainWindow = dialog->GetParent() == &Frame();
        const wxPoint origin = dialog->ClientToScreen(wxPoint(0, 0));
        const wxSize size = dialog->GetClientSize();
        const fs::path file = folder / "refusal.png";
        const ProcessResult taken =
            RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(origin.x),
                        std::to_string(origin.y), std::to_string(size.x), std::to_string(size.y)},
                       60);
        if (taken.exitCode == 0 && image.LoadFile(file.string(), wxBITMAP_TYPE_PNG))
            shot = file.string();
        if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
            fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);

        // Tick the box as the user does, then press Enter: the dialog stays.
        wxUIActionSimulator simulator;
        const wxRect box = dialog->GetCheckBox()->GetScreenRect();
        simulator.MouseMove(box.GetLeft() + 8, box.GetTop() + box.GetHeight() / 2);
        Pump(std::chrono::milliseconds(50));
        simulator.MouseClick();
        Pump(std::chrono::milliseconds(100));
        dialog->GetCheckBox()->SetFocus();
        Pump(std::chrono::milliseconds(50));
        simulator.Char(WXK_RETURN);
        Pump(std::chrono::milliseconds(300));
        openAfterEnter = dialog->IsModal() && dialog->IsShownOnScreen();
        simulator.Char(WXK_ESCAPE);
        endedByEscape = PumpUntil([&] { return !dialog->IsModal(); }, std::chrono::seconds(5));
        // Keys that never arrived must not leave the test waiting for ever.
        if (dialog->IsModal())
            dialog->EndModal(wxID_OK);
    });
    EXPECT_FALSE(gate.IsAllowed(Zelk::App::PermissionOperation::Print, true));
    EXPECT_EQ(title, "Secure Permissions");
    EXPECT_TRUE(onMainWindow);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(endedByEscape);
    EXPECT_FALSE(gate.ShouldPrompt(Zelk::App::PermissionOperation::Print));
    EXPECT_TRUE(gate.ShouldPrompt(Zelk::App::PermissionOperation::Copy));
    ASSERT_FALSE(shot.empty());
    // The lock of the sheet at (23, 8) and the red ring of the operation's badge at (52, 28).
    EXPECT_EQ(PixelAt(image, wxPoint(23 + 11, 8 + 24)), wxColour(214, 164, 40));
    EXPECT_EQ(PixelAt(image, wxPoint(52 + 16, 28 + 2)), wxColour(200, 30, 36));
}

// A refusal met on a worker thread (the print check) is shown on the UI thread; the worker waits
// for the answer.
TEST_F(DocumentPrompts, ARefusalFromAWorkerShowsOnTheUiThread)
{
    class TickingHook final : public wxModalDialogHook
    {
    public:
        TickingHook() { Register(); }
        ~TickingHook() override { Unregister(); }
        std::atomic<int> shown{0};
        std::atomic<bool> onUiThread{false};

    protected:
        int Enter(wxDialog* dialog) override
        {
            ++shown;
            onUiThread = wxIsMainThread();
            if (auto* refusal = dynamic_cast<PermissionDialog*>(dialog))
                refusal->GetCheckBox()->SetValue(true);
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}
    } hook;
    std::atomic<int> answer{-1};
    std::thread worker([&answer] {
        const auto refusal =
            Zelk::App::RefusalOf(static_cast<int32_t>(Zelk::App::PermissionOperation::PrintHighQuality));
        answer = PermissionPromptDialog::Shared().ShowRefusal(0, refusal) ? 1 : 0;
    });
    EXPECT_TRUE(PumpUntil([&answer] { return answer != -1; }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(hook.shown, 1);
    EXPECT_TRUE(hook.onUiThread);
    EXPECT_EQ(answer, 0); // the ticked box: not to be shown again
}

// The document's File commands run their commands of the registry: print direct and print preview
// the print command.
TEST_F(DocumentPrompts, TheDocumentsFileCommandsRunTheirCommands)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> journal;
    SwappedCommands spies(journal, {57602, 57603, 57604, 57607, 57612});
    for (const int id : {57602, 57603, 57604, 57607, 57608, 57609, 57612}) {
        wxCommandEvent command(wxEVT_MENU, id);
        EXPECT_TRUE(document->ProcessEvent(command)) << id;
    }
    EXPECT_EQ(journal,
              (std::vector<std::string>{"57602:Execute", "57603:Execute", "57604:Execute", "57607:Execute",
                                        "57607:Execute", "57607:Execute", "57612:Execute"}));
    // Not a File command of the document: passed on.
    wxCommandEvent other(wxEVT_MENU, 57601);
    EXPECT_FALSE(document->ProcessEvent(other));
}

// The view's gate takes P as qpdf reports it for a file opened with the user's password, and
// allows everything after an open with the owner's.
TEST_F(DocumentPrompts, TheGateTakesTheFilesPermissions)
{
    ScratchFolder folder("frame-gate");
    const fs::path file = folder / "no-print.pdf";
    ASSERT_EQ(EncryptWithQpdf(kFourPages, file, "user", "owner", "128", {"--use-aes=y", "--print=none"}), "");
    const ProcessResult shown =
        RunProcess({"qpdf", "--show-encryption", "--password=user", file.string()}, 60);
    const size_t at = shown.output.find("P = ");
    ASSERT_NE(at, std::string::npos) << shown.output;
    const int32_t permissions = std::stoi(shown.output.substr(at + 4));

    const struct
    {
        const char* password;
        bool fullAccess;
    } cases[] = {{"user", false}, {"owner", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        PasswordBoxes boxes({c.password});
        PDFDocument* document = OpenFile(file);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->GetFirstDocumentView(), nullptr);
        Zelk::App::PermissionGate& gate = document->GetFirstDocumentView()->GetPermissionGate();
        EXPECT_EQ(gate.GetPermissions(), permissions);
        EXPECT_EQ(gate.HasFullAccess(), c.fullAccess);
        EXPECT_EQ(gate.IsAllowed(Zelk::App::PermissionOperation::Print, false), c.fullAccess);
        EXPECT_TRUE(gate.IsAllowed(Zelk::App::PermissionOperation::Copy, false));
        CloseAllDocuments();
    }
}

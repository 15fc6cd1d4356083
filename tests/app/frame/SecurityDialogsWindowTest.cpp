// The protection dialogs on the screen, driven by their controls' ids: an open password and
// permissions set in "Change Password" and "Security Settings" reach the saved file as qpdf reads
// it, and the file asks for the password when opened again; each compatibility entry gives its
// revision. The password box answers the text typed before when OK is pressed on it shown again,
// and a character no font can show warns once per view until the user silences it with OK.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <tuple>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/operations/AbsentProperSysFontDlg.h"
#include "app/operations/AskPasswordDialog.h"
#include "app/operations/SecurityDialogs.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/PasswordAnswer.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

template <typename Control> Control& Find(wxWindow& dialog, int id)
{
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    if (!control)
        throw std::runtime_error("no control " + std::to_string(id));
    return *control;
}

// The control's event as a click or a choice makes it.
void Send(wxWindow& control, wxEventType type, int value)
{
    wxCommandEvent event(type, control.GetId());
    event.SetInt(value);
    event.SetEventObject(&control);
    control.ProcessWindowEvent(event);
}

void Tick(wxWindow& dialog, int id, bool ticked)
{
    auto& box = Find<wxCheckBox>(dialog, id);
    box.SetValue(ticked);
    Send(box, wxEVT_CHECKBOX, ticked);
}

void Choose(wxWindow& dialog, int id, int index)
{
    auto& list = Find<wxChoice>(dialog, id);
    list.SetSelection(index);
    Send(list, wxEVT_CHOICE, index);
}

void Type(wxWindow& dialog, int id, const wxString& text)
{
    Find<wxTextCtrl>(dialog, id).SetValue(text);
}

void Press(wxWindow& dialog, int id)
{
    Send(*dialog.FindWindow(id), wxEVT_BUTTON, 0);
}

// Answers a message box with OK, noting its text.
class MessageAnswer : public wxExpectModalBase<wxMessageDialog, MessageAnswer>
{
public:
    explicit MessageAnswer(std::string* text) : m_text(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_text = dialog->GetCaption().utf8_string() + ": " + dialog->GetMessage().utf8_string();
        return wxID_OK;
    }

private:
    std::string* m_text;
};

// Answers the missing-glyph warning with OK, its box ticked or not.
class WarningAnswer : public wxExpectModalBase<AbsentProperSysFontDlg, WarningAnswer>
{
public:
    explicit WarningAnswer(bool tick) : m_tick(tick) {}

protected:
    int OnInvoked(AbsentProperSysFontDlg* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Absent Appropriate System Font");
        Find<wxCheckBox>(*dialog, AbsentProperSysFontDlg::kCheckBoxId).SetValue(m_tick);
        return wxID_OK;
    }

private:
    bool m_tick;
};

std::string QpdfEncryption(const fs::path& file, const std::string& password)
{
    const ProcessResult shown =
        RunProcess({"qpdf", "--show-encryption", "--password=" + password, file.string()}, 60);
    return shown.output + shown.errorOutput;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Whether a pixel of the area is within the tolerance of the colour in each primary.
bool HasColour(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance)
{
    for (int y = area.y; y < area.GetBottom() && y < image.GetHeight(); ++y)
        for (int x = area.x; x < area.GetRight() && x < image.GetWidth(); ++x) {
            const wxColour pixel = At(image, x, y);
            if (std::abs(pixel.Red() - colour.Red()) <= tolerance &&
                std::abs(pixel.Green() - colour.Green()) <= tolerance &&
                std::abs(pixel.Blue() - colour.Blue()) <= tolerance)
                return true;
        }
    return false;
}

class SecurityDialogsWindow : public FrameTest
{
};

} // namespace

TEST_F(SecurityDialogsWindow, PasswordsAndPermissionsSetInTheDialogsReachTheSavedFile)
{
    ScratchFolder folder("security-dialogs");
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    Zelk::App::PDFDocument& commands = *document->GetFirstDocumentView()->GetDocument();
    Zelk::App::SecuritySettings& settings = commands.GetPasswordSettings();

    std::string mismatch;
    bool editsFollowTheBox = false;
    wxImage shot;
    {
        CPassword_Security dialog(settings, commands, &Frame());
        const int ended = ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            EXPECT_EQ(dialog.GetTitle(), "Change Password");
            EXPECT_EQ(Find<wxChoice>(dialog, 3413).GetStringSelection(), "256-bit AES");
            auto& password = Find<wxTextCtrl>(dialog, CPassword_Security::kPasswordId);
            editsFollowTheBox = !password.IsEnabled() && password.HasFlag(wxTE_PASSWORD);
            Tick(dialog, CPassword_Security::kRequireId, true);
            editsFollowTheBox = editsFollowTheBox && password.IsEnabled();
            Type(dialog, CPassword_Security::kPasswordId, "u1");
            Type(dialog, CPassword_Security::kConfirmationId, "u2");
            Pump(5);
            shot = ShootScreen(wxRect(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize()),
                               "change-password");
            wxTEST_DIALOG(Press(dialog, CPassword_Security::kFinishId), MessageAnswer(&mismatch));
            EXPECT_TRUE(dialog.IsModal());
            Type(dialog, CPassword_Security::kConfirmationId, "u1");
            Choose(dialog, 3413, 2);
            Press(dialog, CPassword_Security::kFinishId);
        });
        EXPECT_EQ(ended, wxID_OK);
        // Nothing of the passwords stays in the dialog.
        EXPECT_EQ(Find<wxTextCtrl>(dialog, CPassword_Security::kPasswordId).GetValue(), "");
    }
    EXPECT_TRUE(editsFollowTheBox);
    // The shield is drawn at (12, 7) and the explanation is written in its blue.
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(At(shot, 12 + 24, 7 + 9), wxColour(70, 120, 190));
    EXPECT_TRUE(HasColour(shot, wxRect(75, 7, 200, 20), wxColour(8, 55, 114), 40));
    EXPECT_EQ(mismatch, "Zelk PDF: Wrong \"Permissions Password\"");
    EXPECT_EQ(settings.userPassword.Str(), u"u1");
    EXPECT_EQ(settings.revision, 4);
    EXPECT_TRUE(document->IsModified());

    int32_t permissions = 0;
    bool screenReadersLocked = false;
    {
        CPermissions_Pswd_Dlg dialog(settings, commands, &Frame());
        ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            EXPECT_EQ(dialog.GetTitle(), "Security Settings");
            EXPECT_EQ(Find<wxChoice>(dialog, 3413).GetStringSelection(), "128-bit AES");
            EXPECT_FALSE(Find<wxChoice>(dialog, CPermissions_Pswd_Dlg::kPrintingId).IsEnabled());
            Tick(dialog, CPermissions_Pswd_Dlg::kRestrictId, true);
            Type(dialog, CPermissions_Pswd_Dlg::kPasswordId, "o1");
            Type(dialog, CPermissions_Pswd_Dlg::kConfirmationId, "o1");
            Choose(dialog, CPermissions_Pswd_Dlg::kPrintingId, 0);
            Tick(dialog, CPermissions_Pswd_Dlg::kCopyingId, true);
            auto& screenReaders = Find<wxCheckBox>(dialog, CPermissions_Pswd_Dlg::kScreenReadersId);
            screenReadersLocked = screenReaders.GetValue() && !screenReaders.IsEnabled();
            permissions = dialog.ComputePermissions();
            Pump(5);
            ShootScreen(dialog.GetScreenRect(), "security-settings");
            Press(dialog, CPermissions_Pswd_Dlg::kFinishId);
        });
    }
    EXPECT_TRUE(screenReadersLocked);
    EXPECT_EQ(permissions, -3376);

    const fs::path saved = folder / "protected.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    const std::string shown = QpdfEncryption(saved, "u1");
    EXPECT_TRUE(Has(shown, "R = 4")) << shown;
    EXPECT_TRUE(Has(shown, "P = -3376")) << shown;
    EXPECT_TRUE(Has(shown, "print low resolution: not allowed")) << shown;
    EXPECT_TRUE(Has(shown, "extract for any purpose: allowed")) << shown;
    const ProcessResult checked = RunProcess({"qpdf", "--check", "--password=o1", saved.string()}, 60);
    EXPECT_EQ(checked.exitCode, 0) << checked.output << checked.errorOutput;

    // Opened again, the file asks for its password and "u1" opens it.
    CloseAllDocuments();
    std::vector<std::string> prompts;
    wxTEST_DIALOG(document = OpenFile(saved), PasswordAnswer("u1", false, &prompts));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(prompts.size(), 1u);

    // Each compatibility entry is the revision the file is written with.
    Zelk::App::PDFDocument& reopened = *document->GetFirstDocumentView()->GetDocument();
    for (int index = 0; index < 4; ++index) {
        CPassword_Security dialog(reopened.GetPasswordSettings(), reopened, &Frame());
        ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            Tick(dialog, CPassword_Security::kRequireId, true);
            Type(dialog, CPassword_Security::kPasswordId, "u1");
            Type(dialog, CPassword_Security::kConfirmationId, "u1");
            Choose(dialog, 3413, index);
            Press(dialog, CPassword_Security::kFinishId);
        });
        const fs::path copy = folder / ("revision-" + std::to_string(index) + ".pdf");
        ASSERT_TRUE(document->SaveTo(copy.string()));
        const std::string copyShown = QpdfEncryption(copy, "u1");
        EXPECT_TRUE(Has(copyShown, "R = " + std::to_string(index + 2))) << index << copyShown;
    }
}

TEST_F(SecurityDialogsWindow, ThePasswordBoxKeepsItsTextAndAMissingGlyphWarnsOncePerViewWhenSilenced)
{
    // Typed, then shown again and OK pressed without typing: the text typed before.
    {
        AskPasswordDialog dialog(&Frame(), u"Document is protected.");
        wxString shownEmpty = "?";
        ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            EXPECT_EQ(dialog.GetTitle(), "Document Password");
            Pump(5);
            wxUIActionSimulator().Text("first");
            PumpUntil([&] { return dialog.GetValue() == "first"; }, std::chrono::seconds(10));
            ShootScreen(dialog.GetScreenRect(), "document-password");
            Press(dialog, wxID_OK);
        });
        ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            shownEmpty = dialog.GetValue();
            Press(dialog, wxID_OK);
        });
        EXPECT_EQ(shownEmpty, "");
        EXPECT_EQ(dialog.GetPassword(), u"first");
    }

    const fs::path tracemonkey = kCorpus / "mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    PDFDocument* document = OpenFile(tracemonkey);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    Zelk::CCaret& caret = *view.GetTextCaret();
    Zelk::Document& engine = *document->GetEngineDocument();
    caret.SetPageList(&engine.GetPageList());
    Zelk::TextIterator at = Zelk::TextIterator::AtPageStart(engine.GetPageList(), 0);
    for (int step = 0; step < 3; ++step)
        at.NextSymbol();
    caret.MoveTo(at);
    // What the view does where it inserts typed characters.
    const auto typePrivateUse = [&caret, &view] {
        try {
            caret.OnChar(u'\uE000');
        } catch (const Zelk::AbsentProperSystemFontException&) {
            return view.WarnMissingGlyph();
        }
        return -2;
    };
    int first = 0;
    wxTEST_DIALOG(first = typePrivateUse(), WarningAnswer(true));
    EXPECT_EQ(first, wxID_OK);
    {
        NoDialogs none;
        EXPECT_EQ(typePrivateUse(), -1);
    }

    // Another document's view warns again; Escape with the box ticked keeps the warning on.
    PDFDocument* other = OpenFile(kOutlineFile);
    ASSERT_NE(other, nullptr);
    DocumentView& otherView = *other->GetFirstDocumentView();
    otherView.CallAfter([&] {
        AbsentProperSysFontDlg* shown = nullptr;
        PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<AbsentProperSysFontDlg*>(window);
                    dialog && dialog->IsShownOnScreen())
                    shown = dialog;
            return shown != nullptr;
        });
        Find<wxCheckBox>(*shown, AbsentProperSysFontDlg::kCheckBoxId).SetValue(true);
        Pump(5);
        ShootScreen(shown->GetScreenRect(), "absent-system-font");
        shown->SetFocus();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    EXPECT_EQ(otherView.WarnMissingGlyph(), wxID_CANCEL);
    int again = 0;
    wxTEST_DIALOG(again = otherView.WarnMissingGlyph(), WarningAnswer(false));
    EXPECT_EQ(again, wxID_OK);
}

// The program's own command, through the dialogs the application installed: "Password Security"
// opens "Change Password" over the main window on the document's settings, and what is finished
// there is what the next save writes. The commands' password box is the program's masked one.
TEST_F(SecurityDialogsWindow, ThePasswordSecurityCommandOpensChangePasswordOnTheActiveDocument)
{
    ScratchFolder folder("security-command");
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    Zelk::App::SecuritySettings& settings =
        document->GetFirstDocumentView()->GetDocument()->GetPasswordSettings();

    std::string title;
    wxWindow* parent = nullptr;
    bool required = false;
    wxImage shot;
    Frame().CallAfter([&] {
        CPassword_Security* dialog = nullptr;
        PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* shown = dynamic_cast<CPassword_Security*>(window);
                    shown && shown->IsShownOnScreen())
                    dialog = shown;
            return dialog != nullptr;
        });
        if (!dialog) {
            ADD_FAILURE() << "\"Change Password\" did not show";
            return;
        }
        title = dialog->GetTitle().utf8_string();
        parent = dialog->GetParent();
        Tick(*dialog, CPassword_Security::kRequireId, true);
        Type(*dialog, CPassword_Security::kPasswordId, "u1");
        Type(*dialog, CPassword_Security::kConfirmationId, "u1");
        Choose(*dialog, 3413, 2);
        required = Find<wxCheckBox>(*dialog, CPassword_Security::kRequireId).GetValue() &&
                   Find<wxTextCtrl>(*dialog, CPassword_Security::kPasswordId).IsEnabled();
        // The theme animates the tick.
        Pump(std::chrono::milliseconds(300));
        shot = ShootScreen(dialog->GetScreenRect(), "password-security-command");
        Press(*dialog, CPassword_Security::kFinishId);
    });
    Zelk::App::ActionStore::Instance().Refresh(2365);
    ASSERT_TRUE(Zelk::App::ActionStore::Instance().Get(2365)->IsEnabled());
    Zelk::App::ActionStore::Instance().Execute(2365);

    EXPECT_EQ(title, "Change Password");
    EXPECT_EQ(parent, &Frame());
    EXPECT_TRUE(required);
    EXPECT_TRUE(shot.IsOk());
    EXPECT_EQ(settings.userPassword.Str(), u"u1");
    EXPECT_EQ(settings.revision, 4);
    EXPECT_TRUE(document->IsModified());
    const fs::path saved = folder / "protected.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    const std::string shown = QpdfEncryption(saved, "u1");
    EXPECT_TRUE(Has(shown, "R = 4")) << shown;
    const ProcessResult refused = RunProcess({"qpdf", "--check", saved.string()}, 60);
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    // Other readers agree: the open password is asked for and opens the file.
    EXPECT_NE(RunProcess({"pdfinfo", saved.string()}, 60).exitCode, 0);
    EXPECT_EQ(RunProcess({"pdfinfo", "-upw", "u1", saved.string()}, 60).exitCode, 0);
    const ProcessResult clean = RunProcess({"qpdf", "--check", "--password=u1", saved.string()}, 60);
    EXPECT_EQ(clean.exitCode, 0) << clean.output << clean.errorOutput;

    // The commands' password question: the masked box with the caller's prompt, its text or nothing.
    Zelk::App::CommandDialogs& dialogs = *Zelk::App::GetCommandDialogs();
    std::vector<std::string> prompts;
    std::optional<std::u16string> answer;
    wxTEST_DIALOG(answer = dialogs.AskPassword(u"Owner password, please"),
                  PasswordAnswer("o1", false, &prompts));
    EXPECT_EQ(answer, std::optional<std::u16string>(u"o1"));
    EXPECT_EQ(prompts, std::vector<std::string>{"Owner password, please [masked]"});
    wxTEST_DIALOG(answer = dialogs.AskPassword(u"Again"), PasswordAnswer("", true));
    EXPECT_FALSE(answer.has_value());
}

// As a person protects a file: "Password Security", the box ticked, the password typed twice,
// 256-bit AES, Finish, Ctrl+S. Every reader then asks for the password (with none for the
// permissions, the open password is that too), and the file opened again asks for it, says so
// when a wrong one is given, and opens with the right one.
TEST_F(SecurityDialogsWindow, AFileProtectedWithAnOpenPasswordNeedsIt)
{
    ScratchFolder folder("security-open-password");
    const fs::path file = folder / "four.pdf";
    fs::copy_file(kFourPages, file);
    PDFDocument* document = OpenFile(file);
    ASSERT_NE(document, nullptr);

    Frame().CallAfter([&] {
        CPassword_Security* dialog = nullptr;
        PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* shown = dynamic_cast<CPassword_Security*>(window);
                    shown && shown->IsShownOnScreen())
                    dialog = shown;
            return dialog != nullptr;
        });
        if (!dialog) {
            ADD_FAILURE() << "\"Change Password\" did not show";
            return;
        }
        Tick(*dialog, CPassword_Security::kRequireId, true);
        Type(*dialog, CPassword_Security::kPasswordId, "s3cret");
        Type(*dialog, CPassword_Security::kConfirmationId, "s3cret");
        Choose(*dialog, 3413, 3);
        Press(*dialog, CPassword_Security::kFinishId);
    });
    Zelk::App::ActionStore::Instance().Refresh(2365);
    Zelk::App::ActionStore::Instance().Execute(2365);
    ASSERT_TRUE(document->IsModified());
    document->GetFirstDocumentView()->SetFocus();
    Pump(std::chrono::milliseconds(50));
    wxUIActionSimulator().Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !document->IsModified(); })) << "Ctrl+S did not save";

    EXPECT_TRUE(Has(QpdfEncryption(file, "s3cret"), "R = 5"));
    EXPECT_EQ(RunProcess({"qpdf", "--requires-password", file.string()}, 60).exitCode, 0);
    EXPECT_NE(RunProcess({"pdfinfo", file.string()}, 60).exitCode, 0);
    EXPECT_EQ(RunProcess({"pdfinfo", "-upw", "s3cret", file.string()}, 60).exitCode, 0);
    EXPECT_TRUE(Has(QpdfEncryption(file, "s3cret"), "Supplied password is owner password"));

    CloseAllDocuments();
    std::vector<std::string> prompts;
    wxTEST_DIALOG(document = OpenFile(file), PasswordAnswer("wrong", false, &prompts),
                  PasswordAnswer("s3cret", false, &prompts));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsLoaded());
    const std::string asked = "Document is protected. Please enter a Document Open Password [masked]";
    EXPECT_EQ(prompts,
              (std::vector<std::string>{asked, asked + " / The password is incorrect. Please try again."}));
}

namespace {

// Notes that the permissions dialog was shown and cancels it.
class PermissionsShown : public wxExpectModalBase<CPermissions_Pswd_Dlg, PermissionsShown>
{
public:
    explicit PermissionsShown(int* shown) : m_shown(shown) {}

protected:
    int OnInvoked(CPermissions_Pswd_Dlg*) const override
    {
        ++*m_shown;
        return wxID_CANCEL;
    }

private:
    int* m_shown;
};

// Files protected by qpdf: an open password "user" and a permissions password "owner", with 128-bit
// AES (revision 4) and 256-bit AES (revision 5).
class SecurityCommandsWindow : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ScratchFolder>("security-commands");
        for (const auto& [name, bits, extra] : {std::tuple{"aes128.pdf", "128", "--use-aes=y"},
                                                std::tuple{"aes256.pdf", "256", "--force-R5"}}) {
            const ProcessResult made = RunProcess({"qpdf", "--encrypt", "user", "owner", bits, extra, "--",
                                                   kFourPages.string(), (*s_folder / name).string()},
                                                  60);
            ASSERT_EQ(made.exitCode, 0) << made.output << made.errorOutput;
        }
    }
    static void TearDownTestSuite() { s_folder.reset(); }
    static fs::path File(const char* name) { return *s_folder / name; }

    // The file opened with the password answered to its prompt.
    static PDFDocument* OpenWith(const fs::path& file, const char* password)
    {
        PDFDocument* document = nullptr;
        wxTEST_DIALOG(document = OpenFile(file), PasswordAnswer(password));
        return document;
    }

    static std::unique_ptr<ScratchFolder> s_folder;
};

std::unique_ptr<ScratchFolder> SecurityCommandsWindow::s_folder;

} // namespace

// Opened with the permissions password, "Secure Permissions" opens its dialog at once; printing
// switched off there reaches the saved file, which still opens with its open password only.
TEST_F(SecurityCommandsWindow, PermissionsChangedByTheOwnerKeepTheOpenPassword)
{
    PDFDocument* document = OpenWith(File("aes128.pdf"), "owner");
    ASSERT_NE(document, nullptr);
    bool restrictTicked = false;
    Frame().CallAfter([&] {
        CPermissions_Pswd_Dlg* dialog = nullptr;
        PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* shown = dynamic_cast<CPermissions_Pswd_Dlg*>(window);
                    shown && shown->IsShownOnScreen())
                    dialog = shown;
            return dialog != nullptr;
        });
        if (!dialog) {
            ADD_FAILURE() << "\"Security Settings\" did not show";
            return;
        }
        // The permissions password the document was opened with is filled in.
        restrictTicked = Find<wxCheckBox>(*dialog, CPermissions_Pswd_Dlg::kRestrictId).GetValue();
        Choose(*dialog, CPermissions_Pswd_Dlg::kPrintingId, 0);
        Press(*dialog, CPermissions_Pswd_Dlg::kFinishId);
    });
    Zelk::App::ActionStore::Instance().Refresh(2410);
    Zelk::App::ActionStore::Instance().Execute(2410);
    EXPECT_TRUE(restrictTicked);

    ScratchFolder folder("secure-permissions");
    const fs::path saved = folder / "no-print.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    const std::string shown = QpdfEncryption(saved, "owner");
    EXPECT_TRUE(Has(shown, "Supplied password is owner password")) << shown;
    EXPECT_TRUE(Has(shown, "print low resolution: not allowed")) << shown;
    EXPECT_TRUE(Has(shown, "print high resolution: not allowed")) << shown;
    EXPECT_EQ(RunProcess({"pdfinfo", "-upw", "user", saved.string()}, 60).exitCode, 0);
    EXPECT_NE(RunProcess({"pdfinfo", saved.string()}, 60).exitCode, 0);
}

// Opened with the open password only, both security commands ask for the permissions password
// first, as often as a wrong one is given; cancelled, nothing opens and the document stays as it
// was, so closing it asks nothing and the file keeps its bytes.
TEST_F(SecurityCommandsWindow, TheSecurityCommandsAskTheOwnerFirst)
{
    const fs::path file = File("aes256.pdf");
    const std::string before = ReadFile(file);
    PDFDocument* document = OpenWith(file, "user");
    ASSERT_NE(document, nullptr);
    Zelk::App::ActionStore& store = Zelk::App::ActionStore::Instance();

    std::vector<std::string> prompts;
    int shown = 0;
    store.Refresh(2410);
    wxTEST_DIALOG(store.Execute(2410), PasswordAnswer("wrong", false, &prompts),
                  PasswordAnswer("owner", false, &prompts), PermissionsShown(&shown));
    EXPECT_EQ(prompts, std::vector<std::string>(
                           2, "Document is protected. Please enter a Document Owner Password [masked]"));
    EXPECT_EQ(shown, 1);

    // Another document opened with its open password: cancelling the question ends the command.
    CloseAllDocuments();
    document = OpenWith(file, "user");
    ASSERT_NE(document, nullptr);
    Zelk::App::SecuritySettings& settings =
        document->GetFirstDocumentView()->GetDocument()->GetPasswordSettings();
    prompts.clear();
    store.Refresh(2365);
    ASSERT_TRUE(store.Get(2365)->IsEnabled());
    wxTEST_DIALOG(store.Execute(2365), PasswordAnswer("", true, &prompts));
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(settings.changed);
    EXPECT_TRUE(settings.userPassword.IsEmpty());
    EXPECT_FALSE(document->IsModified());
    {
        NoDialogs none;
        CloseAllDocuments();
    }
    EXPECT_EQ(ReadFile(file), before);
}

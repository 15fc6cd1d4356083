// The offer to become the PDF viewer, answered by the test: the question follows the choice, the
// check box stores its state at each click whatever the answer, and only Yes changes the choice.
// Then a PDF opened through the desktop's own opener starts the program the choice names.
#include <gtest/gtest.h>
#include <wx/testing.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/dialogs/AssociationDialog.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using ZelkTest::DesktopProfile;

namespace {

// What the dialog showed, and the stored switch after each click.
struct Seen
{
    wxString title;
    wxString question;
    wxString yes;
    wxString no;
    wxString box;
    bool checked = false;
    std::vector<uint32_t> stored;
};

uint32_t StoredSwitch()
{
    uint32_t value = 99;
    if (!ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue, value))
        return 99;
    return value;
}

// Notes the dialog's texts, clicks the check box into each given state and answers.
class OfferAnswer final : public wxExpectModalBase<AssociationDialog, OfferAnswer>
{
public:
    OfferAnswer(int answer, std::vector<bool> clicks, Seen& seen)
        : m_answer(answer), m_clicks(std::move(clicks)), m_seen(&seen)
    {
    }

protected:
    int OnInvoked(AssociationDialog* dialog) const override
    {
        m_seen->title = dialog->GetTitle();
        // The text as set: wrapping put line ends in place of spaces.
        m_seen->question = dialog->GetQuestion()->GetLabel();
        m_seen->question.Replace("\n", " ");
        m_seen->checked = dialog->GetCheckBox()->GetValue();
        m_seen->box = dialog->GetCheckBox()->GetLabel();
        if (auto* yes = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_YES)))
            m_seen->yes = yes->GetLabel();
        if (auto* no = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_NO)))
            m_seen->no = no->GetLabel();
        for (const bool click : m_clicks) {
            wxCheckBox* box = dialog->GetCheckBox();
            box->SetValue(click);
            wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
            event.SetInt(click ? 1 : 0);
            event.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(event);
            m_seen->stored.push_back(StoredSwitch());
        }
        return m_answer;
    }

private:
    int m_answer;
    std::vector<bool> m_clicks;
    Seen* m_seen;
};

constexpr const char* kAssociate =
    "Would you like to set Zelk PDF as your default application for viewing PDF files?";
constexpr const char* kRestore =
    "Zelk PDF is your default application for viewing PDF files. Would you like to "
    "remove this association and restore the previous one?";

} // namespace

TEST(AssociationDialog, YesTogglesTheChoiceAndTheBoxStoresEachClick)
{
    const struct
    {
        const char* name;
        int answer;
        std::vector<bool> clicks;
        // Before the answer
        const char* question;
        bool checked;
        // After it
        std::vector<uint32_t> stored;
        bool associated;
    } steps[] = {
        {"fresh: Yes", wxID_YES, {}, kAssociate, false, {}, true},
        {"box on and off, then No", wxID_NO, {true, false}, kRestore, false, {0, 1}, true},
        {"box on, then the close box", wxID_CANCEL, {true}, kRestore, false, {0}, true},
        {"box shown checked; Yes gives the choice back", wxID_YES, {}, kRestore, true, {}, false},
        {"box off, then No", wxID_NO, {false}, kAssociate, true, {1}, false},
    };
    DesktopProfile profile("association-dialog");
    profile.AddViewer("evince.desktop");
    ZelkTest::WriteFile(profile.MimeApps(), "[Default Applications]\napplication/pdf=evince.desktop\n");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Seen seen;
        int answer = 0;
        wxTEST_DIALOG(answer = AssociationDialog::Run(), OfferAnswer(step.answer, step.clicks, seen));
        EXPECT_EQ(answer, step.answer);
        EXPECT_EQ(seen.title, "Make Default");
        EXPECT_EQ(seen.question, step.question);
        EXPECT_EQ(seen.yes, "Yes");
        EXPECT_EQ(seen.no, "No");
        EXPECT_EQ(seen.box, wxString::FromUTF8("Don\u2019t show this message again"));
        EXPECT_EQ(seen.checked, step.checked);
        EXPECT_EQ(seen.stored, step.stored);
        EXPECT_EQ(IsPdfAssociated(), step.associated);
    }
    // The choice the program replaced came back.
    EXPECT_EQ(FindDefaultApplication(ZelkTest::ReadFile(profile.MimeApps()), kPdfMimeType), "evince.desktop");
}

// The desktop's opener, given a PDF (a name with a space), starts the program the choice names with
// the file's path.
TEST(PdfAssociation, APdfOpenedThroughTheDesktopStartsTheProgram)
{
    DesktopProfile profile("association-open");
    profile.AddViewer("evince.desktop");
    ZelkTest::WriteFile(profile.MimeApps(), "[Default Applications]\napplication/pdf=evince.desktop\n");
    PdfAssociation(UserDesktopFolders(), profile.AddProgram().string()).Associate();
    const std::filesystem::path pdf = profile.Path() / "two words.pdf";
    std::filesystem::copy_file(std::filesystem::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf", pdf);

    const ZelkTest::ProcessResult opened = ZelkTest::RunProcess({"xdg-open", pdf.string()}, 30);
    EXPECT_EQ(opened.exitCode, 0) << opened.errorOutput;
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return std::filesystem::exists(profile.Opened()); },
                                    std::chrono::seconds(20)));
    EXPECT_EQ(ZelkTest::ReadFile(profile.Opened()), pdf.string() + "\n");
}

// The insert pages dialog on the screen: "From file" with Browse picks a password-protected file,
// its open password is asked in the program's password box, and the
// range box then names all its pages, "Before" the current page, OK enabled.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "app/commands/core/ActionStore.h"
#include "app/operations/PageDialogs.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/PasswordAnswer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

class PageDialogsWindow : public FrameTest
{
};

template <typename Control> Control& Child(wxWindow& dialog, int id)
{
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

void Click(wxWindow& control, wxEventType type)
{
    wxCommandEvent event(type, control.GetId());
    event.SetEventObject(&control);
    control.GetEventHandler()->ProcessEvent(event);
}

// Answers the delete dialog with the range box's choice and the text typed into it; without a
// text, cancels it.
class DeleteRangeAnswer : public wxExpectModalBase<DeletePagesDialog, DeleteRangeAnswer>
{
public:
    explicit DeleteRangeAnswer(wxString text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(DeletePagesDialog* dialog) const override
    {
        if (m_text.empty())
            return wxID_CANCEL;
        auto& radio = Child<wxRadioButton>(*dialog, 3605);
        radio.SetValue(true);
        Click(radio, wxEVT_RADIOBUTTON);
        Child<wxTextCtrl>(*dialog, 3606).SetValue(m_text);
        return wxID_OK;
    }

private:
    wxString m_text;
};

// Answers the rotate dialog with the angle button given, for the pages the dialog proposes.
class RotateAnswer : public wxExpectModalBase<RotatePagesDialog, RotateAnswer>
{
public:
    explicit RotateAnswer(int button) : m_button(button) {}

protected:
    int OnInvoked(RotatePagesDialog* dialog) const override
    {
        auto& radio = Child<wxRadioButton>(*dialog, m_button);
        radio.SetValue(true);
        Click(radio, wxEVT_RADIOBUTTON);
        return wxID_OK;
    }

private:
    int m_button;
};

} // namespace

TEST_F(PageDialogsWindow, BrowseAsksThePasswordAndNamesEveryPageOfTheFile)
{
    ScratchFolder folder("insert-dialog");
    const fs::path locked = folder / "locked.pdf";
    ASSERT_EQ(RunProcess({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=y",
                          "--", kFourPages.string(), locked.string()},
                         60)
                  .exitCode,
              0);

    InsertPagesDialog dialog(&Frame(), 8, 3);
    dialog.Show();
    Pump(std::chrono::milliseconds(100));
    auto& ok = Child<wxButton>(dialog, wxID_OK);
    auto& fromFile = Child<wxRadioButton>(dialog, 3817);
    fromFile.SetValue(true);
    Click(fromFile, wxEVT_RADIOBUTTON);
    EXPECT_FALSE(ok.IsEnabled()) << "no file named yet";
    // The path box prompts with a hint, not with text a typed path would be appended to.
    auto& path = Child<wxTextCtrl>(dialog, 3801);
    EXPECT_EQ(path.GetValue(), "");
    EXPECT_EQ(path.GetHint(), wxString::FromUTF8("Choose the document…"));
    EXPECT_EQ(Child<wxWindow>(dialog, 3819).GetLabel(), "Source");

    std::vector<std::string> prompts;
    fs::path picked = locked;
    dialog.SetPathAsker([&](wxWindow&) { return wxString::FromUTF8(picked.string()); });
    wxTEST_DIALOG(Click(Child<wxButton>(dialog, 3802), wxEVT_BUTTON),
                  PasswordAnswer("user", false, &prompts));
    ASSERT_EQ(prompts.size(), 1u) << "the password is asked once, for the browsed file";
    EXPECT_EQ(Child<wxTextCtrl>(dialog, 3805).GetValue(), "1-4");
    EXPECT_EQ(Child<wxTextCtrl>(dialog, 3801).GetValue(), locked.string());
    EXPECT_EQ(Child<wxChoice>(dialog, 3806).GetStringSelection(), "Before");
    EXPECT_TRUE(ok.IsEnabled());
    EXPECT_TRUE(Child<wxRadioButton>(dialog, 3803).IsEnabled());
    ASSERT_NE(dialog.Model().GetSource(), nullptr);
    EXPECT_EQ(dialog.Model().GetSourcePageCount(), 4);
    EXPECT_EQ(dialog.Model().GetPlace().position, 2);

    Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(TakeScreenshot(folder / "insert-pages.png", dialog.GetScreenRect()));

    // A file that is no document: the path box says so and the file's controls go off.
    const fs::path junk = folder / "junk.pdf";
    std::ofstream(junk) << "not a document";
    picked = junk;
    {
        NoDialogs none;
        Click(Child<wxButton>(dialog, 3802), wxEVT_BUTTON);
    }
    EXPECT_EQ(Child<wxTextCtrl>(dialog, 3801).GetValue(), "Unrecognized file format");
    EXPECT_FALSE(ok.IsEnabled());
    EXPECT_FALSE(Child<wxRadioButton>(dialog, 3803).IsEnabled());
    dialog.Hide();
}

TEST_F(PageDialogsWindow, DeleteCommandTakesTheTypedRangeAndUndoBringsItBack)
{
    ScratchFolder folder("delete-command");
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPageCount(), 4);

    wxTEST_DIALOG(Zelk::App::ActionStore::Instance().Execute(2377), DeleteRangeAnswer("2-3"));
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(view->CanUndo());
    // The Edit commands go back and forth through the view's record.
    Zelk::App::ActionStore::Instance().Execute(57643);
    EXPECT_EQ(view->GetPageCount(), 4);
    EXPECT_FALSE(document->IsModified()) << "the only change undone: the file as it was loaded";
    Zelk::App::ActionStore::Instance().Execute(57644);
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_TRUE(document->IsModified());

    // What is left are the first and last pages, as the peers read the saved file.
    const fs::path deleted = folder / "deleted.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(deleted.string()),
                                                  Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    EXPECT_FALSE(view->CanUndo()) << "a save ends the undo chain";
    EXPECT_EQ(RunProcess({"qpdf", "--check", deleted.string()}).exitCode, 0);
    const auto pageText = [](const fs::path& file, int page) {
        const std::string n = std::to_string(page);
        return RunProcess({"pdftotext", "-q", "-f", n, "-l", n, file.string(), "-"}).output;
    };
    EXPECT_EQ(pageText(deleted, 1), pageText(kFourPages, 1));
    EXPECT_EQ(pageText(deleted, 2), pageText(kFourPages, 4));
    EXPECT_EQ(pageText(deleted, 3), "") << "two pages are left";

    // A cancelled dialog changes nothing.
    wxTEST_DIALOG(Zelk::App::ActionStore::Instance().Execute(2377), DeleteRangeAnswer(wxString()));
    EXPECT_EQ(view->GetPageCount(), 2);
}

TEST_F(PageDialogsWindow, RotateCommandTurnsTheCurrentPageAsTheSavedFileShows)
{
    ScratchFolder folder("rotate-command");
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetCurrentPage(), 1);

    // The button above the picture is 90 degrees.
    wxTEST_DIALOG(Zelk::App::ActionStore::Instance().Execute(2401), RotateAnswer(4221));
    EXPECT_TRUE(document->IsModified());
    const fs::path rotated = folder / "rotated.pdf";
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(rotated.string()),
                                                  Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    EXPECT_EQ(RunProcess({"qpdf", "--check", rotated.string()}).exitCode, 0);
    // pdfinfo's line "Page    1 rot:   90" for each page asked.
    const std::string info = RunProcess({"pdfinfo", "-f", "1", "-l", "2", rotated.string()}).output;
    const auto rotation = [&info](int page) {
        std::istringstream lines(info);
        std::string word;
        int number = 0;
        int degrees = -1;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string rot;
            if (fields >> word >> number >> rot && word == "Page" && number == page && rot == "rot:")
                fields >> degrees;
        }
        return degrees;
    };
    EXPECT_EQ(rotation(1), 90) << info;
    EXPECT_EQ(rotation(2), 0) << info;
}

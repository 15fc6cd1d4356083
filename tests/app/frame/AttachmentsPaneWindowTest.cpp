// The attachments bar in the frame's own process, used as a person would: the row of a file's
// attachment with its size, Delete and the frame's Undo, files added through the file chooser, and
// a description typed into its cell and saved.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <fstream>

#include "app/commands/core/ActionStore.h"
#include "app/panes/AttachmentFilesDialog.h"
#include "app/shell/ChildFrame.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Drives the attachments bar of a running frame with simulated mouse and keyboard input and checks
// what the bar, the document and a saved file then hold. Each test opens a scratch copy through
// the fixture, turns a button or cell rectangle into a screen position, clicks it and pumps events
// until the expected state appears or a time limit passes. Undo goes through the action store
// instead of the mouse. Adding files relies on a static chooser that replaces the file dialog, so
// it has to be cleared between tests. The saved description is read back by qpdf, which makes that
// check independent of the engine that wrote it.
constexpr uint32_t kAttachments = MainFrameWindow::kAttachmentsBar;
constexpr uint32_t kUndo = 57643;

// Refreshes the command first, so that it runs against the document as it stands after the edit
// the test has just made.
void RunCommand(uint32_t command)
{
    Zelk::App::ActionStore::Instance().Refresh(command);
    Zelk::App::ActionStore::Instance().Execute(command);
}

class AttachmentsPane : public FrameTest
{
protected:
    // The choosers are static and outlive a test, while the one set below captures that test's
    // locals by reference. Clearing them here keeps a later test from calling into a stack frame
    // that is gone.
    void TearDown() override
    {
        AttachmentFilesDialog::SetChoosers({}, {});
        FrameTest::TearDown();
    }

    static AttachmentFilesDialog& Pane() { return Frame().GetAttachmentFilesDialog(); }

    // Opens a copy of the corpus file with one attachment (potato.png).
    PDFDocument* OpenCopy()
    {
        // Works on a copy so that edits leave the corpus file alone. Without an overwrite option
        // copy_file throws when the target exists, so call this once per test.
        fs::copy_file(kAttachmentFile, m_copy);
        PDFDocument* document = OpenFile(m_copy);
        // Simulated input goes to whatever window is on top at that place on the screen, so the
        // frame is brought forward and given a moment to get there.
        Frame().Raise();
        Pump(std::chrono::milliseconds(100));
        return document;
    }
    // The simulator works in screen pixels, hence the conversion from the window's client
    // position. The pauses let the move be handled before the click, and the click before the
    // caller looks at the result.
    void ClickOn(wxWindow* window, wxPoint client)
    {
        m_input.MouseMove(window->ClientToScreen(client));
        Pump(std::chrono::milliseconds(30));
        m_input.MouseClick();
        Pump(std::chrono::milliseconds(50));
    }
    void ClickButton(int id)
    {
        wxButton* button = Pane().GetButton(id);
        ClickOn(button, wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    }
    // A click in the middle of the row's cell (its rectangle is the report's, header included).
    void ClickCell(long row, int column)
    {
        wxRect cell;
        // A failed ASSERT returns from this helper only; the test itself goes on and then fails at
        // its next wait.
        ASSERT_TRUE(Pane().GetList()->GetSubItemRect(row, column, cell));
        ClickOn(Pane().GetList(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    }
    // Returns the keys of the file's attachments as qpdf prints them. Indented lines are details
    // and are skipped, and a key ends at the arrow: "potato.png -> 9,0" gives "potato.png".
    static std::vector<std::string> Listed(const fs::path& file)
    {
        const ProcessResult listed = RunProcess({"qpdf", "--list-attachments", file.string()}, 60);
        std::vector<std::string> keys;
        std::istringstream lines(listed.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != ' ')
                keys.push_back(line.substr(0, line.find(" -> ")));
        return keys;
    }

    ScratchFolder m_folder{"attachments-pane"};
    // Built from m_folder, so it must stay declared after it.
    fs::path m_copy = m_folder / "output.pdf";
    wxUIActionSimulator m_input;
};

} // namespace

TEST_F(AttachmentsPane, ARowPerAttachmentDeleteEmptiesTheListAndUndoBringsItBack)
{
    PDFDocument* document = OpenCopy();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(Frame().IsPaneShown(kAttachments));
    EXPECT_EQ(Pane().GetFileNames(), std::vector<std::string>{"potato.png"});
    EXPECT_EQ(Pane().GetCell(0, Zelk::App::kColumnSize), "2");
    // This file records no dates.
    EXPECT_EQ(Pane().GetCell(0, Zelk::App::kColumnCreated), "");
    wxListItem header;
    // GetColumn fills in only the fields the mask names; without the text bit the caption would
    // not be fetched.
    header.SetMask(wxLIST_MASK_TEXT);
    Pane().GetList()->GetColumn(Zelk::App::kColumnSize, header);
    EXPECT_EQ(header.GetText(), "Size (KB)");
    // Nothing selected: only Add.
    EXPECT_FALSE(Pane().GetButton(AttachmentFilesDialog::kOpen)->IsEnabled());
    EXPECT_FALSE(Pane().GetButton(AttachmentFilesDialog::kDelete)->IsEnabled());
    EXPECT_TRUE(Pane().GetButton(AttachmentFilesDialog::kAdd)->IsEnabled());

    ClickCell(0, Zelk::App::kColumnName);
    // The click reaches the list through the event loop, so the test waits for the selection to
    // enable Delete; clicking a button that is still disabled would do nothing.
    ASSERT_TRUE(PumpUntil([] { return Pane().GetButton(AttachmentFilesDialog::kDelete)->IsEnabled(); },
                          std::chrono::seconds(5)));
    EXPECT_TRUE(Pane().GetButton(AttachmentFilesDialog::kOpen)->IsEnabled());
    ClickButton(AttachmentFilesDialog::kDelete);
    ASSERT_TRUE(PumpUntil([] { return Pane().GetFileNames().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Zelk::App::ReportControl::GetEmptyText(), "There are no items to show.");
    EXPECT_TRUE(document->IsModified());
    EXPECT_FALSE(Pane().GetButton(AttachmentFilesDialog::kDelete)->IsEnabled());
    // The document's window activated again (as after a dialog): the bar stays for Add.
    Frame().OnChildActivated(dynamic_cast<ChildFrame*>(Frame().GetActiveChild()), true);
    EXPECT_TRUE(Frame().IsPaneShown(kAttachments));
    EXPECT_TRUE(Pane().GetButton(AttachmentFilesDialog::kAdd)->IsEnabled());

    // The frame's Undo: the row is back at once.
    RunCommand(kUndo);
    EXPECT_EQ(Pane().GetFileNames(), std::vector<std::string>{"potato.png"});
}

TEST_F(AttachmentsPane, FilesAddedThroughTheChooserAreOneUndoStep)
{
    PDFDocument* document = OpenCopy();
    ASSERT_NE(document, nullptr);
    const fs::path first = m_folder / "notes.txt";
    const fs::path second = m_folder / "table.csv";
    std::ofstream(first) << "some notes\n";
    std::ofstream(second) << "a,b\n1,2\n";
    int asked = 0;
    // Replaces the file dialog with a function that returns both paths at once and counts its
    // calls, so that asked == 1 shows one question for two files.
    AttachmentFilesDialog::SetChoosers(
        [&] {
            ++asked;
            return std::vector<std::string>{first.string(), second.string()};
        },
        {});
    ClickButton(AttachmentFilesDialog::kAdd);
    ASSERT_TRUE(PumpUntil([] { return Pane().GetFileNames().size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(asked, 1);
    std::vector<std::string> names = Pane().GetFileNames();
    // Sorted because the order of the rows is not what is being tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "potato.png", "table.csv"}));
    // The added files carry their dates.
    bool dated = false;
    // One dated row is enough: potato.png has no dates, so a filled cell must belong to an added
    // file.
    for (long row = 0; row < 3; ++row)
        dated = dated || !Pane().GetCell(row, Zelk::App::kColumnModified).empty();
    EXPECT_TRUE(dated);

    RunCommand(kUndo);
    EXPECT_EQ(Pane().GetFileNames(), std::vector<std::string>{"potato.png"});
    // A single Undo removed both files, and nothing is left to undo. Had each file been its own
    // step, one would still be listed and CanUndo would be true.
    EXPECT_FALSE(document->GetFirstDocumentView()->CanUndo());
}

TEST_F(AttachmentsPane, ADescriptionTypedIntoItsCellIsSaved)
{
    PDFDocument* document = OpenCopy();
    ASSERT_NE(document, nullptr);
    ClickCell(0, Zelk::App::kColumnDescription);
    ASSERT_TRUE(
        PumpUntil([] { return Pane().GetList()->GetSubItemEditor() != nullptr; }, std::chrono::seconds(5)));
    wxTextCtrl* editor = Pane().GetList()->GetSubItemEditor();
    // Keys go to the focused window, so typing before the editor has the focus would lose the
    // first letters.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }, std::chrono::seconds(5)));
    m_input.Text("a potato");
    ASSERT_TRUE(PumpUntil([&] { return editor->GetValue() == "a potato"; }, std::chrono::seconds(5)))
        << editor->GetValue().utf8_string();
    m_input.Char(WXK_RETURN);
    // Return closes the editor, so the pointer taken above is not used past this point; the second
    // edit fetches a new one.
    ASSERT_TRUE(
        PumpUntil([] { return Pane().GetList()->GetSubItemEditor() == nullptr; }, std::chrono::seconds(5)));
    ASSERT_TRUE(PumpUntil([] { return Pane().GetCell(0, Zelk::App::kColumnDescription) == "a potato"; },
                          std::chrono::seconds(5)));
    EXPECT_TRUE(document->IsModified());
    // The row stays selected, so its buttons stay at hand.
    EXPECT_TRUE(Pane().GetButton(AttachmentFilesDialog::kDelete)->IsEnabled());

    const fs::path saved = m_folder / "described.pdf";
    // Saved under a new name, leaving the open copy as it is on disk.
    ASSERT_EQ(document->GetEngineDocument()->Save(Zelk::CUString::FromUtf8(saved.string()),
                                                  Zelk::DocumentInfoDefaults{}),
              Zelk::Document::kSaved);
    const ProcessResult json = RunProcess({"qpdf", "--json", saved.string()}, 60);
    // qpdf's JSON marks a text string with the prefix "u:", so the match covers the key, the kind
    // of string and the whole value.
    EXPECT_NE(json.output.find("\"/Desc\": \"u:a potato\""), std::string::npos);
    EXPECT_EQ(Listed(saved), std::vector<std::string>{"potato.png"});

    // Escape leaves the document as it was.
    ClickCell(0, Zelk::App::kColumnDescription);
    ASSERT_TRUE(
        PumpUntil([] { return Pane().GetList()->GetSubItemEditor() != nullptr; }, std::chrono::seconds(5)));
    editor = Pane().GetList()->GetSubItemEditor();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }, std::chrono::seconds(5)));
    m_input.Text("other");
    // Contains rather than equality, because the editor opens on a cell that already holds "a
    // potato" and the check does not depend on whether typing replaces that text or adds to it.
    ASSERT_TRUE(PumpUntil([&] { return editor->GetValue().Contains("other"); }, std::chrono::seconds(5)));
    m_input.Char(WXK_ESCAPE);
    ASSERT_TRUE(
        PumpUntil([] { return Pane().GetList()->GetSubItemEditor() == nullptr; }, std::chrono::seconds(5)));
    // Reads the model's row instead of the cell, so a text discarded on screen but kept in the
    // data would be caught.
    EXPECT_EQ(Pane().GetModel().GetRows().front().description, "a potato");
}

// The link dialog and the action editors on the screen: a link opened for editing, a web address
// refused when empty and then added, a script row edited after a double click, Cancel leaving the link's
// actions as loaded, Tab in the script editor, and a page position picked through a stand-in of the document
// view, whose click appends the go-to action as the view's will while the hidden dialog's modal loop goes on.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "app/operations/ActionEditors.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/operations/core/UrlHistory.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

// The chain holds one URI action, and both link tests count on that: "Open a Web Page" is the
// first row they expect, and the chain has size 1 when nothing is added.
const char* const kLink = "<< /Type /Annot /Subtype /Link /Rect [10 10 90 40] /BS << /W 2 /S /D >> /H /O "
                          "/A << /S /URI /URI (http://loaded/) >> >>";

// A link of a one-page file, loaded from its object.
struct LinkFixture
{
    // A fatal gtest assertion cannot be used in a constructor, so a failed open or load is
    // recorded here and the test goes on.
    LinkFixture()
    {
        EXPECT_TRUE(file.opened);
        EXPECT_TRUE(link.Load(*file.Dictionary(20), reference.get()));
    }
    // The number 20 has to agree in four places: the object given here, the page's annotation
    // array, the dictionary that is loaded and the reference below.
    ZelkTest::AnnotatedFile file{{{20, kLink}}, "[20 0 R]"};
    std::unique_ptr<PDFObjectReference> reference = std::make_unique<PDFObjectReference>(20, 0);
    // Built from the file's document, so it must stay declared after the file: members are made in
    // this order and destroyed in the reverse one.
    LinkAnnotation link{file.document, *file.document.GetPDFDocument()->GetRoot()};
};

// What a button press sends.
void Press(wxWindow& window)
{
    // ProcessEvent runs the handler before it returns. When the button opens a modal dialog, Press
    // comes back only after that dialog has closed, so whatever is to answer it must be queued
    // beforehand.
    wxCommandEvent event(wxEVT_BUTTON, window.GetId());
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

// The enum value of the kind serves as its index in the list, so the list has to keep the order of
// the enum. The assertion for a missing list leaves only this function, not the test that called
// it.
void ChooseKind(Gui::PDFActionControl& control, App::ActionKind kind)
{
    auto* types = dynamic_cast<wxListBox*>(control.FindWindow(Gui::PDFActionControl::kTypeListId));
    ASSERT_NE(types, nullptr);
    types->SetSelection(static_cast<int>(kind));
    // SetSelection sends no event in wxWidgets, so the control would not learn of the new kind
    // without this one.
    wxCommandEvent event(wxEVT_LISTBOX, types->GetId());
    event.SetEventObject(types);
    event.SetInt(static_cast<int>(kind));
    types->GetEventHandler()->ProcessEvent(event);
}

// Gives the first shown window of the asked type, or null. Hidden ones are passed over, since a
// dialog may stay in the list of top-level windows after it was hidden.
template <class Dialog> Dialog* FindTopLevel()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<Dialog*>(window); found && found->IsShown())
            return found;
    return nullptr;
}

// The texts come from the model's controller in row order and say nothing about what the tree
// shows; ShownRows adds that part.
std::vector<std::string> RowTexts(Gui::PDFActionControl& control)
{
    std::vector<std::string> texts;
    const auto* controller = control.GetModel().GetController();
    for (const auto* node : controller->GetRows())
        texts.push_back(App::ToWxString(controller->GetText(node)).utf8_string());
    return texts;
}

// The rows the list's tree shows (its row count), by the model's texts.
std::vector<std::string> ShownRows(Gui::PDFActionControl& control)
{
    auto* tree = dynamic_cast<Gui::TreeView*>(control.FindWindow(Gui::PDFActionControl::kRowsId));
    std::vector<std::string> texts = RowTexts(control);
    // The layout is brought up to date first, so that the count read below takes in rows added
    // just before.
    if (tree)
        tree->GetCore().UpdateLayout();
    // Cutting or padding to the tree's count makes either mismatch visible: with three rows in the
    // model and two shown the last text is lost, with four shown an empty text is added. Without a
    // tree the result is empty.
    texts.resize(tree ? static_cast<size_t>(tree->GetCore().GetVisibleCount()) : 0);
    return texts;
}

// Whether GTK shows the window (the toolkit's own flag stays set while it is hidden natively).
bool NativelyVisible(wxWindow& window)
{
    // The function is looked up once among the libraries already loaded in the process, which
    // spares the test the GTK headers. If it is not found, the window counts as not visible.
    static const auto visible =
        reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    return visible && window.GetHandle() && visible(window.GetHandle());
}

// Answers the message box of the web-address editor, keeping its text.
class RefusalAnswer : public wxExpectModalBase<wxMessageDialog>
{
public:
    // The string is held by reference and must outlive the expectation; the test passes a local of
    // its own.
    explicit RefusalAnswer(wxString& message) : m_message(message) {}

protected:
    // Called in place of showing the message box, and the returned id is the answer its caller
    // gets. The method is const, yet it may write the text, because the member is a reference.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        m_message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString& m_message;
};

} // namespace

TEST(LinkDialogWindow, AnEmptyAddressIsRefusedAndCancelKeepsTheLinksActions)
{
    // The history belongs to the whole process, and the entries are compared exactly at the end,
    // so the test has to start from an empty one.
    App::UrlHistory::Instance().Clear();
    LinkFixture fixture;
    // Fetched before the dialog exists, so the comparison after Cancel is with what loading the
    // link produced.
    const auto loaded = fixture.link.GetActions();
    Gui::CreateLinkDialog dialog(fixture.link, false, nullptr);
    // These are filled while the dialog is modal and checked after it has closed.
    wxString title, refusal, offered, opened;
    std::string edited;
    std::vector<std::string> rows;
    bool detailsEnabled = false;
    wxColour panel;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(5);
        title = dialog.GetTitle();
        detailsEnabled = dialog.FindWindow(Gui::CreateLinkDialog::kThicknessId)->IsEnabled();
        Gui::PDFActionControl& control = dialog.GetActionControl();
        ChooseKind(control, App::ActionKind::kWebPage);
        // Queued before Add is pressed, because that press does not return while the address
        // editor is open. The editor's own event loop runs this call, which finds the editor,
        // fills it in and closes it.
        wxTheApp->CallAfter([&] {
            auto* editor = FindTopLevel<Gui::EditURIDialog>();
            ASSERT_NE(editor, nullptr);
            auto* combo = dynamic_cast<wxComboBox*>(editor->FindWindow(Gui::EditURIDialog::kComboId));
            offered = combo->GetValue();
            combo->SetValue("");
            // The hook answers the message box that the press brings up; without it the box would
            // wait for a user. The text it kept is compared later.
            wxTEST_DIALOG(Press(*editor->FindWindow(wxID_OK)), RefusalAnswer(refusal));
            EXPECT_TRUE(editor->IsModal()); // still open
            combo->SetValue("https://zelk.example/");
            Press(*editor->FindWindow(wxID_OK));
        });
        // Comes back once the queued call has confirmed the editor, so the chain now has its
        // second row.
        Press(*control.FindWindow(Gui::PDFActionControl::kAddId));
        // A script row opened by a double click, edited and confirmed.
        control.GetModel().AddJavaScript("app.alert(1)");
        // The script went straight into the model, so the list is told to show the chain again
        // before a row of it is clicked.
        control.ShowChain();
        // The same order as for the address: the answer is queued first, as the double click below
        // opens the script editor modally.
        wxTheApp->CallAfter([&] {
            auto* editor = FindTopLevel<Gui::JavaScriptActionDialog>();
            ASSERT_NE(editor, nullptr);
            auto* edit = dynamic_cast<wxTextCtrl*>(editor->FindWindow(Gui::JavaScriptActionDialog::kEditId));
            opened = edit->GetValue();
            edit->SetValue("app.beep(0)");
            Press(*editor->FindWindow(wxID_OK));
        });
        auto& list = dynamic_cast<Gui::TreeView&>(*control.FindWindow(Gui::PDFActionControl::kRowsId));
        const int rowHeight = list.GetCore().GetMetrics().rowHeight;
        // Row 2 counted from zero is the script, after the loaded address and the added one.
        const App::TreeNode third = App::ToTreeNode(control.GetModel().GetController()->GetRows().at(2));
        wxMouseEvent doubleClick(wxEVT_LEFT_DCLICK);
        doubleClick.SetEventObject(&list);
        // The point lies 4 pixels right of the icon, on the row's text, and halfway down the third
        // row: with rows 20 high, y is 2 * 20 + 10 = 50. This holds while the list is not
        // scrolled.
        doubleClick.SetPosition(
            wxPoint(list.GetCore().GetItemX(third) + list.GetCore().GetIconWidth(third) + 4,
                    2 * rowHeight + rowHeight / 2));
        list.GetEventHandler()->ProcessEvent(doubleClick);
        const auto* controller = control.GetModel().GetController();
        // Read after the double click's handler has returned, by which time the editor was
        // confirmed, so this is the changed script.
        controller->GetScript(controller->GetRows().at(2), edited);
        rows = ShownRows(control);
        Pump(15);
        const wxImage shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "edit-link");
        // The rounded panel behind the kinds, left of the type list.
        const wxPoint inPanel = control.GetScreenPosition() - dialog.GetScreenPosition() + wxPoint(15, 100);
        // Without a picture the colour stays unset, and the comparison with the panel's blue
        // fails.
        if (shot.IsOk())
            panel = ZelkTest::At(shot, inPanel.x, inPanel.y);
        Press(*dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(title, "Edit Link");
    EXPECT_TRUE(detailsEnabled);
    EXPECT_EQ(panel, wxColour(220, 234, 251));
    EXPECT_EQ(offered, "http://");
    EXPECT_EQ(refusal, "Please enter or select URL!");
    EXPECT_EQ(rows, (std::vector<std::string>{"Open a Web Page", "Open a Web Page", "JavaScript"}));
    EXPECT_EQ(opened, "app.alert(1)");
    EXPECT_EQ(edited, "app.beep(0)");
    // Cancel: the link keeps the chain it was loaded with, untouched and unmodified.
    EXPECT_EQ(fixture.link.GetActions(), loaded);
    EXPECT_EQ(loaded->GetActions().size(), 1u);
    EXPECT_FALSE(fixture.link.IsModified());
    // The refused empty text leaves no entry: only the offered address and the accepted one are
    // listed.
    EXPECT_EQ(App::UrlHistory::Instance().GetEntries(),
              (std::vector<std::string>{"http://", "https://zelk.example/"}));
    // Leaves no addresses behind for other tests in the same process.
    App::UrlHistory::Instance().Clear();
}

TEST(LinkDialogWindow, TabInTheScriptEditorInsertsFourSpaces)
{
    Gui::JavaScriptActionDialog dialog("x", nullptr);
    wxString typed;
    bool focusKept = false;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(5);
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(Gui::JavaScriptActionDialog::kEditId));
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        // The "x" is selected, so the four spaces must replace it. Without the selection it would
        // still be in the text.
        edit->SetSelection(0, 1);
        Pump(5);
        // A simulated key press takes the way of a real one, through the toolkit's keyboard
        // navigation, where Tab would normally move the focus. It goes to whatever has the focus,
        // hence the SetFocus and the Pump before it.
        wxUIActionSimulator().Char(WXK_TAB);
        Pump(10);
        typed = edit->GetValue();
        focusKept = wxWindow::FindFocus() == edit;
        Press(*dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(typed, "    ");
    EXPECT_TRUE(focusKept);
    EXPECT_EQ(dialog.GetScript(), "    ");
    EXPECT_EQ(dialog.GetMinSize(), wxSize(219, 107));
}

// Runs the same steps twice, first cancelling the pick and then making it. The picker is one
// shared instance, so the second run also shows that the cancelled state of the first does not
// stick.
TEST(LinkDialogWindow, APagePositionPickedOrCancelledInTheView)
{
    // Made with new because wxWidgets deletes a frame itself after Destroy.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(700, 500));
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "picked");
        LinkFixture fixture;
        ZelkTest::FakeDocumentView view;
        Gui::CreateLinkDialog dialog(fixture.link, true, frame);
        // The lambda refers to the view of this turn of the loop, which is declared before the
        // dialog and so outlives it.
        dialog.GetActionControl().SetViewSource([&] { return &view; });
        bool hostHidden = false, mainEnabled = false, modalAfter = false, hostBack = false;
        int32_t pickingMode = 0;
        std::vector<std::string> rows;
        const int answer = ZelkTest::ShowModalWith(dialog, [&] {
            PumpUntil([&] { return dialog.IsShownOnScreen(); });
            Gui::PDFActionControl& control = dialog.GetActionControl();
            ChooseKind(control, App::ActionKind::kPage);
            // Unlike the address editor, the picker does not hold up this press: the lines below
            // run while it is open.
            Press(*control.FindWindow(Gui::PDFActionControl::kAddId));
            Pump(10);
            Gui::SelectDestinationDialog& picker = Gui::SelectDestinationDialog::GetInstance();
            // Three things must hold at once: the dialog is gone from the screen, the picker is
            // there, and the dialog's modal loop still runs, so its unsaved chain is not lost.
            hostHidden = !NativelyVisible(dialog) && picker.IsShown() && dialog.IsModal();
            // The main window has to be enabled although a modal dialog is running, or the user
            // could not click a position in the view.
            mainEnabled = frame->IsEnabled();
            pickingMode = view.mode;
            EXPECT_TRUE(Gui::SelectDestinationDialog::IsPicking());
            if (cancel) {
                Press(*picker.FindWindow(wxID_CANCEL));
            } else {
                // The view's click on the position.
                if (!picker.IsCancelled()) {
                    // An explicit destination: a reference to object 3 as the page, then Fit,
                    // which shows the whole page in the window.
                    PDFObjectArray array;
                    array.Add(std::make_unique<PDFObjectReference>(3, 0));
                    array.Add(std::make_unique<PDFObjectName>("Fit"));
                    picker.GetActionTree()->AddGoToAction(std::make_unique<CPDF_Destination>(
                        CPDF_Array(&array, 36, ""), fixture.file.document.GetFile()));
                }
                // The rest of what the view does after its click: picking ends and the mode goes
                // back to 0 before the picker closes.
                Gui::SelectDestinationDialog::SetPicking(false);
                view.SetMode(0);
                picker.Close();
            }
            // Gives the closing picker's events time to bring the dialog back before its state is
            // read.
            Pump(10);
            modalAfter = dialog.IsModal();
            hostBack = NativelyVisible(dialog) && dialog.IsEnabled() && !picker.IsShown();
            rows = ShownRows(control);
            EXPECT_FALSE(Gui::SelectDestinationDialog::IsPicking());
            Press(*dialog.FindWindow(wxID_OK));
        });
        EXPECT_EQ(answer, wxID_OK);
        EXPECT_TRUE(hostHidden);
        EXPECT_TRUE(mainEnabled);
        EXPECT_EQ(pickingMode, 7);
        EXPECT_EQ(view.mode, 0);
        EXPECT_TRUE(modalAfter);
        EXPECT_TRUE(hostBack);
        EXPECT_EQ(Gui::SelectDestinationDialog::GetInstance().IsCancelled(), cancel);
        const std::vector<std::string> expected =
            cancel ? std::vector<std::string>{"Open a Web Page"}
                   : std::vector<std::string>{"Open a Web Page", "Go to a Page"};
        EXPECT_EQ(rows, expected);
        // OK stores the chain in the link: one action after a cancelled pick, two after a made
        // one.
        EXPECT_EQ(fixture.link.GetActions()->GetActions().size(), expected.size());
    }
    // Destroy only marks a top-level window for deletion; the Pump lets the event loop carry it
    // out.
    frame->Destroy();
    Pump(5);
}

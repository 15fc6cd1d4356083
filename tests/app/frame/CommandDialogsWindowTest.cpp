// The dialogs the commands ask for are the program's own windows over the main window: the
// document properties and optimized-save commands of the running frame, and the recognize,
// combine and batch entries of the dialogs the application installed, each answered Cancel by the
// toolkit's test hook (a missing or different dialog fails the test).
#include <gtest/gtest.h>
#include <wx/testing.h>

#include <functional>
#include <string>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/operations/BatchDialog.h"
#include "app/operations/CombineFilesDialog.h"
#include "app/operations/DocumentPropertiesDialog.h"
#include "app/operations/OptimizedSaveDialog.h"
#include "app/operations/RecognizeDialog.h"
#include "engine/content/images/Image.h"
#include "tests/app/frame/FrameTestSupport.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Cancels the expected dialog, noting the window it was shown over.
template <typename Dialog> class CancelOver : public wxExpectModalBase<Dialog, CancelOver<Dialog>>
{
public:
    explicit CancelOver(wxWindow** parent) : m_parent(parent) {}

protected:
    int OnInvoked(Dialog* dialog) const override
    {
        *m_parent = wxGetTopLevelParent(dialog->GetParent());
        return wxID_CANCEL;
    }

private:
    wxWindow** m_parent;
};

// A dialog that does not come is a failed test, not a message box waiting for a click (the
// program's entry turns toolkit assertions into failures).
class CommandDialogsWindow : public FrameTest
{
};

} // namespace

TEST_F(CommandDialogsWindow, EachEntryShowsItsDialogOverTheMainWindow)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    Zelk::App::ActionStore& store = Zelk::App::ActionStore::Instance();
    Zelk::App::CommandDialogs& dialogs = *Zelk::App::GetCommandDialogs();
    const std::shared_ptr<Zelk::Image> picture = Zelk::Image::Create(40, 20, Zelk::PixelFormat::Argb32);

    const auto check = [&](const char* name, wxWindow* parent) {
        EXPECT_EQ(parent, &Frame()) << name;
        // The document is only looked at.
        EXPECT_FALSE(document->IsModified()) << name;
    };
    wxWindow* parent = nullptr;
    store.Refresh(2403);
    ASSERT_TRUE(store.Get(2403)->IsEnabled());
    wxTEST_DIALOG(store.Execute(2403), CancelOver<DocumentPropertiesDialog>(&parent));
    check("properties", parent);
    parent = nullptr;
    store.Refresh(2575);
    ASSERT_TRUE(store.Get(2575)->IsEnabled());
    wxTEST_DIALOG(store.Execute(2575), CancelOver<OptimizedSaveDialog>(&parent));
    check("optimized save", parent);
    parent = nullptr;
    wxTEST_DIALOG(dialogs.RunRecognize(*picture), CancelOver<RecognizeDialog>(&parent));
    check("recognize", parent);
    parent = nullptr;
    wxTEST_DIALOG(dialogs.RunCombineFiles(), CancelOver<CombineFilesDialog>(&parent));
    check("combine", parent);
    parent = nullptr;
    wxTEST_DIALOG(dialogs.RunBatch(), CancelOver<BatchDialog>(&parent));
    check("batch", parent);
}

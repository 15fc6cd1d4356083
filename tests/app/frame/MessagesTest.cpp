// The main frame's window messages sent from a worker thread, as the viewer pipe's thread sends
// them, while the test's UI thread runs the event loop; and files dropped on the frame.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <future>
#include <stdexcept>

#include "app/shell/ChildFrame.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
using Zelk::App::MessageResult;
using Zelk::App::MessageValue;
namespace fs = std::filesystem;

namespace {

// Sends the message from a worker thread and runs the event loop until it is answered.
std::optional<MessageResult> SendFromWorker(uint32_t message, MessageValue value = {})
{
    std::shared_ptr<Zelk::App::FrameMessageDispatcher> messages = Frame().GetMessages();
    auto answer = std::async(std::launch::async, [messages, message, value] { return messages->Send(message, value); });
    EXPECT_TRUE(PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

std::u16string Utf16(const fs::path& path)
{
    return Zelk::CUString::FromUtf8(path.string()).Str();
}

// The titles of the tabs, left to right.
std::vector<std::string> TabTitles()
{
    std::vector<std::string> titles;
    wxAuiMDIClientWindow* tabs = Frame().GetClientWindow();
    for (size_t i = 0; i < tabs->GetPageCount(); ++i)
        titles.push_back(tabs->GetPageText(i).utf8_string());
    return titles;
}

// Whether the X server knows the window, as xwininfo asks it.
bool XServerKnows(MessageResult window)
{
    const ProcessResult info = RunProcess({"xwininfo", "-id", std::to_string(window)}, 30);
    return info.exitCode == 0 && info.output.find("Window id:") != std::string::npos;
}

class FrameMessages : public FrameTest
{
};

// Notes each message box's text and answers it with OK unseen.
class BoxesSeen final : public wxModalDialogHook
{
public:
    BoxesSeen() { Register(); }
    ~BoxesSeen() override { Unregister(); }

    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override
    {
        const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        texts.push_back(box ? box->GetMessage().utf8_string() : "<" + dialog->GetTitle().utf8_string() + ">");
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

TEST_F(FrameMessages, OpenFileOpensACorpusFileAndAMissingFileFails)
{
    EXPECT_EQ(SendFromWorker(Zelk::App::kOpenFileMessage, Utf16(kFourPages)), 0);
    ASSERT_NE(TheApp().GetFirstDocument(), nullptr);
    EXPECT_EQ(TabTitles(), std::vector<std::string>{"fourpages.pdf"});

    // A program sent it (the viewer pipe) and waits for the answer: the message fails, and no box
    // stands in its way.
    std::optional<MessageResult> missing;
    {
        BoxesSeen boxes;
        missing = SendFromWorker(Zelk::App::kOpenFileMessage, Utf16(kCorpus / "no-such-file.pdf"));
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
    EXPECT_EQ(missing, Zelk::App::kMessageFailed);
    EXPECT_EQ(missing, 0x80004005);
    EXPECT_EQ(TabTitles(), std::vector<std::string>{"fourpages.pdf"});
    EXPECT_EQ(SendFromWorker(Zelk::App::kOpenFileMessage, std::u16string()), Zelk::App::kMessageFailed);
}

TEST_F(FrameMessages, ViewWindowAndDocumentFrameAnswerWindowIdsOrZero)
{
    // Without a document every question gets 0.
    EXPECT_EQ(SendFromWorker(Zelk::App::kGetViewWindowMessage), 0);
    const auto created = static_cast<uint32_t>(PDFDocument::GetCreatedCount());
    EXPECT_EQ(SendFromWorker(Zelk::App::kFindDocumentFrameMessage, created), 0);
    EXPECT_EQ(SendFromWorker(Zelk::App::kAttachViewWindowMessage, uint32_t{77}), 0);

    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    const std::optional<MessageResult> view = SendFromWorker(Zelk::App::kGetViewWindowMessage);
    ASSERT_TRUE(view.has_value());
    EXPECT_GT(*view, 0);
    EXPECT_LE(*view, 0xFFFFFFFF);
    EXPECT_TRUE(XServerKnows(*view));

    // The frame of the document when the count is the number of documents made so far.
    const auto count = static_cast<uint32_t>(PDFDocument::GetCreatedCount());
    const std::optional<MessageResult> frame = SendFromWorker(Zelk::App::kFindDocumentFrameMessage, count);
    ASSERT_TRUE(frame.has_value());
    EXPECT_GT(*frame, 0);
    EXPECT_NE(*frame, *view);
    EXPECT_TRUE(XServerKnows(*frame));
    for (uint32_t other : {count - 1, count + 1, 0u})
        EXPECT_EQ(SendFromWorker(Zelk::App::kFindDocumentFrameMessage, other), 0) << other;

    // A window id given to the first view stands for it from then on.
    EXPECT_EQ(SendFromWorker(Zelk::App::kAttachViewWindowMessage, uint32_t{0x00C0FFEE}), 0);
    EXPECT_EQ(SendFromWorker(Zelk::App::kGetViewWindowMessage), 0x00C0FFEE);
}

TEST_F(FrameMessages, CloseAllClosesModifiedDocumentsWithoutAQuestion)
{
    PDFDocument* first = OpenFile(kFourPages);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(OpenFile(kOutlineFile), nullptr);
    first->Modify(true);
    {
        NoDialogs noQuestion;
        EXPECT_EQ(SendFromWorker(Zelk::App::kCloseAllDocumentsMessage), 0);
    }
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(TheApp().GetFirstDocument(), nullptr);
    EXPECT_TRUE(TabTitles().empty());
}

TEST_F(FrameMessages, DroppedFilesOpenInDropOrder)
{
    // Copies under long names: a dropped path is taken whole, however long.
    ScratchFolder folder("frame-drop");
    fs::path deep = folder.Path();
    for (int level = 0; level < 6; ++level)
        deep /= std::string(50, static_cast<char>('a' + level));
    fs::create_directories(deep);
    const fs::path third = deep / "third.pdf";
    fs::copy_file(kFourPages, third);
    ASSERT_GT(third.string().size(), 300u);

    Frame().OnDropFiles({kAttachmentFile.string(), kOutlineFile.string(), third.string()});
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(TabTitles(), (std::vector<std::string>{"output.pdf", "pdflatex-outline.pdf", "third.pdf"}));
    std::vector<std::string> paths;
    for (Zelk::App::PDFDocument* document = TheApp().GetFirstDocument(); document;
         document = TheApp().GetNextDocument(document)) {
        auto* view = dynamic_cast<DocumentView*>(document->GetFirstView());
        ASSERT_NE(view, nullptr);
        paths.push_back(static_cast<ChildFrame*>(view->GetParent())->GetDocument()->GetFilename().utf8_string());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{kAttachmentFile.string(), kOutlineFile.string(), third.string()}));
}

// An error escaping a window's handler (here a menu command's) ends the command, not the program:
// the box tells the error's own words, and the frame goes on serving commands.
TEST_F(FrameMessages, AnErrorEscapingAHandlerIsToldAndTheProgramGoesOn)
{
    constexpr int kFailingCommand = wxID_HIGHEST + 917;
    int runs = 0;
    bool fail = true;
    bool engineError = true;
    const auto handler = [&](wxCommandEvent&) {
        ++runs;
        if (!fail)
            return;
        if (engineError)
            throw Zelk::CZelk_Exception(1, "the page tree loops");
        throw std::out_of_range("index 7 past the end");
    };
    Frame().Bind(wxEVT_MENU, handler, kFailingCommand);
    // The engine's errors keep their usual text (the code after the words).
    const struct
    {
        bool engine;
        const char* words;
    } cases[] = {
        {false, "index 7 past the end"},
        {true, "the page tree loops"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.words);
        engineError = each.engine;
        BoxesSeen boxes;
        wxCommandEvent command(wxEVT_MENU, kFailingCommand);
        EXPECT_FALSE(Frame().HandleWindowEvent(command));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].starts_with("The operation could not be completed: ")) << boxes.texts[0];
        EXPECT_NE(boxes.texts[0].find(each.words), std::string::npos) << boxes.texts[0];
    }
    fail = false;
    wxCommandEvent command(wxEVT_MENU, kFailingCommand);
    {
        NoDialogs none;
        EXPECT_TRUE(Frame().HandleWindowEvent(command));
    }
    EXPECT_EQ(runs, 3);
    Frame().Unbind(wxEVT_MENU, handler, kFailingCommand);
}

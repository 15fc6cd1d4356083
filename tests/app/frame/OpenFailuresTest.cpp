// An open that fails says why -- a damaged file as damaged, with the engine's reason -- and nothing
// of the document stands behind its message: the tab that was being made is gone before the message
// shows, and the window's title is the product's.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <fstream>

#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Notes each message box's text and the tabs open while it shows, and answers it with OK unseen.
class MessagesSeen final : public wxModalDialogHook
{
public:
    MessagesSeen() { Register(); }
    ~MessagesSeen() override { Unregister(); }

    std::vector<std::string> texts;
    std::vector<size_t> tabsBehind;

protected:
    int Enter(wxDialog* dialog) override
    {
        const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        texts.push_back(box ? box->GetMessage().utf8_string() : "<" + dialog->GetTitle().utf8_string() + ">");
        tabsBehind.push_back(Frame().GetClientWindow()->GetPageCount());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class OpenFailures : public FrameTest
{
};

} // namespace

TEST_F(OpenFailures, TheMessageSaysWhyWithNoTabBehindIt)
{
    ScratchFolder folder("open-failures");
    const fs::path notPdf = folder / "letter.pdf";
    std::ofstream(notPdf) << "Dear reader,\n";
    const fs::path damaged = folder / "damaged.pdf";
    {
        std::ifstream in(kFourPages, std::ios::binary);
        const std::string whole(std::istreambuf_iterator<char>(in), {});
        std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    // Encrypted by a security handler the program does not know.
    const fs::path oddHandler = folder / "odd-handler.pdf";
    ASSERT_EQ(ZelkTest::EncryptWithUnknownHandler(kFourPages.string(), oddHandler.string()), "");
    const std::string damagedText = "The file is damaged and could not be repaired.\n\n";
    const struct
    {
        fs::path file;
        std::string text; // the message, or its first line for a damaged file (the engine's reason follows)
    } cases[] = {
        {kCorpus / "no-such-file.pdf", "File not found. Possibly it was moved or deleted."},
        {oddHandler, "This document is encrypted with a method that is not supported."},
        {notPdf, damagedText},
        {damaged, damagedText},
        // qpdf gives up on it too.
        {kCorpus / "Hopding_pdf-lib/missing_xref_trailer_dict.pdf", damagedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        MessagesSeen seen;
        EXPECT_EQ(OpenFile(c.file), nullptr);
        ASSERT_EQ(seen.texts.size(), 1u);
        if (c.text == damagedText) {
            // Not the message of a file held elsewhere: the damage, then why the engine refused it.
            EXPECT_EQ(seen.texts[0].rfind(c.text, 0), 0u) << seen.texts[0];
            EXPECT_GT(seen.texts[0].size(), c.text.size() + 3) << seen.texts[0];
            EXPECT_EQ(seen.texts[0].find('\n', c.text.size()), std::string::npos) << seen.texts[0];
        } else {
            EXPECT_EQ(seen.texts[0], c.text);
        }
        EXPECT_EQ(seen.tabsBehind, std::vector<size_t>{0});
        EXPECT_EQ(Frame().GetClientWindow()->GetPageCount(), 0u);
        EXPECT_EQ(TheApp().GetFirstDocument(), nullptr);
        EXPECT_EQ(Frame().GetTitle().utf8_string(), "Zelk PDF");
    }
}

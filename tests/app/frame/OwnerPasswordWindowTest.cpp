// The active document's passwords in the frame: the owner password asked for in a masked prompt
// until it is right, and new passwords handed to the engine by the save -- read back by qpdf and
// by the program's own open prompt -- or refused with the engine's reason and nothing written.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <fstream>
#include <sstream>

#include "engine/document/document/Zelk_Document.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/PasswordAnswer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class OwnerPasswordWindow : public FrameTest
{
};

} // namespace

TEST_F(OwnerPasswordWindow, TheOwnerPasswordIsAskedUntilRightAndNewPasswordsAreSaved)
{
    ScratchFolder folder("owner-password");
    const fs::path protectedFile = folder / "protected.pdf";
    ASSERT_EQ(RunProcess({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n",
                          "--", kFourPages.string(), protectedFile.string()},
                         60)
                  .exitCode,
              0);
    std::vector<std::string> messages;
    PDFDocument* document = nullptr;
    wxTEST_DIALOG(document = OpenFile(protectedFile), PasswordAnswer("user", false, &messages));
    ASSERT_NE(document, nullptr);

    // Wrong twice, then right: three masked prompts, and none the next time.
    messages.clear();
    bool granted = false;
    wxTEST_DIALOG(granted = Frame().EnsureOwnerAccess(), PasswordAnswer("wrong", false, &messages),
                  PasswordAnswer("user", false, &messages), PasswordAnswer("owner", false, &messages));
    EXPECT_TRUE(granted);
    const std::string asked = "Document is protected. Please enter a Document Owner Password [masked]";
    EXPECT_EQ(messages, std::vector<std::string>(3, asked));
    {
        NoDialogs none;
        EXPECT_TRUE(Frame().EnsureOwnerAccess());
    }

    // A password this encryption cannot carry: the reason is shown and the file stays as it was.
    Zelk::PendingSecuritySettings& settings = document->GetEngineDocument()->GetPendingSecurity();
    settings = {Zelk::CUString(u"Ω"), Zelk::CUString(u"owner2"), 3, -4, true};
    const std::string before = Bytes(protectedFile);
    bool saved = true;
    wxTEST_DIALOG(saved = document->SaveTo(protectedFile.string()), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_FALSE(saved);
    EXPECT_EQ(Bytes(protectedFile), before);

    // Accented passwords are written as the revision's handler takes them: qpdf and the program's
    // own open prompt both take them again.
    settings = {Zelk::CUString(u"clé"), Zelk::CUString(u"propriétaire"), 3, -3904, true};
    const fs::path copy = folder / "copy.pdf";
    ASSERT_TRUE(document->SaveTo(copy.string()));
    const ProcessResult shown =
        RunProcess({"qpdf", "--show-encryption", "--password=propriétaire", copy.string()}, 60);
    EXPECT_NE(shown.output.find("Supplied password is owner password"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("P = -3904"), std::string::npos) << shown.output;
    EXPECT_EQ(document->GetFirstDocumentView()->GetPermissionGate().GetPermissions(), -3904);
    CloseAllDocuments();
    messages.clear();
    wxTEST_DIALOG(document = OpenFile(copy), PasswordAnswer("cle", false, &messages),
                  PasswordAnswer(wxString::FromUTF8("clé"), false, &messages));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsLoaded());
}

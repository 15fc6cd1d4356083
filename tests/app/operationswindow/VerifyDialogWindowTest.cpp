// The signature properties of a file signed at test time, shown on the screen: the status lines,
// the values and the revision as the field's validator gives them, "Validate Signature" and
// "View Certificate" pressed as a person would, and Close.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "app/operations/VerifyDialog.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/CertificateInfo.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/signatures/TrustStore.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Environment.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;
namespace fs = std::filesystem;

namespace {

// A control that is missing or is not a static text gives "(none)", which none of the expected
// values equals.
wxString Label(wxWindow& dialog, int id)
{
    auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(id));
    return label ? label->GetLabel() : wxString("(none)");
}

// A real click in the middle of the button, so it works only while the dialog is on the screen and
// uncovered.
void Press(wxWindow& button)
{
    const wxRect rect = button.GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

} // namespace

TEST(VerifyDialogWindow, ShowsTheFieldsSignatureAndValidatesAgain)
{
    // Declared first, so the folder goes last, after everything that uses files in it. The two
    // variables below point the program's data and settings into it, which keeps the user's own
    // certificates out of the result.
    ZelkTest::ScratchFolder folder("verify-window");
    ZelkTest::ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    ZelkTest::ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    ZelkTest::TestPki pki(folder / "pki");
    // Must be the folder in which the trust store looks below XDG_DATA_HOME; a certificate put
    // elsewhere would not count as an anchor.
    const fs::path anchors = folder / "data" / "Ostvik" / TrustStore::kFolderName;
    fs::create_directories(anchors);
    // The signer's root has to be in place before the signature is validated, as the third status
    // line expects a trusted signer.
    fs::copy_file(pki.root.certificate, anchors / "root.pem");
    ZelkTest::WriteFile(folder / "signed.pdf", ZelkTest::SignFixture(folder.Path(), pki.rootSigner).bytes);

    Document document;
    ASSERT_TRUE(document.Load(CUString::FromUtf8((folder / "signed.pdf").string()), {}));
    ASSERT_NE(document.GetPage(0), nullptr);
    auto field = std::dynamic_pointer_cast<SignatureFormField>(
        document.GetAcroForm()->FindField(CAString("Approval")));
    ASSERT_TRUE(field);
    ASSERT_FALSE(field->GetWidgets().empty());
    auto widget = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(field->GetWidgets().front());
    ASSERT_TRUE(widget);
    // A plain pointer taken from the widget, which the shared pointer above keeps alive to the end
    // of the test.
    SignatureValidator* validator = widget->GetSignatureValidator();
    ASSERT_NE(validator, nullptr);

    // A certificate viewer of the program's: the dialog uses it rather than its own.
    std::string shownSubject;
    // The viewer is set for the whole program and writes to a local of this test, so it has to be
    // removed again before that local goes. Returning true tells the dialog that the certificate
    // was shown.
    SetCertificateViewer([&](X509* certificate, const CUString&, void*) {
        shownSubject = CertificateSubject(certificate);
        return true;
    });
    Gui::VerifyDialog dialog(*widget, nullptr);
    wxString lines[3];
    wxString signedBy, reason, location, revision;
    bool viewEnabled = true;
    int validations = 0;
    wxImage shot;
    ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        Pump(10);
        // The three ids stand in the order of the lines: validity, changes since signing, trust in
        // the signer.
        for (int i = 0; i < 3; ++i)
            lines[i] = Label(dialog, Gui::VerifyDialog::kStatusLineIds[i]);
        signedBy = Label(dialog, Gui::VerifyDialog::kSignedById);
        reason = Label(dialog, Gui::VerifyDialog::kReasonId);
        location = Label(dialog, Gui::VerifyDialog::kLocationId);
        revision = Label(dialog, Gui::VerifyDialog::kRevisionId);
        viewEnabled = dialog.FindWindow(Gui::VerifyDialog::kViewSignedVersionId)->IsEnabled();
        shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "verify-dialog");
        // Taken after the dialog has opened, so validations made on opening do not count. If the
        // count is 1 here and 3 after both buttons, the difference is the expected 2.
        validations = validator->GetValidationCount();
        Press(*dialog.FindWindow(Gui::VerifyDialog::kValidateId));
        Press(*dialog.FindWindow(Gui::VerifyDialog::kViewCertificateId));
        validations = validator->GetValidationCount() - validations;
        Press(*dialog.FindWindow(Gui::VerifyDialog::kCloseId));
    });
    // Done as soon as the dialog has closed, since the viewer refers to a local string.
    SetCertificateViewer({});
    EXPECT_EQ(lines[0], "Signature is valid");
    EXPECT_EQ(lines[1], "This document has not been altered since it was signed");
    EXPECT_EQ(lines[2], "This document has been signed by trusted contact");
    EXPECT_EQ(signedBy, "Direct Signer");
    EXPECT_EQ(reason, "Testing");
    EXPECT_EQ(location, "Unknown");
    EXPECT_EQ(revision, "1 of 1");
    // The file has a single revision, so there is no earlier signed version to open and the button
    // stays disabled.
    EXPECT_FALSE(viewEnabled);
    EXPECT_EQ(validations, 2); // once per button
    EXPECT_NE(shownSubject.find("CN=Direct Signer"), std::string::npos);
    // The status picture's green badge beside the lines.
    int green = 0;
    // Only the top third and the left quarter of the picture are searched, where the badge is
    // drawn. A pixel counts when green clearly leads: (40, 160, 60) does, white does not, as its
    // red is too high.
    for (int y = 0; y < shot.GetHeight() / 3; ++y)
        for (int x = 0; x < shot.GetWidth() / 4; ++x)
            if (shot.GetGreen(x, y) > 120 && shot.GetRed(x, y) < 90 && shot.GetBlue(x, y) < 110)
                ++green;
    // More than a handful of pixels is asked for, so that a few stray green ones do not pass for
    // the badge.
    EXPECT_GT(green, 50);
}

// The signing dialog and the new-ID dialog in the test's own process, on a data folder of the
// test's own: the ID list as the store fills it, its two command items, the checks of "Next", and
// the preview drawn for the chosen ID. Message boxes and nested dialogs are answered through
// the toolkit's modal hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/dcmemory.h>
#include <wx/imagpng.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/CertificateViewDialog.h"
#include "app/operations/NewDigitalIDDialog.h"
#include "app/operations/SignDlg.h"
#include "app/operations/core/CertificateStore.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/Environment.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

class SigningDialogsTest : public ::testing::Test
{
protected:
    fs::path Certificates() const { return m_data / "Ostvik" / "Certificates"; }

    ScratchFolder m_data{"signing-dialogs"};
    ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_data.Path().string()};
};

CertificateInfo Info(const char* name)
{
    CertificateInfo info;
    info.numbers[CertificateInfo::kKeyBits] = 1024;
    info.numbers[App::CertsManager::kValidityDays] = 30;
    info.texts[App::CertsManager::kCommonName] = CUString::FromUtf8(name);
    return info;
}

std::vector<std::string> Items(wxChoice& list)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetString(i).utf8_string());
    return items;
}

// Chooses the item as the user would: the list's selection and its event.
void Choose(wxChoice& list, int item)
{
    list.SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(item);
    list.GetEventHandler()->ProcessEvent(event);
}

void Click(wxWindow& dialog, int id)
{
    wxWindow* control = dialog.FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, id);
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
        return;
    }
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

wxTextCtrl& Field(wxWindow& dialog, int id)
{
    return *dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

// Notes the messages of the message boxes shown, answering each with OK.
class MessageBoxes final : public wxModalDialogHook
{
public:
    MessageBoxes() { Register(); }
    ~MessageBoxes() override { Unregister(); }
    std::vector<std::string> messages;
    std::vector<std::string> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        messages.push_back(box->GetMessage().utf8_string());
        titles.push_back(box->GetTitle().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Cancels the new-ID dialog, noting that it came over the signing dialog.
class CancelNewId final : public wxExpectModalBase<NewDigitalIDDialog, CancelNewId>
{
public:
    explicit CancelNewId(wxWindow* parent, bool* overParent) : m_parent(parent), m_overParent(overParent) {}

protected:
    int OnInvoked(NewDigitalIDDialog* dialog) const override
    {
        *m_overParent = dialog->GetParent() == m_parent && m_parent->IsShown();
        return wxID_CANCEL;
    }

private:
    wxWindow* m_parent;
    bool* m_overParent;
};

// The pixels of the preview as the dialog draws it.
wxImage PreviewPixels(SignDlg& dialog)
{
    const wxSize size = dialog.GetPreview()->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        dialog.DrawPreview(dc, size);
    }
    return bitmap.ConvertToImage();
}

// How many pixels of the rows [top, bottom) differ between the pictures.
int Differing(const wxImage& a, const wxImage& b, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            count += At(a, x, y) != At(b, x, y) ? 1 : 0;
    return count;
}

// How many pixels of the rows differ from the picture's top left pixel (the background).
int Drawn(const wxImage& image, int top, int bottom)
{
    const wxColour background = At(image, 1, 1);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += At(image, x, y) != background ? 1 : 0;
    return count;
}

// The preview as the screen shows it, taken by the screenshot peer once it has been painted.
wxImage PreviewOnScreen(SignDlg& dialog, const fs::path& file)
{
    wxPanel& preview = *dialog.GetPreview();
    preview.Refresh();
    preview.Update();
    Pump(10);
    const wxPoint origin = preview.ClientToScreen(wxPoint(0, 0));
    const wxSize size = preview.GetClientSize();
    const ProcessResult taken =
        RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(origin.x), std::to_string(origin.y),
                    std::to_string(size.x), std::to_string(size.y)},
                   60);
    EXPECT_EQ(taken.exitCode, 0) << taken.errorOutput;
    wxImage image;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.LoadFile(file.string(), wxBITMAP_TYPE_PNG));
    return image;
}

// Pixels of the emblem's blues: blue well above red and green.
int BluePixels(const wxImage& image)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour c = At(image, x, y);
            count += c.Blue() > c.Red() + 40 && c.Blue() > c.Green() + 20 ? 1 : 0;
        }
    return count;
}

} // namespace

// An empty store gets the test ID, listed before the two command items and chosen, its file the
// user's alone; "Sign" gives the ID, its name and the reason, and a command item gives no ID.
TEST_F(SigningDialogsTest, AnEmptyStoreOffersTheTestId)
{
    {
        SignDlg dialog(nullptr, nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Sign Document");
        EXPECT_EQ(Items(*dialog.GetIdList()),
                  (std::vector<std::string>{"Test Certificate", "Refresh ID List", "New ID..."}));
        EXPECT_EQ(dialog.GetIdList()->GetSelection(), 0);
        ASSERT_EQ(dialog.GetReasonList()->GetCount(), 6u);
        dialog.GetReasonList()->SetSelection(2);
        EXPECT_EQ(ShowModalWith(dialog, [&] { Click(dialog, wxID_OK); }), wxID_OK);
        ASSERT_NE(dialog.GetSelectedCertificate(), nullptr);
        EXPECT_EQ(CertificateDisplayName(dialog.GetSelectedCertificate()->GetCertificate()).ToUtf8(),
                  "Test Certificate");
        EXPECT_EQ(dialog.GetSignerName().ToUtf8(), "Test Certificate");
        EXPECT_EQ(dialog.GetReason().ToUtf8(), "I am approving this document");
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Certificates()))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second dialog lists the same ID and makes no other.
    SignDlg again(nullptr, nullptr);
    EXPECT_EQ(Items(*again.GetIdList()).front(), "Test Certificate");
    again.GetIdList()->SetSelection(1);
    EXPECT_EQ(ShowModalWith(again, [&] { Click(again, wxID_OK); }), wxID_OK);
    EXPECT_EQ(again.GetSelectedCertificate(), nullptr);
    EXPECT_EQ(again.GetSignerName().ToUtf8(), "Refresh ID List");
}

// Three IDs list in order with the third chosen; "Refresh ID List" shows a file copied in since,
// and "New ID..." cancelled comes back to the list with its last ID chosen.
TEST_F(SigningDialogsTest, TheListFollowsTheStore)
{
    {
        App::CertsManager manager;
        // Files are listed in the order they were written, as their times tell it: a time
        // stamp's granularity is the kernel's clock tick.
        for (const char* name : {"Ann", "Bo", "Cy"}) {
            ASSERT_TRUE(manager.CreateInSystemStore(Info(name)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    SignDlg dialog(nullptr, nullptr);
    wxChoice& list = *dialog.GetIdList();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Ann", "Bo", "Cy", "Refresh ID List", "New ID..."}));
    EXPECT_EQ(list.GetSelection(), 2);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto copied = App::CertsManager::CreateSelfSigned(Info("Dee"));
    ASSERT_TRUE(copied);
    ASSERT_TRUE(App::Store::SaveToFile(*copied, (Certificates() / "copied.certificate").string()));
    Choose(list, 3);
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"Ann", "Bo", "Cy", "Dee", "Refresh ID List", "New ID..."}));
    EXPECT_EQ(list.GetSelection(), 3);

    list.SetSelection(0);
    bool overParent = false;
    dialog.Show();
    wxTEST_DIALOG(Choose(list, 5), CancelNewId(&dialog, &overParent));
    EXPECT_TRUE(overParent);
    dialog.Hide();
    EXPECT_EQ(list.GetCount(), 6u);
    EXPECT_EQ(list.GetSelection(), 3);
}

// "Next" checks the chosen page's fields, shows its message under the program's name and keeps
// the dialog open; with the fields filled it makes the ID. The window fits each page, and the
// country of the user's locale is chosen at first.
TEST_F(SigningDialogsTest, NextChecksThePageItActsOn)
{
    App::CertsManager manager;
    std::optional<ScopedEnvironment> locale(std::in_place, "LC_ALL", "nb_NO.UTF-8");
    NewDigitalIDDialog dialog(manager, nullptr);
    locale.reset();
    EXPECT_EQ(dialog.GetTitle(), "New Digital ID");
    EXPECT_EQ(dynamic_cast<wxComboBox*>(dialog.FindWindow(NewDigitalIDDialog::kCountryId))->GetValue(),
              "Norway");
    EXPECT_EQ(Field(dialog, NewDigitalIDDialog::kDurationId).GetValue(), "365");

    const int fileHeight = dialog.GetSize().y;
    Click(dialog, NewDigitalIDDialog::kCreateId);
    EXPECT_EQ(dialog.GetShownPage(), 2) << "a new ID starts on the PKCS#12 page";
    const int saveHeight = dialog.GetSize().y;
    Click(dialog, NewDigitalIDDialog::kSystemStorageId);
    EXPECT_EQ(dialog.GetShownPage(), 1);
    const int storeHeight = dialog.GetSize().y;
    EXPECT_LT(fileHeight, storeHeight);
    EXPECT_LT(storeHeight, saveHeight);
    EXPECT_FALSE(dialog.FindWindow(NewDigitalIDDialog::kFilePathId)->IsShown());
    EXPECT_TRUE(dialog.FindWindow(NewDigitalIDDialog::kNameId)->IsShown());

    const struct
    {
        int page; // the radio button that chooses it
        const char* name;
        const char* duration;
        const char* path;
        const char* message; // empty: the ID is made
    } cases[] = {
        {NewDigitalIDDialog::kSystemStorageId, "", "365", "", "Enter digital ID name, please"},
        {NewDigitalIDDialog::kSystemStorageId, "Eve", "", "", "Enter certificate duration, please"},
        {NewDigitalIDDialog::kPkcs12StorageId, "Eve", "30", "", "Choose file path, please"},
        {NewDigitalIDDialog::kFromFileId, "", "", "", "Choose file path, please"},
        {NewDigitalIDDialog::kFromFileId, "", "", "no-such.p12", "Error during digital ID creation"},
        {NewDigitalIDDialog::kSystemStorageId, "Eve", "30", "", ""},
    };
    for (const auto& one : cases) {
        // The storage radio buttons are reached through "A new digital ID I want to create now".
        if (one.page != NewDigitalIDDialog::kFromFileId)
            Click(dialog, NewDigitalIDDialog::kCreateId);
        Click(dialog, one.page);
        Field(dialog, NewDigitalIDDialog::kNameId).ChangeValue(one.name);
        Field(dialog, NewDigitalIDDialog::kDurationId).ChangeValue(one.duration);
        Field(dialog, NewDigitalIDDialog::kFilePathId).ChangeValue(one.path);
        Field(dialog, NewDigitalIDDialog::kSavePathId).ChangeValue(one.path);
        const int before = manager.GetStore().GetCount();
        MessageBoxes boxes;
        const int ended = ShowModalWith(dialog, [&] {
            dialog.OnNext();
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        if (*one.message) {
            EXPECT_EQ(ended, wxID_ABORT) << one.message;
            EXPECT_EQ(boxes.messages, std::vector<std::string>{one.message});
            EXPECT_EQ(boxes.titles, std::vector<std::string>{"Zelk PDF"});
            EXPECT_EQ(manager.GetStore().GetCount(), before);
        } else {
            EXPECT_EQ(ended, wxID_OK);
            EXPECT_EQ(boxes.messages, std::vector<std::string>{});
            ASSERT_EQ(manager.GetStore().GetCount(), before + 1);
            const std::optional<std::string> issuer = manager.GetStore().GetIssuerLine(before);
            EXPECT_EQ(issuer, "/CN=Eve/C=NO");
        }
    }
    EXPECT_EQ(NewDigitalIDDialog::WithDefaultExtension("/tmp/mine"), "/tmp/mine.pfx");
    EXPECT_EQ(NewDigitalIDDialog::WithDefaultExtension("/tmp/mine.p12"), "/tmp/mine.p12");
}

// The preview draws the document's emblem and, below it, the chosen ID's name and the date; it
// changes with the ID, and a command item shows "Signed by: " alone.
TEST_F(SigningDialogsTest, ThePreviewFollowsTheChosenId)
{
    {
        App::CertsManager manager;
        ASSERT_TRUE(manager.CreateInSystemStore(Info("Al")));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // listed second
        ASSERT_TRUE(manager.CreateInSystemStore(Info("Bartholomew Longname")));
    }
    ScratchFolder files("signing-preview");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    WriteFile(files / "plain.pdf", pdf.Build("/Root 1 0 R"));
    Document document;
    ASSERT_TRUE(document.Load(WidePath(files / "plain.pdf"), DocumentInfoDefaults{}));

    SignDlg dialog(&document, nullptr);
    dialog.Show();
    Pump(5);
    wxChoice& list = *dialog.GetIdList();
    const int height = dialog.GetPreview()->GetClientSize().y;
    const int band = height - SignDlg::kTextBand;

    const wxImage second = PreviewPixels(dialog);
    EXPECT_TRUE(dialog.GetPreviewText().StartsWith("Signed by: Bartholomew Longname\nDate: "));
    EXPECT_GT(Drawn(second, 0, band), 500) << "the emblem";
    EXPECT_GT(Drawn(second, band, height), 50) << "the text";
    Choose(list, 0);
    const wxImage first = PreviewPixels(dialog);
    EXPECT_TRUE(dialog.GetPreviewText().StartsWith("Signed by: Al\nDate: "));
    EXPECT_EQ(Differing(first, second, 0, band), 0) << "the emblem stays";
    EXPECT_GT(Differing(first, second, band, height), 50);

    // On the screen: the emblem's blues above, and the text band changing with the ID.
    const wxImage shownFirst = PreviewOnScreen(dialog, files / "first.png");
    Choose(list, 1);
    const wxImage shownSecond = PreviewOnScreen(dialog, files / "second.png");
    ASSERT_EQ(shownFirst.GetSize(), shownSecond.GetSize());
    EXPECT_GT(BluePixels(shownFirst), 1000);
    EXPECT_GT(Differing(shownFirst, shownSecond, shownFirst.GetHeight() - SignDlg::kTextBand,
                        shownFirst.GetHeight()),
              50);

    list.SetSelection(4);
    const wxImage command = PreviewPixels(dialog);
    EXPECT_TRUE(dialog.GetPreviewText().StartsWith("Signed by: \nDate: "));
    EXPECT_LT(Drawn(command, band, height), Drawn(first, band, height));
    dialog.Hide();
}

// The viewer hook shows a certificate in the read-only "Certificate Properties" window, over the
// window given; "Info..." of the signing dialog shows the chosen ID through it.
TEST_F(SigningDialogsTest, CertificatesShowInTheViewer)
{
    InstallCertificateViewer();
    struct Seen
    {
        std::string title;
        std::vector<std::string> fields;
        bool editable = false;
        wxWindow* parent = nullptr;
    };
    class Viewers final : public wxModalDialogHook
    {
    public:
        Viewers() { Register(); }
        ~Viewers() override { Unregister(); }
        std::vector<Seen> seen;

    protected:
        int Enter(wxDialog* dialog) override
        {
            Seen one{dialog->GetTitle().utf8_string(), {}, false, dialog->GetParent()};
            for (wxWindow* child : dialog->GetChildren())
                if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
                    one.fields.push_back(field->GetName().utf8_string() + ": " +
                                         field->GetValue().utf8_string());
                    one.editable = one.editable || field->IsEditable();
                }
            seen.push_back(one);
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}
    };

    SignDlg dialog(nullptr, nullptr);
    Viewers viewers;
    Click(dialog, SignDlg::kInfoId);
    dialog.GetIdList()->SetSelection(1);
    Click(dialog, SignDlg::kInfoId);
    SetCertificateViewer({});
    ASSERT_EQ(viewers.seen.size(), 1u) << "a command item has no certificate";
    const Seen& one = viewers.seen[0];
    EXPECT_EQ(one.title, "Certificate Properties");
    EXPECT_EQ(one.parent, &dialog);
    EXPECT_FALSE(one.editable);
    ASSERT_EQ(one.fields.size(), 7u);
    EXPECT_EQ(one.fields[0], "Subject: CN=Test Certificate");
    EXPECT_EQ(one.fields[1], "Issuer: CN=Test Certificate");
    EXPECT_EQ(one.fields[5], "Public key: RSA, 1024 bits");

    // The serial number and fingerprint as openssl gives them.
    const auto der = dialog.GetCertsManager().GetStore().GetCertificateDer(0);
    ScratchFolder files("viewer");
    WriteFile(files / "id.der", std::string(der.begin(), der.end()));
    const ProcessResult peer =
        RunProcess({"openssl", "x509", "-inform", "DER", "-in", (files / "id.der").string(), "-noout",
                    "-serial", "-fingerprint", "-sha256"},
                   60);
    EXPECT_NE(peer.output.find("serial=" + one.fields[2].substr(std::string("Serial number: ").size())),
              std::string::npos)
        << peer.output;
    EXPECT_NE(
        peer.output.find("Fingerprint=" + one.fields[6].substr(std::string("SHA-256 fingerprint: ").size())),
        std::string::npos)
        << peer.output;
}

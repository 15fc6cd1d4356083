#include "app/operations/PDFDocument.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <atomic>

#include "app/shell/core/texts/Languages.h"
#include "app/view/DocumentViewWindow.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/security/DocumentSecurity.h"

namespace Zelk::Gui {

wxIMPLEMENT_DYNAMIC_CLASS(PDFDocument, wxDocument);

namespace {

std::atomic<int32_t> g_createdCount{0};

constexpr uint32_t kOpenFailedText = 500;
constexpr uint32_t kPasswordTitleText = 3200;
constexpr uint32_t kPasswordPromptText = 3204;

wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(std::u16string(text).c_str()).ToUtf8());
}

// The engine document of a window: its open password comes from the user.
class WindowDocument final : public Zelk::Document
{
public:
    explicit WindowDocument(PDFDocument& owner) : m_owner(owner) {}
    bool RequestPassword() override { return m_owner.RequestPassword(*this); }

private:
    PDFDocument& m_owner;
};

} // namespace

PDFDocument::PDFDocument()
{
    ++g_createdCount;
}

PDFDocument::~PDFDocument() = default;

int32_t PDFDocument::GetCreatedCount()
{
    return g_createdCount.load();
}

DocumentInfoDefaults MakeDocumentInfoDefaults()
{
    DocumentInfoDefaults defaults;
    defaults.author = CUString::FromUtf8(wxGetUserId().utf8_string());
    defaults.application = CUString(u"Zelk PDF");
    return defaults;
}

bool PDFDocument::OpenFile(std::string_view path, const DocumentInfoDefaults& defaults)
{
    auto engine = std::make_unique<WindowDocument>(*this);
    bool loaded = false;
    bool failed = false;
    try {
        loaded = engine->Load(CUString::FromUtf8(path), defaults);
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Opening failed: ") + CAString(error.what()));
        failed = true;
    }
    if (failed)
        wxMessageBox(ToWx(App::LoadLocalizedString(kOpenFailedText)), "Zelk PDF", wxOK | wxICON_ERROR);
    if (!loaded)
        return false;
    m_engine = std::move(engine);
    if (DocumentViewWindow* view = GetFirstDocumentView())
        view->OnDocumentLoaded();
    return true;
}

bool PDFDocument::RequestPassword(Zelk::Document& engine)
{
    // Asked again after a wrong password, until one opens the file or the user cancels.
    for (;;) {
        wxPasswordEntryDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                                     ToWx(App::LoadLocalizedString(kPasswordPromptText)),
                                     ToWx(App::LoadLocalizedString(kPasswordTitleText)));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        const CAString password(dialog.GetValue().utf8_string());
        if (engine.GetSecurity().CheckUserPassword(password) ||
            engine.GetSecurity().CheckOwnerPassword(password))
            return true;
    }
}

DocumentViewWindow* PDFDocument::GetFirstDocumentView() const
{
    wxView* view = GetFirstView();
    if (!view || !view->GetFrame())
        return nullptr;
    for (wxWindow* child : view->GetFrame()->GetChildren()) {
        if (auto* documentView = dynamic_cast<DocumentViewWindow*>(child))
            return documentView;
    }
    return nullptr;
}

bool PDFDocument::OnOpenDocument(const wxString& filename)
{
    if (!OpenFile(filename.utf8_string(), MakeDocumentInfoDefaults()))
        return false;
    SetFilename(filename, true);
    Modify(false);
    return true;
}

App::DocumentView* PDFDocument::CommandFace::GetFirstView() const
{
    return m_document.GetFirstDocumentView();
}

void PDFDocument::CommandFace::OnCloseDocument()
{
    // Without asking: the framework asks about a modified document when its last view goes.
    m_document.Modify(false);
    m_document.DeleteAllViews();
}

void PDFDocument::CommandFace::Close()
{
    if (m_document.Close())
        m_document.DeleteAllViews();
}

Zelk::PendingSecuritySettings& PDFDocument::CommandFace::GetPasswordSettings()
{
    if (m_document.m_engine)
        return m_document.m_engine->GetPendingSecurity();
    if (!m_document.m_pendingSecurity)
        m_document.m_pendingSecurity = std::make_unique<Zelk::PendingSecuritySettings>();
    return *m_document.m_pendingSecurity;
}

} // namespace Zelk::Gui

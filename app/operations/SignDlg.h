#pragma once

// SignDlg: the dialog in which the user chooses the digital ID to sign with and the reason, sees
// a preview of the signature's appearance (the document's signature emblem over "Signed by:" and
// the date) and presses "Sign". Its certificates manager loads the whole store when the dialog is
// made; the ID list ends with "Refresh ID List" and "New ID...". An empty store gets a test ID.
// What the getters give belongs to the dialog and lives as long as it does.
#include <cstdint>
#include <memory>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>

#include "app/operations/core/CertificateStore.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "engine/objects/base/UString.h"

class wxDC;

namespace Zelk {
class Document;
class RasterImage;
} // namespace Zelk

namespace Zelk::Gui {

class SignDlg final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5973;
    static constexpr int kIdListId = 5974;
    static constexpr int kInfoId = 5976;
    static constexpr int kReasonListId = 5979;
    static constexpr int kPreviewId = 6034;
    // The band at the bottom of the preview that holds the text.
    static constexpr int kTextBand = 30;

    // document: lends the signature emblem to the preview (null: the text alone).
    SignDlg(Document* document, wxWindow* parent);
    ~SignDlg() override;

    // After "Sign": the chosen ID (null for a command item), the list's text and the reason's.
    App::Store::Certificate* GetSelectedCertificate() const;
    const CUString& GetSignerName() const { return m_signer; }
    const CUString& GetReason() const { return m_reason; }

    App::CertsManager& GetCertsManager() { return m_certs; }
    wxChoice* GetIdList() const { return m_ids; }
    wxChoice* GetReasonList() const { return m_reasons; }
    wxPanel* GetPreview() const { return m_preview; }

    // Fills the ID list from the store (making the test ID when it is empty), adds the two
    // command items and selects the last ID.
    void FillIdList();
    // What a choice in the ID list does: the command items, then the preview repainted.
    void OnIdChosen();
    // The preview's text for the chosen item: "Signed by: NAME", a line break, "Date: " and now.
    wxString GetPreviewText() const;
    // Draws the preview onto a surface of the size.
    void DrawPreview(wxDC& dc, const wxSize& size);

private:
    void OnSign();

    App::CertsManager m_certs;
    Document* m_document;
    std::shared_ptr<RasterImage> m_artwork;
    int32_t m_chosen = 0;
    CUString m_reason;
    CUString m_signer;

    wxChoice* m_ids = nullptr;
    wxChoice* m_reasons = nullptr;
    wxPanel* m_preview = nullptr;
};

} // namespace Zelk::Gui

#pragma once

// CAboutDlg: the about box. On white, the product's picture centred at the top, then the product
// name, the version, a link to the maker's web site and the notice with the year it was opened in,
// and OK. The dialog owns its controls and its picture; it lives for one modal run.
#include <memory>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::App {

class SmartBitmap;

class CAboutDlg : public SkinDialog
{
public:
    static constexpr int kTemplateId = 5;
    // The picture stands this many pixels below the top of the client area.
    static constexpr int kPictureTop = 10;

    explicit CAboutDlg(wxWindow* parent = nullptr);
    ~CAboutDlg() override;

    // The notice with the year, as the box shows it: "© 2025 Zelk PDF".
    static wxString NoticeForYear(int year);

    wxStaticText* GetProductLabel() const { return m_product; }
    wxStaticText* GetVersionLabel() const { return m_version; }
    wxHyperlinkCtrl* GetWebsiteLink() const { return m_website; }
    wxStaticText* GetNoticeLabel() const { return m_notice; }
    // Where the picture is drawn, in client pixels; the picture's size (0 × 0 when it could not be
    // loaded).
    wxPoint GetPicturePosition() const { return m_picturePosition; }
    wxSize GetPictureSize() const;

private:
    void OnPaint(wxPaintEvent& event);

    wxStaticText* m_product = nullptr;
    wxStaticText* m_version = nullptr;
    wxHyperlinkCtrl* m_website = nullptr;
    wxStaticText* m_notice = nullptr;
    wxButton* m_ok = nullptr;
    std::unique_ptr<SmartBitmap> m_picture;
    wxPoint m_picturePosition;
};

} // namespace Zelk::App

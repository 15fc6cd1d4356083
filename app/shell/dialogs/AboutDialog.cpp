/*
 * Builds the about box once, in the constructor, from localized texts, the program's version and
 * the current year. The labels, the link and the button are child windows that wxWidgets destroys
 * with the dialog. The picture is not a control: OnPaint draws it at a position the constructor
 * works out, so it has to be loaded before that position is computed.
 */
#include "app/shell/dialogs/AboutDialog.h"

#include <ctime>

#include <wx/dcclient.h>

#include "app/shell/core/ProductVersion.h"
#include "app/shell/core/ProgramLauncher.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"

#ifndef ZELK_WEBSITE_LINK
#error "ZELK_WEBSITE_LINK, the maker's web site, is set by the build"
#endif

namespace Zelk::App {

namespace {

constexpr uint32_t kTitleText = 2390;
constexpr uint32_t kVersionText = 208;
// A text id; the link's control id is 308 too, and neither number depends on the other.
constexpr uint32_t kWebsiteText = 308;
constexpr uint16_t kProductPicture = 302;

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so the year 2025 arrives as 125.
    return local.tm_year + 1900;
}

// A centred black label on white that does nothing when clicked.
wxStaticText* PlainLabel(wxWindow* parent, int id, const wxString& text, const wxRect& rect)
{
    // Without auto-resize the label keeps the full width it is given, which leaves room to centre
    // the text in it.
    auto* label = new wxStaticText(parent, id, text, rect.GetPosition(), rect.GetSize(),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    label->SetBackgroundColour(*wxWHITE);
    label->SetForegroundColour(*wxBLACK);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : SkinDialog(parent, kTemplateId, ToWxString(LoadLocalizedCaption(kTitleText)) + " Zelk PDF",
                 DialogRect(0, 0, 204, 148).GetSize(), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Comes before the controls are made, since a child window inherits its parent's font when it
    // is created.
    UseLayoutFont(*this);
    SetBackgroundColour(*wxWHITE);

    m_product = PlainLabel(this, 303, "Zelk PDF", DialogRect(7, 56, 190, 8));
    m_version = PlainLabel(
        this, 1002, ToWxString(LoadLocalizedString(kVersionText)) + " " + ToWxString(ReadExeProductVersion()),
        DialogRect(7, 70, 190, 8));
    const wxRect website = DialogRect(7, 84, 190, 8);
    m_website = new wxHyperlinkCtrl(this, 308, ToWxString(LoadLocalizedString(kWebsiteText)),
                                    ZELK_WEBSITE_LINK, website.GetPosition(), website.GetSize(),
                                    wxHL_ALIGN_CENTRE | wxHL_CONTEXTMENU | wxNO_BORDER);
    m_website->SetBackgroundColour(*wxWHITE);
    // The address goes to the desktop's opener, as every address the program opens.
    m_website->Bind(wxEVT_HYPERLINK,
                    [](wxHyperlinkEvent& event) { OpenWithDesktop(event.GetURL().utf8_string()); });
    m_notice = PlainLabel(this, 304, NoticeForYear(CurrentYear()), DialogRect(7, 98, 190, 8));

    const wxRect ok = DialogRect(72, 127, 60, 14);
    m_ok = new wxButton(this, wxID_OK, "OK", ok.GetPosition(), ok.GetSize());
    m_ok->SetDefault();
    // The box opens with OK focused, before the link in the keys' order: Enter closes it instead of
    // opening the web site.
    m_ok->MoveBeforeInTabOrder(m_website);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        m_ok->SetFocus();
    });

    m_picture = std::make_unique<SmartBitmap>(kProductPicture, "PNG");
    m_picturePosition = wxPoint((GetSize().x - m_picture->GetWidth()) / 2, kPictureTop);

    Bind(wxEVT_PAINT, &CAboutDlg::OnPaint, this);
    UpdateFonts();
}

// Defined here, where SmartBitmap is a complete type: the header merely declares it, and
// unique_ptr needs the full type to delete the picture.
CAboutDlg::~CAboutDlg() = default;

wxString CAboutDlg::NoticeForYear(int year)
{
    // FromUTF8 decodes the two bytes of the © sign the same way in every locale.
    return wxString::FromUTF8("\xC2\xA9 ") + wxString::Format("%d", year) + " Zelk PDF";
}

wxSize CAboutDlg::GetPictureSize() const
{
    return m_picture ? wxSize(m_picture->GetWidth(), m_picture->GetHeight()) : wxSize();
}

void CAboutDlg::OnPaint(wxPaintEvent&)
{
    // wxWidgets requires a paint handler to create a wxPaintDC, even when it has nothing to draw.
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_picture && !m_picture->IsEmpty())
        m_picture->DrawAt(m_picturePosition.x, m_picturePosition.y, dc);
}

} // namespace Zelk::App

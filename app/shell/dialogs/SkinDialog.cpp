#include "app/shell/dialogs/SkinDialog.h"

#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/fontutil.h>

#include "app/shell/core/ProgressBarState.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {

int DialogFontUpdater::NinePointHeight(int pixelsPerInch)
{
    return -MultiplyDivide(9, pixelsPerInch, 72);
}

void DialogFontUpdater::ApplyFonts(wxWindow& dialog)
{
    int pixelsPerInch = 96;
    {
        wxClientDC dc(&dialog);
        if (dc.IsOk() && dc.GetPPI().y > 0)
            pixelsPerInch = dc.GetPPI().y;
    }
    ApplyFonts(dialog, pixelsPerInch);
}

void DialogFontUpdater::ApplyFonts(wxWindow& dialog, int pixelsPerInch)
{
    // The description is copied through the native form: a face the system lacks ("Tahoma" on
    // most machines here) stays the face asked for, and the font system substitutes an installed
    // one when it draws.
    wxNativeFontInfo description;
    const wxFont own = dialog.GetFont();
    if (own.IsOk() && own.GetNativeFontInfo())
        description = *own.GetNativeFontInfo();
    description.SetFaceName(ToWxString(GetUIFontName()));

    m_normalFont = std::make_unique<wxFont>(description);

    description.SetNumericWeight(700);
    m_boldFont = std::make_unique<wxFont>(description);

    m_ninePointHeight = NinePointHeight(pixelsPerInch);
    // The toolkit sizes fonts in points: that many pixels at this resolution.
    description.SetFractionalPointSize(std::abs(m_ninePointHeight) * 72.0 / pixelsPerInch);
    m_ninePointFont = std::make_unique<wxFont>(description);

    for (wxWindow* child : dialog.GetChildren()) {
        if (child->IsTopLevel())
            continue; // owned windows are no children of the dialog's face
        child->SetFont(*m_normalFont);
        child->Refresh();
    }
}

SkinDialog::SkinDialog(wxWindow* parent, int id, const wxString& title, const wxSize& clientSize, long style)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, style)
{
    SetClientSize(clientSize);
}

void SkinDialog::UpdateFonts()
{
    ApplyFonts(*this);
}

} // namespace Zelk::App

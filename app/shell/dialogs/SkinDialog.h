#pragma once

// The base of every dialog of the application: a plain wx dialog carrying DialogFontUpdater, which
// gives the dialog three fonts in the UI face of the current language (normal, bold and a bold
// nine-point one) and puts the normal one on every direct child. The dialog owns its three fonts
// until it is destroyed; each update replaces all three.
#include <memory>

#include <wx/dialog.h>
#include <wx/font.h>

namespace Zelk::App {

class DialogFontUpdater
{
public:
    virtual void UpdateFonts() = 0;

    // Null until the first update; owned by the dialog, for the subclasses' chosen controls.
    const wxFont* GetNormalFont() const { return m_normalFont.get(); }
    const wxFont* GetBoldFont() const { return m_boldFont.get(); }
    const wxFont* GetNinePointFont() const { return m_ninePointFont.get(); }
    // The nine-point font's height as the system's font description has it: minus its character
    // height in pixels at the display's resolution; 0 before the first update.
    int GetNinePointHeight() const { return m_ninePointHeight; }

    // The height of a bold nine-point font on a display of that many pixels per inch.
    static int NinePointHeight(int pixelsPerInch);

protected:
    DialogFontUpdater() = default;
    ~DialogFontUpdater() = default;

    // Makes the three fonts from the dialog's own font in the UI face and gives the normal one to
    // the dialog's direct children; the resolution is the display's.
    void ApplyFonts(wxWindow& dialog);
    // As above, at a given resolution.
    void ApplyFonts(wxWindow& dialog, int pixelsPerInch);

private:
    std::unique_ptr<wxFont> m_boldFont;
    std::unique_ptr<wxFont> m_normalFont;
    std::unique_ptr<wxFont> m_ninePointFont;
    int m_ninePointHeight = 0;
};

class SkinDialog : public wxDialog, public DialogFontUpdater
{
public:
    // id names the dialog's layout (its template); the parent may be null.
    SkinDialog(wxWindow* parent, int id, const wxString& title, const wxSize& clientSize,
               long style = wxDEFAULT_DIALOG_STYLE);

    // Dialogs call it at the end of their initialisation, after they have set their texts.
    void UpdateFonts() override;
};

} // namespace Zelk::App

#pragma once

// AbsentProperSysFontDlg: tells the user that the characters just typed or inserted have no glyph
// in the text's font and no installed font can stand in, with a box that silences the warning for
// the view it belongs to. The view keeps the warning's state (App::MissingGlyphWarning) for its
// whole life; the window is made each time the warning shows.
#include <wx/checkbox.h>

#include "app/operations/core/MissingGlyphWarning.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class AbsentProperSysFontDlg final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 6500;
    static constexpr int kMessageId = 6510;
    static constexpr int kCheckBoxId = 6511;

    // warning: the view's state, borrowed.
    AbsentProperSysFontDlg(wxWindow* parent, App::MissingGlyphWarning& warning);

    // Shows the warning modally and answers how it ended; -1 without showing once silenced. OK
    // with the box ticked silences it; Escape and the close box leave it on.
    int DoModal();

private:
    App::MissingGlyphWarning& m_warning;
    wxCheckBox* m_checkBox = nullptr;
};

} // namespace Zelk::Gui

/*
 * Hosts the action list editor above a centred Close button and sizes the window around it. The
 * editor works on the shared action tree it is given.
 */
#include "app/panes/FormEventDialog.h"

#include <wx/button.h>

#include "app/operations/ActionEditors.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {
constexpr uint32_t kCloseText = 246;
}

FormEventDialog::FormEventDialog(wxWindow* parent, std::shared_ptr<PDFActionTree> actions,
                                 const wxString& title)
    : SkinDialog(parent, kTemplateId, title, wxDefaultSize)
{
    m_editor = new PDFActionControl(this);
    m_editor->Move(0, 0);
    m_editor->SetActions(std::move(actions));
    const wxSize editor = m_editor->GetBestSize();
    m_editor->SetSize(editor);
    // The editor plus a strip for the Close button below it.
    const wxSize strip = FromDIP(wxSize(3, 65));
    // At 100% scale an editor of 400 by 300 gives a client area of 403 by 365, with the button
    // centred in the lower 65.
    SetClientSize(editor.x + strip.x, editor.y + strip.y);
    auto* close = new wxButton(this, wxID_CANCEL, App::ToWxString(App::LoadLocalizedString(kCloseText)));
    const wxSize button = close->GetBestSize();
    close->Move((editor.x + strip.x - button.x) / 2, editor.y + (strip.y - button.y) / 2);
    // Escape ends the dialog just as the Close button does.
    SetEscapeId(wxID_CANCEL);
    UpdateFonts();
}

} // namespace Zelk::Gui

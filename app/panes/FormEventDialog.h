#pragma once

// FormEventDialog: edits one action list of a form widget or its field in place, in the action
// list editor; its Close button ends it. The list is the engine's own, so closing applies nothing.
#include <memory>

#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk {
class PDFActionTree;
}

namespace Zelk::Gui {

class PDFActionControl;

class FormEventDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 6868;

    FormEventDialog(wxWindow* parent, std::shared_ptr<PDFActionTree> actions, const wxString& title);
    PDFActionControl* GetEditor() const { return m_editor; }

private:
    PDFActionControl* m_editor = nullptr;
};

} // namespace Zelk::Gui

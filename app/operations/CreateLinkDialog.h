#pragma once

// CreateLinkDialog: the appearance and the actions of one link. The appearance choices are the
// LinkAppearance's; the action list edits a copy of the link's chain, which the link takes over
// on OK. Cancel leaves the link as it was.
#include <memory>

#include <wx/choice.h>

#include "app/operations/ActionEditors.h"
#include "app/operations/core/LinkAppearance.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk {
class LinkAnnotation;
}

namespace Zelk::App {
class CColor_Button;
}

namespace Zelk::Gui {

class CreateLinkDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5520;
    static constexpr int kIntroId = 5554;
    static constexpr int kLinkStyleId = 5545;
    static constexpr int kHighlightId = 5546;
    static constexpr int kThicknessId = 5547;
    static constexpr int kLineStyleId = 5550;
    static constexpr int kColorId = 5552;

    CreateLinkDialog(LinkAnnotation& link, bool newLink, wxWindow* parent);

    PDFActionControl& GetActionControl() { return *m_actions; }

private:
    void ShowEnabling();
    void OnOk();
    void OnPaint(wxPaintEvent& event);

    LinkAnnotation& m_link;
    uint32_t m_color = 0;
    wxChoice* m_choices[4] = {nullptr, nullptr, nullptr, nullptr};
    App::CColor_Button* m_colorButton = nullptr;
    PDFActionControl* m_actions = nullptr;
    App::SmartBitmap m_picture;
};

} // namespace Zelk::Gui

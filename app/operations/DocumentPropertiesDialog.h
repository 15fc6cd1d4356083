#pragma once

// DocumentPropertiesDialog: the document information and file facts of one document on two tabs,
// "Description" (the four editable texts, the dates and the creating application) and
// "Advanced" (producer, version, location, size, first page size and page count). OK hands the
// edits to the PropertiesModel, which writes them when any changed; Cancel writes nothing. The
// pages belong to the notebook, the document is borrowed.
#include <utility>

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/operations/core/PropertiesModel.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::Gui {

class DocumentPropertiesDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 4801;
    static constexpr int kTabsId = 4802;
    static constexpr int kDescriptionPageId = 4803;
    static constexpr int kAdvancedPageId = 4804;
    static constexpr int kOkId = 4811;
    static constexpr int kCancelId = 4810;
    static constexpr int kFileNameId = 4860;
    static constexpr int kTitleId = 4861;
    static constexpr int kAuthorId = 4862;
    static constexpr int kSubjectId = 4863;
    static constexpr int kKeywordsId = 4864;
    static constexpr int kCreatedId = 4865;
    static constexpr int kModifiedId = 4866;
    static constexpr int kApplicationId = 4867;
    static constexpr int kProducerId = 4910;
    static constexpr int kVersionId = 4911;
    static constexpr int kLocationId = 4912;
    static constexpr int kFileSizeId = 4913;
    static constexpr int kPageSizeId = 4914;
    static constexpr int kTaggedId = 4915;
    static constexpr int kPageCountId = 4916;
    static constexpr int kFastWebViewId = 4917;
    static constexpr uint16_t kHeaderPicture = 4918;

    // editable: whether the four texts may be changed (the document's permission).
    DocumentPropertiesDialog(bool editable, App::PDFDocument& document, wxWindow* parent);

    wxNotebook* GetTabs() const { return m_tabs; }
    const App::PropertiesModel& GetModel() const { return m_model; }

private:
    wxPanel* MakeDescriptionPage();
    wxPanel* MakeAdvancedPage();
    // A page whose header picture is drawn at its top left, above the file name; the grid of its
    // rows.
    std::pair<wxPanel*, wxFlexGridSizer*> MakePage(int id);
    void OnOk();

    App::PropertiesModel m_model;
    App::SmartBitmap m_header;
    wxNotebook* m_tabs = nullptr;
    wxTextCtrl* m_edits[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Runs the dialog modally for the document.
void RunDocumentProperties(bool editable, App::PDFDocument& document, wxWindow* parent);

} // namespace Zelk::Gui

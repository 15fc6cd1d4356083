#pragma once

// PrintDialog: where the user picks the printer, the paper and the pages to print, watches the
// preview of the printed sheets and confirms. Built in code; every control keeps its number as
// its window id. The state lives in PrintDialogModel (printers of the catalogue, paper, options);
// this window shows it, and the preview panel (DialogView) lays the chosen pages on the chosen
// paper. A 200 ms timer follows the printer choice and the paper while the dialog is open. The
// document and the catalogue are borrowed and outlive the dialog.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <cstdint>
#include <vector>

#include "app/operations/core/PrintDialogModel.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/timers/Timer.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {
class RangeEdit;
}

namespace Zelk::Gui {

class DialogView;

class PrintDialog final : public App::SkinDialog, public App::TimerEventHandler
{
public:
    static constexpr int kTemplateId = 5100;
    static constexpr int kPrintId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kPrinterListId = 1136;
    static constexpr int kPropertiesId = 1025;
    static constexpr int kStatusId = 1099;
    static constexpr int kPaperSizeId = 1137;
    static constexpr int kPaperSourceId = 1138;
    static constexpr int kPortraitId = 1056;
    static constexpr int kLandscapeId = 1057;
    static constexpr int kCopiesId = 1154;
    static constexpr int kCollateId = 1041;
    static constexpr int kPrintToFileId = 5128;
    static constexpr int kPrintAsBlackId = 5129;
    static constexpr int kAllId = 5112;
    static constexpr int kCurrentViewId = 5113;
    static constexpr int kCurrentPageId = 5114;
    static constexpr int kPagesId = 5115;
    static constexpr int kRangeTextId = 5118;
    static constexpr int kSubsetId = 5119;
    static constexpr int kReverseId = 5117;
    static constexpr int kScalingId = 5133;
    static constexpr int kAutoRotateId = 5126;
    static constexpr int kPaperByPageSizeId = 5127;
    static constexpr int kCounterId = 5148;
    // The preview's place in the client area.
    static constexpr int kPreviewX = 275;
    static constexpr int kPreviewY = 219;
    static constexpr int kPreviewWidth = 214;
    static constexpr int kPreviewHeight = 271;
    // The legend's first sample square; the next two lie 23 and 46 pixels below.
    static constexpr int kLegendX = 396;
    static constexpr int kLegendY = 120;
    static constexpr int kLegendSide = 18;

    // The document's pages (null: nothing can be printed), the document window's current page
    // (1-based) and the printers to offer.
    PrintDialog(wxWindow* parent, Zelk::Document* document, int32_t currentPage,
                App::PrinterCatalogue& catalogue);
    ~PrintDialog() override;

    // Runs the dialog with its timer: wxID_OK after a confirmed Print, wxID_CANCEL otherwise.
    int ShowModal() override;

    // What the printing reads: as the last Print confirmed them, else the initial values.
    const App::PrintOptions& GetOptions() const { return m_model.GetOptions(); }
    const App::PrintSettings& GetSettings() const { return m_model.GetSettings(); }
    App::PrintDialogModel& GetModel() { return m_model; }
    // Null when the preview could not be made.
    DialogView* GetPreview() const { return m_preview; }

    // The preview's sheet in its pixels: the chosen paper (or the page, by page size) of the
    // page now previewed; (0, 0) without a document.
    Extent ComputePaperSize() const;
    // The counter under the preview for the 1-based position within the previewed pages.
    void ShowPreviewPosition(int32_t position);
    // The tick: follows the printer choice, the paper-by-page-size box and the paper size.
    void OnTimer(App::Timer& timer) override;

private:
    void BuildControls();
    void ShowPrinter();
    App::PrintRangeMode CheckedRangeMode() const;
    void OnRangeMode(App::PrintRangeMode mode);
    void CollectRangesForPreview();
    void OnAutoRotate();
    void OnPaperByPageSize();
    void OnOrientation();
    void OnProperties();
    void OnPrint();
    void OnPaint(wxPaintEvent& event);

    Zelk::Document* m_document;
    int32_t m_currentPage;
    App::PrintDialogModel m_model;
    App::Timer m_timer{this};
    DialogView* m_preview = nullptr;
    wxChoice* m_printers = nullptr;
    wxStaticText* m_status = nullptr;
    wxChoice* m_paperSize = nullptr;
    wxChoice* m_paperSource = nullptr;
    wxRadioButton* m_portrait = nullptr;
    wxRadioButton* m_landscape = nullptr;
    wxSpinCtrl* m_copies = nullptr;
    wxCheckBox* m_collate = nullptr;
    wxCheckBox* m_printToFile = nullptr;
    wxCheckBox* m_printAsBlack = nullptr;
    wxRadioButton* m_rangeModes[4] = {};
    App::RangeEdit* m_rangeText = nullptr;
    wxChoice* m_subset = nullptr;
    wxCheckBox* m_reverse = nullptr;
    wxChoice* m_scaling = nullptr;
    wxCheckBox* m_autoRotate = nullptr;
    wxCheckBox* m_paperByPageSize = nullptr;
    wxStaticText* m_counter = nullptr;
};

} // namespace Zelk::Gui

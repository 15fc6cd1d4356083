/*
 * Lays out the print dialog in fixed pixels and keeps its controls, the printer model and a live
 * preview in step. Page choices reach the preview as page ranges, paper choices as a sheet size
 * from ComputePaperSize. The controls are built before the preview exists, so the handlers test
 * m_preview. While the dialog is modal, a timer picks up a newly chosen printer and refreshes the
 * sheet. Print copies the controls into the model, which decides whether the dialog may close.
 */
#include "app/operations/PrintDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>

#include <algorithm>

#include "app/shell/controls/RangeEdit.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/view/DialogView.h"
#include "app/view/core/PreviewCore.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kTitleText = 5162;
constexpr uint32_t kPageWordText = 45;
constexpr uint32_t kOfWordText = 42;
constexpr int kClientWidth = 500;
constexpr int kClientHeight = 572;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

// Splits a value laid out as 0xAARRGGBB: 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128.
// The top byte needs no mask, since shifting an unsigned value fills with zeros.
wxColour Argb(uint32_t argb)
{
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

} // namespace

PrintDialog::PrintDialog(wxWindow* parent, Zelk::Document* document, int32_t currentPage,
                         App::PrinterCatalogue& catalogue)
    : App::SkinDialog(parent, kTemplateId, Text(kTitleText), wxSize(kClientWidth, kClientHeight)),
      m_document(document), m_currentPage(currentPage), m_model(catalogue)
{
    BuildControls();
    // Escape now acts as the button with this id, whose handler ends the dialog with wxID_CANCEL.
    SetEscapeId(kCancelId);

    // The preview over the document, its sheet the paper of the page it shows first.
    m_preview =
        new DialogView(this, document, wxPoint(kPreviewX, kPreviewY), wxSize(kPreviewWidth, kPreviewHeight));
    PreviewCore& preview = m_preview->GetCore();
    preview.SetPageChangedHandler([this](int32_t position) { ShowPreviewPosition(position); });
    preview.InitialUpdate();
    preview.SetFixedPageSize(ComputePaperSize());

    // SetValue on a radio button or check box raises no event, so the handlers are called by hand
    // below. Each control is set before its handler runs, because the handlers read the state back
    // from the controls.
    m_rangeModes[0]->SetValue(true);
    OnRangeMode(App::PrintRangeMode::All);
    m_autoRotate->SetValue(true);
    m_paperByPageSize->SetValue(true);
    OnPaperByPageSize();
    OnAutoRotate();
    m_scaling->Disable();
    ShowPreviewPosition(1);
    UpdateFonts();
    // The longest caption of the left column fits it a size smaller.
    wxFont smaller = m_paperByPageSize->GetFont();
    // A 10-point font becomes 8.5 points; the fractional calls keep the half.
    smaller.SetFractionalPointSize(smaller.GetFractionalPointSize() * 0.85);
    m_paperByPageSize->SetFont(smaller);
    CentreOnParent();
}

// ShowModal makes the same call after its modal loop, but an exception out of that loop would skip
// it; the destructor covers that path.
PrintDialog::~PrintDialog()
{
    m_timer.Start(0);
}

// Creates every control except the preview. Each is a child of the dialog, which destroys it, so
// the raw pointers are never deleted here. The model must already hold its printers and settings,
// as they fill the lists and set the first orientation.
void PrintDialog::BuildControls()
{
    const auto group = [this](int id, const wxString& caption, int x, int y, int w, int h) {
        new wxStaticBox(this, id, caption, wxPoint(x, y), wxSize(w, h));
    };
    const auto label = [this](int id, const wxString& caption, int x, int y, int w) {
        return new wxStaticText(this, id, caption, wxPoint(x, y), wxSize(w, -1));
    };
    const auto check = [this](int id, uint32_t text, int x, int y, int w) {
        return new wxCheckBox(this, id, Text(text), wxPoint(x, y), wxSize(w, -1));
    };

    // The printer.
    group(5105, Text(5144), 10, 4, 255, 94);
    label(5106, Text(5165), 20, 30, 50);
    m_printers = new wxChoice(this, kPrinterListId, wxPoint(72, 24), wxSize(183, -1));
    // Entries follow the model's order, so a position in the list is also the printer's index. No
    // handler is bound to this list: OnTimer reads its selection.
    for (const App::PrinterInfo& printer : m_model.GetPrinters())
        m_printers->Append(wxString::FromUTF8(printer.name));
    if (m_model.GetChosenPrinter() >= 0)
        m_printers->SetSelection(m_model.GetChosenPrinter());
    label(5107, Text(5166), 20, 66, 50);
    m_status = label(kStatusId, "Ready", 72, 66, 100);
    auto* properties = new wxButton(this, kPropertiesId, Text(5167), wxPoint(172, 58), wxSize(84, 30));
    properties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProperties(); });

    // The pages.
    group(5111, Text(5148), 10, 104, 255, 176);
    const uint32_t modeTexts[] = {5149, 5150, 5164, 5163};
    // The order of the ids and texts must be that of PrintRangeMode, since the loop index is cast
    // to the mode here and again in CheckedRangeMode.
    const int modeIds[] = {kAllId, kCurrentViewId, kCurrentPageId, kPagesId};
    for (int i = 0; i < 4; ++i) {
        // Only the first button carries wxRB_GROUP; the next three join its group. They stand 24
        // pixels apart, at 126, 150, 174 and 198. The last is just 70 wide, ending at 90, because
        // the range box starts at 92 on the same row.
        m_rangeModes[i] = new wxRadioButton(this, modeIds[i], Text(modeTexts[i]), wxPoint(20, 126 + 24 * i),
                                            wxSize(i == 3 ? 70 : 200, -1), i == 0 ? wxRB_GROUP : 0);
        const auto mode = static_cast<App::PrintRangeMode>(i);
        m_rangeModes[i]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) {
            OnRangeMode(mode);
            // Pages chosen: the box has the keyboard, its text selected, so that typed pages replace it.
            if (mode == App::PrintRangeMode::Pages) {
                m_rangeText->SetFocus();
                m_rangeText->SelectAll();
            }
        });
    }
    m_rangeText = new App::RangeEdit(this, kRangeTextId, wxString(), wxPoint(92, 194), wxSize(163, -1));
    m_rangeText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { CollectRangesForPreview(); });
    label(5116, Text(5153), 20, 232, 70);
    m_subset = new wxChoice(this, kSubsetId, wxPoint(92, 226), wxSize(163, -1));
    // OnPrint stores the position in this list as pageSubset, so the order matters: text 1347 is
    // subset 1 and text 1346 is subset 2.
    for (uint32_t item : {1345u, 1347u, 1346u})
        m_subset->Append(Text(item));
    m_subset->SetSelection(0);
    m_reverse = check(kReverseId, 5154, 20, 256, 230);
    m_reverse->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_preview)
            m_preview->GetCore().SetReversePages(m_reverse->GetValue());
    });

    // The page handling and the paper.
    group(5120, Text(5156), 10, 286, 255, 220);
    label(5123, Text(5157), 20, 312, 70);
    m_copies =
        new wxSpinCtrl(this, kCopiesId, "1", wxPoint(80, 306), wxSize(106, -1), wxSP_ARROW_KEYS, 1, 999, 1);
    m_collate = new wxCheckBox(this, kCollateId, Text(5158), wxPoint(190, 310), wxSize(72, -1));
    m_collate->SetValue(true);
    label(5124, Text(5159), 20, 344, 90);
    m_scaling = new wxChoice(this, kScalingId, wxPoint(112, 338), wxSize(143, -1));
    for (uint32_t item : {5134u, 5138u, 5139u, 5140u, 5141u, 5142u, 5143u})
        m_scaling->Append(Text(item));
    // Position 2 is the third entry, text 5139; the constructor then disables the list, so the
    // user cannot change it.
    m_scaling->SetSelection(2);
    m_autoRotate = check(kAutoRotateId, 5160, 16, 374, 248);
    m_autoRotate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoRotate(); });
    m_paperByPageSize = check(kPaperByPageSizeId, 5161, 16, 398, 248);
    m_paperByPageSize->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnPaperByPageSize(); });
    m_paperSize = new wxChoice(this, kPaperSizeId, wxPoint(20, 428), wxSize(235, -1));
    m_paperSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Nothing selected is -1, which would become a huge index when cast to size_t; it counts
        // as the first medium instead.
        m_model.ChooseMedium(static_cast<size_t>(std::max(0, m_paperSize->GetSelection())));
        if (m_preview)
            m_preview->GetCore().SetFixedPageSize(ComputePaperSize());
    });
    // The scheduler picks the tray: the source list offers its automatic choice only.
    m_paperSource = new wxChoice(this, kPaperSourceId, wxPoint(20, 464), wxSize(235, -1));
    m_paperSource->Append("Automatically Select");
    m_paperSource->SetSelection(0);

    group(5156, "Orientation", 10, 510, 255, 52);
    // A second wxRB_GROUP starts a new group, so that choosing an orientation does not clear the
    // page choice above.
    m_portrait =
        new wxRadioButton(this, kPortraitId, "Portrait", wxPoint(20, 532), wxSize(100, -1), wxRB_GROUP);
    m_landscape = new wxRadioButton(this, kLandscapeId, "Landscape", wxPoint(130, 532), wxSize(120, -1));
    (m_model.GetSettings().orientation == App::PrintOrientation::Landscape ? m_landscape : m_portrait)
        ->SetValue(true);
    for (wxRadioButton* button : {m_portrait, m_landscape})
        button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnOrientation(); });

    // The options.
    group(5132, Text(5145), 275, 4, 214, 74);
    m_printToFile = check(kPrintToFileId, 5146, 285, 26, 200);
    m_printAsBlack = check(kPrintAsBlackId, 5147, 285, 50, 200);
    m_printAsBlack->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_preview)
            m_preview->GetCore().SetPrintAsBlack(m_printAsBlack->GetValue());
    });

    // The legend of the preview's marks (its samples are painted) and the preview's frame.
    group(5157, "Preview Legend", 275, 98, 214, 96);
    // Each label sits one pixel below the top of its painted square: OnPaint draws the squares at
    // kLegendY, kLegendY + 23 and kLegendY + 46. Move the two together.
    label(5158, "Paper Border", 285, kLegendY + 1, 105);
    label(5159, "Blank area", 285, kLegendY + 24, 105);
    label(5160, "Outside the paper", 285, kLegendY + 47, 105);
    group(5130, Text(5155), 270, 198, 224, 320);
    // Without wxST_NO_AUTORESIZE the control would shrink to each new text and the counter would
    // no longer be centred under the preview.
    m_counter =
        new wxStaticText(this, kCounterId, wxString(), wxPoint(kPreviewX, kPreviewY + kPreviewHeight + 4),
                         wxSize(kPreviewWidth, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);

    auto* print = new wxButton(this, kPrintId, Text(5162), wxPoint(318, 530), wxSize(82, 32));
    print->SetDefault();
    print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); });
    auto* cancel = new wxButton(this, kCancelId, Text(301), wxPoint(407, 530), wxSize(82, 32));
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });

    // Comes after the controls because it fills the status, the paper list and the print-to-file
    // box, all of which must exist.
    ShowPrinter();
    Bind(wxEVT_PAINT, &PrintDialog::OnPaint, this);
}

// The timer is started before the base call because that call returns only when the dialog has
// ended. The result is kept so that the timer can be reset before returning.
int PrintDialog::ShowModal()
{
    m_timer.Start(200);
    const int result = SkinDialog::ShowModal();
    m_timer.Start(0);
    return result;
}

// Carries the chosen printer's status and media into the controls. The paper list is refilled in
// the order of the media, so its positions serve as indexes for ChooseMedium. Setting the
// selection raises no event and thus does not choose a medium again.
void PrintDialog::ShowPrinter()
{
    m_status->SetLabel(wxString::FromUTF8(m_model.GetStatusText()));
    m_paperSize->Clear();
    const App::PrintSettings& settings = m_model.GetSettings();
    for (size_t i = 0; i < m_model.GetMedia().size(); ++i) {
        const App::PrinterMedium& medium = m_model.GetMedia()[i];
        const std::optional<App::PaperInfo> paper = App::FindPaper(medium.paperCode);
        // A paper code that FindPaper knows gives the readable name; otherwise the medium's own
        // name is shown.
        m_paperSize->Append(wxString::FromUTF8(paper ? std::string(paper->name) : medium.name));
        if (medium.name == settings.mediaName)
            m_paperSize->SetSelection(static_cast<int>(i));
    }
    // Without a printer only a file can be printed to.
    if (m_model.IsPrintToFileForced()) {
        m_printToFile->SetValue(true);
        m_printToFile->Disable();
    }
}

// The sheet size in pixels for the page the preview shows, worked out from the print settings, the
// paper-by-page-size box and the page's size, rotation and scale. Without a document, preview,
// pages or a loadable page it is 0 by 0.
Extent PrintDialog::ComputePaperSize() const
{
    if (!m_document || !m_preview || m_document->GetPageCount() == 0)
        return {0.0f, 0.0f};
    PreviewCore& preview = m_preview->GetCore();
    // The current page is a position in the previewed ranges, counted from 1; a lower value is
    // taken as 1. The index that comes back counts from 0 and is clamped, so that PageAt gets an
    // index inside the document.
    const int32_t index = preview.GetRangePage(std::max(1, preview.GetCurrentPage()));
    const int32_t pageIndex = std::clamp(index, 0, m_document->GetPageCount() - 1);
    Page* page = m_document->GetPageList().PageAt(pageIndex);
    if (!page)
        return {0.0f, 0.0f};
    App::PreviewPageMetrics metrics;
    const Extent box = page->GetPageBoxSize();
    metrics.cropWidth = box.width;
    metrics.cropHeight = box.height;
    metrics.rotation = page->GetRotation();
    metrics.userUnit = 1.0 / (page->GetUnitScaleInch() * 72.0);
    const Extent scale = m_preview->GetDeviceScale(pageIndex);
    metrics.scaleX = scale.width;
    metrics.scaleY = scale.height;
    const App::PreviewPaperPixels pixels =
        App::ComputePreviewPaperSize(m_model.GetSettings(), m_paperByPageSize->GetValue(), metrics);
    return {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
}

// Writes the counter under the preview. The position counts from 1 within the previewed pages,
// while the index counts from 0 within the document: index 3 at position 2 is passed on as page 4
// at position 2.
void PrintDialog::ShowPreviewPosition(int32_t position)
{
    if (!m_preview || !m_counter)
        return;
    const PreviewCore& preview = m_preview->GetCore();
    const int32_t index = preview.GetRangePage(position);
    const std::string text = App::FormatPreviewCounter(
        preview.GetPageLabel(index + 1), index + 1, position, preview.GetRangesPageCount(),
        Text(kPageWordText).utf8_string(), Text(kOfWordText).utf8_string());
    m_counter->SetLabel(wxString::FromUTF8(text));
}

void PrintDialog::OnTimer(App::Timer&)
{
    // The printer's state and media are read again only when another printer was chosen.
    if (m_model.ChoosePrinter(m_printers->GetSelection()))
        ShowPrinter();
    // Sets the paper list's enabled state again on every tick, so it follows the check box even
    // after ShowPrinter has refilled the list.
    OnPaperByPageSize();
    // The preview lays itself out again only when the size changed.
    if (m_preview)
        m_preview->GetCore().SetFixedPageSize(ComputePaperSize());
}

// The page choice is kept only in the radio buttons; with none set, it is all pages.
App::PrintRangeMode PrintDialog::CheckedRangeMode() const
{
    for (int i = 0; i < 4; ++i)
        if (m_rangeModes[i]->GetValue())
            return static_cast<App::PrintRangeMode>(i);
    return App::PrintRangeMode::All;
}

// Applies a page choice: ChooseRangeMode says which controls are enabled and whether the range box
// gets a new text. The previewed page count is read first, so it is still that of the ranges shown
// before this choice.
void PrintDialog::OnRangeMode(App::PrintRangeMode mode)
{
    const int32_t pageCount = m_document ? m_document->GetPageCount() : 0;
    const int32_t shown = m_preview ? m_preview->GetCore().GetRangesPageCount() : 0;
    const App::RangeModeControls controls =
        App::ChooseRangeMode(mode, App::ToU16String(m_rangeText->GetValue()), pageCount, shown);
    m_rangeText->Enable(controls.rangeBoxEnabled);
    m_reverse->Enable(controls.orderEnabled);
    m_subset->Enable(controls.orderEnabled);
    // ChangeValue raises no wxEVT_TEXT, as SetValue would, so the ranges are collected once, by
    // the call below.
    if (controls.filledRangeText)
        m_rangeText->ChangeValue(App::ToWxString(*controls.filledRangeText));
    CollectRangesForPreview();
}

// Sends the chosen pages to the preview. It reads the mode from the radio buttons, so the right
// one must be set before the call. When CollectPageRanges fails, the preview keeps its last
// ranges.
void PrintDialog::CollectRangesForPreview()
{
    std::vector<App::PageRange> ranges;
    const int32_t pageCount = m_document ? m_document->GetPageCount() : 0;
    if (m_preview && App::CollectPageRanges(CheckedRangeMode(), App::ToU16String(m_rangeText->GetValue()),
                                            pageCount, m_currentPage, ranges))
        m_preview->GetCore().SetPreviewRanges(ranges);
}

// Switches between the two fit-to-paper zoom modes, passing the sheet size computed afresh.
void PrintDialog::OnAutoRotate()
{
    if (m_preview)
        m_preview->GetCore().SetPreviewZoomMode(m_autoRotate->GetValue() ? PagesView::kZoomFitPaperTurned
                                                                         : PagesView::kZoomFitPaper,
                                                ComputePaperSize());
}

void PrintDialog::OnPaperByPageSize()
{
    m_paperSize->Enable(!m_paperByPageSize->GetValue());
}

void PrintDialog::OnOrientation()
{
    // Writes straight into the model's settings, which ComputePaperSize reads below; the order of
    // the two steps matters.
    m_model.GetSettings().orientation =
        m_landscape->GetValue() ? App::PrintOrientation::Landscape : App::PrintOrientation::Portrait;
    OnPaperByPageSize();
    if (m_preview)
        m_preview->GetCore().SetFixedPageSize(ComputePaperSize());
}

void PrintDialog::OnProperties()
{
    // No driver dialog exists: what the scheduler says of the queue, read only.
    const int32_t chosen = m_model.GetChosenPrinter();
    // A negative index means no printer is chosen; it must be caught before the cast to size_t
    // below.
    if (chosen < 0)
        return;
    const App::PrinterInfo& printer = m_model.GetPrinters()[static_cast<size_t>(chosen)];
    wxMessageDialog box(
        this, wxString::FromUTF8(printer.makeAndModel + "\n" + printer.location + "\n" + printer.deviceUri),
        wxString::FromUTF8(printer.name), wxOK | wxCENTRE);
    box.ShowModal();
}

void PrintDialog::OnPrint()
{
    // The choices go in before Confirm, and a refusal leaves them in the model; the next press
    // overwrites them. Copies and collation are stored only once Confirm has accepted.
    App::PrintChoices& choices = m_model.GetChoices();
    choices.printToFile = m_printToFile->GetValue();
    choices.printAsBlack = m_printAsBlack->GetValue();
    choices.rangeMode = CheckedRangeMode();
    choices.rangeText = App::ToU16String(m_rangeText->GetValue());
    choices.pageSubset = std::max(0, m_subset->GetSelection());
    choices.reversePages = m_reverse->GetValue();
    choices.autoRotateAndCenter = m_autoRotate->GetValue();
    choices.paperByPageSize = m_paperByPageSize->GetValue();
    // A range text that gives no page keeps the dialog open, without a word.
    if (!m_model.Confirm(m_document ? m_document->GetPageCount() : 0, m_currentPage))
        return;
    App::PrintSettings& settings = m_model.GetSettings();
    settings.copies = m_copies->GetValue();
    settings.collate = m_collate->GetValue();
    EndModal(wxID_OK);
}

void PrintDialog::OnPaint(wxPaintEvent&)
{
    // A paint handler must create its wxPaintDC even if it then draws nothing. The context is
    // declared after it and so is destroyed first, while the device is still there.
    wxPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
    if (!context)
        return;
    const double side = kLegendSide;
    const double x = kLegendX;
    // The paper border: a line through the middle of the first square.
    double y = kLegendY;
    context->SetPen(wxPen(Argb(PreviewCore::kPaperBorderColour), 1));
    // Half a pixel down puts the one-pixel line on the middle of a pixel row when the side is
    // even: with a side of 16 and y at 100, it runs at 108.5 and fills row 108 alone.
    context->StrokeLine(x, y + side / 2 + 0.5, x + side, y + side / 2 + 0.5);
    context->SetPen(*wxTRANSPARENT_PEN);
    // The blank sheet and the page parts outside it: white under each tint.
    for (const uint32_t tint : {PreviewCore::kBlankAreaColour, PreviewCore::kOutsidePaperColour}) {
        y += 23;
        context->SetBrush(*wxWHITE_BRUSH);
        context->DrawRectangle(x, y, side, side);
        // The tint goes over the white square just drawn, so a tint that is partly transparent
        // does not mix with the dialog's own background.
        context->SetBrush(wxBrush(Argb(tint)));
        context->DrawRectangle(x, y, side, side);
    }
}

} // namespace Zelk::Gui

#include "app/operations/SignDlg.h"

#include <algorithm>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/operations/DialogTexts.h"
#include "app/operations/NewDigitalIDDialog.h"
#include "app/shell/images/EnginePicture.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/images/Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/syntax/PDFDate.h"

namespace Zelk::Gui {

namespace {

// The window's first size; its sizers then fit it to its controls.
const wxSize kStartSize(320, 200);
constexpr uint32_t kTitleText = 6031;
constexpr uint32_t kRefreshText = 6033;
constexpr uint32_t kNewIdText = 6035;
constexpr uint32_t kFirstReasonText = 6037;
constexpr uint32_t kReasonCount = 6;
// The preview's size in pixels.
constexpr int kPreviewWidth = 340;
constexpr int kPreviewHeight = 200;
// Device pixels per unit of the emblem, its scale, and its place: 35 pixels from the left, its
// foot 13 pixels above the text band, and at least 8 pixels below the top.
constexpr float kDeviceUnits = 0.75f;
constexpr float kEmblemPercent = 80.0f;
constexpr float kEmblemLeft = 35.0f;
constexpr float kEmblemFoot = 13.0f;
constexpr float kEmblemTop = 8.0f;
constexpr float kEmblemRaise = 30.0f;

// The emblem drawn on a transparent picture of the size.
wxBitmap DrawArtwork(RasterImage& artwork, const wxSize& size)
{
    const std::shared_ptr<XObject> form = artwork.GetXObject();
    std::shared_ptr<Image> pixels = Image::CreateBlank(size.x, size.y);
    if (!form || !pixels || !pixels->HasBitmap())
        return wxBitmap();
    {
        CairoCanvas canvas(pixels);
        canvas.MatrixRef() = Matrix(kDeviceUnits, 0.0f, 0.0f, kDeviceUnits, 0.0f, 0.0f);
        // The form's space is upright; the picture's rows run down. Scaled and turned over, the
        // form is moved so that its box's foot-left corner lands at its place.
        Rectangle box = form->GetBBox();
        box.Normalize();
        // The emblem stands raised in its form, above the box's top.
        box.y2 += kEmblemRaise;
        // 80 percent, less where the emblem would not fit above the text band.
        const float room = static_cast<float>(size.y - SignDlg::kTextBand) - kEmblemFoot - kEmblemTop;
        const float height = box.Height() * kDeviceUnits;
        const float scale = height > 0.0f ? std::clamp(room / height, 0.0f, kEmblemPercent / 100.0f)
                                          : kEmblemPercent / 100.0f;
        Matrix& placement = artwork.GetState().ctm;
        placement.SetIdentity();
        placement.ScalePercentXY(scale * 100.0f, scale * 100.0f, false);
        placement.Mirror(false, true, false);
        placement.Translate(kEmblemLeft / kDeviceUnits - box.x1 * scale,
                            (static_cast<float>(size.y - SignDlg::kTextBand) - kEmblemFoot) / kDeviceUnits +
                                box.y1 * scale,
                            false);
        DrawContext context;
        context.canvas = &canvas;
        context.cull = box;
        artwork.Draw(context);
    }
    const wxImage image = App::ToWxImage(*pixels);
    return wxBitmap(image);
}

} // namespace

SignDlg::SignDlg(Document* document, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, UiCaption(kTitleText), kStartSize), m_document(document)
{
    if (m_document) {
        try {
            m_artwork = m_document->GetPredefinedAppStreams().GetSignatureForm();
        } catch (const std::exception&) {
            // The preview shows its text alone.
        }
    }

    auto* grid = new wxFlexGridSizer(3, wxSize(8, 8));
    grid->AddGrowableCol(1, 1);
    m_ids = new wxChoice(this, kIdListId);
    grid->Add(new wxStaticText(this, 5975, UiCaption(6005)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_ids, 1, wxEXPAND);
    grid->Add(new wxButton(this, kInfoId, UiCaption(6007)));
    m_reasons = new wxChoice(this, kReasonListId);
    grid->Add(new wxStaticText(this, 6004, UiCaption(6006)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_reasons, 1, wxEXPAND);
    grid->AddSpacer(0);

    m_preview = new wxPanel(this, kPreviewId, wxDefaultPosition, wxSize(kPreviewWidth, kPreviewHeight),
                            wxBORDER_SUNKEN);
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_preview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(m_preview);
        DrawPreview(dc, m_preview->GetClientSize());
    });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* sign = new wxButton(this, wxID_OK, UiCaption(6008));
    sign->SetDefault();
    buttons->Add(sign);
    buttons->Add(new wxButton(this, wxID_CANCEL, UiCaption(6009)), 0, wxLEFT, 8);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, 10);
    column->Add(m_preview, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);

    FillIdList();
    for (uint32_t reason = 0; reason < kReasonCount; ++reason)
        m_reasons->Append(UiCaption(kFirstReasonText + reason));
    m_reasons->SetSelection(0);

    m_ids->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnIdChosen(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { m_certs.GetStore().ShowCertificate(m_ids->GetSelection(), this); },
        kInfoId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSign(); }, wxID_OK);
    SetSizerAndFit(column);
    UpdateFonts();
    Layout();
    Fit();
    CentreOnParent();
}

SignDlg::~SignDlg() = default;

App::Store::Certificate* SignDlg::GetSelectedCertificate() const
{
    return m_certs.GetStore().GetAt(m_chosen);
}

void SignDlg::FillIdList()
{
    App::Store& store = m_certs.GetStore();
    m_ids->Clear();
    for (int32_t index = 0; index < store.GetCount(); ++index)
        m_ids->Append(wxString::FromUTF8(store.GetName(index).ToUtf8()));
    if (store.GetCount() == 0) {
        bool made = false;
        try {
            made = m_certs.CreateTestCertificate();
        } catch (const std::exception&) {
            // No data folder: only the command items are offered.
        }
        // The test ID counts once it is in the store, even where its file could not be written.
        if (made || store.GetCount() > 0)
            m_ids->Append(wxString::FromUTF8(store.GetName(store.GetCount() - 1).ToUtf8()));
    }
    m_ids->Append(UiCaption(kRefreshText));
    m_ids->Append(UiCaption(kNewIdText));
    const int count = static_cast<int>(m_ids->GetCount());
    m_ids->SetSelection(count >= 3 ? count - 3 : count - 1);
}

void SignDlg::OnIdChosen()
{
    const int count = static_cast<int>(m_ids->GetCount());
    const int chosen = m_ids->GetSelection();
    if (chosen == count - 1) {
        // Run over this dialog rather than in its place: a hidden modal dialog ends its loop.
        NewDigitalIDDialog dialog(m_certs, this);
        dialog.ShowModal();
        FillIdList();
    } else if (chosen == count - 2) {
        m_certs.GetStore().Reload();
        FillIdList();
    }
    m_preview->Refresh(true);
    m_preview->Update();
}

wxString SignDlg::GetPreviewText() const
{
    const CUString name = m_certs.GetStore().GetName(m_ids->GetSelection());
    return "Signed by: " + wxString::FromUTF8(name.ToUtf8()) +
           "\nDate: " + wxString::FromUTF8(PDFDate().ToDisplayString().GetData());
}

void SignDlg::DrawPreview(wxDC& dc, const wxSize& size)
{
    dc.SetBackground(wxBrush(m_preview->GetBackgroundColour()));
    dc.Clear();
    if (m_artwork) {
        const wxBitmap emblem = DrawArtwork(*m_artwork, size);
        if (emblem.IsOk())
            dc.DrawBitmap(emblem, 0, 0, true);
    }
    dc.SetFont(m_preview->GetFont());
    dc.SetTextForeground(m_preview->GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxRect band(0, std::max(0, size.y - kTextBand), size.x, std::min(size.y, kTextBand));
    dc.DrawLabel(GetPreviewText(), band, wxALIGN_CENTER);
}

void SignDlg::OnSign()
{
    m_chosen = m_ids->GetSelection();
    m_reason = FromWx(m_reasons->GetStringSelection());
    m_signer = FromWx(m_ids->GetStringSelection());
    EndModal(wxID_OK);
}

} // namespace Zelk::Gui

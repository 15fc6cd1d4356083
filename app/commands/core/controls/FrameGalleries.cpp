/*
 * Keeps the ribbon's five item sets filled and in step with the annotation colour and the active
 * document's fonts. CreateGalleries fills four sets at once, but for the faces it only stores a
 * function that yields the catalogue. While that function is held, the face set is pending:
 * FillFaces runs it on the first request for the set, and UpdateDocumentFonts merely leaves a flag
 * that FillFaces honours afterwards. A stamp click goes from the gallery control to the active
 * view's tool and then to the action store.
 */
#include "app/commands/core/controls/FrameGalleries.h"

#include <algorithm>
#include <utility>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk::App {

namespace {

FrameGalleries* s_frameGalleries = nullptr;

constexpr uint32_t kStampToolCommand = 2417;

} // namespace

std::vector<DocumentFontRecord> DocumentFontRecordsOf(const Zelk::Document& document)
{
    std::vector<DocumentFontRecord> records;
    for (const auto& [number, font] : document.GetFontResources()) {
        if (!font)
            continue;
        DocumentFontRecord record;
        record.fontName = font->GetDisplayName();
        record.kind = static_cast<int32_t>(font->GetFontKind());
        const auto& descriptor = font->GetDescriptor();
        // A font without a descriptor counts as one whose program is not in the document.
        record.overlay = !descriptor || !descriptor->IsProgramInDocument();
        records.push_back(std::move(record));
    }
    // Stable, so fonts of equal name keep the order of the font map; UpdateDocumentFontItems keeps
    // the first record of each face and so depends on this order.
    std::stable_sort(records.begin(), records.end(),
                     [](const DocumentFontRecord& a, const DocumentFontRecord& b) {
                         return a.fontName.View() < b.fontName.View();
                     });
    return records;
}

FrameGalleries::FrameGalleries()
    : m_colours(std::make_unique<GalleryItems>(kColorGallery, GallerySize{17, 17})),
      m_faces(std::make_unique<GalleryItems>(kFontFaceGallery, GallerySize{0, 26})),
      m_sizes(std::make_unique<GalleryItems>(kFontSizeGallery, GallerySize{0, 17})),
      m_stamps(std::make_unique<GalleryItems>(kStampGallery, GallerySize{192, 56})),
      m_penWidths(std::make_unique<GalleryItems>(kPenWidthGallery, GallerySize{0, 26}))
{
}

void FrameGalleries::CreateGalleries(FontsManager& catalogue)
{
    // Only a reference is captured, so the catalogue must live until the faces are first asked for
    // or the galleries are made anew.
    CreateGalleries([&catalogue]() -> FontsManager& { return catalogue; });
}

void FrameGalleries::FillFaces()
{
    if (!m_faceCatalogue)
        return;
    // The member is emptied before the catalogue is read. UpdateDocumentFonts below then takes its
    // direct path, and its call of GetFontFaceGalleryItems comes back here and returns at the
    // check above instead of filling twice.
    AddFontFaceItems(*m_faces, std::exchange(m_faceCatalogue, {})());
    ResetDocumentFontCount();
    if (std::exchange(m_documentFontsWanted, false))
        UpdateDocumentFonts();
}

void FrameGalleries::CreateGalleries(std::function<FontsManager&()> catalogue)
{
    // The fillers append, so a second call without this would list everything twice.
    for (GalleryItems* items :
         {m_colours.get(), m_faces.get(), m_sizes.get(), m_stamps.get(), m_penWidths.get()})
        items->RemoveAll();
    m_colours->AddLabel(u"Theme Colors");
    AddThemeColorItems(*m_colours, 0);
    m_colours->AddLabel(u"Standard Colors");
    AddStandardColorItems(*m_colours);
    // The face set stays empty from here until FillFaces runs, labels included.
    m_faceCatalogue = std::move(catalogue);
    // A wish noted for the previous set is dropped; the new set starts without document fonts
    // until the next UpdateDocumentFonts.
    m_documentFontsWanted = false;
    ResetDocumentFontCount();
    AddFontSizeItems(*m_sizes);
    AddStampItems(*m_stamps);
    AddPenWidthItems(*m_penWidths);
    // New pen-width items start in their own default colour, so the current annotation colour is
    // applied to them again.
    SetAnnotationColor(m_annotationColour);
}

GalleryItems* FrameGalleries::FindGalleryItems(int32_t id)
{
    for (GalleryItems* items :
         {m_colours.get(), m_faces.get(), m_sizes.get(), m_stamps.get(), m_penWidths.get()})
        if (items->GetId() == id) {
            // Looking up another set must not trigger the catalogue, so the faces are filled only
            // when their own id matches.
            if (items == m_faces.get())
                FillFaces();
            return items;
        }
    return nullptr;
}

void FrameGalleries::SetAnnotationColor(uint32_t colour)
{
    m_annotationColour = colour;
    for (size_t index = 0; index < m_penWidths->GetCount(); ++index)
        if (auto* pen = dynamic_cast<GalleryItemPencilWidth*>(&m_penWidths->GetAt(index)))
            pen->SetColor(colour);
}

void FrameGalleries::UpdateDocumentFonts()
{
    if (m_faceCatalogue) {
        m_documentFontsWanted = true;
        return;
    }
    DocumentView* view = GetActiveView();
    PDFDocument* document = view ? view->GetDocument() : nullptr;
    // With no view, no document or one not loaded, engine is null and the section keeps what it
    // shows.
    Zelk::Document* engine = document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
    if (engine)
        UpdateDocumentFontItems(DocumentFontRecordsOf(*engine), GetFontFaceGalleryItems());
}

bool FrameGalleries::OnStampGalleryExecute(BarControl& control)
{
    auto* gallery = dynamic_cast<GalleryStamps*>(&control);
    if (!gallery)
        return false;
    GalleryItem* item = gallery->GetSelectedItem();
    // A stamp gallery with nothing selected counts as handled, and the chosen stamp stays as it
    // was.
    if (!item)
        return true;
    // The choice is stored before the gate is asked: after a refusal the stamp remains checked and
    // chosen, but the tool is not switched and the command is not refreshed. With no active view,
    // only the tool switch is skipped.
    gallery->SetCheckedId(item->GetId());
    m_selectedStamp = static_cast<uint32_t>(item->GetId());
    if (DocumentView* view = GetActiveView()) {
        if (!view->GetPermissionGate().IsAllowed(PermissionOperation::EditStamps, true))
            return false;
        view->SetTool(true, kModeStamp);
    }
    ActionStore::Instance().Refresh(kStampToolCommand);
    return true;
}

std::optional<size_t> ComboGalleryItemOf(const GalleryItems& items, std::u16string_view text)
{
    for (size_t index = 0; index < items.GetCount(); ++index) {
        const GalleryItem& item = items.GetAt(index);
        if (!item.IsLabel() && item.GetValue() == text)
            return index;
    }
    return std::nullopt;
}

bool ChooseComboGalleryItem(XTPActionCombo& combo, const GalleryItems& items, size_t index)
{
    // The range check comes first so that GetAt is reached only with a valid index.
    if (index >= items.GetCount() || items.GetAt(index).IsLabel())
        return false;
    // The text has to be set before Execute, because the command runs with the combo's text.
    combo.SetText(items.GetAt(index).GetValue());
    combo.Execute();
    return true;
}

void SetFrameGalleries(FrameGalleries* galleries)
{
    s_frameGalleries = galleries;
}

FrameGalleries* GetFrameGalleries()
{
    return s_frameGalleries;
}

} // namespace Zelk::App

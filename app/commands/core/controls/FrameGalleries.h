#pragma once

// FrameGalleries: the main frame's part of the galleries, without a window. It owns the five item
// sets the ribbon's galleries show (colours, font faces, font sizes, stamps, pen widths), keeps the
// stamp last chosen, follows the active document's fonts and the annotation colour, and answers a
// click on the stamp gallery. The frame embeds one and registers it for the controls that look
// the sets up (SetFrameGalleries).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/commands/core/controls/Galleries.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {

class BarControl;
class FontsManager;
class XTPActionCombo;

// The font records of a document as the font gallery lists them: one per font of the document's
// font cache, ordered by name; the kind is the font's, the overlay mark is set for a font whose
// program the document does not carry.
std::vector<DocumentFontRecord> DocumentFontRecordsOf(const Zelk::Document& document);

class FrameGalleries
{
public:
    FrameGalleries();
    FrameGalleries(const FrameGalleries&) = delete;
    FrameGalleries& operator=(const FrameGalleries&) = delete;

    // Makes the five sets anew (the document-font section empty), with the faces of the catalogue.
    // The faces come the first time their set is asked for: only then is the catalogue asked for
    // (the system's is read from the disk when first asked for).
    void CreateGalleries(std::function<FontsManager&()> catalogue);
    void CreateGalleries(FontsManager& catalogue);

    GalleryItems& GetColorGalleryItems() { return *m_colours; }
    GalleryItems& GetFontFaceGalleryItems()
    {
        FillFaces();
        return *m_faces;
    }
    GalleryItems& GetFontSizeGalleryItems() { return *m_sizes; }
    GalleryItems& GetStampGalleryItems() { return *m_stamps; }
    GalleryItems& GetPenWidthGalleryItems() { return *m_penWidths; }
    // The set of the id (2395, 2397, 2398, 2416 or 2420); null for another id.
    GalleryItems* FindGalleryItems(int32_t id);

    uint32_t GetSelectedStamp() const { return m_selectedStamp; }
    // The colour every pen-width item is drawn in from now on.
    void SetAnnotationColor(uint32_t colour);
    uint32_t GetAnnotationColor() const { return m_annotationColour; }
    // The document-font section from the active view's loaded document; nothing without one. Before
    // the faces are asked for, it is only noted, and made from the view active then.
    void UpdateDocumentFonts();

    // A click on the stamp gallery: the clicked item becomes the checked one and the chosen stamp;
    // the active view, when its gate allows stamps (asking), switches to the stamp tool; then the
    // stamp command is refreshed. Whether the click was handled: a refusal leaves it unhandled,
    // as does a control that is no stamp gallery.
    bool OnStampGalleryExecute(BarControl& control);

private:
    void FillFaces();

    std::function<FontsManager&()> m_faceCatalogue;
    bool m_documentFontsWanted = false;
    std::unique_ptr<GalleryItems> m_colours;
    std::unique_ptr<GalleryItems> m_faces;
    std::unique_ptr<GalleryItems> m_sizes;
    std::unique_ptr<GalleryItems> m_stamps;
    std::unique_ptr<GalleryItems> m_penWidths;
    uint32_t m_selectedStamp = 0;
    uint32_t m_annotationColour = 0x0000FF;
};

// The item of a combo box's drop-down that its text stands for, drawn checked: the first item that
// is no label whose value is the text; nullopt for none.
std::optional<size_t> ComboGalleryItemOf(const GalleryItems& items, std::u16string_view text);
// The item of the index was chosen in the combo box's drop-down: the combo takes the item's value
// (not its caption) as its text and executes its command with it. A label, or an index outside the
// set, does nothing. Whether the combo executed.
bool ChooseComboGalleryItem(XTPActionCombo& combo, const GalleryItems& items, size_t index);

// The frame's galleries, borrowed; the frame registers them when it makes them and clears them
// when it goes. Null without a main frame.
void SetFrameGalleries(FrameGalleries* galleries);
FrameGalleries* GetFrameGalleries();

} // namespace Zelk::App

#pragma once

// The galleries' item kinds and the fixed lists the main frame fills its sets with: colours (a
// theme grid and ten standard colours), the eighteen standard stamps, the pen widths and the font
// faces (the faces of the active document above those of the system's catalogue). Colours are in
// Windows order (red in bits 0-7).
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/core/controls/GalleryItems.h"
#include "engine/objects/base/AString.h"

namespace Zelk::App {

class FontsManager;

// The gallery set ids and item sizes the main frame makes.
inline constexpr int32_t kColorGallery = 2395;
inline constexpr int32_t kFontSizeGallery = 2397;
inline constexpr int32_t kFontFaceGallery = 2398;
inline constexpr int32_t kStampGallery = 2416;
inline constexpr int32_t kPenWidthGallery = 2420;

// Each channel c becomes 255 − (p × 0.01) × (255 − c), truncated: p = 100 keeps the colour,
// smaller p is lighter. Bits 24-31 of the result are 0.
uint32_t TintColor(uint32_t colour, int32_t percent);
// Each channel c becomes c × (p × 0.01), truncated: smaller p is darker. Bits 24-31 are 0.
uint32_t ShadeColor(uint32_t colour, int32_t percent);

// A colour swatch: the id is the colour; the edge flags keep 2 pixels free above or below it, so
// that a block of rows without edges between them reads as one column.
class CGallery_Item_Font_Color : public GalleryItem
{
public:
    static constexpr int32_t kSide = 17;

    CGallery_Item_Font_Color(uint32_t colour, std::u16string name, bool topEdge, bool bottomEdge);

    uint32_t GetColor() const { return static_cast<uint32_t>(GetId()); }
    bool HasTopEdge() const { return m_topEdge; }
    bool HasBottomEdge() const { return m_bottomEdge; }
    // 17 wide; 17 high less 2 for each edge flag that is off.
    std::optional<GallerySize> GetSize() const override;

    // Where the swatch is filled in the item's rectangle: 2 pixels in from the left and right,
    // and 2 more from the top or bottom where an edge flag is on.
    GalleryRect SwatchRect(const GalleryRect& itemRect) const;

private:
    bool m_topEdge;
    bool m_bottomEdge;
};

// A standard stamp: the id is the engine's stamp index.
class GalleryItemStamp : public GalleryItem
{
public:
    GalleryItemStamp(int32_t stampIndex, std::u16string name);
};

// A pen width sample: the width in pixels, drawn in the item's colour (red at first).
class GalleryItemPencilWidth : public GalleryItem
{
public:
    explicit GalleryItemPencilWidth(int32_t width);

    int32_t GetWidth() const { return m_width; }
    uint32_t GetColor() const { return m_colour; }
    void SetColor(uint32_t colour) { m_colour = colour; }

private:
    int32_t m_width;
    uint32_t m_colour = 0x0000FF;
};

// A font size of the size combo's drop-down: the id is its place in the list (1 for the first);
// the caption shows the points, and choosing it gives the points as digits.
class GalleryItemFontSize : public GalleryItem
{
public:
    GalleryItemFontSize(int32_t id, int32_t points);

    int32_t GetPoints() const { return m_points; }
    std::u16string GetValue() const override;

private:
    int32_t m_points;
};

// The font kind codes of the font records (the engine's font kinds) and that of the system faces.
inline constexpr int32_t kSystemFontKind = 0x21;

// One font of a document as the font gallery lists it: the engine's name of the font, its kind
// and whether the overlay mark is drawn on its icon.
struct DocumentFontRecord
{
    CAString fontName;
    int32_t kind = 0;
    bool overlay = false;
};

// A font face: a face of the system catalogue (its preview face is itself) or a font of the
// document (no preview face: shown in the default face). The caption is the face without a style
// suffix.
class CGallery_Item_Font_Face : public GalleryItem
{
public:
    CGallery_Item_Font_Face(int32_t kind, CAString fontName, std::u16string previewFace, bool overlay,
                            std::u16string caption);
    // A face of the catalogue.
    static std::unique_ptr<CGallery_Item_Font_Face> FromSystemFace(const std::u16string& face);
    // A font of the document.
    static std::unique_ptr<CGallery_Item_Font_Face> FromRecord(const DocumentFontRecord& record);

    int32_t GetKind() const { return m_kind; }
    CAString GetFontName() const { return m_fontName; }
    const std::u16string& GetPreviewFace() const { return m_previewFace; }
    bool HasOverlay() const { return m_overlay; }

private:
    int32_t m_kind;
    CAString m_fontName;
    std::u16string m_previewFace;
    bool m_overlay;
};

// The icon of a font kind: 2516 (Type 1), 2515 (Type 0 and CID Type 0), 2519 (Type 3), 2512
// (multiple master), 2520 (standard), 2518 (CID TrueType), 2514 for every other code.
uint32_t FontKindIconId(int32_t kind);
inline constexpr uint32_t kFontOverlayIconId = 2530;

// The fillers: each appends to the set.
// The theme's grid: six rows of ten, white and black columns, then the theme's eight colours
// in tints and shades. Theme 0 is the only theme; another index adds nothing.
void AddThemeColorItems(GalleryItems& items, int32_t theme);
void AddStandardColorItems(GalleryItems& items);
void AddStampItems(GalleryItems& items);
void AddPenWidthItems(GalleryItems& items);
// The labels "Document Fonts" and "System Fonts", then every face of the catalogue in its order.
void AddFontFaceItems(GalleryItems& items, FontsManager& catalogue);
// The sixteen sizes "8" to "72" (`GalleryItemFontSize`), each with the next automatic id.
void AddFontSizeItems(GalleryItems& items);

// Brings the document-font section (the items between the first label and the next) to the
// records' faces: the first record of each face, in order. The section is rebuilt only when the
// number of faces or the engine name of one of them changed; otherwise the set is left as it is.
// The count of the section is one for the program (there is one font set).
void UpdateDocumentFontItems(const std::vector<DocumentFontRecord>& records, GalleryItems& items);
// The number of document fonts the section shows; ResetDocumentFontCount sets it to 0 (for a set
// made anew).
size_t GetDocumentFontCount();
void ResetDocumentFontCount();

} // namespace Zelk::App

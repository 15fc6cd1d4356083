/*
 * Builds the gallery items and fills the sets with fixed lists of colours, stamps, pen widths and
 * font sizes, and with font faces. The fillers only append, so the caller empties a set before
 * filling it again. AddFontFaceItems lays down two labels with the system faces after the second;
 * UpdateDocumentFontItems later puts the document's fonts between those labels. It relies on that
 * layout and on a count shared by the whole program, which must be reset when the font set is made
 * anew.
 */
#include "app/commands/core/controls/Galleries.h"

#include <algorithm>
#include <array>
#include <set>

#include "app/shell/core/FontsManager.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::App {

namespace {

// The number of document fonts the font set shows after its first label.
size_t s_documentFontCount = 0;

// Each of the three bytes through the channel rule; bits 24-31 stay 0.
template <class Channel> uint32_t MapChannels(uint32_t colour, Channel channel)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t value = static_cast<int32_t>((colour >> shift) & 0xFF);
        result |= (static_cast<uint32_t>(channel(value)) & 0xFF) << shift;
    }
    return result;
}

std::u16string Digits(int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// The face a document font's name stands for: its name without a style suffix.
std::u16string FaceOf(const CAString& fontName)
{
    // GetFontStyleFromName is called for its effect on face, which loses its style suffix in
    // place.
    std::u16string face = Platform::AnsiToWide(fontName.View());
    GetFontStyleFromName(face);
    return face;
}

} // namespace

uint32_t TintColor(uint32_t colour, int32_t percent)
{
    // A percent from 0 to 100 keeps each channel within a byte. Tinting 0x7D491F by 20 takes its
    // red 31 to 255 - 0.2 × 224 = 210.2, cut to 210.
    const double factor = percent * 0.01;
    return MapChannels(colour,
                       [factor](int32_t c) { return static_cast<int32_t>(255 - factor * (255 - c)); });
}

uint32_t ShadeColor(uint32_t colour, int32_t percent)
{
    // Shading the same red 31 by 75 gives 23.25, cut to 23; 0 gives black and 100 leaves the
    // colour as it is.
    const double factor = percent * 0.01;
    return MapChannels(colour, [factor](int32_t c) { return static_cast<int32_t>(c * factor); });
}

CGallery_Item_Font_Color::CGallery_Item_Font_Color(uint32_t colour, std::u16string name, bool topEdge,
                                                   bool bottomEdge)
    : GalleryItem(static_cast<int32_t>(colour), name), m_topEdge(topEdge), m_bottomEdge(bottomEdge)
{
    // The base was given the name unmoved because it is still needed here; only this last use may
    // move it.
    SetToolTip(std::move(name));
}

std::optional<GallerySize> CGallery_Item_Font_Color::GetSize() const
{
    // Both flags on gives a height of 17, one gives 15, none gives 13.
    return GallerySize{kSide, kSide - (m_topEdge ? 0 : 2) - (m_bottomEdge ? 0 : 2)};
}

GalleryRect CGallery_Item_Font_Color::SwatchRect(const GalleryRect& itemRect) const
{
    // For a rectangle of the size GetSize gives, the swatch is 13 by 13 whatever the flags: 17 -
    // 4, 15 - 2 or 13 - 0 high. Rows without an edge between them therefore touch.
    GalleryRect swatch = itemRect;
    swatch.x += 2;
    swatch.width -= 4;
    if (m_topEdge) {
        swatch.y += 2;
        swatch.height -= 2;
    }
    if (m_bottomEdge)
        swatch.height -= 2;
    return swatch;
}

GalleryItemStamp::GalleryItemStamp(int32_t stampIndex, std::u16string name) : GalleryItem(stampIndex, name)
{
    SetToolTip(std::move(name));
}

// Every pen width hands the base the id 0, so the width is to be read from GetWidth and not from
// the id.
GalleryItemPencilWidth::GalleryItemPencilWidth(int32_t width) : GalleryItem(0, Digits(width)), m_width(width)
{
}

GalleryItemFontSize::GalleryItemFontSize(int32_t id, int32_t points) : GalleryItem(id, Digits(points)), m_points(points)
{
    SetToolTip(GetCaption());
}

std::u16string GalleryItemFontSize::GetValue() const
{
    return Digits(m_points);
}

CGallery_Item_Font_Face::CGallery_Item_Font_Face(int32_t kind, CAString fontName, std::u16string previewFace,
                                                 bool overlay, std::u16string caption)
    : GalleryItem(0, caption), m_kind(kind), m_fontName(std::move(fontName)),
      m_previewFace(std::move(previewFace)), m_overlay(overlay)
{
    SetToolTip(std::move(caption));
}

std::unique_ptr<CGallery_Item_Font_Face> CGallery_Item_Font_Face::FromSystemFace(const std::u16string& face)
{
    // Only the font name goes through the ANSI code page; preview face and caption keep the wide
    // text.
    return std::make_unique<CGallery_Item_Font_Face>(kSystemFontKind, CAString(Platform::WideToAnsi(face)),
                                                     face, false, face);
}

std::unique_ptr<CGallery_Item_Font_Face> CGallery_Item_Font_Face::FromRecord(const DocumentFontRecord& record)
{
    // The engine's full name is kept beside the shortened caption, since UpdateDocumentFontItems
    // compares that name to detect a change.
    return std::make_unique<CGallery_Item_Font_Face>(record.kind, record.fontName, std::u16string(),
                                                     record.overlay, FaceOf(record.fontName));
}

uint32_t FontKindIconId(int32_t kind)
{
    switch (kind) {
    case 0x11:
        return 2516;
    case 0x22:
    case 0x112:
        return 2515;
    case 0x41:
        return 2519;
    case 0x111:
        return 2512;
    case 0x211:
        return 2520;
    case 0x212:
        return 2518;
    // The system faces' own code, 0x21, ends up here as well.
    default:
        return 2514;
    }
}

void AddThemeColorItems(GalleryItems& items, int32_t theme)
{
    if (theme != 0)
        return;
    // Blue is in the high byte: 0x7D491F is red 0x1F, green 0x49, blue 0x7D.
    static constexpr std::array<uint32_t, 8> kBase = {0x7D491F, 0xE1ECEE, 0xBD814F, 0x4D50C0,
                                                      0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7};
    for (int32_t row = 0; row < 6; ++row) {
        // For rows 1 to 5, n runs from 90 down to 50 and darkens white (row 1: 229 per channel),
        // while a runs from 50 up to 90 and lightens black less and less (row 1: 127, row 5: 25).
        // The tint b is used in rows 1 to 3 only, as 20, 40 and 60.
        const int32_t n = 100 - 10 * row;
        const int32_t a = 40 + 10 * row;
        const int32_t b = 20 * row;
        // Row 0 has both edges and stands apart; rows 1 to 5 have an edge only at the top of row 1
        // and the bottom of row 5, so each column reads as one block.
        const bool top = row <= 1;
        const bool bottom = row == 0 || row == 5;
        const auto add = [&](uint32_t colour) {
            items.AddNew<CGallery_Item_Font_Color>(colour, std::u16string(), top, bottom);
        };
        // Items are added row by row, ten to a row, so the order of these calls decides the column
        // of each colour.
        add(row == 0 ? 0xFFFFFF : ShadeColor(0xFFFFFF, n));
        add(row == 0 ? 0x000000 : TintColor(0x000000, a));
        for (const uint32_t base : kBase) {
            if (row == 0)
                add(base);
            else if (row <= 3)
                add(TintColor(base, b));
            else
                add(ShadeColor(base, row == 4 ? 75 : 50));
        }
    }
}

void AddStandardColorItems(GalleryItems& items)
{
    static constexpr struct
    {
        const char16_t* name;
        uint32_t colour;
    } kColours[] = {
        {u"Dark Red", 0x0000C0},    {u"Red", 0x0000FF},    {u"Orange", 0x00C0FF},     {u"Yellow", 0x00FFFF},
        {u"Light Green", 0x50D092}, {u"Green", 0x50B000},  {u"Light Blue", 0xF0B000}, {u"Blue", 0xC07000},
        {u"Dark Blue", 0x602000},   {u"Purple", 0xA03070},
    };
    for (const auto& colour : kColours)
        items.AddNew<CGallery_Item_Font_Color>(colour.colour, colour.name, true, true);
}

void AddStampItems(GalleryItems& items)
{
    // Listed alphabetically by name, which is not the order of the indexes. The index becomes the
    // item's id and later the chosen stamp, so a name must keep its number if the list is
    // rearranged.
    static constexpr struct
    {
        const char16_t* name;
        int32_t index;
    } kStamps[] = {
        {u"Approved", 0},
        {u"As Is", 3},
        {u"Completed", 14},
        {u"Confidential", 6},
        {u"Departmental", 9},
        {u"Draft", 12},
        {u"Experimental", 1},
        {u"Expired", 4},
        {u"Final", 7},
        {u"For Comment", 10},
        {u"For Public Release", 13},
        {u"Information Only", 15},
        {u"Not Approved", 2},
        {u"Not For Public Release", 5},
        {u"Preliminary Results", 16},
        {u"Sold", 8},
        {u"Top Secret", 11},
        {u"Void", 17},
    };
    for (const auto& stamp : kStamps)
        items.AddNew<GalleryItemStamp>(stamp.index, stamp.name);
}

void AddPenWidthItems(GalleryItems& items)
{
    for (int32_t width = 1; width <= 12; ++width)
        items.AddNew<GalleryItemPencilWidth>(width);
}

void AddFontFaceItems(GalleryItems& items, FontsManager& catalogue)
{
    // The two labels stand next to each other at first, which is an empty document section; the
    // second one marks its end.
    items.AddLabel(u"Document Fonts");
    items.AddLabel(u"System Fonts");
    // The catalogue keeps the place of the enumeration itself, and an empty name ends it.
    for (std::u16string face = catalogue.GetFirstFontName(); !face.empty();
         face = catalogue.GetNextFontName())
        items.Add(CGallery_Item_Font_Face::FromSystemFace(face));
}

void AddFontSizeItems(GalleryItems& items)
{
    static constexpr std::array<int32_t, 16> kSizes = {8,  9,  10, 11, 12, 14, 16, 18,
                                                       20, 22, 24, 26, 28, 36, 48, 72};
    int32_t id = 0;
    for (const int32_t size : kSizes)
        items.AddNew<GalleryItemFontSize>(++id, size);
}

void UpdateDocumentFontItems(const std::vector<DocumentFontRecord>& records, GalleryItems& items)
{
    // Points into records, which outlives the call, so nothing is copied before a rebuild proves
    // necessary.
    std::vector<const DocumentFontRecord*> kept;
    std::set<std::u16string> faces;
    for (const DocumentFontRecord& record : records)
        if (faces.insert(FaceOf(record.fontName)).second)
            kept.push_back(&record);

    // The section as the set holds it: the items between the first label and the next. Read from
    // the set rather than from the count alone, so that a set made anew while the count stands
    // loses none of its system faces.
    size_t shown = 0;
    // Index 0 is the first label. With the labels at 0 and 3, the items at 1 and 2 are counted and
    // shown is 2.
    while (1 + shown < items.GetCount() && !items.GetAt(1 + shown).IsLabel())
        ++shown;
    // Both counts have to agree with the new number. A set made anew fails on shown even if the
    // stored count still matches, and the agreement also keeps 1 + k within the section in the
    // loop below.
    bool same = kept.size() == s_documentFontCount && shown == s_documentFontCount;
    for (size_t k = 0; same && k < kept.size(); ++k) {
        const auto* face = dynamic_cast<const CGallery_Item_Font_Face*>(&items.GetAt(1 + k));
        same = face && face->GetFontName() == kept[k]->fontName;
    }
    // Leaving the set alone spares the items a needless rebuild when the same fonts are reported
    // again.
    if (same)
        return;
    // Removes what was found in the set, not what the stored count claims, so the second label and
    // the system faces stay.
    items.RemoveAt(1, shown);
    // Each insertion pushes the second label down by one, so the faces end up at 1, 2, 3 and so on
    // in the order of the records.
    for (size_t k = 0; k < kept.size(); ++k)
        items.InsertAt(1 + k, CGallery_Item_Font_Face::FromRecord(*kept[k]));
    s_documentFontCount = kept.size();
}

size_t GetDocumentFontCount()
{
    return s_documentFontCount;
}

void ResetDocumentFontCount()
{
    // Changes the number only and leaves the items alone, so it belongs with emptying or refilling
    // the font set.
    s_documentFontCount = 0;
}

} // namespace Zelk::App

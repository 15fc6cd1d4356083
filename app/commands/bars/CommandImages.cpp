#include "app/commands/bars/CommandImages.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/shell/core/Resources.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

// Commands whose meaning a picture of the desktop theme shows plainly, by freedesktop name.
const std::array<std::pair<uint32_t, const char*>, 49> kThemePictures = {{
    {57600, "document-new"},
    {57601, "document-open"},
    {57602, "window-close"},
    {57603, "document-save"},
    {57604, "document-save-as"},
    {57607, "document-print"},
    {57612, "mail-send"},
    {57616, "document-open-recent"},
    {57634, "edit-copy"},
    {57635, "edit-cut"},
    {57636, "edit-find"},
    {57637, "edit-paste"},
    {57643, "edit-undo"},
    {57644, "edit-redo"},
    {57665, "application-exit"},
    {1917, "edit-find"},
    {1920, "go-first"},
    {1921, "go-last"},
    {2312, "go-next"},
    {2313, "go-previous"},
    {2314, "go-jump"},
    {2324, "zoom-in"},
    {2325, "zoom-out"},
    {2326, "zoom-fit-best"},
    {2328, "zoom-original"},
    {2329, "emblem-default"},
    {2334, "color-select"},
    {2337, "color-select"},
    {2339, "format-text-bold"},
    {2340, "format-text-italic"},
    {2359, "object-rotate-left"},
    {2360, "object-rotate-right"},
    {2365, "dialog-password"},
    {2378, "insert-link"},
    {2380, "insert-image"},
    {2390, "help-about"},
    {2400, "mail-attachment"},
    {2403, "document-properties"},
    {2407, "user-bookmarks"},
    {2409, "help-browser"},
    {2410, "changes-prevent"},
    {2411, "camera-photo"},
    {2422, "color-select"},
    {2430, "preferences-desktop-locale"},
    {2431, "preferences-desktop-locale"},
    {2432, "preferences-desktop-locale"},
    {2433, "preferences-desktop-locale"},
    {2434, "preferences-desktop-locale"},
    {2435, "preferences-desktop-locale"},
}};

bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const wxImage first = a.ConvertToImage();
    const wxImage second = b.ConvertToImage();
    const size_t bytes = static_cast<size_t>(first.GetWidth()) * static_cast<size_t>(first.GetHeight()) * 3;
    return std::equal(first.GetData(), first.GetData() + bytes, second.GetData());
}

// A symbolic picture comes in the theme's light grey, meant to be recoloured: drawn in the text's
// ink, so that it reads as plainly as the other pictures and its greyed look means disabled.
wxBitmap InkedPicture(const wxBitmap& symbolic)
{
    wxImage image = symbolic.ConvertToImage();
    if (!image.HasAlpha())
        return symbolic;
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.SetRGB(x, y, ink.Red(), ink.Green(), ink.Blue());
    return wxBitmap(image);
}

// The theme's picture of the name at the size, its symbolic drawing where it has one (inked), else
// its full-colour one; a theme without the name answers with its picture of a missing image, which
// is no picture.
wxBitmap ThemePicture(const char* name, int size)
{
    const wxBitmap missing = wxArtProvider::GetBitmap("image-missing", wxART_TOOLBAR, wxSize(size, size));
    const wxString plain(name);
    for (const wxString& candidate : {plain + "-symbolic", plain}) {
        const wxBitmap themed = wxArtProvider::GetBitmap(candidate, wxART_TOOLBAR, wxSize(size, size));
        if (!themed.IsOk() || themed.GetWidth() != size || themed.GetHeight() != size ||
            SamePixels(themed, missing))
            continue;
        return candidate.EndsWith("-symbolic") ? InkedPicture(themed) : themed;
    }
    return {};
}

// The program's own drawing of the command (an SVG resource by command id), at the size.
wxBitmap OwnPicture(uint32_t commandId, int size)
{
    if (commandId > 0xFFFF)
        return {};
    const auto bytes =
        App::FindResource(nullptr, App::ResourceName::FromId(static_cast<uint16_t>(commandId)), "SVG");
    if (!bytes)
        return {};
    const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return wxBitmapBundle::FromSVG(text.c_str(), wxSize(size, size)).GetBitmap(wxSize(size, size));
}

// The first letters of the caption's first two words, mnemonic marks skipped.
std::u16string CaptionLetters(uint32_t commandId)
{
    std::u16string letters;
    bool wordStart = true;
    for (const char16_t unit : App::LoadLocalizedCaption(commandId)) {
        if (unit == u'&')
            continue;
        if (unit == u' ') {
            wordStart = true;
            continue;
        }
        if (wordStart)
            letters.push_back(unit);
        wordStart = false;
        if (letters.size() == 2)
            break;
    }
    return letters.empty() ? u"?" : letters;
}

wxBitmap MakeBackgroundTile(int size)
{
    wxBitmap tile(size, size, 24);
    wxMemoryDC dc(tile);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.GradientFillLinear(wxRect(0, 0, size, size), face, face.ChangeLightness(106), wxNORTH);
    dc.SelectObject(wxNullBitmap);
    return tile;
}

} // namespace

wxBitmap MakeLetterTile(std::u16string_view letters, int size)
{
    wxBitmap tile(size, size, 24);
    wxMemoryDC dc(tile);
    dc.SetBackground(wxBrush(wxColour(0x2E, 0x6F, 0xC8)));
    dc.Clear();
    // Two letters in a smaller face than one, so that both fit the tile.
    wxFont font(wxFontInfo(size * (letters.size() > 1 ? 7 : 9) / 20).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    const wxString text = wxString::FromUTF8(CUString(std::u16string(letters)).ToUtf8());
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size - extent.x) / 2, (size - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return tile;
}

wxBitmap MakeDropArrow(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            image.SetRGB(x, y, ink.Red(), ink.Green(), ink.Blue());
            // A triangle pointing down in the middle third.
            const int row = y - size * 2 / 5;
            const bool inside = row >= 0 && row < size / 4 && std::abs(x - size / 2) <= size / 4 - row;
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
    return wxBitmap(image);
}

wxBitmap GetColourCommandImage(uint32_t commandId, int size, uint32_t colour)
{
    wxImage image = GetCommandImage(commandId, size).ConvertToImage();
    if (!image.IsOk() || image.GetHeight() < 8)
        return wxBitmap(image);
    // The bar is the drawing's lowest band: its colour is read in the middle of its foot, and every
    // pixel of that colour in the lowest quarter takes the new one (the edge pixels by their share).
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int sampleY = height - 1 - height / 16;
    const unsigned char r0 = image.GetRed(width / 2, sampleY);
    const unsigned char g0 = image.GetGreen(width / 2, sampleY);
    const unsigned char b0 = image.GetBlue(width / 2, sampleY);
    const unsigned char r1 = colour & 0xFF;
    const unsigned char g1 = (colour >> 8) & 0xFF;
    const unsigned char b1 = (colour >> 16) & 0xFF;
    for (int y = height * 3 / 4; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int distance = std::abs(image.GetRed(x, y) - r0) + std::abs(image.GetGreen(x, y) - g0) +
                                 std::abs(image.GetBlue(x, y) - b0);
            if (distance < 48)
                image.SetRGB(x, y, r1, g1, b1);
        }
    }
    return wxBitmap(image);
}

wxBitmap GetCommandImage(uint32_t commandId, int size)
{
    if (commandId == kStatusBarBackgroundImage)
        return MakeBackgroundTile(size);
    if (const wxBitmap own = OwnPicture(commandId, size); own.IsOk())
        return own;
    for (const auto& [id, name] : kThemePictures) {
        if (id != commandId)
            continue;
        if (const wxBitmap themed = ThemePicture(name, size); themed.IsOk())
            return themed;
        break;
    }
    return MakeLetterTile(CaptionLetters(commandId), size);
}

} // namespace Zelk::Gui

#include "app/commands/bars/CommandImages.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <array>
#include <string>
#include <utility>

#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

// Commands whose meaning a theme picture shows plainly.
const std::array<std::pair<uint32_t, const char*>, 21> kThemePictures = {{
    {57600, wxART_NEW},          {57601, wxART_FILE_OPEN}, {57602, wxART_CLOSE},     {57603, wxART_FILE_SAVE},
    {57604, wxART_FILE_SAVE_AS}, {57607, wxART_PRINT},     {57634, wxART_COPY},      {2307, wxART_COPY},
    {57635, wxART_CUT},          {57637, wxART_PASTE},     {57643, wxART_UNDO},      {57644, wxART_REDO},
    {2313, wxART_GO_BACK},       {2312, wxART_GO_FORWARD}, {1920, wxART_GOTO_FIRST}, {1921, wxART_GOTO_LAST},
    {57636, wxART_FIND},         {1917, wxART_FIND},       {2324, wxART_PLUS},       {2325, wxART_MINUS},
    {57665, wxART_QUIT},
}};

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

wxBitmap GetCommandImage(uint32_t commandId, int size)
{
    if (commandId == kStatusBarBackgroundImage)
        return MakeBackgroundTile(size);
    for (const auto& [id, artId] : kThemePictures) {
        if (id != commandId)
            continue;
        const wxBitmap themed = wxArtProvider::GetBitmap(artId, wxART_TOOLBAR, wxSize(size, size));
        if (themed.IsOk() && themed.GetWidth() == size && themed.GetHeight() == size)
            return themed;
        break;
    }
    return MakeLetterTile(CaptionLetters(commandId), size);
}

} // namespace Zelk::Gui

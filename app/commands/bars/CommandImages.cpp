#include "app/commands/bars/CommandImages.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include <array>
#include <string>
#include <utility>

#include "app/shell/core/texts/Languages.h"

namespace Zelk::Gui {

namespace {

// Commands whose meaning a theme picture shows plainly.
const std::array<std::pair<uint32_t, const char*>, 20> kThemePictures = {{
    {57600, wxART_NEW},          {57601, wxART_FILE_OPEN}, {57602, wxART_CLOSE},     {57603, wxART_FILE_SAVE},
    {57604, wxART_FILE_SAVE_AS}, {57607, wxART_PRINT},     {57634, wxART_COPY},      {2307, wxART_COPY},
    {57635, wxART_CUT},          {57637, wxART_PASTE},     {57643, wxART_UNDO},      {57644, wxART_REDO},
    {2313, wxART_GO_BACK},       {2312, wxART_GO_FORWARD}, {1920, wxART_GOTO_FIRST}, {1921, wxART_GOTO_LAST},
    {57636, wxART_FIND},         {2324, wxART_PLUS},       {2325, wxART_MINUS},      {57665, wxART_QUIT},
}};

// The first letter of the caption, mnemonic marks skipped.
char16_t CaptionLetter(uint32_t commandId)
{
    for (const char16_t unit : App::LoadLocalizedCaption(commandId)) {
        if (unit != u'&' && unit != u' ')
            return unit;
    }
    return u'?';
}

} // namespace

wxBitmap MakeLetterTile(char16_t letter, int size)
{
    wxBitmap tile(size, size, 24);
    wxMemoryDC dc(tile);
    dc.SetBackground(wxBrush(wxColour(0x2E, 0x6F, 0xC8)));
    dc.Clear();
    wxFont font(wxFontInfo(size * 9 / 20).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    const wxString text(wxUniChar(static_cast<unsigned>(letter)));
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size - extent.x) / 2, (size - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return tile;
}

wxBitmap GetCommandImage(uint32_t commandId, int size)
{
    for (const auto& [id, artId] : kThemePictures) {
        if (id != commandId)
            continue;
        const wxBitmap themed = wxArtProvider::GetBitmap(artId, wxART_TOOLBAR, wxSize(size, size));
        if (themed.IsOk() && themed.GetWidth() == size && themed.GetHeight() == size)
            return themed;
        break;
    }
    return MakeLetterTile(CaptionLetter(commandId), size);
}

} // namespace Zelk::Gui

/*
 * Fills one table of cursors the first time any code is asked for, then serves each request by
 * index. A code is a position in that table: the stock cursors come first and the PNG pictures
 * follow, so the order of both arrays and the constants in the header must agree. Set records the
 * code and shows its cursor, and Current and Get read the same table.
 */
#include "app/view/ViewCursors.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <array>

#include "app/shell/core/Resources.h"

namespace Zelk::Gui {

namespace {

struct OwnCursor
{
    uint16_t resource;
    int hotX;
    int hotY;
    wxStockCursor fallback;
};

// The pictures of codes 8 to 12 and where their point is.
constexpr std::array<OwnCursor, 5> kOwnCursors{{
    {311, 11, 5, wxCURSOR_HAND},
    {310, 16, 16, wxCURSOR_HAND},
    {312, 10, 4, wxCURSOR_HAND},
    {313, 16, 16, wxCURSOR_BULLSEYE},
    {314, 4, 28, wxCURSOR_PENCIL},
}};

constexpr std::array<wxStockCursor, 8> kStockCursors{wxCURSOR_ARROW,  wxCURSOR_SIZING,   wxCURSOR_SIZENS,
                                                     wxCURSOR_SIZEWE, wxCURSOR_SIZENESW, wxCURSOR_SIZENWSE,
                                                     wxCURSOR_IBEAM,  wxCURSOR_CROSS};

wxCursor LoadOwn(const OwnCursor& own)
{
    if (const auto bytes = App::FindResource(nullptr, App::ResourceName::FromId(own.resource), "PNG")) {
        // LoadFile can only decode PNG data once a PNG handler is registered, and the program may
        // already have added one. The toolkit owns the handler after AddHandler.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // The stream reads the resource's bytes in place, so they have to stay alive until the
        // image is decoded.
        wxMemoryInputStream stream(bytes->data(), bytes->size());
        wxImage image;
        if (image.LoadFile(stream, wxBITMAP_TYPE_PNG)) {
            // The hot spot must be set before the cursor is made, because wxCursor takes it from
            // the image's options.
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, own.hotX);
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, own.hotY);
            return wxCursor(image);
        }
    }
    // Reached when the resource is missing or does not decode, so a code still has a usable
    // cursor.
    return wxCursor(own.fallback);
}

struct Table
{
    std::array<wxCursor, ViewCursors::kCount> cursors;
    int32_t current = ViewCursors::kArrow;

    Table()
    {
        for (size_t i = 0; i < kStockCursors.size(); ++i)
            cursors[i] = wxCursor(kStockCursors[i]);
        // Own pictures start after the stock ones: code 11 is kOwnCursors[11 - 8], the entry with
        // resource 313.
        for (size_t i = 0; i < kOwnCursors.size(); ++i)
            cursors[kStockCursors.size() + i] = LoadOwn(kOwnCursors[i]);
    }
};

Table& TheTable()
{
    // Built on the first call rather than at program start, since cursors need a running toolkit.
    static Table table;
    return table;
}

} // namespace

void ViewCursors::Set(int32_t code)
{
    if (code < 0 || code >= kCount)
        return;
    TheTable().current = code;
    wxSetCursor(TheTable().cursors[static_cast<size_t>(code)]);
}

int32_t ViewCursors::Current()
{
    return TheTable().current;
}

const wxCursor& ViewCursors::Get(int32_t code)
{
    Table& table = TheTable();
    // The range is tested before the cast, as a negative code would turn into a huge index.
    return table.cursors[code >= 0 && code < kCount ? static_cast<size_t>(code) : 0];
}

} // namespace Zelk::Gui

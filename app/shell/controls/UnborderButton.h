#pragma once

// UnborderButton: a push button that shows a picture, at its natural size and without a border
// (moved one pixel down and right while pushed), or, without a picture, the theme's button with a
// one-pixel frame along its client edge in the frame colour (the theme's border colour until one
// is set). The dialogs of the document operations give it its picture and frame colour.
#include <cstdint>
#include <optional>
#include <span>

#include "app/shell/controls/DrawnButton.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::App {

class UnborderButton : public DrawnButton
{
public:
    UnborderButton(wxWindow* parent, wxWindowID id, const wxString& label = wxString(),
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The picture, decoded from the bytes of an image file; false (and no picture) when they do
    // not decode.
    bool SetImage(std::span<const uint8_t> encoded);
    // The frame's colour, in Windows order (red in bits 0-7).
    void SetFrameColour(uint32_t colour);
    // The colour the frame is drawn in: the one set, else the theme's.
    wxColour GetFrameColour() const;

    void Draw(wxDC& dc) override;

private:
    SmartBitmap m_image;
    std::optional<uint32_t> m_frameColour;
};

} // namespace Zelk::App

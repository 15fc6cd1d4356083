#pragma once

// WindowRenderTarget: a window as the engine's render thread sees it: the client's metrics and
// resolution, the reused surface its paint draws into, and a repaint posted to the UI thread
// through a handle that the window clears when it goes. The document window and the print
// preview each own one for themselves.
#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/document/document/RenderTarget.h"

namespace Zelk::Gui {

enum class ScrollRequest;

// The scroll request of a window's own bars (wxEVT_SCROLLWIN_*) or of a bar control
// (wxEVT_SCROLL_*); a thumb release or anything else is ThumbPosition.
ScrollRequest ScrollRequestOf(wxEventType type);

class WindowRenderTarget final : public Zelk::RenderTarget
{
public:
    explicit WindowRenderTarget(wxWindow& window);
    ~WindowRenderTarget() override;
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override;
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }
    // Called on the render thread: only a request goes to the UI thread.
    void Invalidate() override;
    // A surface of the size (RGB, no alpha), made anew only when the size changes; whether it was.
    bool EnsureSurface(int32_t width, int32_t height, double scale);
    // A surface of the window's client size in device pixels (its content scale); whether it was
    // made anew.
    bool EnsureClientSurface(int32_t width, int32_t height);
    double GetScale() const { return m_scale; }
    // Copies the surface onto the window's paint context, once, at the window's scale.
    void PaintOnto(wxWindowDC& dc) const;
    // No repaint reaches the window afterwards.
    void Forget() { *m_alive = nullptr; }

private:
    wxWindow& m_window;
    std::shared_ptr<wxWindow*> m_alive;
    CairoSurface m_surface;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_scale = 1.0;
};

} // namespace Zelk::Gui

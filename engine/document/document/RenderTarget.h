#pragma once
// RenderTarget: the window a document paints its pages into, as the engine sees it: the device
// the page images are made compatible with (metrics and a surface), and a way to ask for a
// repaint. The GUI implements it for its page view; the document borrows it, and the GUI keeps it
// alive until the document's render thread is idle or the document is gone.
#include "engine/content/canvas/DeviceContext.h"

namespace Zelk {

class RenderTarget : public IDeviceContext
{
public:
    // Asks for the whole window to be painted again, without erasing it. Called on the render
    // thread when a page image is ready (or a rendering ended without one): an implementation
    // only posts the request to its own UI thread and returns at once; it never waits for the
    // document.
    virtual void Invalidate() = 0;
};

} // namespace Zelk

#pragma once

// WidgetHost: what the form-field wrappers need of the view beyond the other annotation wrappers:
// the document's scripts for the form events, the modifier keys at the time of an event, the
// clipboard's text and the focused field brought into view. The document view implements it;
// tests give a fake. A wrapper shown by a view that is no WidgetHost runs no scripts: every event
// is accepted as it came.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/view/core/ViewTimer.h"

namespace Zelk::App {
class DocumentCore;
} // namespace Zelk::App

namespace Zelk::Gui {

class WidgetHost : public WrapperHost
{
public:
    // The document whose script context the form events run in; null: no scripts run.
    virtual App::DocumentCore* GetScriptDocument() const = 0;
    // Whether Ctrl and Shift are held now.
    virtual bool IsControlDown() const = 0;
    virtual bool IsShiftDown() const = 0;
    // The clipboard's text (empty when it holds none), and text put on it.
    virtual std::u16string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;
    // Scrolls the view, when needed, so that the page point is inside the client area.
    virtual void ScrollToPagePoint(int32_t pageIndex, const Point& point) = 0;
    // A timer of the window whose ticks call the function on the window thread (a held press on a
    // widget's scroll bar repeats on it).
    virtual std::unique_ptr<ViewTimer> MakeTimer(std::function<void()> tick) = 0;
    // Opens the file (UTF-8 path) as a new document of the application; whether it opened.
    virtual bool OpenDocumentFile(const std::string& path) = 0;
};

} // namespace Zelk::Gui

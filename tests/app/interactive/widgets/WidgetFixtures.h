#pragma once

// What the widget tests share: a generated form opened with the real V8 host (scripts run in the
// document's context through the program's action runner), a view of its first page at 72 dpi
// that answers the widgets' host, and the manager over it, driven as the view drives it: a move
// onto a field, a press and a release at its centre, characters and keys.
#include <memory>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/V8ScriptHost.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/app/interactive/scripting/ScriptEval.h"
#include "tests/app/interactive/scripting/ScriptingFixture.h"
#include "tests/support/ScriptedDocument.h"
#include "tests/support/view/FakeWidgetHost.h"

namespace ZelkTest {

// A generated form ("fill", "fields", ...) in the hand mode, its first page laid out and wrapped.
class FilledForm
{
public:
    explicit FilledForm(const std::string& name)
        : document(ScriptHostForTests(), FormPath(name)), host(document), widgets(host)
    {
        host.LayOut({0});
        widgets.BuildWrappers();
        widgets.UpdatePlacements();
    }

    // The wrapper of the field's widget (the k-th of the field's, in list order).
    Zelk::Gui::GUIWidgetAnnotation& Widget(const std::string& name, size_t k = 0)
    {
        size_t seen = 0;
        for (const auto& wrapper : widgets.GetWrappers()) {
            auto& widget = static_cast<Zelk::Gui::GUIWidgetAnnotation&>(*wrapper);
            if (widget.GetField() && widget.GetField()->GetFullName().GetData() == name && seen++ == k)
                return widget;
        }
        throw std::runtime_error("no widget of " + name);
    }
    Zelk::Point Centre(const std::string& name, size_t k = 0)
    {
        Zelk::Rectangle rect = Widget(name, k).GetRect();
        rect.Normalize();
        return {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    }
    // A move onto the point, a press and a release there; the press's cursor code.
    int32_t ClickAt(const Zelk::Point& point)
    {
        widgets.OnMouseMove(point, 0, false);
        const int32_t cursor = widgets.OnLButtonDown(point, 0);
        widgets.OnLButtonUp(point, 0);
        return cursor;
    }
    int32_t Click(const std::string& name, size_t k = 0) { return ClickAt(Centre(name, k)); }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            widgets.OnChar(c, false);
    }
    bool Key(int32_t code, bool ctrl = false, bool shift = false)
    {
        const bool taken = widgets.OnKeyDown({code, ctrl, shift});
        widgets.OnKeyUp({code, ctrl, shift});
        return taken;
    }
    std::string Value(const std::string& name) { return document.Value(name); }
    std::string Shown(const std::string& name, size_t k = 0)
    {
        return Zelk::CUString(Widget(name, k).GetShownText()).ToUtf8();
    }
    // The document array "log" of the form's event scripts, joined by "|".
    std::string Log() { return Eval(document, "log.join('|')"); }

    ScriptedDocument document;
    FakeWidgetHost host;
    Zelk::Gui::GUIWidgetAnnotationsManager widgets;
};

} // namespace ZelkTest

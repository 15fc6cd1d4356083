#pragma once

// The view as the form-field wrappers see it, over a document opened with a script host: the fake
// view's layout and counts (FakeWrapperHost), the document's scripts, modifier keys and a
// clipboard of its own. Actions are recorded, then run by the document's headless view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/interactive/widgets/core/WidgetHost.h"
#include "tests/support/ScriptedDocument.h"
#include "tests/support/view/FakeWrapperHost.h"

namespace ZelkTest {

class FakeWidgetHost final : public FakeWrapperHostOf<Zelk::Gui::WidgetHost>
{
public:
    explicit FakeWidgetHost(ScriptedDocument& document)
        : FakeWrapperHostOf(document.FakeDocument()), m_scripted(document)
    {
    }

    Zelk::App::DocumentCore* GetScriptDocument() const override { return &m_scripted.Core(); }
    bool IsControlDown() const override { return ctrl; }
    bool IsShiftDown() const override { return shift; }
    std::u16string GetClipboardText() override { return clipboard; }
    void SetClipboardText(const std::u16string& text) override { clipboard = text; }
    void ScrollToPagePoint(int32_t pageIndex, const Zelk::Point&) override
    {
        scrolledTo.push_back(pageIndex);
    }
    // Ticked by hand: the tests call the owner's OnTimer.
    std::unique_ptr<Zelk::Gui::ViewTimer> MakeTimer(std::function<void()>) override
    {
        return std::make_unique<Zelk::Gui::ManualTimer>();
    }
    // Recorded; answered with opens.
    bool OpenDocumentFile(const std::string& path) override
    {
        opened.push_back(path);
        return opens;
    }
    // Recorded, then run by the document's view (its scripts in the document's context).
    void ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated) override
    {
        FakeWrapperHostOf::ExecuteAction(actions, userInitiated);
        m_scripted.FakeView().ExecuteAction(actions, userInitiated);
        if (duringAction)
            duringAction();
    }

    // Run inside every action the widgets have run (a script's call back into the view).
    std::function<void()> duringAction;
    bool ctrl = false;
    bool shift = false;
    std::u16string clipboard;
    std::vector<int32_t> scrolledTo;
    std::vector<std::string> opened;
    bool opens = true;

private:
    ScriptedDocument& m_scripted;
};

} // namespace ZelkTest

#pragma once

// An interaction host for the tests of the modes and the tools: it records every call in order
// ("group 2234", "cursor 0", ...), holds the transformer slot and the handlers run, and answers
// the rulers' hit test from a fixed layout.
#include <memory>
#include <string>
#include <vector>

#include "app/view/core/InteractionModes.h"
#include "app/view/core/Transformer.h"

namespace ZelkTest {

using Zelk::Gui::ClientPoint;
using Zelk::Gui::InteractionHost;
using Zelk::Gui::PointerHandler;
using Zelk::Gui::PointerInput;
using Zelk::Gui::Transformer;

class RecordingHost final : public InteractionHost
{
public:
    std::vector<std::string> log;
    std::unique_ptr<Transformer> transformer;
    bool loaded = true;
    bool headerFooter = false;
    bool commentsHidden = false;
    std::vector<std::string> handlers;

    bool IsDocumentLoaded() const override { return loaded; }
    void RefreshCommand(uint32_t id) override { log.push_back("command " + std::to_string(id)); }
    void RefreshGroup(uint32_t group) override { log.push_back("group " + std::to_string(group)); }
    void SetCursor(int32_t code) override { log.push_back("cursor " + std::to_string(code)); }
    void Invalidate() override { log.push_back("invalidate"); }
    void UpdateLayout() override { log.push_back("layout"); }
    Transformer* GetTransformer() const override { return transformer.get(); }
    void DeleteTransformer() override
    {
        // The slot is empty before the transformer's destructor runs.
        std::unique_ptr<Transformer> old = std::move(transformer);
        old.reset();
    }
    void DropWidgetFocus() override { log.push_back("widget focus"); }
    void StartNewRadioGroup() override { log.push_back("radio group"); }
    void DeselectAnnotations() override { log.push_back("deselect"); }
    void ForgetPressedLink() override { log.push_back("pressed link"); }
    bool ClearHeaderFooterSelection() override
    {
        if (headerFooter)
            log.push_back("header/footer");
        return headerFooter;
    }
    void FinishClipping() override { log.push_back("finish clipping"); }
    void ArmClipping(Transformer& t) override
    {
        log.push_back(std::string("arm clipping") + (t.IsEditable() ? " editable" : ""));
    }
    void ResetCaret() override { log.push_back("caret"); }
    void UpdateHierarchyPane() override { log.push_back("hierarchy"); }
    bool AreCommentsHidden() const override { return commentsHidden; }
    // The rulers claim x < 20; a horizontal guide lies at x 15-19, a vertical one at y 0-4.
    bool RulersHitTest(const ClientPoint& point, int32_t& orientation) const override
    {
        orientation = point.y < 5 ? 1 : point.x >= 15 && point.x < 20 ? 0 : -1;
        return point.x < 20;
    }
    int32_t RunHandler(PointerHandler handler, const PointerInput&) override
    {
        handlers.push_back(std::to_string(static_cast<int>(handler)));
        return handlerCursor;
    }
    int32_t handlerCursor = -1;
};

} // namespace ZelkTest

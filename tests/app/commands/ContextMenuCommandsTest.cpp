// The entries of the ink drawing's and the signature field's context menus against the fake view:
// each enabled only while the view holds what the menu was opened on (and shows comments, and its
// gate offers the change), each handing its work to the view; Delete refused by the gate changes
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/commands/CommandsOnActiveView.h"

using namespace Zelk::App;

namespace {

constexpr uint32_t kInkPopup = 2580;
constexpr uint32_t kInkDelete = 2581;
constexpr uint32_t kValidate = 2552;
constexpr uint32_t kViewSigned = 2553;
constexpr uint32_t kCompare = 2554;
constexpr uint32_t kSignatureDelete = 2557;
constexpr uint32_t kSignatureProperties = 2555;

class ContextMenuCommandsTest : public ::testing::Test, public ZelkTest::CommandsOnActiveView
{
protected:
    bool EnabledNow(uint32_t id)
    {
        store.Refresh(id);
        return Command(id).IsEnabled();
    }
};

} // namespace

TEST_F(ContextMenuCommandsTest, EntriesAreEnabledOnlyWhileTheirContextObjectIsThere)
{
    struct Case
    {
        const char* what;
        bool inkContext;
        bool signatureContext;
        bool commentsHidden;
        bool annotationsAllowed;
        bool active;
        std::vector<uint32_t> enabled;
    };
    const std::vector<uint32_t> all{kInkPopup, kInkDelete,       kValidate,           kViewSigned,
                                    kCompare,  kSignatureDelete, kSignatureProperties};
    const Case cases[] = {
        {"nothing under the last menu", false, false, false, true, true, {}},
        {"an ink drawing", true, false, false, true, true, {kInkPopup, kInkDelete}},
        {"a signature field",
         false,
         true,
         false,
         true,
         true,
         {kValidate, kViewSigned, kCompare, kSignatureDelete, kSignatureProperties}},
        {"comments hidden", true, true, true, true, true, {}},
        // A document that forbids changing annotations still lets the signature be looked at.
        {"annotations forbidden",
         true,
         true,
         false,
         false,
         true,
         {kValidate, kViewSigned, kCompare, kSignatureProperties}},
        {"no active view", true, true, false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.annotations.hasContext = c.inkContext;
        view.contextSignature = c.signatureContext;
        view.commentsHidden = c.commentsHidden;
        // Printing only, the refusal's message switched off: the gate no longer offers the change.
        view.gate.Init(c.annotationsAllowed ? -1 : 0x4, c.annotationsAllowed);
        if (!c.annotationsAllowed) {
            prompt.showAgain = false;
            view.gate.Prompt(static_cast<int32_t>(PermissionOperation::ModifyAnnotations));
        }
        host.Activate(c.active ? &view : nullptr);
        std::vector<uint32_t> enabled;
        for (const uint32_t id : all)
            if (EnabledNow(id))
                enabled.push_back(id);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(ContextMenuCommandsTest, EachEntryHandsItsWorkToTheView)
{
    view.annotations.hasContext = true;
    view.contextSignature = true;
    const std::vector<std::string> redraw{"InvalidateAnnotations(false)", "Update"};
    struct Case
    {
        uint32_t command;
        std::vector<std::string> view;
        std::vector<std::string> manager;
    };
    const Case cases[] = {
        {kInkPopup, {"ToggleInkPopup", "InvalidateAnnotations(false)", "Update"}, {}},
        {kInkDelete, redraw, {"DeleteContextAnnotation"}},
        {kValidate, {"RunSignatureCommand(0)"}, {}},
        {kViewSigned, {"RunSignatureCommand(1)"}, {}},
        {kCompare, {"RunSignatureCommand(2)"}, {}},
        {kSignatureDelete, {"RunSignatureCommand(3)"}, {}},
        {kSignatureProperties, {"RunSignatureCommand(4)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        view.calls.clear();
        view.annotations.calls.clear();
        Execute(c.command);
        EXPECT_EQ(view.calls, c.view);
        EXPECT_EQ(view.annotations.calls, c.manager);
    }

    // Without the context object the entries are disabled and do nothing when run anyway.
    view.annotations.hasContext = false;
    view.contextSignature = false;
    for (const uint32_t id : {kInkDelete, kSignatureDelete}) {
        view.calls.clear();
        view.annotations.calls.clear();
        Execute(id);
        EXPECT_TRUE(view.calls.empty()) << id;
        EXPECT_TRUE(view.annotations.calls.empty()) << id;
    }
}

TEST_F(ContextMenuCommandsTest, DeletingASignatureFieldTheGateRefusesChangesNothing)
{
    view.contextSignature = true;
    view.annotations.hasContext = true;
    // Printing only, the refusals still shown: the entries are offered and then refused.
    view.gate.Init(0x4, false);
    for (const uint32_t id : {kSignatureDelete, kInkDelete}) {
        SCOPED_TRACE(id);
        prompt.shown.clear();
        view.calls.clear();
        view.annotations.calls.clear();
        Execute(id);
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{16});
        EXPECT_TRUE(view.annotations.calls.empty());
        for (const std::string& call : view.calls)
            EXPECT_TRUE(call.rfind("RunSignatureCommand", 0) != 0) << call;
    }
    // Looking at the signature asks nothing.
    prompt.shown.clear();
    view.calls.clear();
    Execute(kValidate);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(view.calls, std::vector<std::string>{"RunSignatureCommand(0)"});
}

// The form-field tools, the field highlight, the group commands, the document properties and the
// make-default command against the fakes of the frame, the view and the dialogs: which mode each
// tool leaves the view in, which of the mode commands then show checked, what each enables and
// which dialog it opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/PermissionGate.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using namespace ZelkTest;

namespace {

struct FieldTool
{
    uint32_t command;
    int32_t mode;
};

// The six form-field tools and the signature-field tool that shares their group behaviour.
constexpr FieldTool kFieldTools[] = {
    {2566, kModeTextField}, {2564, kModePushButton}, {2560, kModeCheckBox}, {2561, kModeRadioButton},
    {2563, kModeListBox},   {2562, kModeComboBox},   {2366, kModeSignatureField},
};

constexpr uint32_t kFieldHighlight = 2569;
constexpr uint32_t kDocumentProperties = 2403;
constexpr uint32_t kMakeDefault = 2329;

// A store of the program's commands over a fake frame whose active view is the fixture's.
class DocumentCommands : public ::testing::Test
{
protected:
    DocumentCommands() : m_store(GetCommandTable())
    {
        view.document = &document;
        document.firstView = &view;
        document.engineDocument = &engine;
        host.Activate(&view);
        SetCommandDialogs(&dialogs);
    }
    ~DocumentCommands() override { SetCommandDialogs(nullptr); }

    Action& Get(uint32_t id) { return *m_store.Get(id); }
    void RefreshAll() { m_store.RefreshAll(); }
    void Execute(uint32_t id) { Get(id).Execute(DefaultParams()); }

    // The field tools whose command shows checked after each one refreshed.
    std::vector<uint32_t> CheckedTools()
    {
        std::vector<uint32_t> checked;
        for (const FieldTool& tool : kFieldTools) {
            m_store.Refresh(tool.command);
            if (Get(tool.command).IsChecked())
                checked.push_back(tool.command);
        }
        return checked;
    }

    FakeCommandHost host;
    // Commands touch only a document with an engine document.
    Zelk::Document engine;
    FakeDocumentView view;
    FakePDFDocument document;
    FakeCommandDialogs dialogs;

private:
    ActionStore m_store;
};

} // namespace

// Each tool enters its own mode from the select mode and from another tool's mode, and leaves it
// for the select mode when the view is in it already; afterwards exactly the tool of the view's
// mode shows checked (none in the select mode), as the children's refreshes leave them.
TEST_F(DocumentCommands, TheFieldToolsBehaveAsOneGroup)
{
    for (const FieldTool& tool : kFieldTools) {
        const int32_t other = tool.mode == kModeTextField ? kModeCheckBox : kModeTextField;
        const struct
        {
            const char* name;
            int32_t before;
            int32_t after;
            const char* call;
        } cases[] = {
            {"from the select mode", kModeSelect, tool.mode, "SetTool(true,"},
            {"from another tool", other, tool.mode, "SetTool(true,"},
            {"from the hand mode", kModeHand, tool.mode, "SetTool(true,"},
            {"in its own mode", tool.mode, kModeSelect, "SetMode(0)"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(tool.command) + ", " + c.name);
            view.mode = c.before;
            RefreshAll();
            ASSERT_TRUE(Get(tool.command).IsEnabled());
            view.calls.clear();
            Execute(tool.command);
            EXPECT_EQ(view.mode, c.after);
            ASSERT_EQ(view.calls.size(), 1u);
            std::string expected = c.call;
            if (expected.back() == ',')
                expected += std::to_string(tool.mode) + ")";
            EXPECT_EQ(view.calls[0], expected);
            // The executed tool refreshed itself and its children: their checks are current already.
            for (const FieldTool& each : kFieldTools)
                EXPECT_EQ(Get(each.command).IsChecked(), each.mode == c.after) << each.command;
            EXPECT_TRUE(Get(tool.command).IsVisible());
            const std::vector<uint32_t> checked = CheckedTools();
            EXPECT_EQ(checked, c.after == kModeSelect ? std::vector<uint32_t>{}
                                                      : std::vector<uint32_t>{tool.command});
        }
    }
}

// Hidden comments, a document that forbids changes, and no view at all each turn the tools off; a
// refused change shows the refusal and leaves the mode alone.
TEST_F(DocumentCommands, TheFieldToolsAreOffWhereFieldsCannotBeMade)
{
    FakePermissionPrompt prompt;
    view.gate.SetPrompt(&prompt);
    for (const FieldTool& tool : kFieldTools) {
        SCOPED_TRACE(tool.command);
        // Comments hidden: disabled, and an execute (say from a key) changes nothing.
        view.mode = kModeSelect;
        view.commentsHidden = true;
        RefreshAll();
        EXPECT_FALSE(Get(tool.command).IsEnabled());
        view.calls.clear();
        Execute(tool.command);
        EXPECT_TRUE(view.calls.empty());
        view.commentsHidden = false;

        // Changes forbidden: the refusal shows and the mode stays; once the user switched the
        // refusal off, the tool is disabled.
        prompt.shown.clear();
        prompt.showAgain = true;
        view.gate.Init(0, false);
        RefreshAll();
        ASSERT_TRUE(Get(tool.command).IsEnabled());
        Execute(tool.command);
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{8});
        EXPECT_EQ(view.mode, kModeSelect);
        EXPECT_TRUE(Get(tool.command).IsEnabled());
        prompt.showAgain = false;
        Execute(tool.command);
        EXPECT_EQ(view.mode, kModeSelect);
        EXPECT_FALSE(Get(tool.command).IsEnabled());
        view.gate.Init(-1, false);
    }
    host.Activate(nullptr);
    for (const FieldTool& tool : kFieldTools) {
        RefreshAll();
        EXPECT_FALSE(Get(tool.command).IsEnabled()) << tool.command;
        EXPECT_FALSE(Get(tool.command).IsChecked()) << tool.command;
    }
}

// Twice on: the manager's flag goes on and comes back off, the check following it; without a view
// the command is off and does nothing.
TEST_F(DocumentCommands, FieldHighlightTogglesTheWidgetManagersFlag)
{
    RefreshAll();
    ASSERT_TRUE(Get(kFieldHighlight).IsEnabled());
    EXPECT_FALSE(Get(kFieldHighlight).IsChecked());
    for (const bool expected : {true, false}) {
        Execute(kFieldHighlight);
        EXPECT_EQ(view.widgets.highlightOn, expected);
        EXPECT_EQ(Get(kFieldHighlight).IsChecked(), expected);
    }
    EXPECT_EQ(view.widgets.Count("ToggleFieldHighlight"), 2u);

    // The check follows the manager, whoever changed its flag.
    view.widgets.highlightOn = true;
    RefreshAll();
    EXPECT_TRUE(Get(kFieldHighlight).IsChecked());

    host.Activate(nullptr);
    RefreshAll();
    EXPECT_FALSE(Get(kFieldHighlight).IsEnabled());
    Execute(kFieldHighlight);
    EXPECT_EQ(view.widgets.Count("ToggleFieldHighlight"), 2u);
}

// The four group commands are always shown; their refresh never enables or checks them, and their
// execute does nothing, with or without a view.
TEST_F(DocumentCommands, TheGroupCommandsAreShownAndNeverEnabledOrChecked)
{
    for (DocumentView* active : {static_cast<DocumentView*>(&view), static_cast<DocumentView*>(nullptr)}) {
        host.Activate(active);
        for (const uint32_t group : {2559u, 2248u, 2222u, 2239u}) {
            SCOPED_TRACE(group);
            Get(group).SetVisible(false);
            RefreshAll();
            EXPECT_TRUE(Get(group).IsVisible());
            EXPECT_FALSE(Get(group).IsEnabled());
            EXPECT_FALSE(Get(group).IsChecked());
            view.calls.clear();
            Execute(group);
            EXPECT_TRUE(view.calls.empty());
        }
    }
}

// Allowed, the properties open editable; refused, the refusal shows once and the properties open
// read-only. The command refreshes none of its (absent) children and not itself.
TEST_F(DocumentCommands, DocumentPropertiesOpenReadOnlyAfterTheRefusal)
{
    FakePermissionPrompt prompt;
    view.gate.SetPrompt(&prompt);
    const struct
    {
        const char* name;
        int32_t permissions;
        std::vector<int32_t> refusals;
        const char* dialog;
    } cases[] = {
        {"changes allowed", -4, {}, "RunDocumentProperties(true)"},
        {"changes forbidden", -4 & ~kPermitModify, {13}, "RunDocumentProperties(false)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.gate.Init(c.permissions, false);
        prompt.shown.clear();
        dialogs.calls.clear();
        RefreshAll();
        ASSERT_TRUE(Get(kDocumentProperties).IsEnabled());
        Execute(kDocumentProperties);
        EXPECT_EQ(prompt.shown, c.refusals);
        EXPECT_EQ(dialogs.calls, std::vector<std::string>{c.dialog});
        ASSERT_EQ(prompt.refusals.empty(), c.refusals.empty());
    }
    // The refusal names the document properties.
    ASSERT_EQ(prompt.refusals.size(), 1u);
    EXPECT_EQ(prompt.refusals[0].textId, RefusalOf(13).textId);
}

// Make Default shows the offer over the main frame, then reads its check again; without a main
// frame it is off and shows nothing.
TEST_F(DocumentCommands, MakeDefaultShowsTheOfferOverTheMainFrame)
{
    RefreshAll();
    ASSERT_TRUE(Get(kMakeDefault).IsEnabled());
    Execute(kMakeDefault);
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"RunAssociation"});

    host.mainFrameShown = false;
    dialogs.calls.clear();
    RefreshAll();
    EXPECT_FALSE(Get(kMakeDefault).IsEnabled());
    Execute(kMakeDefault);
    EXPECT_TRUE(dialogs.calls.empty());
}

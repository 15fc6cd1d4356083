// The file, view, navigation and zoom commands against fakes of the frame, the application, the
// view, the document and the GUI's file services: what each command enables, what it calls and
// what it tells its controls and children.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/FileCommands.h"
#include "app/commands/core/commands/ViewCommands.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "engine/objects/base/UString.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

// Runs commands from a real ActionStore and checks them by comparing plain strings. A test sets
// fields on the fakes, refreshes or forces a command's state, executes it, and then compares the
// calls the fakes noted with the expected list. Recorder adds the other direction by observing a
// command and noting what it is told. Many tables run inside one test on one fixture, so each loop
// must clear logs and reset fields, unless its rows build on each other on purpose. The tests at
// the end need no fixture and call the text, filter and file name helpers directly.
std::string Narrow(std::u16string_view text)
{
    return Zelk::CUString(std::u16string(text)).ToUtf8();
}

// Installs itself as the file services for as long as it lives and sets them back to null when
// destroyed. It does not restore an earlier instance, so two of these must not overlap in
// lifetime.
class FakeFileServices : public FileCommandServices, public ZelkTest::CallLog
{
public:
    FakeFileServices() { SetFileCommandServices(this); }
    ~FakeFileServices() override { SetFileCommandServices(nullptr); }

    std::string AskSavePath(const SaveFileRequest& request) override
    {
        // The four request fields go into one line separated by bars, so a single string
        // comparison covers the whole request. The filter pattern itself uses semicolons, as in
        // "*.jpeg;*.jpg".
        Record("AskSavePath(" + Narrow(request.filterDescription) + "|" + Narrow(request.filterPattern) +
               "|" + request.proposedName + "|" + request.defaultExtension + ")");
        return answer;
    }
    void ShowMessage(uint32_t textId) override { Record("ShowMessage(" + std::to_string(textId) + ")"); }
    void RunPrintSetup() override { Record("RunPrintSetup"); }
    void RunCombineFiles() override { Record("RunCombineFiles"); }
    void RunBatchImport() override { Record("RunBatchImport"); }

    // The path AskSavePath returns. Left empty, an export asks for a path and then calls nothing
    // on the document, which the 2370 row of the execute test relies on.
    std::string answer;
};

// A control that writes what its command tells it: "enable", "disable", "check", "uncheck", and
// the values of updates as "float 200", "int 200", "text 200%".
class Recorder : public ActionControl
{
public:
    explicit Recorder(std::shared_ptr<Action> action) : ActionControl(std::move(action))
    {
        // Registers through m_action because the parameter was handed to the base with std::move
        // and may already be empty here.
        m_action->AddObserver(this);
    }

    void Enable() override { log.push_back("enable"); }
    void Disable() override { log.push_back("disable"); }
    void Check() override { log.push_back("check"); }
    void Uncheck() override { log.push_back("uncheck"); }
    void Show() override {}
    void Hide() override {}
    void Execute() override {}
    void Update(const ActionParams& params) override
    {
        // The branch follows the type the parameters hold, not their value. A float is multiplied
        // by 10 and cut to an integer so that one decimal stays visible: 12.5 is logged as "float
        // 125" and 1600 as "float 16000".
        if (HoldsValue<float>(params))
            log.push_back("float " + std::to_string(static_cast<int>(ParamsAs<float>(params).value * 10)));
        else if (HoldsValue<int>(params))
            log.push_back("int " + std::to_string(ParamsAs<int>(params).value));
        else if (HoldsValue<std::u16string>(params))
            log.push_back("text " + Narrow(ParamsAs<std::u16string>(params).value));
        else
            log.push_back("update");
    }
    // The updates only.
    std::vector<std::string> Values() const
    {
        // Picks lines by their prefix and keeps their order. State changes such as "enable" drop
        // out, and so does the plain "update" written for a parameter of another type.
        std::vector<std::string> values;
        for (const std::string& line : log) {
            if (line.starts_with("float") || line.starts_with("int") || line.starts_with("text"))
                values.push_back(line);
        }
        return values;
    }

    std::vector<std::string> log;
};

// The application's registry with a frame whose active view shows a loaded document.
class CommandsTest : public ::testing::Test
{
public:
    // The body runs once all members exist, so the view, document and host can be linked by
    // address here. Activating the view comes last, when it already has its document and page
    // count.
    CommandsTest() : store(GetCommandTable())
    {
        view.document = &document;
        view.pageCount = 10;
        document.firstView = &view;
        // The export rows derive their proposed names from this path: "/home/user/report" for Word
        // and "/home/user/report Copy" for images, both without the .pdf.
        document.pathName = "/home/user/report.pdf";
        host.Activate(&view);
    }

    Action& Command(uint32_t id) { return *store.Get(id); }
    // IsEnabled reports the state the command stored last, so the refresh must come first to make
    // it look at the fakes as they are now.
    bool EnabledAfterRefresh(uint32_t id)
    {
        store.Refresh(id);
        return store.Get(id)->IsEnabled();
    }

    // Members are destroyed in reverse order, so the store goes last, after the fakes. A Recorder
    // local to a test body is gone before any of them.
    ActionStore store;
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    ZelkTest::FakePDFDocument document;
    FakeFileServices services;
};

} // namespace

TEST_F(CommandsTest, RefreshFollowsFrameViewDocumentModeAndPrompts)
{
    struct Condition
    {
        // One row of the table: set changes the fakes from the common starting state, and enabled
        // lists the commands that must then be on. Any other command in ids must be off, so a row
        // checks both sides.
        const char* name;
        std::function<void(CommandsTest&)> set;
        std::vector<uint32_t> enabled;
    };
    // Only the ids listed here are checked. They are the 7 frame commands, the 20 view commands,
    // and two with a condition of their own: 57603, which needs a modified document, and 2370,
    // which needs Word.
    const std::vector<uint32_t> ids = {57601, 57602, 2452, 57600, 57603, 57604, 57612, 57607, 57606, 2367,
                                       2374,  2556,  2370, 2372,  2306,  2307,  2407,  57636, 1917,  2573,
                                       2328,  2326,  2327, 2316,  2317,  2318,  2319,  2359,  2360};
    const std::vector<uint32_t> viewCommands = {57602, 57604, 57612, 57607, 2372, 2306, 2307,
                                                2407,  57636, 1917,  2573,  2328, 2326, 2327,
                                                2316,  2317,  2318,  2319,  2359, 2360};
    // These need the main frame but no active view, so they stay on after Activate(nullptr) and go
    // off only when the frame itself is missing.
    const std::vector<uint32_t> frameCommands = {57601, 2452, 57600, 57606, 2367, 2374, 2556};
    // Takes the list by value, so extending it for one row leaves the shared lists unchanged.
    auto with = [](std::vector<uint32_t> a, std::initializer_list<uint32_t> b) {
        a.insert(a.end(), b);
        return a;
    };
    auto both = with(frameCommands, {});
    both.insert(both.end(), viewCommands.begin(), viewCommands.end());
    const Condition conditions[] = {
        {"no main frame", [](CommandsTest& t) { t.host.mainFrameShown = false; }, {}},
        {"frame without view", [](CommandsTest& t) { t.host.Activate(nullptr); }, frameCommands},
        {"view, unmodified", [](CommandsTest&) {}, both},
        {"view, modified", [](CommandsTest& t) { t.document.modified = true; }, with(both, {57603})},
        {"modified, cropping: no saving",
         [](CommandsTest& t) {
             t.document.modified = true;
             t.view.mode = kModeCropping;
         },
         [&] {
             // The shared list never held 57603, so taking out 57604 is enough to expect both save
             // commands off, although the document is modified.
             auto list = both;
             std::erase(list, 57604u);
             return list;
         }()},
        {"modified, clipping: no saving",
         [](CommandsTest& t) {
             t.document.modified = true;
             t.view.mode = kModeClipping;
         },
         [&] {
             auto list = both;
             std::erase(list, 57604u);
             return list;
         }()},
        {"Word installed", [](CommandsTest& t) { t.host.frame.wordInstalled = true; }, with(both, {2370})},
        // A document that can be neither mailed nor printed: those commands do not look alive.
        {"no mailing, no printing",
         [](CommandsTest& t) {
             t.document.mails = false;
             t.document.prints = false;
         },
         [&] {
             auto list = both;
             std::erase(list, 57612u);
             std::erase(list, 57607u);
             return list;
         }()},
        // A view that cannot search: its quick find does not look alive.
        {"no search", [](CommandsTest& t) { t.view.searches = false; },
         [&] {
             auto list = both;
             std::erase(list, 1917u);
             return list;
         }()},
        // A view that draws its pages continuous only: the other layouts do not look alive.
        {"continuous only", [](CommandsTest& t) { t.view.continuousOnly = true; },
         [&] {
             auto list = both;
             // 2317 is missing from this loop because it is the continuous layout, the one such a
             // view can still draw.
             for (uint32_t layout : {2316u, 2318u, 2319u})
                 std::erase(list, layout);
             return list;
         }()},
    };
    for (const Condition& condition : conditions) {
        SCOPED_TRACE(condition.name);
        // Puts back each field that a condition may change, since all rows share one fixture. A
        // new condition that touches another field needs its reset here too, or its change carries
        // over into the rows after it.
        host.mainFrameShown = true;
        host.Activate(&view);
        document.modified = false;
        view.mode = kModeSelect;
        host.frame.wordInstalled = false;
        document.mails = true;
        document.prints = true;
        view.continuousOnly = false;
        view.searches = true;
        // Must follow the resets, which would otherwise wipe out the condition.
        condition.set(*this);
        for (uint32_t id : ids) {
            const bool expected =
                std::find(condition.enabled.begin(), condition.enabled.end(), id) != condition.enabled.end();
            EXPECT_EQ(EnabledAfterRefresh(id), expected) << id;
        }
    }
}

TEST_F(CommandsTest, ExecuteCallsTheOperationsOnlyWhenItMay)
{
    struct Case
    {
        // The three call lists are compared whole, so an empty list states that nothing was called
        // there. The enabled flag is forced rather than refreshed, which lets a row pair a state
        // with a view that a refresh would not give.
        uint32_t id;
        bool enabled; // the command's state before Execute
        bool viewActive;
        std::vector<std::string> documentCalls;
        std::vector<std::string> applicationCalls;
        std::vector<std::string> serviceCalls;
    };
    // The import row expects the filter without office entries. Its texts are separated by null
    // characters, which std::string keeps when the expected call is put together.
    const std::string filter = Narrow(FlattenFilter(ImportAction::BuildFilter(false, false, false)));
    // The rows show which commands obey their own flag. 57601, 57602, 57607 and 2374 do nothing
    // when disabled, while 2452, 2451, 8055, 57604, 57606 and 2367 run all the same. 57604 is also
    // tried enabled without a view, and then it calls nothing.
    const Case cases[] = {
        {57601, true, true, {}, {"Open(,)"}, {}},
        {57601, false, true, {}, {}, {}},
        {2452, false, false, {}, {"OnFileNew"}, {}},
        {57600, true, true, {}, {"OnFileNew"}, {}},
        {2451, false, false, {}, {"OnNewFormFromTemplate"}, {}},
        {8055, false, false, {}, {"OpenFormTemplate 8055"}, {}},
        {8061, true, true, {}, {"OpenFormTemplate 8061"}, {}},
        {57602, true, true, {"Close"}, {}, {}},
        {57602, false, true, {}, {}, {}},
        {57604, false, true, {"OnFileSaveAs"}, {}, {}},
        {57604, true, false, {}, {}, {}},
        {57612, true, true, {"SendMail(,,,,)"}, {}, {}},
        {57607, true, true, {"Print"}, {}, {}},
        {57607, false, true, {}, {}, {}},
        {57606, false, false, {}, {}, {"RunPrintSetup"}},
        {2367, false, false, {}, {"Open(," + filter + ")"}, {}},
        {2374, true, false, {}, {}, {"RunCombineFiles"}},
        {2374, false, false, {}, {}, {}},
        {2556, true, false, {}, {}, {"RunBatchImport"}},
        {2370,
         true,
         true,
         {},
         {},
         {"AskSavePath(MS Word Files (*.doc, *.docx)|*.doc;*.docx|/home/user/report|doc)"}},
        {2372,
         true,
         true,
         {"ExportImages(/out/pages.jpeg,pages,4)"},
         {},
         {"AskSavePath(JPEG image (*.jpeg, *.jpg)|*.jpeg;*.jpg|/home/user/report Copy|jpeg)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        document.calls.clear();
        host.application.openManager.calls.clear();
        host.application.calls.clear();
        services.calls.clear();
        // Only the image export gets a path and reaches the document. The Word export gets an
        // empty answer, so its row ends with the question.
        services.answer = c.id == 2372 ? "/out/pages.jpeg" : "";
        host.Activate(c.viewActive ? &view : nullptr);
        // Forced after the view is switched and with no refresh in between, so Execute meets
        // exactly the state the row names.
        Command(c.id).SetEnabled(c.enabled);
        Command(c.id).Execute(DefaultParams());
        // The application and its open manager keep separate logs. They are joined with the
        // application's calls first, so the order between the two logs is not checked.
        std::vector<std::string> application = host.application.calls;
        application.insert(application.end(), host.application.openManager.calls.begin(),
                           host.application.openManager.calls.end());
        EXPECT_EQ(document.calls, c.documentCalls);
        EXPECT_EQ(application, c.applicationCalls);
        EXPECT_EQ(services.calls, c.serviceCalls);
    }
}

TEST_F(CommandsTest, SaveSavesOnlyAModifiedDocumentAndAlwaysRefreshesUndoAndRedo)
{
    Recorder undo(store.Get(57643));
    Recorder redo(store.Get(57644));
    Recorder save(store.Get(57603));
    // The unmodified pass comes first. It shows that Save then leaves the document, the selection
    // and the search alone but still ends the pencil drawing and refreshes Undo and Redo.
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        document.modified = modified;
        document.calls.clear();
        view.calls.clear();
        view.pencil.calls.clear();
        host.frame.search.calls.clear();
        undo.log.clear();
        redo.log.clear();
        // Forced on without a refresh, because a refresh with an unmodified document would turn
        // Save off. The first pass also leaves it disabled for the second.
        Command(57603).SetEnabled(true);
        Command(57603).Execute(DefaultParams());
        EXPECT_EQ(document.calls,
                  modified ? std::vector<std::string>{"DoFileSave"} : std::vector<std::string>{});
        EXPECT_EQ(view.Called("ClearSelection"), modified);
        EXPECT_EQ(host.frame.search.Called("StopSearch"), modified);
        // A pencil drawing not yet ended is handed over first: it may be the only change.
        EXPECT_TRUE(view.pencil.Called("Clear"));
        // Saved or not, Save re-reads its state (disabled: nothing is left unsaved).
        EXPECT_FALSE(Command(57603).IsEnabled());
        // The logs were emptied just before Execute, so any line at all proves that Save reached
        // these commands. What they were told does not matter here.
        EXPECT_FALSE(undo.log.empty());
        EXPECT_FALSE(redo.log.empty());
    }
}

TEST_F(CommandsTest, ADeniedPermissionPromptsThenDisablesOnceSwitchedOff)
{
    ZelkTest::FakePermissionPrompt prompt;
    view.gate.SetPrompt(&prompt);
    // Printing and copying (which the exports need) are refused; the rest is allowed.
    view.gate.Init(kInitialPermissions & ~(kPermitPrint | kPermitCopy | kPermitAccessibility), false);
    // Without Word, 2370 would be off after a refresh whatever the permissions say, and the test
    // could not see the effect of the refusal.
    host.frame.wordInstalled = true;
    // A real path, so that an export which got past the permission check would go on and show up
    // in the logs.
    services.answer = "/out/x.doc";
    const struct
    {
        uint32_t id;
        int32_t operation;
        const char* operationCall;
    } cases[] = {{57607, 1, "Print"}, {2370, 17, "ExportToWord(/out/x.doc)"}, {2372, 18, "ExportImages"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        prompt.shown.clear();
        prompt.showAgain = true;
        document.calls.clear();
        // A refused operation still leaves its command enabled while the prompt may be shown
        // again. Executing it then shows the prompt with the operation's number and does nothing
        // to the document.
        EXPECT_TRUE(EnabledAfterRefresh(c.id));
        Command(c.id).Execute(DefaultParams());
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{c.operation});
        EXPECT_TRUE(document.calls.empty());
        EXPECT_TRUE(Command(c.id).IsEnabled());

        // With the prompt switched off, Execute itself disables the command, which is why the next
        // check comes before any refresh. The refresh after it must agree and keep the command
        // off.
        prompt.showAgain = false;
        Command(c.id).Execute(DefaultParams());
        EXPECT_FALSE(Command(c.id).IsEnabled());
        EXPECT_FALSE(EnabledAfterRefresh(c.id));
        EXPECT_TRUE(document.calls.empty());
    }
    // This log is not cleared in the loop, so the check covers all three commands: the refusal
    // comes before the exports ask for a path.
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(CommandsTest, ZoomCommandsClampAndTellTheirControls)
{
    struct Case
    {
        const char* name;
        float start;
        uint32_t id;
        // A function rather than fixed parameters, because the rows execute with nothing, a float,
        // an int or a text.
        std::function<void(Action&)> execute;
        float zoom;
        bool zoomInEnabled;
        bool zoomOutEnabled;
        bool actualSizeChecked;
        // What the free zoom's controls are told first (nothing for an ignored value).
        std::vector<std::string> zoomValues;
    };
    const auto execute = [](Action& a) { a.Execute(DefaultParams()); };
    // The rows meet both ends of the range: from 1000, zooming in stops at 1600 and turns 2324
    // off, and from 1.5, zooming out stops at 1 and turns 2325 off. At 12.5 the float keeps the
    // fraction while the int and the text round to 13. Zero and text leave the zoom as it was and
    // tell the controls nothing.
    const Case cases[] = {
        {"in from 1000",
         1000.0f,
         2324,
         execute,
         1600.0f,
         false,
         true,
         false,
         {"float 16000", "int 1600", "text 1600%"}},
        {"out from 1.5", 1.5f, 2325, execute, 1.0f, true, false, false, {"float 10", "int 1", "text 1%"}},
        {"out from 200 to exactly 100",
         200.0f,
         2325,
         execute,
         100.0f,
         true,
         true,
         true,
         {"float 1000", "int 100", "text 100%"}},
        {"slider to 12.5",
         100.0f,
         2573,
         [](Action& a) { a.Execute(Params<float>(12.5f)); },
         12.5f,
         true,
         true,
         false,
         {"float 125", "int 13", "text 13%"}},
        {"menu to 100",
         50.0f,
         2573,
         [](Action& a) { a.Execute(Params<int>(100)); },
         100.0f,
         true,
         true,
         true,
         {"float 1000", "int 100", "text 100%"}},
        {"value 0 ignored",
         50.0f,
         2573,
         [](Action& a) { a.Execute(Params<int>(0)); },
         50.0f,
         true,
         true,
         false,
         {}},
        {"text ignored",
         50.0f,
         2573,
         [](Action& a) { a.Execute(TextParams(u"300")); },
         50.0f,
         true,
         true,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.zoom = c.start;
        view.zoomMode = kZoomFree;
        // The zoom was written straight into the fake, so the commands must read it before one of
        // them is executed.
        store.RefreshAll();
        // Attached after the refresh, so the log begins with what Execute causes and not with the
        // starting value.
        Recorder zoom(store.Get(2573));
        c.execute(Command(c.id));
        EXPECT_EQ(view.zoom, c.zoom);
        EXPECT_EQ(EnabledAfterRefresh(2324), c.zoomInEnabled);
        EXPECT_EQ(EnabledAfterRefresh(2325), c.zoomOutEnabled);
        // Read without a refresh of 2328, so after an accepted zoom the check mark must come from
        // the executed command.
        EXPECT_EQ(Command(2328).IsChecked(), c.actualSizeChecked);
        EXPECT_FALSE(Command(2326).IsChecked());
        EXPECT_FALSE(Command(2327).IsChecked());
        std::vector<std::string> told = zoom.Values();
        // The two refreshes above may add further updates, so only the first three count. The
        // minimum keeps a shorter list from being padded with empty strings, which matters for
        // ignored values, where it must stay empty.
        told.resize(std::min(told.size(), size_t{3}));
        EXPECT_EQ(told, c.zoomValues);
    }
}

TEST_F(CommandsTest, ZoomModesLayoutsAndRotationsChangeTheViewAndCheckTheirCommand)
{
    view.layoutMode = kLayoutContinuous;
    store.RefreshAll();
    const struct
    {
        // The rows build on each other, so their order matters. Each expects one zoom mark and one
        // layout mark: the zoom rows keep 2317 from the continuous start, and the layout rows keep
        // 2328 because it was the last zoom chosen.
        uint32_t id;
        const char* call;
        std::vector<uint32_t> checked;
    } cases[] = {
        {2326, "SetZoomMode(3,true)", {2326, 2317}}, {2327, "SetZoomMode(2,true)", {2327, 2317}},
        {2328, "SetZoomMode(1,true)", {2328, 2317}}, {2316, "SetLayoutMode(0)", {2316, 2328}},
        {2317, "SetLayoutMode(1)", {2317, 2328}},    {2318, "SetLayoutMode(2)", {2318, 2328}},
        {2319, "SetLayoutMode(3)", {2319, 2328}},
    };
    const std::vector<uint32_t> checkable = {2326, 2327, 2328, 2316, 2317, 2318, 2319};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        view.calls.clear();
        Command(c.id).Execute(DefaultParams());
        // The whole list is compared, so the order is fixed: annotations are invalidated before
        // the change, the caret is updated after it, and nothing else is called on the view.
        EXPECT_EQ(view.calls,
                  (std::vector<std::string>{"InvalidateAnnotations(false)", c.call, "UpdateCaret"}));
        // Goes through all seven commands, because the one checked before must also have lost its
        // mark.
        for (uint32_t id : checkable) {
            const bool expected = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
            EXPECT_EQ(Command(id).IsChecked(), expected) << id;
        }
    }

    // Right turns by 270 and Left by 90: the view's rotation goes round.
    const struct
    {
        int32_t from;
        uint32_t id;
        int32_t to;
    } turns[] = {{0, 2360, 270}, {270, 2359, 0}, {90, 2359, 180}, {90, 2360, 0}};
    for (const auto& turn : turns) {
        // Each turn sets its own start. 2360 adds 270 and 2359 adds 90, both within a full circle:
        // 90 + 270 = 360 gives 0, and so does 270 + 90.
        view.rotation = turn.from;
        Command(turn.id).Execute(DefaultParams());
        EXPECT_EQ(view.rotation, turn.to) << turn.from << " " << turn.id;
    }
}

TEST_F(CommandsTest, ModesToggleAndCheckTheirCommand)
{
    store.RefreshAll();
    // The font face command's refresh has the frame list the document's fonts.
    host.frame.calls.clear();
    Command(2306).Execute(DefaultParams());
    EXPECT_EQ(view.mode, kModeHand);
    EXPECT_TRUE(Command(2306).IsChecked());
    // Copy takes over: its refresh of Hand unchecks it.
    Command(2307).Execute(DefaultParams());
    EXPECT_EQ(view.mode, kModeTextCopy);
    EXPECT_TRUE(Command(2307).IsChecked());
    EXPECT_FALSE(Command(2306).IsChecked());
    Command(2307).Execute(DefaultParams());
    // Executing the command of the mode already in use leaves that mode for the select mode, while
    // executing another mode's command switches straight over.
    EXPECT_EQ(view.mode, kModeSelect);
    EXPECT_FALSE(Command(2307).IsChecked());

    // Hand twice comes back to mode 0, unchecked.
    Command(2306).Execute(DefaultParams());
    Command(2306).Execute(DefaultParams());
    EXPECT_EQ(view.mode, kModeSelect);
    EXPECT_FALSE(Command(2306).IsChecked());

    // Find and Bookmarks toggle their bars.
    Command(57636).Execute(DefaultParams());
    Command(2407).Execute(DefaultParams());
    // An exact comparison, which also shows that none of the mode changes above called the frame.
    EXPECT_EQ(host.frame.calls, (std::vector<std::string>{"TogglePane(60408)", "TogglePane(4603)"}));
}

TEST_F(CommandsTest, FieldToolsAndTheSignatureToolEnterTheirModeAndShowChecked)
{
    const std::pair<uint32_t, int32_t> tools[] = {
        {2566, kModeTextField},      {2564, kModePushButton}, {2560, kModeCheckBox},
        {2561, kModeRadioButton},    {2563, kModeListBox},    {2562, kModeComboBox},
        {2366, kModeSignatureField},
    };
    store.RefreshAll();
    // The mode is not reset between rows, so each tool after the first takes over directly from
    // the one before it.
    for (const auto& [id, mode] : tools) {
        SCOPED_TRACE(id);
        Command(id).Execute(DefaultParams());
        EXPECT_EQ(view.mode, mode);
        // The calls are not cleared between rows, but each mode has just one row, so an earlier
        // pass cannot satisfy this check.
        EXPECT_TRUE(view.Called("SetTool(true," + std::to_string(mode) + ")")) << view.calls.back();
        // Each shows checked alone: the tool's refresh of the others unchecks them.
        for (const auto& [other, otherMode] : tools)
            EXPECT_EQ(Command(other).IsChecked(), other == id) << other;
    }
    // The signature tool again: back to the select mode, unchecked.
    Command(2366).Execute(DefaultParams());
    // This works because 2366 is the last row of the table, so its mode was still in use when it
    // was executed again.
    EXPECT_EQ(view.mode, kModeSelect);
    EXPECT_FALSE(Command(2366).IsChecked());
    // Without a view the tools are off.
    host.Activate(nullptr);
    store.RefreshAll();
    EXPECT_FALSE(Command(2366).IsEnabled());
    EXPECT_FALSE(Command(2566).IsEnabled());
}

TEST_F(CommandsTest, NavigationMovesAndTellsThePage)
{
    Recorder pageField(store.Get(2314));
    // The page and the two end flags are separate fields and are set by hand. With both flags off,
    // the document is at neither end.
    view.currentPage = 5;
    view.pageManager.atFirstPage = false;
    view.pageManager.atLastPage = false;
    store.RefreshAll();
    // The moves form a chain from page 5: 6, then 5 again, then the last page, 10, and then 1.
    // Reordering the rows would change the expected pages.
    const struct
    {
        uint32_t id;
        const char* call;
        int32_t page;
    } moves[] = {{2312, "GoToNextPage", 6},
                 {2313, "GoToPreviousPage", 5},
                 {1921, "GoToPage(10)", 10},
                 {1920, "GoToPage(1)", 1}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.id);
        view.calls.clear();
        pageField.log.clear();
        Command(move.id).Execute(DefaultParams());
        // Only the first call is compared, so the command may make other calls on the view after
        // the move.
        EXPECT_EQ(view.calls.front(), move.call);
        EXPECT_EQ(view.currentPage, move.page);
        // Go to Page hears the page, then shows it.
        EXPECT_EQ(pageField.Values(),
                  (std::vector<std::string>{"int " + std::to_string(move.page),
                                            "text  (" + std::to_string(move.page) + " of 10)"}));
    }

    // A disabled navigation command does nothing at all, not even refresh its children.
    Command(2312).SetEnabled(false);
    view.calls.clear();
    pageField.log.clear();
    Command(2312).Execute(DefaultParams());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(pageField.log.empty());
}

TEST_F(CommandsTest, GoToPageReadsTheLeadingNumberAndShowsLabelPageAndCount)
{
    Recorder pageField(store.Get(2314));
    view.pageManager.atFirstPage = false;
    store.Refresh(2314);
    // The page is the one shown afterwards and carries over from row to row. A leading number
    // below 0 or above the 10 pages is refused before any label is looked up; 99999999999 counts
    // as too large. "abc" reads as 0, which is looked up but leaves page 7, and "10x" reads as 10.
    const struct
    {
        const char16_t* typed;
        bool looksUp;
        int32_t page;
    } cases[] = {{u"3", true, 3},   {u"7", true, 7},    {u"11", false, 7},          {u"-1", false, 7},
                 {u"abc", true, 7}, {u"10x", true, 10}, {u"99999999999", false, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        view.calls.clear();
        Command(2314).Execute(TextParams(c.typed));
        EXPECT_EQ(view.Called("GoToPageLabel(" + Narrow(c.typed) + ")"), c.looksUp);
        EXPECT_EQ(view.currentPage, c.page);
    }
    // A control may also send the page as an int, which moves without any text to read.
    Command(2314).Execute(Params<int>(2));
    EXPECT_EQ(view.currentPage, 2);

    view.currentPageLabel = u"iii";
    pageField.log.clear();
    store.Refresh(2314);
    // A plain refresh sends only the text, whereas a move sends the page number first. The label
    // stands before the page and count.
    EXPECT_EQ(pageField.Values(), std::vector<std::string>{"text iii (2 of 10)"});

    // One page: at the first and the last page at once; the navigation is greyed.
    view.pageCount = 1;
    view.currentPage = 1;
    view.pageManager.atFirstPage = true;
    view.pageManager.atLastPage = true;
    for (uint32_t id : {2313u, 2312u, 1920u, 1921u, 2314u})
        EXPECT_FALSE(EnabledAfterRefresh(id)) << id;

    // Without a view the page fields empty.
    host.Activate(nullptr);
    pageField.log.clear();
    store.Refresh(2314);
    // The update is still sent, with an empty text, so a field does not keep showing the page of a
    // view that is gone.
    EXPECT_EQ(pageField.Values(), std::vector<std::string>{"text "});
}

TEST(LeadingInteger, ReadsAsTheRuntimeConversionDoes)
{
    // Leading blanks and tabs are skipped, then one sign and the digits up to the first other
    // character are read. "- 4" gives 0 because a blank follows the sign, and "0x10" gives 0
    // because reading stops at the x. Numbers too large for 32 bits end at the limit. The lowest
    // value is written as a subtraction because 2147483648 does not fit an int.
    const struct
    {
        const char16_t* text;
        int32_t value;
    } cases[] = {{u"", 0},
                 {u"abc", 0},
                 {u"12", 12},
                 {u" \t 12abc", 12},
                 {u"-4", -4},
                 {u"+4", 4},
                 {u"- 4", 0},
                 {u"0x10", 0},
                 {u"007", 7},
                 {u"99999999999", 2147483647},
                 {u"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << Narrow(c.text);
}

TEST(ImportFilter, OfficeEntriesOnlyForInstalledApplications)
{
    // The filter is a flat list that alternates description and pattern. These five pairs end both
    // expected lists, with or without office entries.
    const std::vector<std::u16string> tail = {
        u"BITMAP image (*.bmp)", u"*.bmp", u"JPEG image (*.jpeg;*.jpg)", u"*.jpeg;*.jpg",
        u"GIF image (*.gif)",    u"*.gif", u"PNG image (*.png)",         u"*.png",
        u"Text Files (*.txt)",   u"*.txt"};
    std::vector<std::u16string> none = {u"All supported formats (*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt)",
                                        u"*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt"};
    none.insert(none.end(), tail.begin(), tail.end());
    EXPECT_EQ(ImportAction::BuildFilter(false, false, false), none);

    // The combined entry names the office patterns first, then the images and the text files, in
    // the same order as the single entries that follow.
    const std::u16string all = u"*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt";
    std::vector<std::u16string> office = {u"All supported formats (" + all + u")",
                                          all,
                                          u"MS Word Document (*.doc;*.docx)",
                                          u"*.doc;*.docx",
                                          u"MS Excel Workbook (*.xls;*.xlsx)",
                                          u"*.xls;*.xlsx",
                                          u"MS Power Point Presentation (*.ppt;*.pptx;)",
                                          u"*.ppt;*.pptx"};
    office.insert(office.end(), tail.begin(), tail.end());
    EXPECT_EQ(ImportAction::BuildFilter(true, true, true), office);

    // The flat form and the toolkit's form of it.
    const std::u16string flat = FlattenFilter(none);
    // Each text is followed by a null, and one more null ends the list, so the flat form closes
    // with two of them.
    size_t length = 0;
    for (const std::u16string& text : none)
        length += text.size() + 1;
    EXPECT_EQ(flat.size(), length + 1);
    EXPECT_EQ(flat.substr(flat.size() - 2), std::u16string(2, u'\0'));
    const std::u16string wildcard = FilterToWildcard(flat);
    EXPECT_TRUE(wildcard.starts_with(u"All supported formats (*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt)|*.bmp;"));
    EXPECT_TRUE(wildcard.ends_with(u"|Text Files (*.txt)|*.txt"));
    // Twelve texts, two for the combined entry and ten from the tail, are joined by eleven bars,
    // with none left at the end.
    EXPECT_EQ(std::count(wildcard.begin(), wildcard.end(), u'|'), 11);
    // The length of 8 is needed because the constructor would otherwise stop at the first null,
    // after "A". The description "B" has no pattern, so it is dropped.
    EXPECT_EQ(FilterToWildcard(std::u16string(u"A\0*.a\0B\0", 8)), u"A|*.a");
}

TEST(SaveNames, ProposalsAndTheDefaultExtension)
{
    // An extension already there is kept, so .jpg and .pdf do not become .jpeg. A bare final dot
    // is completed without a second dot, and a dot in a folder name, as in "/d.v/report", does not
    // count. Only the last extension is removed, so "a.b.pdf" gives "a.b". An empty path stays
    // empty in all three helpers.
    const struct
    {
        const char* path;
        const char* withJpeg;
        const char* without;
        const char* title;
    } cases[] = {
        {"/d/report", "/d/report.jpeg", "/d/report", "report"},
        {"/d/report.jpg", "/d/report.jpg", "/d/report", "report"},
        {"/d/report.", "/d/report.jpeg", "/d/report", "report"},
        {"/d.v/report", "/d.v/report.jpeg", "/d.v/report", "report"},
        {"/d/a.b.pdf", "/d/a.b.pdf", "/d/a.b", "a.b"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WithDefaultExtension(c.path, "jpeg"), c.withJpeg);
        EXPECT_EQ(WithoutExtension(c.path), c.without);
        EXPECT_EQ(FileTitleOf(c.path), c.title);
    }
}

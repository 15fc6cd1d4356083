// The interaction modes without a window: what switching a mode or a tool ends, refreshes and
// shows, what dropping the selection does, and which handler each pointer event of each mode
// reaches, with the rulers taking presses first. The host records every call in order.
#include "app/view/core/InteractionModes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/core/Transformer.h"
#include "tests/app/view/core/RecordingInteractionHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using ZelkTest::RecordingHost;

namespace {

// A selection of the given kind; nothing of its drawing matters here.
class KindTransformer final : public Transformer
{
public:
    // The log is held by reference and written to again on destruction, so it has to outlive the
    // transformer.
    explicit KindTransformer(uint32_t kind, std::vector<std::string>& log)
        : Transformer(0), m_kind(kind), m_log(log)
    {
    }
    // Deletion goes into the same log as the host's calls, which lets a case state exactly between
    // which two steps the transformer went, for example after "deselect" and before "pressed
    // link".
    ~KindTransformer() override { m_log.push_back("transformer gone"); }
    uint32_t GetKind() const override { return m_kind; }
    int32_t HitTest(const Point&) override { return kCursorNone; }
    void Draw(Canvas&) override {}
    Point GetCenter() const override { return {}; }
    Rectangle GetBounds() const override { return {}; }

private:
    uint32_t m_kind;
    std::vector<std::string>& m_log;
};

// The whole sequence when the slot is empty. With a transformer its own entry falls directly after
// "deselect", so those cases spell out the first two entries and take the remaining four from the
// list below.
const std::vector<std::string> kClearSelection = {"deselect", "pressed link", "caret", "group 2234",
                                                  "group 2239"};

// The steps after the transformer went.
const std::vector<std::string> kClearSelection2 = {"pressed link", "caret", "group 2234", "group 2239"};

// Concatenates the parts in the order given. For the hand case {"deselect", "transformer gone"},
// the four shared steps and {"invalidate", "cursor 8"} make one expected log of eight entries.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// Each case puts a new host into a start mode, makes one switch and compares the complete log, so
// a call too many fails just like one missing or out of order.
TEST(InteractionModes, ModeAndToolSwitchesEndStartAndRefreshInOrder)
{
    using Log = std::vector<std::string>;
    // One switch with the state before it and the state, answer and log expected after it.
    struct Case
    {
        const char* name;
        int32_t start;
        uint32_t transformerKind; // 0: none
        // Handed to the host before the switch. With it set, leaving select must log
        // "header/footer" and a layout.
        bool headerFooter;
        // Picks the entry point: SetTool(on, mode) when true, SetMode(mode) when false.
        bool tool;
        // Read in the tool cases alone; the SetMode cases leave it false.
        bool on;
        int32_t mode;
        // Differs from the requested mode when a tool is switched off: SetTool(false, 5) in mode 5
        // ends in mode 0.
        int32_t wantMode;
        // After SetMode this is the mode just left, even when it is the same one (2 to 2 gives 2,
        // 6 to 17 gives 6). The tool cases expect 0, also when they start from 5 or 16.
        int32_t wantPrevious;
        // Equals the number in the "cursor" entry where one is logged. The guide drag answers 0
        // without logging a cursor, and note and text copy answer -1 and log none. The tool cases
        // do not check this field.
        int32_t wantReturn; // SetMode's answer
        Log wantLog;
        // False also for the cases that start without a transformer, as the slot is then empty
        // before and after.
        bool transformerKept;
    };
    // Several rows form contrasts. Switching the link tool off deletes a selection of kind 64 but
    // keeps one of kind 128. Hand and text copy both drop everything, yet hand invalidates after
    // the clearing and text copy before it. Leaving mode 16 logs "finish clipping" ahead of the
    // layout, whether SetMode or SetTool leaves it.
    const std::vector<Case> cases = {
        {"snapshot twice", 2, 0, false, false, false, 2, 2, 2, 7, {"widget focus", "cursor 7"}, false},
        {"guide drag sets no cursor", 6, 0, false, false, false, 17, 17, 6, 0, {"widget focus"}, false},
        {"select from clipping finishes it first",
         16,
         2,
         false,
         false,
         false,
         0,
         0,
         16,
         0,
         {"widget focus", "finish clipping", "group 2239", "layout", "cursor 0"},
         true},
        {"hand drops every selection and keeps widget focus", 0, 2, false, false, false, 1, 1, 0, 8,
         Join({{"deselect", "transformer gone"}, kClearSelection2, {"invalidate", "cursor 8"}}), false},
        {"leaving select drops the header/footer selection",
         0,
         0,
         true,
         false,
         false,
         3,
         3,
         0,
         -1,
         {"widget focus", "header/footer", "layout", "group 2234"},
         false},
        {"text copy entered drops every selection", 0, 1, false, false, false, 18, 18, 0, -1,
         Join({{"invalidate"},
               {"deselect", "transformer gone", "pressed link", "caret", "group 2234", "group 2239"},
               {"widget focus", "group 2234"}}),
         false},
        {"clipping arms the manager with a frozen frame",
         0,
         2,
         false,
         false,
         false,
         16,
         16,
         0,
         0,
         {"widget focus", "arm clipping", "layout", "cursor 0"},
         true},
        {"destination picking", 0, 0, false, false, false, 7, 7, 0, 11, {"widget focus", "cursor 11"}, false},
        {"link tool off deletes the link selection",
         5,
         64,
         false,
         true,
         false,
         5,
         0,
         0,
         0,
         {"transformer gone", "group 2234", "cursor 0"},
         false},
        {"link tool off keeps another selection",
         5,
         128,
         false,
         true,
         false,
         5,
         0,
         0,
         0,
         {"group 2234", "cursor 0"},
         true},
        {"pencil refreshes nothing", 0, 0, false, true, true, 8, 8, 0, 0, {"cursor 12"}, false},
        {"radio button starts a group",
         0,
         0,
         false,
         true,
         true,
         13,
         13,
         0,
         0,
         {"radio group", "command 2561", "group 2234", "cursor 0"},
         false},
        {"highlight refreshes its command first",
         0,
         0,
         false,
         true,
         true,
         4,
         4,
         0,
         0,
         {"command 2336", "group 2234", "cursor 0"},
         false},
        {"link tool on drops the selection", 0, 2, false, true, true, 5, 5, 0, 0,
         Join({{"deselect", "transformer gone"}, kClearSelection2, {"group 2234", "cursor 0"}}), false},
        {"signature tool from clipping",
         16,
         2,
         false,
         true,
         true,
         9,
         9,
         0,
         0,
         {"finish clipping", "group 2239", "layout", "group 2234", "cursor 0"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.headerFooter = c.headerFooter;
        InteractionModes modes(host);
        // Sets the start mode without the steps of a real switch. It must log nothing, because the
        // log is compared from its first entry.
        modes.SetModeDirect(c.start);
        if (c.transformerKind) {
            host.transformer = std::make_unique<KindTransformer>(c.transformerKind, host.log);
            // Starts from a known editable state, so the clipping case can show that the switch
            // itself froze the frame.
            host.transformer->SetEditable(true);
        }
        if (c.tool) {
            modes.SetTool(c.on, c.mode);
        } else {
            EXPECT_EQ(modes.SetMode(c.mode), c.wantReturn);
        }
        EXPECT_EQ(modes.GetMode(), c.wantMode);
        EXPECT_EQ(modes.GetPreviousMode(), c.wantPrevious);
        // Comparing whole vectors checks order and completeness together.
        EXPECT_EQ(host.log, c.wantLog);
        EXPECT_EQ(host.transformer != nullptr, c.transformerKept);
        // The std::string makes this a comparison of text; two character pointers would compare
        // addresses. The literal has to match the row's name exactly, otherwise the check is
        // silently skipped.
        if (c.name == std::string("clipping arms the manager with a frozen frame")) {
            EXPECT_FALSE(host.transformer->IsEditable());
        }
    }
}

// First the five steps on an empty slot, then the same call with a transformer that reports what
// the slot looks like while it is being destroyed.
TEST(InteractionModes, ClearingTheSelectionEmptiesTheSlotBeforeTheEditorGoes)
{
    RecordingHost host;
    InteractionModes modes(host);
    modes.ClearSelection();
    EXPECT_EQ(host.log, kClearSelection);

    // A transformer whose destructor looks at the slot finds it empty already.
    struct Watching final : Transformer
    {
        // Refers to the host that owns this object. The destructor reads the host's slot, which
        // must already be null by then, so the pointer has to leave the slot before the object is
        // deleted.
        RecordingHost& host;
        explicit Watching(RecordingHost& h) : Transformer(0), host(h) {}
        ~Watching() override { host.log.push_back(host.transformer ? "slot full" : "slot empty"); }
        uint32_t GetKind() const override { return 2; }
        int32_t HitTest(const Point&) override { return kCursorNone; }
        void Draw(Canvas&) override {}
        Point GetCenter() const override { return {}; }
        Rectangle GetBounds() const override { return {}; }
    };
    // Drops the five entries of the first call, so the next comparison sees the second call alone.
    host.log.clear();
    host.transformer = std::make_unique<Watching>(host);
    modes.ClearSelection();
    // "slot empty" stands where the other cases have "transformer gone": after the deselect and
    // before the pressed link is cleared.
    EXPECT_EQ(host.log, Join({{"deselect", "slot empty"}, kClearSelection2}));
}

// HandlerFor is a plain function of mode, event and a flag, so the whole routing can be checked
// without a host.
TEST(InteractionModes, EachModeRoutesEachEventToItsHandler)
{
    using H = PointerHandler;
    using K = PointerEventKind;
    struct Row
    {
        int32_t mode;
        // The rows below fill these in this order: left press, move, left release, right press.
        H press, move, release, right;
    };
    // Highlighting, mode 4, shares the select handlers except for the release. Modes 9, 12 and 15
    // route alike. The last two rows are values without any handler.
    const std::vector<Row> table = {
        {0, H::SelectPress, H::SelectMove, H::SelectRelease, H::PageMenu},
        {1, H::Hand, H::Hand, H::Hand, H::SignatureMenu},
        {2, H::Snapshot, H::Snapshot, H::Snapshot, H::None},
        {3, H::Note, H::ArrowCursor, H::Note, H::NoteMenu},
        {4, H::SelectPress, H::SelectMove, H::HighlightRelease, H::PageMenu},
        {5, H::Link, H::BandOrSelectMove, H::Link, H::LinkMenu},
        {6, H::Stamp, H::Stamp, H::Stamp, H::StampMenu},
        {7, H::PickDestination, H::DestinationCursor, H::None, H::None},
        {8, H::Pencil, H::Pencil, H::Pencil, H::InkMenu},
        {9, H::FieldBand, H::BandOrSelectMove, H::FieldCreate, H::None},
        {12, H::FieldBand, H::BandOrSelectMove, H::FieldCreate, H::None},
        {15, H::FieldBand, H::BandOrSelectMove, H::FieldCreate, H::None},
        {16, H::Clipping, H::Clipping, H::Clipping, H::None},
        {17, H::Guide, H::Guide, H::Guide, H::None},
        {18, H::TextSelect, H::TextSelect, H::TextSelect, H::CopyMenu},
        {19, H::Crop, H::Crop, H::Crop, H::None},
        {20, H::None, H::None, H::None, H::None},
        {-1, H::None, H::None, H::None, H::None},
    };
    for (const Row& row : table) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        EXPECT_EQ(HandlerFor(row.mode, K::LeftPress, false), row.press);
        EXPECT_EQ(HandlerFor(row.mode, K::Move, false), row.move);
        EXPECT_EQ(HandlerFor(row.mode, K::LeftRelease, false), row.release);
        EXPECT_EQ(HandlerFor(row.mode, K::RightPress, false), row.right);
    }
    // With the flag true the right press in mode 1 loses its menu, while mode 0 keeps the page
    // menu.
    EXPECT_EQ(HandlerFor(1, K::RightPress, true), H::None);
    EXPECT_EQ(HandlerFor(0, K::RightPress, true), H::PageMenu);

    // The double click belongs to every mode the view knows; leaving the window only cancels a
    // guide drag.
    for (const Row& row : table) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        // The expected handler is derived from the press column: a row whose press goes nowhere,
        // 20 or -1, gets no double click either. A mode that took just one of the two would need a
        // column of its own.
        EXPECT_EQ(HandlerFor(row.mode, K::DoubleClick, false), row.press == H::None ? H::None : H::DoubleClick);
        EXPECT_EQ(HandlerFor(row.mode, K::Leave, false), row.mode == 17 ? H::GuideCancel : H::None);
    }
}

// Follows one input through the ruler check, the handler and the cursor, then checks that a press
// on the ruler remembers the mode it interrupted.
TEST(InteractionModes, DispatchRunsTheHandlerAppliesItsCursorAndLetsTheRulersTakePresses)
{
    using H = PointerHandler;
    using K = PointerEventKind;
    // The host notes the handlers it ran as numbers in text form, so the expected names are turned
    // into the same form.
    const auto id = [](H h) { return std::to_string(static_cast<int>(h)); };
    struct Step
    {
        const char* name;
        int32_t mode;
        // Event kind, client point and whether the button is down; a move with true is a drag.
        PointerInput input;
        // What the host's handler answers; -1 means it has no cursor to set.
        int32_t handlerCursor;
        int32_t wantCode;
        // Empty where no host handler runs, including the moves of modes 3 and 7, which still
        // yield cursor 0 or 11.
        std::vector<std::string> wantHandlers;
        int32_t wantMode;
    };
    // The points matter: x 10 lies on the ruler, where (17, 100) meets a horizontal guide, (10, 2)
    // a vertical one and (10, 100) none. Without a pressed button these give cursors 2, 3 and 0 in
    // place of the handler's 6, though the handler still runs.
    const std::vector<Step> steps = {
        {"press in select", 0, {K::LeftPress, {100, 100}, true}, 6, 6, {id(H::SelectPress)}, 0},
        {"handler without a cursor",
         0,
         {K::LeftRelease, {100, 100}, false},
         -1,
         -1,
         {id(H::SelectRelease)},
         0},
        {"ruler takes the press of a tool", 6, {K::LeftPress, {10, 100}, true}, -1, -1, {id(H::Guide)}, 17},
        {"move over a horizontal guide", 0, {K::Move, {17, 100}, false}, 6, 2, {id(H::SelectMove)}, 0},
        {"move over a vertical guide", 0, {K::Move, {10, 2}, false}, 6, 3, {id(H::SelectMove)}, 0},
        {"move over a bare ruler", 0, {K::Move, {10, 100}, false}, 6, 0, {id(H::SelectMove)}, 0},
        {"drag over a ruler keeps the handler's cursor",
         0,
         {K::Move, {10, 100}, true},
         6,
         6,
         {id(H::SelectMove)},
         0},
        {"note mode move shows the arrow", 3, {K::Move, {100, 100}, false}, 6, 0, {}, 3},
        {"destination mode move", 7, {K::Move, {100, 100}, false}, 6, 11, {}, 7},
        {"destination mode release does nothing", 7, {K::LeftRelease, {100, 100}, false}, 6, -1, {}, 7},
        {"unknown mode does nothing", 42, {K::LeftPress, {100, 100}, true}, 6, -1, {}, 42},
        {"right press in snapshot", 2, {K::RightPress, {100, 100}, false}, 6, -1, {}, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        RecordingHost host;
        host.handlerCursor = s.handlerCursor;
        InteractionModes modes(host);
        modes.SetModeDirect(s.mode);
        EXPECT_EQ(modes.Dispatch(s.input), s.wantCode);
        EXPECT_EQ(host.handlers, s.wantHandlers);
        EXPECT_EQ(modes.GetMode(), s.wantMode);
        // A code of -1 sets no cursor, so the log is looked at for the other codes alone. The
        // assertion comes first because back() on an empty vector is undefined.
        if (s.wantCode != -1) {
            ASSERT_FALSE(host.log.empty());
            EXPECT_EQ(host.log.back(), "cursor " + std::to_string(s.wantCode));
        }
    }

    // The ruler press remembers the tool's mode for the guide's release.
    RecordingHost host;
    InteractionModes modes(host);
    modes.SetModeDirect(6);
    // The press at x 10 turns mode 6 into the guide mode, and 6 has to stay available as the mode
    // to return to.
    modes.Dispatch({K::LeftPress, {10, 100}, true});
    EXPECT_EQ(modes.GetPreviousMode(), 6);
}

TEST(InteractionModes, RightPressesAreRememberedUnlessInputIsOffOrNoDocumentIsLoaded)
{
    using K = PointerEventKind;
    RecordingHost host;
    host.handlerCursor = 0;
    InteractionModes modes(host);
    modes.SetModeDirect(2); // no context menu
    modes.Dispatch({K::RightPress, {40, 50}, false});
    // The point is kept although mode 2 routes the right press to no handler.
    EXPECT_EQ(modes.GetContextPoint().x, 40);
    EXPECT_EQ(modes.GetContextPoint().y, 50);

    modes.SetModeDirect(0);
    modes.SetInputEnabled(false);
    // Refused before the point is stored: below, x is still 40 and not 60.
    EXPECT_EQ(modes.Dispatch({K::RightPress, {60, 70}, false}), -1);
    modes.SetInputEnabled(true);
    host.loaded = false;
    // With a document loaded this press on the ruler would start a guide and change the mode to
    // 17; here the mode has to stay 0.
    EXPECT_EQ(modes.Dispatch({K::LeftPress, {10, 100}, true}), -1);
    EXPECT_EQ(modes.GetContextPoint().x, 40);
    EXPECT_EQ(modes.GetMode(), 0);
    EXPECT_TRUE(host.handlers.empty());
    // Covers the whole test, so neither the direct mode changes nor the input switch may write to
    // the log.
    EXPECT_TRUE(host.log.empty());

    // With the second argument true the modes start in mode 1 without any switch.
    InteractionModes hidden(host, true);
    EXPECT_EQ(hidden.GetMode(), 1);
}

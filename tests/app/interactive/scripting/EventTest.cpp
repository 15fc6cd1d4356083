// The event object: its defaults and which of them a script may change, what a dispatch sets and
// reads back, and the global "event" around nested dispatches.
#include <gtest/gtest.h>

#include "tests/app/interactive/scripting/ScriptEval.h"

using namespace ZelkTest;
using Zelk::App::FormEvent;

namespace {

// Each test gets a fixture of its own, and with it a newly opened "fields" form, so field values
// and script globals left by one test are not seen by the next. The tests call BeginEvent and
// EndEvent themselves, and each begin needs its end before the checks that expect the outer state.
class EventObject : public ::testing::Test
{
protected:
    EventObject() : document(ScriptHostForTests(), FormPath("fields")) {}

    ScriptedDocument document;
};

} // namespace

TEST_F(EventObject, DefaultsAndWhatAScriptMayChange)
{
    // The order of the rows is part of the check: their names are joined with commas and compared
    // with the prototype's own list, so a new property goes in at the place where it is installed.
    struct Row
    {
        const char* property;
        const char* value; // JSON of the default
        bool writable;
    } const rows[] = {
        {"change", "\"\"", true},      {"changeEx", "\"\"", false},    {"commitKey", "1", false},
        {"fieldFull", "false", false}, {"keyDown", "false", false},    {"modifier", "false", false},
        {"name", "\"\"", false},       {"rc", "true", true},           {"richChange", "[]", true},
        {"richChangeEx", "[]", true},  {"richValue", "[]", true},      {"selEnd", "0", true},
        {"selStart", "0", true},       {"shift", "false", false},      {"source", "{}", false},
        {"target", "{}", false},       {"targetName", "\"\"", false},  {"type", "\"\"", false},
        {"value", "\"\"", true},       {"willCommit", "false", false},
    };
    // The prototype's own names, in the order they were installed.
    std::string names;
    for (const Row& row : rows)
        names += std::string(names.empty() ? "" : ",") + row.property;
    // The scripts below reach the prototype through the global "event", which exists only between
    // this call and EndEvent.
    ScriptHostForTests().BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field("multi")));
    EXPECT_EQ(Eval(document, "Object.getOwnPropertyNames(Object.getPrototypeOf(event)).filter("
                             "n => n != 'constructor').join()"),
              names);
    for (const Row& row : rows) {
        // Reads the prototype itself, since on the event the dispatch's values would hide the
        // defaults: "name" would give "Focus" instead of the empty string.
        const std::string get =
            "JSON.stringify(Object.getPrototypeOf(event)." + std::string(row.property) + ")";
        EXPECT_EQ(Eval(document, get), row.value) << row.property;
        // An object made from the class, without the dispatcher's own values.
        const std::string probe = "var probe = Object.create(Object.getPrototypeOf(event)); probe." +
                                  std::string(row.property) + " = 12345; JSON.stringify(probe." +
                                  row.property + ")";
        // A refused write raises no error here; the property just reads its default again. So "rc"
        // gives 12345 and "shift" still gives false. The number also comes back unquoted from
        // "change", whose default is a string, so the setter does not turn it into text.
        EXPECT_EQ(Eval(document, probe), row.writable ? "12345" : row.value) << row.property;
    }
    ScriptHostForTests().EndEvent(document.Core());
}

TEST_F(EventObject, TheDispatcherSetsItsValuesAndReadsBackWhatTheScriptLeft)
{
    auto& host = ScriptHostForTests();
    FormEvent event = MakeEvent(u"Keystroke", &document.Field("multi"));
    event.value = Zelk::CUString(u"typed");
    event.change = Zelk::CUString(u"d");
    event.shift = true;
    event.selStart = 4;
    event.willCommit = false;
    host.BeginEvent(document.Core(), event);
    // join() makes one text of all the values, so the boolean true and the number 4 appear as
    // "true" and "4". rc is not set above and starts as true.
    EXPECT_EQ(Eval(document,
                   "[event.type, event.name, event.target.name, event.value, event.change, event.shift, "
                   "event.selStart, event.willCommit, event.rc].join()"),
              "Field,Keystroke,multi,typed,d,true,4,false,true");
    // Read-only values stay; the writable ones and rc take what the script gives.
    EXPECT_EQ(Eval(document, "event.type = 'x'; event.name = 'y'; event.target = null; event.shift = false; "
                             "event.change = 'D'; event.value = 'TYPED'; event.rc = false; "
                             "[event.type, event.name, event.target.name, event.shift].join()"),
              "Field,Keystroke,multi,true");
    // The result carries what the script left in the writable properties, here false, "TYPED" and
    // "D". stopped stays false because the script ran to its end.
    const Zelk::App::ScriptEventResult result = host.EndEvent(document.Core());
    EXPECT_FALSE(result.rc);
    EXPECT_EQ(result.value.ToUtf8(), "TYPED");
    EXPECT_EQ(result.change.ToUtf8(), "D");
    EXPECT_FALSE(result.stopped);
}

TEST_F(EventObject, ANestedDispatchPutsTheOuterEventBack)
{
    auto& host = ScriptHostForTests();
    // typeof gives "undefined" for a name that does not exist, where a plain read of "event" would
    // throw.
    EXPECT_EQ(Eval(document, "typeof event"), "undefined");
    host.BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field("multi")));
    // Begun while the Focus event is still open, so the host has to keep that one aside. Each
    // EndEvent closes the innermost event: first Calculate on "p.a", then Focus on "multi".
    host.BeginEvent(document.Core(), MakeEvent(u"Calculate", &document.Field("p.a")));
    EXPECT_EQ(Eval(document, "event.name + ' ' + event.target.name"), "Calculate a");
    host.EndEvent(document.Core());
    EXPECT_EQ(Eval(document, "event.name + ' ' + event.target.name"), "Focus multi");
    host.EndEvent(document.Core());
    EXPECT_EQ(Eval(document, "typeof event"), "undefined");
    // A document's own global "event" comes back after a dispatch too.
    EXPECT_EQ(Eval(document, "event = 'mine'"), "mine");
    // This dispatch replaces the string 'mine' for its duration; ending it must restore the
    // document's value and not simply delete the global.
    host.BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field("multi")));
    host.EndEvent(document.Core());
    EXPECT_EQ(Eval(document, "event"), "mine");
}

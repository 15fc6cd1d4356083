// Field objects over a real form: the implemented members and their conversions, stubs and a
// Field bound to nothing, the value's type, and the file chooser through a recording ScriptUi.
#include <gtest/gtest.h>

#include <optional>

#include "app/interactive/scripting/core/ScriptUi.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/interactive/scripting/RecordingScriptUi.h"
#include "tests/app/interactive/scripting/ScriptEval.h"

using namespace ZelkTest;

namespace {

// Scripts act on a field through OnField, and the tests then look at the engine's side through
// Widgets and document.Field, so a setter that only fooled its own getter would be noticed. Each
// test opens the form anew, but within a test changes stay from one call to the next.
class FieldObject : public ::testing::Test
{
protected:
    FieldObject() : document(ScriptHostForTests(), FormPath("fields")) {}

    // Runs the script in an event targeting the field; the completion value's text.
    std::string OnField(const std::string& name, const std::string& script)
    {
        // The event comes first because event.target is the way to the Field object. The text is
        // taken before the event ends, and the event's own result is dropped: only what the script
        // did to the field directly counts.
        ScriptHostForTests().BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field(name)));
        const std::string result = Eval(document, "var f = event.target; " + script);
        ScriptHostForTests().EndEvent(document.Core());
        return result;
    }
    // The pointers lead to the document's own widgets, so a test can also change one through them
    // and have a script see it.
    std::vector<std::shared_ptr<Zelk::WidgetAnnotation>> Widgets(const std::string& name)
    {
        return document.Field(name).GetWidgets();
    }

    ScriptedDocument document;
};

using RecordingUi = RecordingScriptUi;

} // namespace

TEST_F(FieldObject, BorderStyleNamesAndCodes)
{
    // The widget loops below would pass without checking anything if the list were empty, so a
    // wrong count ends the test here.
    ASSERT_EQ(Widgets("multi").size(), 3u);
    EXPECT_EQ(OnField("multi", "f.borderStyle"), "solid");
    // The rows run in order on the same field, which matters for the unknown names: "Dashed" comes
    // after a row that stored 1 and yet gives 0, so a name that does not match exactly, case
    // included, resets the style to solid instead of leaving it.
    struct Case
    {
        const char* set;
        int32_t code;
        const char* read;
    } const cases[] = {
        {"dashed", 1, "dashed"}, {"Dashed", 0, "solid"},        {"beveled", 2, "beveled"},
        {"inset", 3, "inset"},   {"underline", 4, "underline"}, {"nonsense", 0, "solid"},
        {"dashed", 1, "dashed"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(OnField("multi", std::string("f.borderStyle = '") + entry.set + "'; f.borderStyle"),
                  entry.read)
            << entry.set;
        // The getter gives a single answer for the whole field, so each widget's stored code is
        // checked as well.
        for (const auto& widget : Widgets("multi"))
            EXPECT_EQ(widget->GetBorderStyle(), entry.code) << entry.set;
    }
}

TEST_F(FieldObject, TextColourReadsAndWritesEightBitChannels)
{
    EXPECT_EQ(OnField("multi", "JSON.stringify(f.textColor)"), R"(["RGB",1,0,0])");
    // Scripts see a channel as a fraction of 255; multiplying by 255 brings back the stored bytes,
    // here 128, 64 and 0.
    EXPECT_EQ(OnField("brown", "var c = f.textColor; [c[0], c[1] * 255, c[2] * 255, c[3]].join()"),
              "RGB,128,64,0");
    // A channel is multiplied by 255, cut to a whole number and kept to 8 bits, with no clamping.
    // 0.5 gives 127.5, cut to 127 or 0x7F, and 'G' puts it in all three channels. 1.5 gives 382,
    // which is 0x17E and leaves 0x7E. 0.2 gives 51, or 0x33.
    struct Case
    {
        const char* value;
        uint32_t rgb; // stored on every widget, alpha 255
    } const cases[] = {
        {"['G', 0.5]", 0x7F7F7F},
        {"['RGB', 1.5, 0, 0]", 0x7E0000}, // 382: its low 8 bits
        {"['RGB', 0, 1, 0.2]", 0x00FF33},
        {"['RGB', -1 / 255, 0, 0]", 0xFF0000}, // -1: its low 8 bits
    };
    for (const Case& entry : cases) {
        OnField("multi", std::string("f.textColor = ") + entry.value);
        for (const auto& widget : Widgets("multi"))
            EXPECT_EQ(widget->GetTextAttributes().color, 0xFF000000u | entry.rgb) << entry.value;
    }
    // Another colour space and a value that is no array leave the colour; the first widget's font
    // goes to every widget all the same.
    Zelk::TextAttributes first = Widgets("multi")[0]->GetTextAttributes();
    // Only the first widget gets size 10, so finding 10 on the others after the script shows that
    // the setter copied it there.
    first.size = 10;
    first.color = 0xFFFF0000;
    // The attributes were read into a local copy, so they must be written back to take effect.
    Widgets("multi")[0]->SetTextAttributes(first);
    OnField("multi", "f.textColor = ['CMYK', 0, 0, 0, 1]");
    for (const auto& widget : Widgets("multi")) {
        EXPECT_EQ(widget->GetTextAttributes().color, 0xFFFF0000u);
        EXPECT_FLOAT_EQ(widget->GetTextAttributes().size, 10.0f);
    }
    OnField("multi", "f.textColor = 'red'");
    EXPECT_EQ(Widgets("multi")[2]->GetTextAttributes().color, 0xFFFF0000u);
    EXPECT_EQ(OnField("multi", "JSON.stringify(f.textColor)"), R"(["RGB",1,0,0])");
}

TEST_F(FieldObject, HiddenFlagsAndLimits)
{
    EXPECT_EQ(OnField("multi", "f.hidden"), "false");
    EXPECT_EQ(OnField("multi", "f.hidden = true; f.hidden"), "true");
    for (const auto& widget : Widgets("multi"))
        EXPECT_TRUE(widget->GetFlags() & Zelk::Annotation::kFlagHidden);
    // Read from the first widget alone.
    Widgets("multi")[0]->SetFlags(Widgets("multi")[0]->GetFlags() & ~Zelk::Annotation::kFlagHidden);
    // The other two widgets are still hidden at this point, yet the answer is false.
    EXPECT_EQ(OnField("multi", "f.hidden"), "false");
    // The getter already said false, but the assignment must still clear the flag on the widgets
    // that kept it.
    EXPECT_EQ(OnField("multi", "f.hidden = false; f.hidden"), "false");
    for (const auto& widget : Widgets("multi"))
        EXPECT_FALSE(widget->GetFlags() & Zelk::Annotation::kFlagHidden);
    // A field without widgets of its own.
    EXPECT_EQ(OnField("p", "String(f.hidden) + ' ' + String(f.borderStyle) + ' ' + String(f.textColor)"),
              "undefined undefined undefined");

    struct Flag
    {
        const char* property;
        // Looked up in the field's own flags, not in those of its widgets as with hidden.
        uint32_t bit;
    } const flags[] = {{"editable", 0x40000}, {"multiline", 0x1000}, {"commitOnSelChange", 0x4000000}};
    for (const Flag& flag : flags) {
        const std::string name = flag.property;
        EXPECT_EQ(OnField("p.a", "f." + name + " = true; f." + name), "true") << name;
        EXPECT_TRUE(document.Field("p.a").GetFlags() & flag.bit) << name;
        EXPECT_TRUE(document.Field("p.a").IsModified()) << name;
        // Writes the number 0 instead of false, so the setter has to convert it to a boolean; the
        // property then reads false and the bit is cleared.
        EXPECT_EQ(OnField("p.a", "f." + name + " = 0; f." + name), "false") << name;
        EXPECT_FALSE(document.Field("p.a").GetFlags() & flag.bit) << name;
    }
    EXPECT_EQ(OnField("p.a", "f.charLimit"), "0");
    // The limit is given as text and has to be converted: '12' is stored as the number 12.
    EXPECT_EQ(OnField("p.a", "f.charLimit = '12'; f.charLimit"), "12");
    // The cast is unchecked and holds only because "p.a" is a text field.
    EXPECT_EQ(static_cast<Zelk::TextFormField&>(document.Field("p.a")).GetMaxLen(), 12);
    // On a field of another kind the write is ignored and the read gives undefined; String() turns
    // that into text that can be compared.
    EXPECT_EQ(OnField("check", "f.charLimit = 3; String(f.charLimit)"), "undefined");
}

TEST_F(FieldObject, NamesKidsAndCaptions)
{
    // The name is the last part alone, "a", not the full "p.a" by which the test finds the field.
    EXPECT_EQ(OnField("p.a", "f.name"), "a");
    EXPECT_EQ(
        OnField("p",
                "var kids = f.getArray(); kids.length + ' ' + kids.map(k => k.name + '=' + k.value).join()"),
        "2 a=a,b=b");
    // A field without kids returns an array holding itself, but as a new Field object, so
    // comparing it with f by identity fails.
    EXPECT_EQ(OnField("p.a", "var one = f.getArray(); one.length + ' ' + one[0].name + ' ' + (one[0] !== f)"),
              "1 a true");
    // The kids are live: a value set through one reaches the engine's field.
    OnField("p", "f.getArray()[1].value = 'changed'");
    EXPECT_EQ(document.Value("p.b"), "changed");
    OnField("multi", "f.buttonSetCaption('Go')");
    for (const auto& widget : Widgets("multi"))
        EXPECT_EQ(widget->GetCaption().ToUtf8(), "Go");
    // A missing argument is converted to text like any other value, so the caption becomes the
    // word "undefined".
    OnField("multi", "f.buttonSetCaption()");
    EXPECT_EQ(Widgets("multi")[1]->GetCaption().ToUtf8(), "undefined");
}

TEST_F(FieldObject, ValuesReadAsNumbersWhenTheyAreNumbers)
{
    // A text counts as a number only if it has something other than spaces: plain JavaScript
    // conversion would make 0 of "" and "  ", but here both stay strings. "1e3" reads as the
    // number 1000 while valueAsString keeps the text as stored.
    struct Case
    {
        const char* field;
        const char* read; // typeof and value
        const char* asString;
    } const cases[] = {
        {"n12", "number 12", "12"},     {"n1e3", "number 1000", "1e3"}, {"empty", "string ", ""},
        {"abc", "string abc", "abc"},   {"spaces", "string   ", "  "},  {"choice", "number 7", "7"},
        {"check", "string Yes", "Yes"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(OnField(entry.field, "typeof f.value + ' ' + f.value"), entry.read) << entry.field;
        EXPECT_EQ(OnField(entry.field, "f.valueAsString"), entry.asString) << entry.field;
    }
    // Two numeric texts add up rather than join.
    EXPECT_EQ(OnField("n12", "f.value + f.value"), "24");
    // The setter gives every widget the text.
    EXPECT_EQ(OnField("multi", "f.value = 5 * 5; typeof f.value + ' ' + f.value"), "number 25");
    EXPECT_EQ(document.Value("multi"), "25");
}

TEST_F(FieldObject, StubsAndAFieldBoundToNothing)
{
    // Every member of a Field whose field is gone reads undefined, takes nothing and returns
    // undefined; the stubs of a bound Field do the same.
    const std::string sweep =
        "var seen = []; for (var k in f) { var v; try { v = typeof f[k] == 'function' ? f[k]('x') : f[k]; "
        "f[k] = 1; } catch (e) { v = 'threw ' + e; } if (v !== undefined) seen.push(k); } seen.join()";
    // Calling the constructor from a script makes a Field with no form field behind it. The sweep
    // calls its methods and reads and writes its other members, noting any that throw or give
    // something other than undefined, so an empty text means none did.
    EXPECT_EQ(OnField("check", "f = new (Object.getPrototypeOf(f).constructor)(); " + sweep), "");
    EXPECT_EQ(OnField("check", "['alignment','doc','page','type','numItems','rect'].map(k => { f[k] = 3; "
                               "return typeof f[k]; }).join() + ' ' + typeof f.checkThisBox(true)"),
              "undefined,undefined,undefined,undefined,undefined,undefined undefined");
    // Counts the object's own enumerable names and the prototype's names apart from the
    // constructor. Adding a member, or moving one between the two, changes these numbers.
    EXPECT_EQ(OnField("check",
                      "Object.keys(f).length + ' ' + Object.getOwnPropertyNames(Object.getPrototypeOf(f))"
                      ".filter(k => k != 'constructor').length"),
              "50 26");
    // A Field method called on another object does nothing.
    EXPECT_EQ(OnField("p", "String(f.getArray.call(app)) + String(f.getArray.call(this))"),
              "undefinedundefined");
}

TEST_F(FieldObject, BrowseForFileToSubmitAsksThePerson)
{
    RecordingUi ui;
    ScriptHostForTests().SetScriptUi(&ui);
    ui.answer = "/home/someone/report.txt";
    OnField("p.a", "f.browseForFileToSubmit()");
    EXPECT_EQ(document.Value("p.a"), "/home/someone/report.txt");
    // An empty answer stands for a dialog closed without a choice: "p.b" must keep its "b", though
    // the person was asked.
    ui.answer.reset();
    OnField("p.b", "f.browseForFileToSubmit()");
    EXPECT_EQ(document.Value("p.b"), "b");
    EXPECT_EQ(ui.asked, 2);
    // Another kind of field: no dialog, nothing changes.
    ui.answer = "/somewhere";
    OnField("choice", "f.browseForFileToSubmit()");
    EXPECT_EQ(document.Value("choice"), "7");
    // Still 2 after the third call, so the field's kind is checked before the dialog opens.
    EXPECT_EQ(ui.asked, 2);
    // The host was given a pointer to the local ui, and it outlives this test, so the pointer is
    // taken back before ui is destroyed.
    ScriptHostForTests().SetScriptUi(nullptr);
}

// The value of button fields and the states of their widgets: a radio group following its value,
// clicks on radio buttons and check boxes (also on widgets with nowhere to go), the state a
// widget without AS takes, values read as names or strings and written back as the state names
// they match, and the setting by name a user fills a form with. Saved files are read back by qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/interactive/widgets/ButtonFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The object as qpdf shows it.
std::string QpdfObject(const std::filesystem::path& path, uint32_t number)
{
    const ProcessResult shown =
        RunProcess({"qpdf", "--show-object=" + std::to_string(number), path.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    return shown.output;
}

// The radio group r: field 21 with three kid widgets whose on-states are A, B and C.
// before: a letter for a widget that is on, "-" for one that is off.
ButtonFile RadioGroup(const std::string& value, const std::string& before)
{
    std::map<int, std::string> objects{
        {21, "<< /FT /Btn /Ff 49152 /T (r) " + value + " /Kids [22 0 R 23 0 R 24 0 R] >>"}};
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        objects[22 + i] = std::string("<< /Type /Annot /Subtype /Widget /Parent 21 0 R /Rect [") +
                          std::to_string(10 + 30 * i) + " 10 " + std::to_string(30 + 30 * i) + " 30] /AS /" +
                          (before[static_cast<size_t>(i)] == '-' ? "Off" : names[i]) + " /AP << /N << /" +
                          names[i] + " 30 0 R /Off 31 0 R >> >> >>";
    return ButtonFile(objects, "[21 0 R]", "[22 0 R 23 0 R 24 0 R]");
}

std::string StatesOf(const ButtonFile& file, const std::shared_ptr<ButtonFormField>& field)
{
    std::string states;
    for (size_t i = 0; i < field->GetWidgets().size(); ++i)
        states += (states.empty() ? "" : " ") + file.Widget(field, i)->GetAppearanceState().Str();
    return states;
}

// A check box or radio button merged with its widget: field c with the flags, AS and N states.
ButtonFile SingleButton(uint32_t flags, const std::string& as, const std::string& normal,
                        const std::string& extra = "")
{
    return ButtonFile({{21, "<< /FT /Btn /T (c) /Ff " + std::to_string(flags) +
                                " /Type /Annot /Subtype /Widget /Rect [10 10 30 30] " + as + " /AP << /N " +
                                normal + " >> " + extra + " >>"}},
                      "[21 0 R]", "[21 0 R]");
}

} // namespace

// The value set from one widget (or from none): the others turn on when it is their on-state,
// off otherwise; the given widget keeps its AS. The states and V reach the saved file.
TEST(ButtonState, RadioGroupFollowsItsValue)
{
    const struct
    {
        const char* value;
        int source; // -1: no widget
        const char* before;
        const char* after;
    } cases[] = {
        {"B", 1, "AB-", "Off B Off"},
        {"C", -1, "A--", "Off Off C"},
        {"Off", -1, "A--", "Off Off Off"},
        {"Z", -1, "--C", "Off Off Off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ButtonFile group = RadioGroup("/V /A", std::string(c.before));
        ASSERT_TRUE(group.opened);
        std::shared_ptr<ButtonFormField> field = group.Field("r");
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->GetWidgets().size(), 3u);
        ButtonWidgetAnnotation* source =
            c.source < 0 ? nullptr : group.Widget(field, static_cast<size_t>(c.source));
        field->SetValueFrom(CUString::FromUtf8(c.value), source);
        EXPECT_EQ(StatesOf(group, field), c.after);
        EXPECT_EQ(field->GetValue().ToUtf8(), c.value);

        const auto saved = group.Save("radio.pdf");
        ASSERT_TRUE(group.saved);
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        EXPECT_NE(QpdfObject(saved, 21).find(std::string("/V /") + c.value), std::string::npos)
            << QpdfObject(saved, 21);
        for (int i = 0; i < 3; ++i) {
            const std::string widget = QpdfObject(saved, static_cast<uint32_t>(22 + i));
            const std::string expected =
                "/AS /" + group.Widget(field, static_cast<size_t>(i))->GetAppearanceState().Str();
            EXPECT_NE(widget.find(expected), std::string::npos) << widget;
        }
    }
}

// A click: radio buttons and check boxes that may not turn off move on to a state that is not
// Off and never turn off; check boxes step through their states. A widget with nowhere to go
// (only Off, an AS none of its states, no states) stays as it is.
TEST(ButtonState, ToggleMovesToTheNextStateOrStays)
{
    const struct
    {
        const char* name;
        uint32_t flags;
        const char* as;
        const char* normal;
        std::vector<std::string> clicks; // AS after each click
    } cases[] = {
        {"radio on", FieldFlags::kRadio, "/AS /A", "<< /A 30 0 R /Off 31 0 R >>", {"A", "A"}},
        {"radio off", FieldFlags::kRadio, "/AS /Off", "<< /A 30 0 R /Off 31 0 R >>", {"A", "A"}},
        {"check box", 0, "/AS /Off", "<< /Yes 30 0 R /Off 31 0 R >>", {"Yes", "Off", "Yes"}},
        {"check box, no toggle to off",
         FieldFlags::kNoToggleToOff,
         "/AS /Off",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         {"Yes", "Yes"}},
        {"check box, AS not among its states",
         0,
         "/AS /Maybe",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         {"Off", "Yes"}},
        {"radio whose only state is Off",
         FieldFlags::kRadio,
         "/AS /Off",
         "<< /Off 31 0 R >>",
         {"Off", "Off"}},
        {"radio, AS not among its states",
         FieldFlags::kRadio,
         "/AS /Q",
         "<< /A 30 0 R /Off 31 0 R >>",
         {"Q", "Q"}},
        {"check box without states", 0, "/AS /Yes", "<< /Bad 5 >>", {"Yes", "Yes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFile file = SingleButton(c.flags, c.as, c.normal);
        ASSERT_TRUE(file.opened);
        const std::shared_ptr<ButtonFormField> field = file.Field("c");
        ASSERT_NE(field, nullptr);
        ButtonWidgetAnnotation* widget = file.Widget(field, 0);
        ASSERT_NE(widget, nullptr);
        for (const std::string& expected : c.clicks) {
            widget->Toggle();
            EXPECT_EQ(widget->GetAppearanceState().Str(), expected);
            // The appearance shown is the state's own, when it has one.
            EXPECT_EQ(widget->GetAppearanceStream(),
                      widget->GetAppearances().GetNormal(widget->GetAppearanceState()));
        }
    }
}

// A loaded widget without AS that has no appearance for the empty state turns Off; one whose N
// is a single stream (the empty state) keeps the empty state and shows it.
TEST(ButtonState, AWidgetWithoutAsTurnsOffUnlessItHasAnEmptyState)
{
    {
        ButtonFile file = SingleButton(0, "", "<< /Yes 30 0 R /Off 31 0 R >>");
        ASSERT_TRUE(file.opened);
        ButtonWidgetAnnotation* widget = file.Widget(file.Field("c"), 0);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetAppearanceState().Str(), "Off");
        EXPECT_EQ(widget->GetAppearanceStream(), widget->GetAppearances().GetNormal(CAString("Off")));
        EXPECT_EQ(widget->GetOnStateName().Str(), "Yes");
    }
    {
        ButtonFile file = SingleButton(FieldFlags::kPushButton, "", "30 0 R");
        ASSERT_TRUE(file.opened);
        ButtonWidgetAnnotation* widget = file.Widget(file.Field("c"), 0);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetAppearanceState().Str(), "");
        EXPECT_NE(widget->GetAppearanceStream(), nullptr);
        EXPECT_EQ(widget->GetOnStateName().Str(), "");
    }
}

// V and DV as read and as written: a string is read and written back as the name it matches; a
// name that is no UTF-8 keeps its bytes; a value of another kind stays as it was until set;
// a reset with no DV turns the check box off.
TEST(ButtonState, ValuesReadAndWrittenAsStateNames)
{
    const struct
    {
        const char* name;
        const char* entries;
        const char* normal;
        const char* value;                // the value as read, UTF-8
        const char* set;                  // set through SetValueFrom; null: the field is only marked modified
        bool reset;                       // Reset instead
        std::vector<std::string> written; // in qpdf's form, entries of the field
    } cases[] = {
        {"string V", "/V (Yes)", "<< /Yes 30 0 R /Off 31 0 R >>", "Yes", nullptr, false, {"/V /Yes"}},
        {"UTF-16 string V",
         "/V <FEFF00E9>",
         "<< /#E9 30 0 R /Off 31 0 R >>",
         "\xC3\xA9",
         nullptr,
         false,
         {"/V /#e9"}},
        {"name that is no UTF-8",
         "/V /#E9",
         "<< /#E9 30 0 R /Off 31 0 R >>",
         "\xC3\xA9",
         "\xC3\xA9",
         false,
         {"/V /#e9"}},
        {"name in UTF-8",
         "/V /#C3#A9",
         "<< /#C3#A9 30 0 R /Off 31 0 R >>",
         "\xC3\xA9",
         "\xC3\xA9",
         false,
         {"/V /#c3#a9"}},
        {"a value of another kind is kept",
         "/V 5",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         "",
         nullptr,
         false,
         {"/V 5"}},
        {"until the value is set", "/V 5", "<< /Yes 30 0 R /Off 31 0 R >>", "", "Yes", false, {"/V /Yes"}},
        {"reset without DV turns off",
         "/V /Yes /AS /Yes",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         "Yes",
         nullptr,
         true,
         {"/AS /Off"}},
        {"reset to DV",
         "/V /Off /DV /Yes",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         "Off",
         nullptr,
         true,
         {"/DV /Yes", "/V /Yes", "/AS /Yes"}},
        {"a value no state has is written as UTF-8",
         "",
         "<< /Yes 30 0 R /Off 31 0 R >>",
         "",
         "\xC3\xA9",
         false,
         {"/V /#c3#a9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFile file = SingleButton(0, "", c.normal, c.entries);
        ASSERT_TRUE(file.opened);
        const std::shared_ptr<ButtonFormField> field = file.Field("c");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetValue().ToUtf8(), c.value);
        if (c.reset)
            field->Reset();
        else if (c.set)
            field->SetValueFrom(CUString::FromUtf8(c.set), nullptr);
        else
            field->SetModified(true);
        const auto saved = file.Save("values.pdf");
        ASSERT_TRUE(file.saved);
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        const std::string object = QpdfObject(saved, 21);
        for (const std::string& entry : c.written)
            EXPECT_NE(object.find(entry), std::string::npos) << entry << " in " << object;
        // An empty value writes no V.
        if (c.reset && field->GetDefaultValue().IsEmpty()) {
            EXPECT_EQ(object.find("/V "), std::string::npos) << object;
        }
    }
}

// Filling by state name: an on-state of a widget or Off sets the field; anything else is refused
// with the states listed, sorted (none when the widgets have none); push buttons hold no value.
TEST(ButtonState, SetValueByStateNameAcceptsOnlyTheWidgetsStates)
{
    const struct
    {
        const char* name;
        uint32_t flags;
        const char* normal;
        const char* value;
        const char* refusal; // empty: set
        const char* as;      // AS afterwards
    } cases[] = {
        {"on", 0, "<< /Yes 30 0 R /Off 31 0 R >>", "Yes", "", "Yes"},
        {"off", 0, "<< /Yes 30 0 R /Off 31 0 R >>", "Off", "", "Off"},
        {"unknown", 0, "<< /Yes 30 0 R /Off 31 0 R >>", "No",
         "field \"c\" has no state \"No\" (states: Off, Yes)", "Off"},
        {"a name the state only resembles", 0, "<< /Yes 30 0 R /Off 31 0 R >>", "yes",
         "field \"c\" has no state \"yes\" (states: Off, Yes)", "Off"},
        {"no states", 0, "<< >>", "Yes", "field \"c\" has no state \"Yes\" (states: none)", "Off"},
        {"push button", FieldFlags::kPushButton, "30 0 R", "Yes",
         "field \"c\" is a push button and holds no value", "Off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFile file = SingleButton(c.flags, "/AS /Off", c.normal);
        ASSERT_TRUE(file.opened);
        const std::shared_ptr<ButtonFormField> field = file.Field("c");
        ASSERT_NE(field, nullptr);
        const std::optional<std::string> refusal = field->SetValueByStateName(CUString::FromUtf8(c.value));
        EXPECT_EQ(refusal.value_or(""), c.refusal);
        EXPECT_EQ(field->IsModified(), !refusal.has_value());
        if (refusal) {
            EXPECT_EQ(field->GetValue().ToUtf8(), "");
        }
        EXPECT_EQ(file.Widget(field, 0)->GetAppearanceState().Str(), c.as);
    }
}

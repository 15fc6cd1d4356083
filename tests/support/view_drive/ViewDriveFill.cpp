// view_drive fill: opens a form as the program does (the V8 script host, a headless view), lays its
// first page out at 72 dpi in the hand mode and fills it through the widget manager as the view
// drives it, then saves.
//
//   view_drive fill IN OUT STEP...
//
// Steps, in order: --click NAME[#K] (a move onto widget K of the field, 0 by default, then a press
// and a release at its centre), --tab, --shift-tab, --type TEXT (each character through the
// manager), --enter, --key NAME (Backspace, Delete, Home, End, Left, Right, Up, Down, Space), --blur
// (the focus taken away, as a click on empty page space does), --choose NAME OPTION (a combo box's
// list opened by a click on its button and the option whose display text is OPTION clicked; a list
// box's option reached with Home and Down). Prints NAME<TAB>VALUE<TAB>SHOWN for
// every field whose value or shown text changed. Exit 1 when the file does not open, a field is
// unknown or OUT cannot be written, 2 for wrong arguments.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/V8ScriptHost.h"
#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "tests/support/ScriptedDocument.h"
#include "tests/support/view/FakeWidgetHost.h"
#include "tests/support/view_drive/ViewDrive.h"

namespace {

constexpr int kExitUsage = 2;

const std::map<std::string, int32_t> kKeys = {
    {"Backspace", 8}, {"Delete", 46}, {"Home", 36}, {"End", 35},    {"Left", 37},
    {"Right", 39},    {"Up", 38},     {"Down", 40}, {"Space", ' '},
};

struct Step
{
    std::string kind;
    std::string argument;
    std::string option;
};

void ClickAt(Zelk::Gui::GUIWidgetAnnotationsManager& widgets, const Zelk::Point& point)
{
    widgets.OnMouseMove(point, 0, false);
    widgets.OnLButtonDown(point, 0);
    widgets.OnLButtonUp(point, 0);
}

// The option of the choice widget chosen as a person does; false when it has no such option.
bool Choose(Zelk::Gui::GUIWidgetAnnotationsManager& widgets, Zelk::Gui::GUIChoiceWidgetAnnotation& choice,
            const Zelk::CUString& option)
{
    const auto field = std::dynamic_pointer_cast<Zelk::ChoiceFormField>(choice.GetField());
    int32_t index = -1;
    for (int32_t i = 0; field && i < field->GetOptionCount() && index < 0; ++i)
        if (field->GetOption(i).second == option)
            index = i;
    if (index < 0)
        return false;
    Zelk::Rectangle rect = choice.GetRect();
    rect.Normalize();
    const float middle = (rect.y1 + rect.y2) / 2;
    if (!choice.IsCombo()) {
        if (widgets.GetFocusedWidget() != &choice)
            ClickAt(widgets, {(rect.x1 + rect.x2) / 2, middle});
        widgets.OnKeyDown({36, false, false});
        for (int32_t i = 0; i < index; ++i)
            widgets.OnKeyDown({40, false, false});
        return true;
    }
    // The button at the right edge opens the list; the pointer goes down it until the option is
    // the one under it.
    ClickAt(widgets, {rect.x2 - Zelk::ChoiceWidgetAnnotation::kButtonWidth / 2, middle});
    Zelk::ChoiceWidgetAnnotation* list = choice.GetDropDown();
    if (!list)
        return false;
    Zelk::Rectangle box = list->GetRect();
    box.Normalize();
    const float x = box.x1 + 4;
    for (int32_t turn = 0; turn <= field->GetOptionCount(); ++turn) {
        for (float y = box.y2 - 1; y > box.y1; y -= 1.0f) {
            widgets.OnMouseMove({x, y}, 0, false);
            if (list->GetSelectedIndex() == index) {
                ClickAt(widgets, {x, y});
                return true;
            }
        }
        // Not shown: the list scrolled one option on.
        choice.GetScrollBar().Scroll(Zelk::Gui::ScrollBar::kLineDown);
    }
    return false;
}

// The field's full name and what its first widget shows, by full name.
std::map<std::string, std::pair<std::string, std::string>>
State(Zelk::Gui::GUIWidgetAnnotationsManager& widgets)
{
    std::map<std::string, std::pair<std::string, std::string>> state;
    for (const auto& wrapper : widgets.GetWrappers()) {
        auto& widget = static_cast<Zelk::Gui::GUIWidgetAnnotation&>(*wrapper);
        const std::shared_ptr<Zelk::FormField> field = widget.GetField();
        if (!field)
            continue;
        const std::string name = field->GetFullName().GetData();
        if (!state.contains(name))
            state[name] = {field->GetValue().ToUtf8(), Zelk::CUString(widget.GetShownText()).ToUtf8()};
    }
    return state;
}

Zelk::Gui::GUIWidgetAnnotation* Find(Zelk::Gui::GUIWidgetAnnotationsManager& widgets, const std::string& name,
                                     size_t k)
{
    size_t seen = 0;
    for (const auto& wrapper : widgets.GetWrappers()) {
        auto& widget = static_cast<Zelk::Gui::GUIWidgetAnnotation&>(*wrapper);
        if (widget.GetField() && widget.GetField()->GetFullName().GetData() == name && seen++ == k)
            return &widget;
    }
    return nullptr;
}

int Fill(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: view_drive fill IN OUT STEP...\n";
        return kExitUsage;
    }
    const std::string in = argv[2];
    const std::string out = argv[3];
    std::vector<Step> steps;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--click" || arg == "--type" || arg == "--key") && i + 1 < argc)
            steps.push_back({arg, argv[++i], {}});
        else if (arg == "--choose" && i + 2 < argc) {
            steps.push_back({arg, argv[i + 1], argv[i + 2]});
            i += 2;
        } else if (arg == "--tab" || arg == "--shift-tab" || arg == "--enter" || arg == "--blur")
            steps.push_back({arg, {}, {}});
        else {
            std::cerr << "view_drive fill: unknown step " << arg << "\n";
            return kExitUsage;
        }
    }

    Zelk::App::V8ScriptHost host;
    host.Initialize();
    int result = 0;
    {
        ZelkTest::ScriptedDocument document(host, in);
        ZelkTest::FakeWidgetHost view(document);
        view.LayOut({0});
        Zelk::Gui::GUIWidgetAnnotationsManager widgets(view);
        widgets.BuildWrappers();
        widgets.UpdatePlacements();
        widgets.FormatPending();
        const auto before = State(widgets);
        for (const Step& step : steps) {
            if (step.kind == "--click") {
                const size_t hash = step.argument.find('#');
                const std::string name = step.argument.substr(0, hash);
                const size_t k = hash == std::string::npos ? 0 : std::stoul(step.argument.substr(hash + 1));
                Zelk::Gui::GUIWidgetAnnotation* widget = Find(widgets, name, k);
                if (!widget) {
                    std::cerr << "view_drive fill: no field " << step.argument << "\n";
                    result = 1;
                    break;
                }
                Zelk::Rectangle rect = widget->GetRect();
                rect.Normalize();
                const Zelk::Point centre{(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
                ClickAt(widgets, centre);
            } else if (step.kind == "--choose") {
                auto* choice =
                    dynamic_cast<Zelk::Gui::GUIChoiceWidgetAnnotation*>(Find(widgets, step.argument, 0));
                if (!choice || !Choose(widgets, *choice, Zelk::CUString::FromUtf8(step.option))) {
                    std::cerr << "view_drive fill: no option " << step.option << " in " << step.argument
                              << "\n";
                    result = 1;
                    break;
                }
            } else if (step.kind == "--type") {
                const Zelk::CUString text = Zelk::CUString::FromUtf8(step.argument);
                for (char16_t c : text.Str())
                    widgets.OnChar(c, false);
            } else if (step.kind == "--key") {
                const auto key = kKeys.find(step.argument);
                if (key == kKeys.end()) {
                    std::cerr << "view_drive fill: unknown key " << step.argument << "\n";
                    result = kExitUsage;
                    break;
                }
                widgets.OnKeyDown({key->second, false, false});
                widgets.OnKeyUp({key->second, false, false});
            } else if (step.kind == "--tab" || step.kind == "--shift-tab") {
                widgets.OnKeyDown({9, false, step.kind == "--shift-tab"});
            } else if (step.kind == "--enter") {
                widgets.OnChar(13, false);
            } else {
                widgets.SetFocusedWidget(nullptr);
            }
        }
        if (result == 0) {
            for (const auto& [name, now] : State(widgets)) {
                const auto was = before.find(name);
                if (was == before.end() || was->second != now)
                    std::cout << name << "\t" << now.first << "\t" << now.second << "\n";
            }
            result = SaveOrTell(document.Engine(), out);
        }
    }
    host.Shutdown();
    return result;
}

} // namespace

int RunFill(int argc, char** argv)
{
    return RunTellingErrors(Fill, argc, argv);
}

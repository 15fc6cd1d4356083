#include "app/shell/core/UiReadyFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Zelk::App {

namespace {

struct ReadyState
{
    std::string pages;
    std::string panes;
    std::string ribbon;
    std::string sidePanes;
    std::string wizard;
    std::string written;
};

ReadyState& State()
{
    static ReadyState state;
    return state;
}

} // namespace

void PublishUiReadySection(UiReadySection section, std::string lines)
{
    const char* path = std::getenv(kUiReadyFileVariable);
    if (!path || !*path)
        return;
    ReadyState& state = State();
    switch (section) {
    case UiReadySection::Pages:
        state.pages = std::move(lines);
        break;
    case UiReadySection::Panes:
        state.panes = std::move(lines);
        break;
    case UiReadySection::Ribbon:
        state.ribbon = std::move(lines);
        break;
    case UiReadySection::SidePanes:
        state.sidePanes = std::move(lines);
        break;
    case UiReadySection::Wizard:
        state.wizard = std::move(lines);
        break;
    }
    // The assistant's lines go out on their own too, and so does their end.
    if (state.pages.empty() && state.wizard.empty() && section != UiReadySection::Wizard)
        return;
    std::string text = state.pages + state.panes + state.ribbon + state.sidePanes + state.wizard;
    if (text == state.written)
        return;
    // Written beside and renamed, so that a reader never sees half of it.
    const std::string temporary = std::string(path) + ".partial";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out)
            return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, path, ignored);
    state.written = std::move(text);
}

} // namespace Zelk::App

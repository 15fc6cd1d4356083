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
    }
    if (state.pages.empty())
        return;
    std::string text = state.pages + state.panes + state.ribbon + state.sidePanes;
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

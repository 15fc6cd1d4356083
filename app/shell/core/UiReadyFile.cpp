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
    (section == UiReadySection::Pages ? state.pages : state.panes) = std::move(lines);
    if (state.pages.empty())
        return;
    std::string text = state.pages + state.panes;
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

#include "app/shell/core/UiReadyFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/shell/core/StartPhase.h"

namespace Zelk::App {

namespace {

struct ReadyState
{
    std::string pages;
    std::string panes;
    std::string ribbon;
    std::string sidePanes;
    std::string wizard;
    std::string started;
    std::string written;
    // The font catalogue may be made on an engine thread.
    std::mutex mutex;
};

ReadyState& State()
{
    static ReadyState state;
    return state;
}

const char* ReadyPath()
{
    const char* path = std::getenv(kUiReadyFileVariable);
    return path && *path ? path : nullptr;
}

// wizardChanged: the assistant's lines go out on their own too, and so does their end.
void Write(ReadyState& state, const char* path, bool wizardChanged = false)
{
    if (state.pages.empty() && state.wizard.empty() && !wizardChanged)
        return;
    std::string text = state.pages + state.panes + state.ribbon + state.sidePanes + state.wizard + state.started;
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

} // namespace

void PublishUiReadySection(UiReadySection section, std::string lines)
{
    // The first page on the screen ends the start, whether or not anyone reads the file.
    if (section == UiReadySection::Pages && !lines.empty() && !IsStartPhaseOver()) {
        const size_t number = lines.find(' ');
        const size_t end = lines.find(' ', number + 1);
        NoteUiReadyStart("page " + lines.substr(number + 1, end - number - 1));
        EndStartPhase();
    }
    const char* path = ReadyPath();
    if (!path)
        return;
    ReadyState& state = State();
    const std::lock_guard lock(state.mutex);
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
    Write(state, path, section == UiReadySection::Wizard);
}

void NoteUiReadyStart(std::string_view what)
{
    const char* path = ReadyPath();
    if (!path)
        return;
    ReadyState& state = State();
    const std::lock_guard lock(state.mutex);
    // Each part once: the first time it was made.
    const std::string line = "start " + std::string(what) + "\n";
    if (state.started.find(line) != std::string::npos)
        return;
    state.started += line;
    Write(state, path);
}

} // namespace Zelk::App

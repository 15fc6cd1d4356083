#pragma once

// How an embedding viewer gets its private instance of the program: started hidden, serving the
// viewer pipe under the name the viewer chose. A starter owns what it started, and Finish leaves
// nothing of it running.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Shell {

class ViewerStarter
{
public:
    virtual ~ViewerStarter() = default;
    // Starts the program for the pipe name (as "\\.\pipe\NAME"); true when it was started.
    virtual bool Start(const std::string& pipeName) = 0;
    // Whether what was started has already ended: nothing will ever serve the pipe then.
    virtual bool HasEnded() = 0;
    // Called once the pipe is closed: waits at most limit for the program to end, ends it when it
    // has not, and collects it.
    virtual void Finish(std::chrono::milliseconds limit) = 0;
};

// The program's switches for an embedded instance, followed by the pipe name.
std::vector<std::string> EmbeddedInstanceArguments(const std::string& program, const std::string& pipeName);

// Starts the program beside the application folder stored in the settings key, as a child of this
// process with its own argument vector (no shell), on the X11 display.
class DirectViewerStarter final : public ViewerStarter
{
public:
    // Starts the argument vector with the environment; the child's id, or -1.
    using Spawner = std::function<pid_t(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment)>;

    DirectViewerStarter();
    explicit DirectViewerStarter(Spawner spawner);
    ~DirectViewerStarter() override;

    bool Start(const std::string& pipeName) override;
    bool HasEnded() override;
    void Finish(std::chrono::milliseconds limit) override;

    // The program to start: the stored application folder joined with the program's name; empty
    // when no folder is stored or it has more than 259 characters.
    static std::string ProgramPath();
    // posix_spawn of the vector with the environment, standard input and outputs on /dev/null.
    static pid_t Spawn(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment);

private:
    Spawner m_spawner;
    pid_t m_child = -1;
    bool m_ended = false;
};

} // namespace Zelk::Shell

#pragma once

// PipelineUi: what the conversion pipeline shows the user, the save dialog and the notifications.
// The watcher thread calls it; a windowed form runs the dialog on its UI thread and waits for the
// answer, and answers Cancel to every pending dialog when it shuts down.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::PrintServer {

inline constexpr std::string_view kBalloonTitle = "Zelk PDF Printer";
inline constexpr std::string_view kDialogTitle = "Set output file name for Zelk PDF";

// Where the print server's log lines go.
using LogSink = std::function<void(std::string_view line)>;
// Writes the line to standard error, led by "drennick: ".
void LogToStandardError(std::string_view line);

class PipelineUi
{
public:
    virtual ~PipelineUi() = default;
    // Whether a save dialog can be shown (a display is there and the toolkit started).
    virtual bool CanChooseFile() = 0;
    // The path the user chose, as the dialog gives it; nothing when cancelled.
    virtual std::optional<std::string> ChooseOutputFile(const std::string& initialName,
                                                        const std::string& initialFolder) = 0;
    // A notification with the title kBalloonTitle.
    virtual void ShowBalloon(std::string_view text) = 0;
};

// Without a display: no dialog, and every notification becomes a log line.
class HeadlessPipelineUi : public PipelineUi
{
public:
    explicit HeadlessPipelineUi(LogSink log) : m_log(std::move(log)) {}
    bool CanChooseFile() override { return false; }
    std::optional<std::string> ChooseOutputFile(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void ShowBalloon(std::string_view text) override;

private:
    LogSink m_log;
};

// A notification's text cut to 255 characters (on a character boundary).
std::string BalloonText(std::string_view text);

} // namespace Zelk::PrintServer

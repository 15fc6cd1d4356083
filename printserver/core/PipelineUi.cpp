/*
 * Turns notices into log lines: ShowBalloon shortens the text through BalloonText, puts the title
 * before it and hands it to the sink it was made with.
 */
#include "printserver/core/PipelineUi.h"

#include <cstdio>

namespace Zelk::PrintServer {

void LogToStandardError(std::string_view line)
{
    std::string text = "drennick: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string BalloonText(std::string_view text)
{
    constexpr size_t kCharacters = 255;
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Continuation bytes don't count, so the cut falls before the 256th character: 300
        // two-byte letters become 510 bytes.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == kCharacters)
            return std::string(text.substr(0, at));
    }
    return std::string(text);
}

void HeadlessPipelineUi::ShowBalloon(std::string_view text)
{
    std::string line(kBalloonTitle);
    line += ": ";
    line += BalloonText(text);
    m_log(line);
}

} // namespace Zelk::PrintServer

// zelkpdf-event: hosts or uses a named event of the user from a shell (the checks and the print
// benchmark wait on the print server's end-of-job event with it).
//   zelkpdf-event NAME --host [--set]   hosts the event until SIGTERM or SIGINT
//   zelkpdf-event NAME --wait MS        waits for it
//   zelkpdf-event NAME --set | --reset | --query
// Exit codes: 0 set or signalled; 1 not set or timed out; 2 no such event, abandoned, or the name
// is hosted already (--host); 3 wrong usage.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/events/NamedEvent.h"

using Zelk::Events::NamedEvent;

namespace {

constexpr int kSet = 0;
constexpr int kNotSet = 1;
constexpr int kNoEvent = 2;
constexpr int kUsage = 3;

int Usage()
{
    std::fputs("usage: zelkpdf-event NAME --host [--set]\n"
               "       zelkpdf-event NAME (--wait MS | --set | --reset | --query)\n",
               stderr);
    return kUsage;
}

int Host(std::string_view name, bool set)
{
    // The signals are taken in this thread only: block them before any thread starts.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::unique_ptr<NamedEvent> event = NamedEvent::Create(name, set);
    if (!event) {
        std::fprintf(stderr, "zelkpdf-event: cannot host the event %.*s\n", static_cast<int>(name.size()),
                     name.data());
        return kNoEvent;
    }
    if (!event->IsHost()) {
        std::fprintf(stderr, "zelkpdf-event: the event %.*s has a host already\n",
                     static_cast<int>(name.size()), name.data());
        return kNoEvent;
    }
    int signal = 0;
    sigwait(&stops, &signal);
    return kSet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string_view name = argv[1];
    const std::string_view action = argv[2];
    if (action == "--host") {
        if (argc > 4 || (argc == 4 && std::string_view(argv[3]) != "--set"))
            return Usage();
        return Host(name, argc == 4);
    }
    long waitMs = 0;
    if (action == "--wait") {
        char* end = nullptr;
        waitMs = argc == 4 ? std::strtol(argv[3], &end, 10) : -1;
        if (argc != 4 || !end || *end != '\0' || waitMs < 0)
            return Usage();
    } else if (argc != 3 || (action != "--set" && action != "--reset" && action != "--query")) {
        return Usage();
    }
    std::unique_ptr<NamedEvent> event = NamedEvent::Open(name);
    if (!event)
        return kNoEvent;
    if (action == "--wait") {
        switch (event->Wait(std::chrono::milliseconds(waitMs))) {
        case NamedEvent::WaitResult::Signalled:
            return kSet;
        case NamedEvent::WaitResult::TimedOut:
            return kNotSet;
        case NamedEvent::WaitResult::Abandoned:
            return kNoEvent;
        }
    }
    if (action == "--set")
        return event->Set() ? kSet : kNoEvent;
    if (action == "--reset")
        return event->Reset() ? kNotSet : kNoEvent;
    return event->IsSet() ? kSet : kNotSet;
}

#pragma once

// The language, default program, help and about commands. Each class is registered in the command
// table; its constructor names the commands that depend on it, which its Execute refreshes afterwards.
#include <string_view>

#include "app/commands/core/Action.h"

namespace Zelk::App {

// The pages of the user guide and of the getting-started presentation, under the data folder.
inline constexpr std::string_view kHelpFile = "help/index.html";
inline constexpr std::string_view kGettingStartedFile = "help/getting-started.html";
// The values of the language popup's entries: the first is English (language 0).
inline constexpr unsigned int kFirstLanguageEntry = 2431;

class LanguageAction : public Action
{
public:
    // With a main frame and enabled, an unsigned value selects the language value - 2431 (English
    // outside the six entries); then the children and the controls are refreshed with the same
    // parameters, so that the chosen entry shows checked.
    void Execute(const ActionParams& params) override;
    // Enabled while there is a main frame; the controls receive the parameters.
    void Refresh(const ActionParams& params) override;
};

// "Make Default": the offer to become (or stop being) the user's PDF viewer, shown over the main
// frame; checked while the program is the user's choice for PDF files.
class DefaultAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Opens the getting-started page of the data folder with the desktop's opener when it exists.
class GettingStartedAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while the page exists; unchanged when the data folder is unknown.
    void Refresh(const ActionParams& params) override;
};

// Opens the support page in the browser; nothing for a language without one.
class SupportAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Opens the user guide of the data folder with the desktop's opener when it exists.
class HelpAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while the guide exists; unchanged when the data folder is unknown.
    void Refresh(const ActionParams& params) override;
};

// Shows the about box over the main frame.
class AboutAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while there is a main frame.
    void Refresh(const ActionParams& params) override;
};

// Opens the offer page in the browser (no language has one today), then refreshes its children.
class ExclusiveOfferAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App

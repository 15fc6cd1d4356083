#pragma once

// The language, default program, help and about commands. Each class is registered in the command
// table; its constructor names the commands that depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class LanguageAction : public Action
{
};

class DefaultAction : public Action
{
};

class GettingStartedAction : public Action
{
};

class SupportAction : public Action
{
};

class HelpAction : public Action
{
};

class AboutAction : public Action
{
};

class ExclusiveOfferAction : public Action
{
};

} // namespace Zelk::App

#pragma once

// A whole ribbon without a window, built as the main frame builds it: the application menu, the
// tabs (the Custom tab from the stored commands) and the quick access bar.
#include "app/commands/core/ribbon/RibbonLayout.h"

namespace ZelkTest {

struct BuiltRibbon
{
    BuiltRibbon() : ribbon(&commandBars), layout(ribbon)
    {
        layout.CreateSystemMenu();
        layout.CreateTabs();
        layout.ResetQuickAccessControls();
    }
    Zelk::App::CommandBars commandBars;
    Zelk::App::RibbonBar ribbon;
    Zelk::App::RibbonLayout layout;
};

} // namespace ZelkTest

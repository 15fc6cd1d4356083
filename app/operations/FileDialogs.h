#pragma once

// FileDialogs: the GUI's file services for the commands: the save dialog of the exports and of
// Save As, the product's message box and the print-setup dialog. Combining and batch import come
// with the document operations and do nothing yet. The application owns one and sets it as the
// commands' file services while it runs.
#include "app/commands/core/services/FileCommandServices.h"

namespace Zelk::Gui {

class FileDialogs final : public App::FileCommandServices
{
public:
    std::string AskSavePath(const App::SaveFileRequest& request) override;
    void ShowMessage(uint32_t textId) override;
    void RunPrintSetup() override;
    void RunCombineFiles() override {}
    void RunBatchImport() override {}
};

} // namespace Zelk::Gui

#pragma once

// ScriptUi: the few dialogs a document script may cause. The program answers with its windows;
// tests answer with a recorder. Each call is a person's decision, so the script's time bound
// stands still while it is open.
#include <optional>
#include <string>

namespace Zelk::App {

class ScriptUi
{
public:
    virtual ~ScriptUi() = default;
    // The open-file dialog over all files, for a file to submit with a form field; the chosen
    // file's full path (UTF-8), nothing on Cancel.
    virtual std::optional<std::string> ChooseFileToSubmit() = 0;
};

} // namespace Zelk::App

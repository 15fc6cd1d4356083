#pragma once

// ScriptUi: the few dialogs a document script may cause, and the UI loop's later work. The
// program answers with its windows; tests answer with a recorder. Each dialog is a person's
// decision, so the script's time bound stands still while it is open.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::App {

enum class AlertIcon
{
    None,
    Warning,
    Question,
    Information,
};

enum class AlertButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

// The button that closed a message box; None when it was closed otherwise.
enum class AlertAnswer
{
    None,
    Ok,
    Cancel,
    No,
    Yes,
};

class ScriptUi
{
public:
    virtual ~ScriptUi() = default;
    // The open-file dialog over all files, for a file to submit with a form field; the chosen
    // file's full path (UTF-8), nothing on Cancel.
    virtual std::optional<std::string> ChooseFileToSubmit() = 0;
    // A modal message box over the main window.
    virtual AlertAnswer Alert(std::u16string_view message, std::u16string_view caption, AlertIcon icon,
                              AlertButtons buttons) = 0;
    // The desktop's alert sound.
    virtual void Beep() = 0;
    // Runs the work once the UI loop is back, after the running script and the form event that
    // ran it have returned: for what frees the objects they still use (a document's close, the
    // view's annotation windows).
    virtual void Later(std::function<void()> work) = 0;
};

} // namespace Zelk::App

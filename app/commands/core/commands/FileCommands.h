#pragma once

// The file commands: open, close, new, save, mail, print, import, combine, batch and export. Each
// class is registered in the command table; its constructor names the commands that depend on it,
// which its Execute refreshes afterwards. They do no document work themselves: they call the
// document, the application, the frame and the file services of the GUI.
#include <string>
#include <vector>

#include "app/commands/core/Action.h"

namespace Zelk::App {

class OpenFileAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while the main window is the main frame.
    void Refresh(const ActionParams& params) override;
};

class CloseFileAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class NewFileAction : public Action
{
public:
    // Runs whether enabled or not.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Opens one form template (commands 8055 to 8061) as a new untitled form.
class FormTemplateAction : public Action
{
public:
    explicit FormTemplateAction(uint32_t commandId) : m_commandId(commandId) {}
    // Runs whether enabled or not.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;

private:
    uint32_t m_commandId;
};

// Runs the New Form Assistant.
class NewFormFromTemplateAction : public Action
{
public:
    // Runs whether enabled or not.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class SaveFileAction : public Action
{
public:
    SaveFileAction();
    void Execute(const ActionParams& params) override;
    // Enabled while the active view's document is modified and the view crops or clips nothing.
    void Refresh(const ActionParams& params) override;
};

class SaveFileAsAction : public Action
{
public:
    SaveFileAsAction();
    // Runs with an active view whether enabled or not (an accelerator reaches it either way).
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class SendFileAction : public Action
{
public:
    SendFileAction();
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active whose document can be mailed.
    void Refresh(const ActionParams& params) override;
};

class PrintFileAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while the print refusal of the active view is still shown and its document can be
    // printed.
    void Refresh(const ActionParams& params) override;
};

class PrintOptionsAction : public Action
{
public:
    // Runs whether enabled or not.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class ImportAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
    // The open dialog's filter strings (description, pattern, ...): all supported formats first,
    // then the installed Office applications' documents, then pictures and text.
    static std::vector<std::u16string> BuildFilter(bool word, bool excel, bool powerPoint);
};

class CombineAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class BatchProcessAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class ExportDOCAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    // Enabled while a converter for Word is installed and the refusal of the export is shown.
    void Refresh(const ActionParams& params) override;
};

class ExportImageAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App

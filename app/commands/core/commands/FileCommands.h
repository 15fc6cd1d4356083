#pragma once

// The file commands: open, close, new, save, mail, print, import, combine, batch and export. Each
// class is registered in the command table; its constructor names the commands that depend on it,
// which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class OpenFileAction : public Action
{
};

class CloseFileAction : public Action
{
public:
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class NewFileAction : public Action
{
};

class SaveFileAction : public Action
{
public:
    SaveFileAction();
};

class SaveFileAsAction : public Action
{
public:
    SaveFileAsAction();
};

class SendFileAction : public Action
{
public:
    SendFileAction();
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class PrintFileAction : public Action
{
};

class PrintOptionsAction : public Action
{
};

class ImportAction : public Action
{
};

class CombineAction : public Action
{
};

class BatchProcessAction : public Action
{
};

class ExportDOCAction : public Action
{
};

class ExportImageAction : public Action
{
};

} // namespace Zelk::App

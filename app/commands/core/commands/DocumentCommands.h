#pragma once

// The form-field, security and document commands. Each class is registered in the command table; its
// constructor names the commands that depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class AddTextFieldAction : public Action
{
public:
    AddTextFieldAction();
};

class AddCheckBoxAction : public Action
{
public:
    AddCheckBoxAction();
};

class AddRadioButtonAction : public Action
{
public:
    AddRadioButtonAction();
};

class AddComboBoxAction : public Action
{
public:
    AddComboBoxAction();
};

class AddListBoxAction : public Action
{
public:
    AddListBoxAction();
};

class AddPushButtonAction : public Action
{
public:
    AddPushButtonAction();
};

class FieldHighlightAction : public Action
{
};

// "Password Security": the open password and encryption level of the active document.
class SecurityAction : public Action
{
public:
    SecurityAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// "Secure Permissions": the permissions password and permission bits, once owner access is granted.
class PermissionAction : public Action
{
public:
    PermissionAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The document's properties, read-only when the document refuses their change.
class DocumentPropertiesAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class OptimizedSaveAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App

#pragma once

// The form-field, security and document commands. Each class is registered in the command table; its
// constructor names the commands that depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

// A tool that makes form fields of one kind: it enters the view's mode for them, or leaves it
// for the select mode when the view is in it already, and shows checked while the view is in it.
class FieldToolAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;

protected:
    FieldToolAction(uint32_t self, int32_t mode);

private:
    int32_t m_mode;
};

class AddTextFieldAction : public FieldToolAction
{
public:
    AddTextFieldAction();
};

class AddCheckBoxAction : public FieldToolAction
{
public:
    AddCheckBoxAction();
};

class AddRadioButtonAction : public FieldToolAction
{
public:
    AddRadioButtonAction();
};

class AddComboBoxAction : public FieldToolAction
{
public:
    AddComboBoxAction();
};

class AddListBoxAction : public FieldToolAction
{
public:
    AddListBoxAction();
};

class AddPushButtonAction : public FieldToolAction
{
public:
    AddPushButtonAction();
};

// The signature-field tool: a field signed at once by saving a signed copy.
class DigitalSignatureAction : public FieldToolAction
{
public:
    DigitalSignatureAction();
};

// "Highlight Form Fields": switches the tint of the view's form fields on or off; checked while on.
class FieldHighlightAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// "Password Security": the open password and encryption level of the active document, once owner
// access is granted (an encrypted document keeps its owner password and permissions).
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

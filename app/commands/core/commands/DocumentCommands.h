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

class SecurityAction : public Action
{
public:
    SecurityAction();
};

class PermissionAction : public Action
{
public:
    PermissionAction();
};

class DocumentPropertiesAction : public Action
{
};

class OptimizedSaveAction : public Action
{
};

} // namespace Zelk::App

#pragma once

// The entries of a signature field's context menu: validate the signature, view the revision it
// signed, compare that revision with the document as it is now, delete the field, show the
// signature's properties. Each acts on the field the user opened the menu on (a right press in the
// hand mode) and is enabled only while the active view still holds that field and shows comments;
// Delete also asks the permission gate, as deleting an annotation does.
#include "app/commands/core/Action.h"
#include "app/commands/core/services/DocumentView.h"

namespace Zelk::App {

class SignatureMenuAction : public Action
{
public:
    explicit SignatureMenuAction(SignatureCommand command);
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;

private:
    SignatureCommand m_command;
};

class SignatureValidateAction : public SignatureMenuAction
{
public:
    SignatureValidateAction() : SignatureMenuAction(SignatureCommand::Validate) {}
};

class SignatureViewSignedAction : public SignatureMenuAction
{
public:
    SignatureViewSignedAction() : SignatureMenuAction(SignatureCommand::ViewSignedVersion) {}
};

class SignatureCompareAction : public SignatureMenuAction
{
public:
    SignatureCompareAction() : SignatureMenuAction(SignatureCommand::CompareSignedVersion) {}
};

class SignatureDeleteAction : public SignatureMenuAction
{
public:
    SignatureDeleteAction();
};

class SignaturePropertiesAction : public SignatureMenuAction
{
public:
    SignaturePropertiesAction() : SignatureMenuAction(SignatureCommand::Properties) {}
};

} // namespace Zelk::App

/*
 * Implements the form-field tools, field highlighting, the password and permission commands,
 * document properties and the optimized save. Refresh derives a command's state from the active
 * view, and Execute tests that state again before it acts. The two security commands do not re-key
 * anything here: they fill the settings record owned by the PDFDocument from the engine's
 * DocumentSecurity and pass it to a dialog. The record's changed flag keeps parts of an earlier
 * dialog's choices from being overwritten by what the file holds.
 */
#include "app/commands/core/commands/DocumentCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/security/DocumentPasswords.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/InteractiveServices.h"

namespace Zelk::App {

namespace {

// The view's loaded document; null without one.
PDFDocument* LoadedDocument(DocumentView* view)
{
    // Takes a null view so that callers can pass GetActiveView() directly. A non-null result means
    // that the engine document exists too, which is why the callers dereference
    // GetEngineDocument() without a test.
    PDFDocument* document = view ? view->GetDocument() : nullptr;
    return document && document->IsLoaded() && document->GetEngineDocument() ? document : nullptr;
}

// The revision the settings start from: 2 stays 2, anything else becomes the handler's.
int32_t StartingRevision(const PendingSecuritySettings& settings, const DocumentSecurity& security)
{
    // With a handler at revision 4, a pending 2 gives 2, while a pending 0 or 3 gives 4.
    return settings.revision == 2 ? 2 : security.GetRevision();
}

// The form-field tools, in the order the others name them.
constexpr uint32_t kFieldTools[] = {2566, 2560, 2561, 2562, 2563, 2564};

// Kept out of kFieldTools, so FieldToolAction's constructor links it in a step of its own.
constexpr uint32_t kDigitalSignature = 2366;

// The passwords the document was opened with (the owner's also when accepted later), as text.
CUString UserPasswordText(const DocumentSecurity& security)
{
    // The bytes are read with the handler's revision, not the pending one from StartingRevision,
    // because they belong to the file as it was opened. The PDF standard encodes passwords as
    // UTF-8 from revision 5 on and differently before.
    return CUString(PasswordFromBytes(security.GetUserPassword(), security.GetRevision()));
}

CUString OwnerPasswordText(const DocumentSecurity& security)
{
    return CUString(PasswordFromBytes(security.GetOwnerPassword(), security.GetRevision()));
}

} // namespace

// A field tool behaves as one of a set of radio buttons: it refreshes the other modes and tools
// (the other field tools among them), the digital signature, Set Clip, and save, undo and redo.
FieldToolAction::FieldToolAction(uint32_t self, int32_t mode) : m_mode(mode)
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388});
    for (uint32_t other : kFieldTools) {
        // A tool is not its own child, since Execute calls its own Refresh. Tool 2566 links the
        // five others; the digital signature, whose id is not in the array, links all six.
        if (other != self)
            AddChildCommands(*this, {other});
    }
    if (self != kDigitalSignature)
        AddChildCommands(*this, {kDigitalSignature});
    AddChildCommands(*this, {2570, 57603, 57643, 57644});
}

void FieldToolAction::Execute(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // The enabled state may date from an earlier Refresh, so the permission is asked for again
    // below and can still be refused.
    if (view && IsEnabled()) {
        if (view->GetPermissionGate().IsAllowed(PermissionOperation::ModifyContents, true)) {
            // The view's mode is compared instead of a flag kept here, so a mode change made
            // elsewhere cannot put the toggle out of step.
            if (view->GetMode() == m_mode)
                view->SetMode(kModeSelect);
            else
                view->SetTool(true, m_mode);
        }
        // Runs after a refusal as well, so that the button's state follows the view's actual mode
        // and not the click.
        Refresh(params);
    }
    // Comes after the mode change, so that the child commands refresh against the new mode.
    Action::Execute(params);
}

void FieldToolAction::Refresh(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView()) {
        // Hidden comments disable the tool even when the permission gate would let it run.
        SetEnabled(view->GetPermissionGate().ShouldPrompt(PermissionOperation::ModifyContents) &&
                   !view->AreCommentsHidden());
        SetChecked(view->GetMode() == m_mode);
    } else {
        Disable();
    }
    SetVisible(true);
    Action::Refresh(params);
}

// The id must be the one this tool has in kFieldTools: the constructor uses it to leave the tool
// out of its own children. The mode is what Execute enters and Refresh compares.
AddTextFieldAction::AddTextFieldAction() : FieldToolAction(2566, kModeTextField) {}

AddCheckBoxAction::AddCheckBoxAction() : FieldToolAction(2560, kModeCheckBox) {}

AddRadioButtonAction::AddRadioButtonAction() : FieldToolAction(2561, kModeRadioButton) {}

AddComboBoxAction::AddComboBoxAction() : FieldToolAction(2562, kModeComboBox) {}

AddListBoxAction::AddListBoxAction() : FieldToolAction(2563, kModeListBox) {}

AddPushButtonAction::AddPushButtonAction() : FieldToolAction(2564, kModePushButton) {}

DigitalSignatureAction::DigitalSignatureAction() : FieldToolAction(kDigitalSignature, kModeSignatureField) {}

void FieldHighlightAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        // The on/off state lives in the view's widget manager. The Refresh that follows reads it
        // back for the check mark, so each view keeps its own setting.
        view->GetWidgetAnnotationsManager().ToggleFieldHighlight();
        Refresh(params);
    }
    Action::Execute(params);
}

void FieldHighlightAction::Refresh(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView()) {
        Enable();
        SetChecked(view->GetWidgetAnnotationsManager().IsFieldHighlightOn());
    } else {
        Disable();
    }
    Action::Refresh(params);
}

SecurityAction::SecurityAction()
{
    // Save, undo and redo, and the digital signature tool.
    AddChildCommands(*this, {57603, 57643, 57644, 2366});
}

PermissionAction::PermissionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void SecurityAction::Execute(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    if (view && IsEnabled()) {
        // Two hurdles stand before the dialog: the right to modify the contents, then owner
        // access. Only a refusal of the first leads to the Refresh below.
        if (view->GetPermissionGate().IsAllowed(PermissionOperation::ModifyContents, true)) {
            PDFDocument* document = LoadedDocument(view);
            MainFrame* frame = GetMainFrame();
            CommandDialogs* dialogs = GetCommandDialogs();
            // Changing the open password re-keys the file: the owner's right, as for the permissions.
            if (document && frame && dialogs && frame->EnsureOwnerAccess()) {
                const DocumentSecurity& security = document->GetEngineDocument()->GetSecurity();
                // A reference into the document, so the values set here and in the dialog outlast
                // this call and are there the next time either security command opens.
                PendingSecuritySettings& settings = document->GetPasswordSettings();
                settings.revision = StartingRevision(settings, security);
                settings.userPassword = UserPasswordText(security);
                // The restrictions stay as they are unless the permissions dialog changed them.
                if (security.IsEncrypted() && !settings.changed) {
                    // An unencrypted document has no owner password or restrictions to read back,
                    // so the record keeps what it has. After a change in the permissions dialog,
                    // reading the file's values would discard the pending ones.
                    settings.ownerPassword = OwnerPasswordText(security);
                    settings.permissions = security.GetPermissions();
                }
                dialogs->RunPasswordSecurity(settings, *document);
            }
        } else {
            Refresh(params);
        }
    }
    Action::Execute(params);
}

void SecurityAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::ModifyContents));
    Action::Refresh(params);
}

void PermissionAction::Execute(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    PDFDocument* document = LoadedDocument(view);
    // Without a loaded document the method ends here, before Action::Execute. A disabled command
    // or refused owner access still reaches it.
    if (!document)
        return;
    MainFrame* frame = GetMainFrame();
    CommandDialogs* dialogs = GetCommandDialogs();
    // Owner access is the only right asked for; the permission gate is not consulted.
    // EnsureOwnerAccess stands last, so it is not called when the dialog could not open anyway.
    if (IsEnabled() && frame && dialogs && frame->EnsureOwnerAccess()) {
        const DocumentSecurity& security = document->GetEngineDocument()->GetSecurity();
        PendingSecuritySettings& settings = document->GetPasswordSettings();
        // The open password stays the one the document was opened with until the password dialog
        // changes it: the next save writes both.
        if (!settings.changed)
            settings.userPassword = UserPasswordText(security);
        // The owner password, revision and permission bits are handed over in one call, taken from
        // the opened file except for a pending revision of 2.
        settings.SetOwner(OwnerPasswordText(security), StartingRevision(settings, security),
                          security.GetPermissions());
        dialogs->RunPermissionsPassword(settings, *document);
    }
    Action::Execute(params);
}

void PermissionAction::Refresh(const ActionParams& params)
{
    // An active view is enough here; whether its document is loaded is tested in Execute.
    SetEnabled(HasActiveView());
    SetVisible(true);
    Action::Refresh(params);
}

void DocumentPropertiesAction::Execute(const ActionParams&)
{
    DocumentView* view = GetActiveView();
    PDFDocument* document = LoadedDocument(view);
    // A non-null document implies a non-null view, because LoadedDocument returns null for a null
    // view. The view is therefore used below without a test of its own.
    if (CommandDialogs* dialogs = GetCommandDialogs(); document && dialogs && IsEnabled()) {
        // A refusal does not stop the command; it only makes the dialog read-only.
        const bool editable =
            view->GetPermissionGate().IsAllowed(PermissionOperation::ModifyProperties, true);
        dialogs->RunDocumentProperties(editable, *document);
    }
}

void DocumentPropertiesAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::ModifyProperties));
    Action::Refresh(params);
}

void OptimizedSaveAction::Execute(const ActionParams&)
{
    DocumentView* view = GetActiveView();
    // The dialog receives the view, not the document, and this command does not test whether a
    // document is loaded.
    if (CommandDialogs* dialogs = GetCommandDialogs(); view && dialogs && IsEnabled())
        dialogs->RunOptimizedSave(*view);
}

void OptimizedSaveAction::Refresh(const ActionParams& params)
{
    SetEnabled(HasActiveView());
    Action::Refresh(params);
}

} // namespace Zelk::App

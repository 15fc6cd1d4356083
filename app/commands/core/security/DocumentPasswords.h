#pragma once

// The active document's passwords as the main frame handles them: a typed password turned into the
// bytes the document's security handler compares, the check that the document's security may be
// changed (asking for the owner password when needed), and the hand-over of new passwords and
// permissions to the engine right before a save. The frame supplies the views and the prompt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {
class SecuritySettings;
}

namespace Zelk::App {

class CommandDialogs;
class DocumentView;
class PDFDocument;
class PermissionGate;

// The UI text whose caption asks for the owner password.
inline constexpr uint32_t kOwnerPasswordPromptText = 3205;
// The longest password the handlers take, in bytes.
inline constexpr size_t kMaxPasswordBytes = 127;

// The bytes of a typed password (up to its first zero character) for a handler of the revision:
// UTF-8 for revision 5, which the engine prepares itself, Windows-1252 for the others; at most
// 127 bytes, cut before a character that would not fit whole. Nothing when a character cannot be
// written (not in Windows-1252, or an unpaired surrogate): such a text is never taken for another
// password.
std::optional<CAString> PasswordToBytes(std::u16string_view text, int32_t revision);

// The text of a password's bytes for a handler of the revision, the reverse of PasswordToBytes:
// UTF-8 for revision 5, Windows-1252 for the others (a byte the code page leaves out stays its own
// value).
std::u16string PasswordFromBytes(const CAString& bytes, int32_t revision);

// Asks for a password with the prompt; the entered text, nothing when the user cancelled.
using OwnerPasswordAsker = std::function<std::optional<std::u16string>(std::u16string_view prompt)>;

// Whether the security of the view's loaded document may be changed now: false without one; true
// when it is not encrypted, when owner access was granted already, or when the password it was
// opened with or the empty password is the owner password. Otherwise asks (caption of UI text 3205)
// until the owner password is entered (true) or the user cancels (false). An accepted owner
// password is remembered by the document's security record.
bool EnsureOwnerAccess(DocumentView* view, const OwnerPasswordAsker& ask);
// The same, asking through the commands' password dialog.
bool EnsureOwnerAccess(DocumentView* view, CommandDialogs& dialogs);

// When the document's pending security settings are marked changed, hands them to the engine for
// the next save (two empty passwords: no encryption; key length 5 bytes for revision 2, 32 for
// revision 5, 16 otherwise) and re-initialises the gate, when given, with the permission bits
// and without full access. Nothing for a document that is not loaded. A password the revision
// cannot carry, or that the engine refuses, raises the engine's CFile_Exception with the reason;
// the settings of the last save then stay as they were.
void ApplySecuritySettings(PDFDocument& document, PermissionGate* gate);
// The same for the view's document with the view's gate; nothing without a view.
void ApplySecuritySettings(DocumentView* view);

// The encryption the next save of the view's loaded document writes; null without one.
Zelk::SecuritySettings* GetActiveSaveEncryption(DocumentView* view);
// The first string of the trailer's ID of the view's loaded document; empty without one.
CAString GetActiveDocumentFileId(DocumentView* view);

} // namespace Zelk::App

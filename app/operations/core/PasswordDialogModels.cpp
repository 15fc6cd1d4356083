/*
 * Holds what the password dialogs edit and writes it to the security settings once Finish() finds
 * the input valid. The typed texts sit in a PasswordPair, which ignores text while disabled, so it
 * must be enabled before it is filled. Finish() returns the id of a message, or 0 after handing
 * the result to the shared Store(). Permission bits are turned into list choices when the dialog
 * opens and back into bits when it finishes.
 */
#include "app/operations/core/PasswordDialogModels.h"

#include <string.h>

#include "app/commands/core/services/PDFDocument.h"

namespace Zelk::App {

// Revisions 2 to 5 map to indexes 0 to 3; any other revision selects the last entry. Store()
// reverses this by adding 2.
int32_t CompatibilityIndex(int32_t revision)
{
    return revision >= 2 && revision <= 5 ? revision - 2
                                          : static_cast<int32_t>(kCompatibilityTexts.size()) - 1;
}

void WipeText(std::u16string& text)
{
    // Not an assignment the compiler may drop: the characters are gone before the memory is.
    explicit_bzero(text.data(), text.size() * sizeof(char16_t));
    // Clearing comes after the zeroing, which needs the old size to know how many bytes to
    // overwrite.
    text.clear();
    text.shrink_to_fit();
}

void AskPasswordModel::OnTextChanged(std::u16string_view text)
{
    // Wiped before the assignment, which could otherwise release the old buffer with its
    // characters still in it. The text must therefore not be a view of m_password itself.
    WipeText(m_password);
    m_password = text;
}

void PasswordPair::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        Wipe();
}

void PasswordPair::SetPassword(std::u16string_view text)
{
    if (!m_enabled)
        return;
    WipeText(m_password);
    m_password = text.substr(0, kPasswordEditLimit);
}

void PasswordPair::SetConfirmation(std::u16string_view text)
{
    if (!m_enabled)
        return;
    WipeText(m_confirmation);
    m_confirmation = text.substr(0, kPasswordEditLimit);
}

// Gives the id of the message to show, or 0 when the pair is acceptable. A disabled pair passes,
// and emptiness is reported before a mismatch.
uint32_t PasswordPair::Validate(uint32_t emptyText, uint32_t mismatchText) const
{
    if (!m_enabled)
        return 0;
    if (m_password.empty())
        return emptyText;
    return m_password != m_confirmation ? mismatchText : 0;
}

void PasswordPair::Wipe()
{
    WipeText(m_password);
    WipeText(m_confirmation);
}

SecurityDialogModel::SecurityDialogModel(SecuritySettings& settings, PDFDocument& document)
    : m_settings(settings), m_document(document), m_compatibility(CompatibilityIndex(settings.revision))
{
}

void SecurityDialogModel::SetCompatibility(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(kCompatibilityTexts.size()))
        m_compatibility = index;
}

// The member pointer selects the user or the owner password, so both dialogs share one comparison.
// If password, revision and permissions all match the settings, nothing is written and the
// document is not marked as modified.
void SecurityDialogModel::Store(CUString SecuritySettings::*password, int32_t permissions)
{
    const int32_t revision = m_compatibility + 2;
    if ((m_settings.*password).View() == m_edits.GetPassword() && m_settings.revision == revision &&
        m_settings.permissions == permissions)
        return;
    m_settings.*password = CUString(m_edits.GetPassword());
    m_settings.revision = revision;
    m_settings.permissions = permissions;
    m_settings.changed = true;
    m_document.SetModifiedFlag(true);
}

PasswordSecurityModel::PasswordSecurityModel(SecuritySettings& settings, PDFDocument& document)
    : SecurityDialogModel(settings, document)
{
    if (!settings.userPassword.IsEmpty()) {
        // Enabling comes first, since the setters drop text while the pair is disabled.
        m_edits.SetEnabled(true);
        m_edits.SetPassword(settings.userPassword.View());
        m_edits.SetConfirmation(settings.userPassword.View());
    }
}

uint32_t PasswordSecurityModel::Finish()
{
    if (const uint32_t message = Validate())
        return message;
    // Switching the password off wiped the pair, so an empty password is stored then. The
    // permissions are passed back unchanged.
    Store(&SecuritySettings::userPassword, m_settings.permissions);
    return 0;
}

PermissionsPasswordModel::PermissionsPasswordModel(SecuritySettings& settings, PDFDocument& document)
    : SecurityDialogModel(settings, document)
{
    if (settings.ownerPassword.IsEmpty()) {
        SetRestrictEnabled(false);
        return;
    }
    // Must precede the next calls: it resets the printing and changes choices that SelectFrom
    // sets, and enables the pair for the passwords.
    SetRestrictEnabled(true);
    SelectFrom(settings.permissions);
    m_edits.SetPassword(settings.ownerPassword.View());
    m_edits.SetConfirmation(settings.ownerPassword.View());
}

void PermissionsPasswordModel::SelectFrom(int32_t permissions)
{
    // True only when all the given bits are set, which matters for the two-bit copying test below.
    const auto has = [permissions](int32_t bits) { return (permissions & bits) == bits; };
    m_printing = !has(0x4) ? 0 : !has(0x800) ? 1 : 2;
    // 0x400 takes precedence. Otherwise each step needs the one before it: 0x100 alone gives 2,
    // with 0x20 it gives 3, and with 0x8 as well 4.
    if (has(0x400))
        m_changes = 1;
    else
        m_changes = !has(0x100) ? 0 : !has(0x20) ? 2 : !has(0x8) ? 3 : 4;
    m_copying = has(0x10 | 0x200);
    m_screenReaders = has(0x200);
}

void PermissionsPasswordModel::SetRestrictEnabled(bool restricted)
{
    m_edits.SetEnabled(restricted);
    m_printing = 0;
    m_changes = 0;
}

void PermissionsPasswordModel::SetPrinting(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(kPrintingValues.size()))
        m_printing = index;
}

void PermissionsPasswordModel::SetChanges(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(kChangesBits.size()))
        m_changes = index;
}

// Copying includes screen reader access, so turning it on forces that choice on; turning it off
// leaves it on.
void PermissionsPasswordModel::SetCopying(bool copying)
{
    m_copying = copying;
    if (copying)
        m_screenReaders = true;
}

// Ignored while copying is on, which keeps the pairing made by SetCopying.
void PermissionsPasswordModel::SetScreenReaders(bool screenReaders)
{
    if (!m_copying)
        m_screenReaders = screenReaders;
}

int32_t PermissionsPasswordModel::ComputePermissions() const
{
    if (!IsRestricted())
        return kUnrestricted;
    // Bits are combined, never added: copying and screen readers share 0x200.
    int32_t permissions = kPrintingValues[m_printing] | kChangesBits[m_changes];
    if (m_copying)
        permissions |= kCopyingBits;
    if (m_screenReaders)
        permissions |= kScreenReaderBits;
    return permissions;
}

uint32_t PermissionsPasswordModel::Finish()
{
    if (const uint32_t message = Validate())
        return message;
    Store(&SecuritySettings::ownerPassword, ComputePermissions());
    return 0;
}

} // namespace Zelk::App

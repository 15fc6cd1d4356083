#pragma once

// The state and rules of the password dialogs, without a window: the document password box, "Change
// Password" (the open password and the encryption level) and "Security Settings" (the permissions
// password, the level and the permissions). The two setting dialogs write the document's
// SecuritySettings, a request the next save turns into the file's encryption, and mark the document
// modified when something changed. Each model wipes the passwords it holds when it goes; the
// dialogs borrow the settings and the document, which outlive them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/document/document/Zelk_Document.h"

namespace Zelk::App {

class PDFDocument;

// The passwords, revision and permissions the next save applies (the engine document keeps them).
using SecuritySettings = Zelk::PendingSecuritySettings;

// The compatibility list of both setting dialogs, by index: 40-bit RC4, 128-bit RC4, 128-bit AES,
// 256-bit AES; the revision of an entry is its index + 2.
inline constexpr std::array<uint32_t, 4> kCompatibilityTexts = {3420, 3421, 3422, 3423};
// The entry of a revision: revision - 2 for 2 to 5, otherwise the last (256-bit AES).
int32_t CompatibilityIndex(int32_t revision);
// The longest password an edit of the setting dialogs takes, in characters.
inline constexpr size_t kPasswordEditLimit = 64;

// Overwrites the text's characters before emptying it, so that a password leaves no copy behind.
void WipeText(std::u16string& text);

// The document password box: the text of its edit, copied at every change, so that OK on a box
// shown again without typing answers what was typed before.
class AskPasswordModel
{
public:
    AskPasswordModel() = default;
    AskPasswordModel(const AskPasswordModel&) = delete;
    AskPasswordModel& operator=(const AskPasswordModel&) = delete;
    ~AskPasswordModel() { WipeText(m_password); }

    // The edit's text changed to text (an empty box shown again does not change it).
    void OnTextChanged(std::u16string_view text);
    const std::u16string& GetPassword() const { return m_password; }

private:
    std::u16string m_password;
};

// A password edit, its confirmation and the check box that enables both: unticking empties them.
class PasswordPair
{
public:
    PasswordPair() = default;
    PasswordPair(const PasswordPair&) = delete;
    PasswordPair& operator=(const PasswordPair&) = delete;
    ~PasswordPair() { Wipe(); }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Each keeps at most kPasswordEditLimit characters; ignored while the pair is disabled.
    void SetPassword(std::u16string_view text);
    void SetConfirmation(std::u16string_view text);
    const std::u16string& GetPassword() const { return m_password; }
    const std::u16string& GetConfirmation() const { return m_confirmation; }
    // 0 when the pair may be stored; otherwise the UI text of the message to show: emptyText for an
    // enabled, empty password, mismatchText when the two differ.
    uint32_t Validate(uint32_t emptyText, uint32_t mismatchText) const;
    void Wipe();

private:
    bool m_enabled = false;
    std::u16string m_password;
    std::u16string m_confirmation;
};

// What both setting dialogs share: the settings, the document, the compatibility entry and the
// password pair.
class SecurityDialogModel
{
public:
    int32_t GetCompatibility() const { return m_compatibility; }
    // An index outside the list is ignored.
    void SetCompatibility(int32_t index);
    PasswordPair& GetEdits() { return m_edits; }
    const PasswordPair& GetEdits() const { return m_edits; }

protected:
    SecurityDialogModel(SecuritySettings& settings, PDFDocument& document);
    ~SecurityDialogModel() = default;

    // Stores what differs from the settings (a password through the member given, the revision of
    // the entry, the permissions), sets changed and marks the document modified; nothing when all
    // is as it was.
    void Store(CUString SecuritySettings::*password, int32_t permissions);

    SecuritySettings& m_settings;
    PDFDocument& m_document;
    int32_t m_compatibility = 3;
    PasswordPair m_edits;
};

// "Change Password": the open password ("Require a password to open the document" enables it)
// and the encryption level.
class PasswordSecurityModel final : public SecurityDialogModel
{
public:
    static constexpr uint32_t kEmptyPasswordText = 3424;
    static constexpr uint32_t kMismatchText = 3426;

    // Starts from the settings' user password and revision.
    PasswordSecurityModel(SecuritySettings& settings, PDFDocument& document);

    bool IsRequired() const { return m_edits.IsEnabled(); }
    void SetRequired(bool required) { m_edits.SetEnabled(required); }
    uint32_t Validate() const { return m_edits.Validate(kEmptyPasswordText, kMismatchText); }
    // Finish: 0 with the password and revision stored when they differ; otherwise the UI text of
    // the message to show, and nothing stored.
    uint32_t Finish();
};

// "Security Settings": the permissions password, the encryption level and the permissions
// ("Require a password to change security settings..." enables all but the level).
class PermissionsPasswordModel final : public SecurityDialogModel
{
public:
    static constexpr uint32_t kEmptyPasswordText = 3425;
    static constexpr uint32_t kMismatchText = 3427;
    // The printing list's texts and the permissions each starts from: none, low, high resolution.
    static constexpr std::array<uint32_t, 3> kPrintingTexts = {5134, 3414, 3415};
    static constexpr std::array<int32_t, 3> kPrintingValues = {-3904, -3900, -1852};
    // The changes list's texts and the permission bits each adds.
    static constexpr std::array<uint32_t, 5> kChangesTexts = {5134, 3416, 3417, 3418, 3419};
    static constexpr std::array<int32_t, 5> kChangesBits = {0, 0x400, 0x100, 0x120, 0x128};
    static constexpr int32_t kCopyingBits = 0x210;
    static constexpr int32_t kScreenReaderBits = 0x200;
    // The permissions of a document whose permissions are not restricted.
    static constexpr int32_t kUnrestricted = -1028;

    // Starts from the settings: with an owner password, restricted with the lists and boxes the
    // settings' permissions give; otherwise unrestricted.
    PermissionsPasswordModel(SecuritySettings& settings, PDFDocument& document);

    bool IsRestricted() const { return m_edits.IsEnabled(); }
    // Ticks or unticks the restrict box: both lists go to their first entry, and unticked, the
    // edits are emptied.
    void SetRestrictEnabled(bool restricted);
    int32_t GetPrinting() const { return m_printing; }
    int32_t GetChanges() const { return m_changes; }
    // An index outside its list is ignored.
    void SetPrinting(int32_t index);
    void SetChanges(int32_t index);
    bool IsCopying() const { return m_copying; }
    // Ticked, copying ticks the screen-reader box and locks it; unticked, it unlocks it as it is.
    void SetCopying(bool copying);
    bool IsScreenReaders() const { return m_screenReaders; }
    // Ignored while the box is locked.
    void SetScreenReaders(bool screenReaders);
    bool IsScreenReadersEnabled() const { return IsRestricted() && !m_copying; }
    // The permission value of the controls: kUnrestricted, or the printing entry's value with the
    // bits of the changes entry and of the ticked boxes.
    int32_t ComputePermissions() const;
    uint32_t Validate() const { return m_edits.Validate(kEmptyPasswordText, kMismatchText); }
    // Finish: 0 with password, revision and permissions stored when they differ; otherwise the UI
    // text of the message to show, and nothing stored.
    uint32_t Finish();

private:
    void SelectFrom(int32_t permissions);

    int32_t m_printing = 0;
    int32_t m_changes = 0;
    bool m_copying = false;
    bool m_screenReaders = false;
};

} // namespace Zelk::App

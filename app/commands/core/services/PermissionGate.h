#pragma once

// PermissionGate: the per-view gate of the operations that a document's permissions (the P value
// of its encryption) restrict. It answers whether an operation is allowed, shows the operation's
// refusal message through a PermissionPrompt when asked to, and remembers per operation whether
// the user has switched that message off; the commands show themselves disabled from then on. The
// gate belongs to its view; the prompt is borrowed.
#include <cstdint>

namespace Zelk::App {

// The operation types, 0 to 23; a type above 23 is always allowed.
enum class PermissionOperation : int32_t
{
    PrintHighQuality = 0,
    Print = 1,
    InsertPages = 2,
    RotatePages = 3,
    DeletePages = 4,
    MovePages = 5,
    Copy = 6,
    Cut = 7,
    ModifyContents = 8,
    Paste = 9,
    InsertImage = 10,
    ChangeFont = 11,
    ModifyAttachments = 12,
    ModifyProperties = 13,
    BringToFront = 14,
    SendToBack = 15,
    ModifyAnnotations = 16,
    ConvertToWord = 17,
    ConvertToImage = 18,
    EditLinks = 19,
    EditStamps = 20,
    Snapshot = 21,
    AnnotationStyle = 22,
    ImageResolution = 23,
};

inline constexpr int32_t kPermissionOperationCount = 24;

// The permission bits of P that the gate tests.
inline constexpr int32_t kPermitPrint = 0x4;
inline constexpr int32_t kPermitModify = 0x8;
inline constexpr int32_t kPermitCopy = 0x10;
inline constexpr int32_t kPermitAnnotations = 0x20;
inline constexpr int32_t kPermitAccessibility = 0x200;
inline constexpr int32_t kPermitAssemble = 0x400;
inline constexpr int32_t kPermitHighQualityPrint = 0x800;

// Every bit but 0x1, 0x2 and 0x400: what a gate holds until it is initialised.
inline constexpr int32_t kInitialPermissions = -1028;

// The refusal message of an operation: its UI text and the picture resource beside it.
struct PermissionRefusal
{
    uint32_t textId = 0;
    uint32_t pictureId = 0;
};

// The refusal of the type; {0, 0} for a type outside 0 to 23.
PermissionRefusal RefusalOf(int32_t type);

// Shows a refusal message modally; answers whether the message is to be shown again (false when
// the user ticked "Don't show this message again").
class PermissionPrompt
{
public:
    virtual ~PermissionPrompt() = default;
    virtual bool ShowRefusal(int32_t type, const PermissionRefusal& refusal) = 0;
};

class PermissionGate
{
public:
    explicit PermissionGate(PermissionPrompt* prompt = nullptr) : m_prompt(prompt) {}

    // Stores P and the full-access flag and offers every operation's message again.
    void Init(int32_t permissions, bool fullAccess);
    // Whether the operation is allowed; when it is not and prompt is set, shows its refusal.
    bool IsAllowed(int32_t type, bool prompt);
    bool IsAllowed(PermissionOperation type, bool prompt)
    {
        return IsAllowed(static_cast<int32_t>(type), prompt);
    }
    // Whether the operation's refusal message is still shown; the commands' enabled rule.
    bool ShouldPrompt(int32_t type) const;
    bool ShouldPrompt(PermissionOperation type) const { return ShouldPrompt(static_cast<int32_t>(type)); }
    // Shows the refusal of the type when its message is still shown; a message switched off clears
    // the type's bit.
    void Prompt(int32_t type);

    // Whether P allows the type, without full access and without a prompt.
    static bool PermitsOperation(int32_t permissions, int32_t type);

    int32_t GetPermissions() const { return m_permissions; }
    bool HasFullAccess() const { return m_fullAccess; }
    void SetPrompt(PermissionPrompt* prompt) { m_prompt = prompt; }

private:
    PermissionPrompt* m_prompt;
    int32_t m_permissions = kInitialPermissions;
    // One bit per operation type: set while its refusal message is still shown.
    uint32_t m_promptSet = 0xFFFFFFFFu;
    bool m_fullAccess = false;
};

} // namespace Zelk::App

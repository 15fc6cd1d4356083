/*
 * Converts passwords between typed text and handler bytes, checks for owner access, and passes
 * pending security settings to the engine. Two engine records are involved: GetSecurity describes
 * the document as opened and is what EnsureOwnerAccess tests, while GetFileEncryption is what the
 * next save writes and is what ApplySecuritySettings changes. Both paths use PasswordToBytes, so a
 * password is encoded by the same rules when it is set and when it is checked. Functions that take
 * a view find the engine through ActiveEngine and treat a missing view, document or load as
 * nothing to work on.
 */
#include "app/commands/core/security/DocumentPasswords.h"

#include <array>

#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/SecuritySettings.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::App {
namespace {

// Windows-1252 bytes 0x80 to 0x9F by their characters; 0 where the code page has none.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF keep their value; the rest is searched in the table, where the index
// gives the byte: U+2019 stands at index 18 and becomes 0x92. U+0080 to U+009F are not in the
// table and give nothing.
std::optional<char> Windows1252(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (size_t index = 0; index < kHighControls.size(); ++index) {
        if (kHighControls[index] != 0 && kHighControls[index] == character)
            return static_cast<char>(0x80 + index);
    }
    return std::nullopt;
}

// The UTF-8 form of the character at the position (a surrogate pair counts as one; at is moved
// past it); nothing for an unpaired surrogate.
std::optional<std::string> Utf8Character(std::u16string_view text, size_t& at)
{
    // The position must lie inside the text. On failure it is left unmoved.
    const char16_t unit = text[at];
    size_t length = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (at + 1 >= text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF)
            return std::nullopt;
        length = 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return std::nullopt;
    }
    std::string bytes = Platform::WideToAnsi(text.substr(at, length));
    at += length;
    return bytes;
}

// A document that exists but is not loaded counts as none, so callers need a single null test.
Zelk::Document* LoadedEngine(PDFDocument* document)
{
    return document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
}

Zelk::Document* ActiveEngine(DocumentView* view)
{
    return view ? LoadedEngine(view->GetDocument()) : nullptr;
}

// A revision-5 text that neither preparation takes is a wrong password here, not an error.
bool IsOwnerPassword(DocumentSecurity& security, const CAString& password)
{
    try {
        return security.CheckOwnerPassword(password);
    } catch (const CFile_Exception&) {
        return false;
    }
}

} // namespace

std::optional<CAString> PasswordToBytes(std::u16string_view text, int32_t revision)
{
    // Without a zero character find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    std::string bytes;
    for (size_t at = 0; at < text.size();) {
        std::optional<std::string> character;
        if (revision == 5) {
            // This call moves the position itself, while the other branch does so with at++; each
            // branch must advance it once or the loop would not end.
            character = Utf8Character(text, at);
        } else if (const std::optional<char> single = Windows1252(text[at++])) {
            character = std::string(1, *single);
        }
        if (!character)
            return std::nullopt;
        // Conversion comes before this test, so an unwritable character just past the limit still
        // rejects the password, while anything after the cut is not looked at. With 126 bytes
        // held, a two-byte character would make 128, so the result stays at 126 bytes.
        if (bytes.size() + character->size() > kMaxPasswordBytes)
            break;
        bytes += *character;
    }
    return CAString(bytes);
}

std::u16string PasswordFromBytes(const CAString& bytes, int32_t revision)
{
    if (revision == 5)
        return Platform::AnsiToWide(bytes.View());
    std::u16string text;
    text.reserve(bytes.Str().size());
    for (const char byte : bytes.Str()) {
        // Where char is signed, 0xE9 would be negative and widen to 0xFFE9; the unsigned value
        // keeps it at U+00E9.
        const auto value = static_cast<unsigned char>(byte);
        // Byte 0x80 gives the euro sign. Byte 0x81 has a zero entry and becomes U+0081, which
        // PasswordToBytes refuses, so such a byte does not survive a round trip.
        const char16_t high = value >= 0x80 && value < 0xA0 ? kHighControls[value - 0x80] : 0;
        text += high != 0 ? high : static_cast<char16_t>(value);
    }
    return text;
}

bool EnsureOwnerAccess(DocumentView* view, const OwnerPasswordAsker& ask)
{
    Zelk::Document* engine = ActiveEngine(view);
    if (!engine)
        return false;
    DocumentSecurity& security = engine->GetSecurity();
    if (!security.IsEncrypted() || security.HasOwnerAccess())
        return true;
    // Both silent attempts come before the prompt, so the user is asked only when neither password
    // opens owner access.
    if (IsOwnerPassword(security, security.GetUserPassword()) || IsOwnerPassword(security, CAString()))
        return true;
    const std::u16string prompt = LoadLocalizedCaption(kOwnerPasswordPromptText);
    // There is no limit on attempts: a wrong password and one that cannot be encoded both lead to
    // the same prompt again. An empty asker counts as a cancel, which keeps the loop from running
    // forever without a prompt.
    for (;;) {
        const std::optional<std::u16string> text = ask ? ask(prompt) : std::nullopt;
        if (!text)
            return false;
        const std::optional<CAString> password = PasswordToBytes(*text, security.GetRevision());
        if (password && IsOwnerPassword(security, *password))
            return true;
    }
}

bool EnsureOwnerAccess(DocumentView* view, CommandDialogs& dialogs)
{
    return EnsureOwnerAccess(view,
                             [&dialogs](std::u16string_view prompt) { return dialogs.AskPassword(prompt); });
}

void ApplySecuritySettings(PDFDocument& document, PermissionGate* gate)
{
    Zelk::Document* engine = LoadedEngine(&document);
    if (!engine)
        return;
    const PendingSecuritySettings& settings = document.GetPasswordSettings();
    if (!settings.changed)
        return;
    // Both passwords are converted before the engine is touched, so an unwritable one throws while
    // the save encryption and the gate are still unchanged.
    const std::optional<CAString> user = PasswordToBytes(settings.userPassword.Str(), settings.revision);
    const std::optional<CAString> owner = PasswordToBytes(settings.ownerPassword.Str(), settings.revision);
    if (!user || !owner)
        ThrowPlain<CFile_Exception>(kErrorPasswordRejected,
                                    "Password rejected: it holds a character this encryption cannot carry");
    const int32_t keyLength = settings.revision == 2 ? 5 : settings.revision == 5 ? 32 : 16;
    engine->GetFileEncryption().SetPasswords(*user, *owner, engine->GetFileID(), settings.permissions, true,
                                             keyLength, settings.revision);
    // Comes after SetPasswords, so the gate keeps its old permissions if that call throws. The
    // changed mark is not cleared here, and a further call while it is set applies the settings
    // again.
    if (gate)
        gate->Init(settings.permissions, false);
}

void ApplySecuritySettings(DocumentView* view)
{
    if (view && view->GetDocument())
        ApplySecuritySettings(*view->GetDocument(), &view->GetPermissionGate());
}

// The pointer refers to a record inside the engine document, so it must not be kept beyond that
// document's life.
Zelk::SecuritySettings* GetActiveSaveEncryption(DocumentView* view)
{
    Zelk::Document* engine = ActiveEngine(view);
    return engine ? &engine->GetFileEncryption() : nullptr;
}

CAString GetActiveDocumentFileId(DocumentView* view)
{
    Zelk::Document* engine = ActiveEngine(view);
    return engine ? engine->GetFileID() : CAString();
}

} // namespace Zelk::App

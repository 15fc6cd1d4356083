/*
 * Holds the encryption a save will apply and applies it object by object. SetFromFile or
 * SetPasswords fills a handler, a set of values and a state; MakeEncryptDictionary then describes
 * those values to a reader, EncryptForSave ciphers an object copy with the handler, and HandOver
 * passes key and values to the document's record. The handler and the values must belong to the
 * same key, so both setters finish a new handler first and only then replace the members.
 */
#include "engine/objects/security/SecuritySettings.h"

#include <string>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/security/Object_Encryption.h"
#include "engine/objects/security/Password_Preparation.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
namespace {

// Throws in every case, so the code after a call may rely on the condition that was checked.
[[noreturn]] void RefuseEncryption(const std::string& reason)
{
    ThrowDecorated<CFile_Exception>(kErrorCannotEncrypt, "Cannot encrypt: " + reason);
}

// A password for a new revision-5 file, prepared as the standard asks.
CAString PrepareNewPassword(const CAString& text)
{
    PreparedPassword prepared =
        PrepareRevision5Password(text.View(), PasswordProfile::SASLprep, PasswordUse::Store);
    if (!prepared.accepted)
        ThrowDecorated<CFile_Exception>(kErrorPasswordRejected,
                                        (CAString("Password rejected: ") + prepared.reason).View());
    return prepared.bytes;
}

// The crypt filter method that a new file of the revision is written with (revisions 2 and 3
// have no crypt filters).
const char* NewCryptFilterMethod(int32_t revision)
{
    switch (revision) {
    case 4:
        return "AESV2";
    case 5:
    case 6:
        return "AESV3";
    default:
        return "";
    }
}

void SetInteger(PDFObjectDictionary& dictionary, const char* key, int64_t value)
{
    dictionary.Set(CAString(key), std::make_unique<PDFObjectInt>(value));
}

void SetName(PDFObjectDictionary& dictionary, const char* key, const char* name)
{
    dictionary.Set(CAString(key), std::make_unique<PDFObjectName>(name));
}

void SetString(PDFObjectDictionary& dictionary, const char* key, const CAString& bytes)
{
    dictionary.Set(CAString(key), std::make_unique<PDFObjectLiteral>(bytes));
}

} // namespace

SecuritySettings::SecuritySettings() = default;
SecuritySettings::~SecuritySettings() = default;

CAString SecuritySettings::GetKey() const
{
    return m_handler ? CAString(m_handler->Get_Key()) : CAString();
}

void SecuritySettings::SetFromFile(const DocumentSecurity& security)
{
    if (!security.IsEncrypted())
        return;
    // The method matters for revision 4, where it picks between RC4 and AES; a pair the factory
    // does not know gives null and leaves the settings untouched.
    auto handler = MakeSecurityHandler(security.GetRevision(), security.GetCryptFilterMethod().View());
    if (!handler)
        return;
    handler->Set_Key(security.GetKey().View());
    m_handler = std::move(handler);
    m_values = security.GetValues();
    m_state = SecurityState::Keep_Encryption;
}

void SecuritySettings::SetPasswords(const CAString& userPassword, const CAString& ownerPassword,
                                    const CAString& id, int32_t p, bool encryptMetadata, int32_t keyLength,
                                    int32_t revision)
{
    // The old handler and values stay in place, but with this state EncryptForSave leaves objects
    // alone and HandOver resets the record.
    if (userPassword.IsEmpty() && ownerPassword.IsEmpty()) {
        m_state = SecurityState::Remove_Encryption;
        return;
    }
    if (revision < 2 || revision > 6)
        RefuseEncryption("revision " + std::to_string(revision) + " is not supported");
    const std::string method = NewCryptFilterMethod(revision);
    // Not null here: the revision is 2 to 6, and revision 4 comes with AESV2, which the factory
    // knows.
    auto handler = MakeSecurityHandler(revision, method);

    // Filled as a local and moved into the members at the end, so a throw on the way leaves the
    // previous settings whole.
    SecurityValues values;
    values.id = id;
    values.p = p;
    values.encryptMetadata = encryptMetadata;
    values.r = revision;
    values.cryptFilterMethod = CAString(method);
    if (revision >= 5) {
        values.userPassword = PrepareNewPassword(userPassword);
        values.ownerPassword = PrepareNewPassword(ownerPassword);
        // The cast holds because MakeSecurityHandler builds a CEncoder_Revision_5 for both 5 and
        // 6.
        auto& r5 = static_cast<CEncoder_Revision_5&>(*handler);
        if (!r5.Make_Revision_5_Values(values.userPassword.View(), values.ownerPassword.View(), p,
                                       encryptMetadata, values.u, values.ue, values.o, values.oe,
                                       values.perms))
            RefuseEncryption("the system gives no random bytes for the key");
        values.keyLength = CEncoder_Revision_5::kFileKeyLength;
    } else {
        // AES-128 takes exactly 16 key bytes; RC4 keys are 40 to 128 bits.
        const bool usable = revision == 4 ? keyLength == kMaxDerivedKeyLength
                                          : keyLength >= kMinKeyLength && keyLength <= kMaxDerivedKeyLength;
        if (!usable)
            RefuseEncryption("a key of " + std::to_string(keyLength) + " bytes does not suit revision " +
                             std::to_string(revision));
        values.userPassword = userPassword;
        values.ownerPassword = ownerPassword;
        if (!handler->Make_O_And_U(userPassword.View(), ownerPassword.View(), id.View(), p, encryptMetadata,
                                   values.u, values.o, keyLength))
            RefuseEncryption("no key can be made");
        values.keyLength = keyLength;
    }
    m_handler = std::move(handler);
    m_values = std::move(values);
    m_state = SecurityState::New_Encryption;
}

bool SecuritySettings::EncryptsOnSave() const
{
    return m_state == SecurityState::New_Encryption || m_state == SecurityState::Keep_Encryption;
}

// Reads m_values alone and checks neither state nor handler, so one of the setters must have
// filled the values first.
std::unique_ptr<PDFObjectDictionary> SecuritySettings::MakeEncryptDictionary() const
{
    const SecurityValues& v = m_values;
    auto encrypt = std::make_unique<PDFObjectDictionary>();
    SetName(*encrypt, "Filter", "Standard");
    // Counted in bits here and in bytes in the StdCF dictionary below: a 16-byte key gives 128
    // here and 16 there.
    SetInteger(*encrypt, "Length", static_cast<int64_t>(v.keyLength) * 8);
    SetInteger(*encrypt, "R", v.r);
    SetString(*encrypt, "O", v.o);
    SetString(*encrypt, "U", v.u);
    SetInteger(*encrypt, "P", v.p);
    // Revisions 2 and 3 use the RC4 algorithms of V 1 and 2; crypt filters need revision 4.
    SetInteger(*encrypt, "V", v.r == 2 ? 1 : v.r == 3 ? 2 : v.r == 4 ? 4 : 5);
    if (v.r >= 4) {
        auto standard = std::make_unique<PDFObjectDictionary>();
        SetInteger(*standard, "Length", v.keyLength);
        SetName(*standard, "AuthEvent", "DocOpen");
        SetName(*standard, "CFM", v.cryptFilterMethod.GetData());
        auto filters = std::make_unique<PDFObjectDictionary>();
        filters->Set(CAString("StdCF"), std::move(standard));
        encrypt->Set(CAString("CF"), std::move(filters));
        // A kept encryption keeps the data it stored in the clear so.
        SetName(*encrypt, "StmF", v.plainStreams ? "Identity" : "StdCF");
        SetName(*encrypt, "StrF", v.plainStrings ? "Identity" : "StdCF");
        // Without EFF a reader treats embedded files as StmF says, so the entry is needed only
        // where the two differ.
        if (v.plainEmbeddedFiles != v.plainStreams)
            SetName(*encrypt, "EFF", v.plainEmbeddedFiles ? "Identity" : "StdCF");
    }
    // False enters the key (revisions 3 and up) and Perms: a reader must be told.
    if (!v.encryptMetadata)
        encrypt->Set(CAString("EncryptMetadata"), std::make_unique<PDFObjectBool>(false));
    if (v.r >= 5) {
        SetString(*encrypt, "OE", v.oe);
        SetString(*encrypt, "UE", v.ue);
        SetString(*encrypt, "Perms", v.perms);
    }
    return encrypt;
}

// Works in two passes over the copy: strings through ForEachCipheredString, which also covers a
// stream's dictionary, then the stream's data. A failed string does not stop the rest; it only
// makes the result false.
bool SecuritySettings::EncryptForSave(PDFObject& copy, uint32_t number, uint32_t generation)
{
    if (!EncryptsOnSave())
        return true;
    if (!m_handler)
        return false;
    // The Encrypt dictionary must stay readable, since a reader needs its values before it has a
    // key; number 0 means none is recorded.
    if (m_values.encryptObjectNumber != 0 && number == m_values.encryptObjectNumber)
        return true;
    bool done = true;
    if (!m_values.plainStrings)
        done = ForEachCipheredString(
            copy, [&](PDFObject& string) { return string.Encrypt(m_handler.get(), number, generation); });
    auto* stream = ObjectCast<PDFObjectStream>(&copy);
    if (!stream || IsStoredInClear(*stream, m_values))
        return done;
    // Bytes read from the file of a kept encryption are stored encrypted already.
    const bool asStored = stream->GetDataState() == StreamDataState::Source &&
                          stream->GetDataPosition() != 0 && stream->GetSourceFile().IsEmpty();
    // Ciphering them again would spoil them; RC4 under the same object key would turn them back
    // into clear bytes.
    if (m_state == SecurityState::Keep_Encryption && asStored)
        return done;
    // CipherObject takes a stream's numbers from the stream itself, not from the arguments of
    // Encrypt, so they must be set first or the data is keyed under the old number.
    stream->SetObjectNumber(number, generation);
    // Encrypt stands left of the && so that it runs even when a string has failed.
    return stream->Encrypt(m_handler.get(), number, generation) && done;
}

void SecuritySettings::HandOver(DocumentSecurity& security, uint32_t writtenEncryptNumber) const
{
    switch (m_state) {
    case SecurityState::New_Encryption:
    case SecurityState::Keep_Encryption: {
        // A copy, because only the record gets the number just written; m_values keeps the one it
        // had.
        SecurityValues written = m_values;
        written.encryptObjectNumber = writtenEncryptNumber;
        security.SetSecurity(GetKey().View(), written);
        break;
    }
    case SecurityState::Remove_Encryption:
        security.Reset();
        break;
    case SecurityState::Not_Set:
        break;
    }
}

} // namespace Zelk

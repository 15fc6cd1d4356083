#include "engine/objects/security/DocumentSecurity.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/security/Object_Encryption.h"
#include "engine/objects/security/Password_Preparation.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
namespace {

// The bytes of a literal or hex string; false for any other object (or none).
bool StringBytes(const PDFObject* value, CAString& bytes)
{
    if (const auto* literal = ObjectCast<PDFObjectLiteral>(value)) {
        bytes = literal->GetBytes();
        return true;
    }
    if (const auto* hex = ObjectCast<PDFObjectHexString>(value)) {
        bytes = hex->GetBytes();
        return true;
    }
    return false;
}

// A string entry of the dictionary: its bytes when it is a string, empty otherwise.
CAString StringEntry(const PDFObjectDictionary& dictionary, const char* key)
{
    CAString bytes;
    StringBytes(dictionary.Get(key), bytes);
    return bytes;
}

bool IntegerEntry(const PDFObjectDictionary& dictionary, const char* key, int64_t& value)
{
    const auto* integer = ObjectCast<PDFObjectInt>(dictionary.Get(key));
    if (!integer)
        return false;
    value = integer->GetInteger();
    return true;
}

// More crypt filters than any writer makes are not kept (CF is read from the file).
constexpr size_t kMaxCryptFilters = 64;

// A crypt filter entry that is absent or names Identity: that kind of data is not ciphered.
bool IsIdentityFilter(const PDFObjectDictionary& encrypt, const char* key)
{
    const PDFObject* entry = encrypt.Get(key);
    if (!entry)
        return true;
    const auto* name = ObjectCast<PDFObjectName>(entry);
    return name && name->GetName().EqualsText("Identity");
}

// The forms of a typed revision-5 password to try: SASLprep's, then Nameprep's when it differs.
// A text that neither profile accepts is refused outright, never tried as some other password.
std::vector<CAString> Revision5Candidates(const CAString& text)
{
    PreparedPassword sasl =
        PrepareRevision5Password(text.View(), PasswordProfile::SASLprep, PasswordUse::Check);
    PreparedPassword name =
        PrepareRevision5Password(text.View(), PasswordProfile::Nameprep, PasswordUse::Check);
    if (!sasl.accepted && !name.accepted)
        ThrowDecorated<CFile_Exception>(kErrorPasswordRejected,
                                        (CAString("Password rejected: ") + sasl.reason).View());
    std::vector<CAString> candidates;
    if (sasl.accepted)
        candidates.push_back(sasl.bytes);
    if (name.accepted && !(sasl.accepted && name.bytes == sasl.bytes))
        candidates.push_back(name.bytes);
    // Some writers hash the text as typed, unprepared (cut as a prepared one is).
    const CAString typed(text.View().substr(0, std::min(text.View().size(), kMaxPreparedPasswordSize)));
    if (std::find(candidates.begin(), candidates.end(), typed) == candidates.end())
        candidates.push_back(typed);
    return candidates;
}

} // namespace

DocumentSecurity::DocumentSecurity() = default;
DocumentSecurity::~DocumentSecurity() = default;

CAString DocumentSecurity::GetKey() const
{
    return m_handler ? CAString(m_handler->Get_Key()) : CAString();
}

bool DocumentSecurity::LoadFromEncrypt(const PDFObjectDictionary& encrypt, const PDFObject* idArray,
                                       uint32_t encryptObjectNumber)
{
    m_handler.reset();
    m_ownerAccess = false;
    m_values = SecurityValues();
    m_values.encryptObjectNumber = encryptObjectNumber;

    if (!StringBytes(encrypt.Get("U"), m_values.u) || !StringBytes(encrypt.Get("O"), m_values.o))
        return false;
    // Without an ID (missing, empty, not a string) the key is made with an empty one, as the
    // writers of such files did; reading the file as if it were plain would give garbage.
    if (const auto* ids = ObjectCast<PDFObjectArray>(idArray); ids && ids->Count() > 0)
        StringBytes(ids->At(0), m_values.id);

    int64_t p = 0;
    if (!IntegerEntry(encrypt, "P", p))
        return false;
    // Some writers store P as an unsigned 32-bit value: only its 32 bits count.
    m_values.p = static_cast<int32_t>(static_cast<uint32_t>(p));
    if (const PDFObject* flag = encrypt.Get("EncryptMetadata")) {
        const auto* boolean = ObjectCast<PDFObjectBool>(flag);
        if (!boolean)
            return false;
        m_values.encryptMetadata = boolean->GetValue();
    }
    int64_t r = 0;
    if (!IntegerEntry(encrypt, "R", r) || r < 2 || r > 6)
        return false;
    m_values.r = static_cast<int32_t>(r);

    // U and O hold a 32-byte hash (revisions 2 to 4) or a hash and two salts (revisions 5, 6).
    const size_t hashedSize = r >= 5 ? CEncoder_Revision_5::kHashedValueSize : kPasswordPadSize;
    if (m_values.u.View().size() < hashedSize || m_values.o.View().size() < hashedSize)
        return false;
    if (r >= 5) {
        m_values.ue = StringEntry(encrypt, "UE");
        m_values.oe = StringEntry(encrypt, "OE");
        m_values.perms = StringEntry(encrypt, "Perms");
        if (m_values.ue.View().size() != CEncoder_Revision_5::kWrappedKeySize ||
            m_values.oe.View().size() != CEncoder_Revision_5::kWrappedKeySize ||
            m_values.perms.View().size() != CEncoder_Revision_5::kPermsSize)
            return false;
    }

    if (const auto* filters = ObjectCast<PDFObjectDictionary>(encrypt.Get("CF"))) {
        for (const auto& [name, entry] : *filters) {
            const auto* filter = ObjectCast<PDFObjectDictionary>(entry.get());
            if (!filter || m_values.cryptFilters.size() >= kMaxCryptFilters)
                continue;
            const auto* method = ObjectCast<PDFObjectName>(filter->Get("CFM"));
            m_values.cryptFilters.push_back({name, method ? method->GetName() : CAString("None")});
        }
        // The handler ciphers with the method of the filter StmF (else StrF) names; a file that
        // names no ciphering filter that CF holds is read with StdCF's.
        const auto methodOf = [&](const CAString& name) -> const PDFObjectName* {
            const auto* filter = ObjectCast<PDFObjectDictionary>(filters->Get(name));
            const auto* method = filter ? ObjectCast<PDFObjectName>(filter->Get("CFM")) : nullptr;
            return method && method->GetName().NotEqualsText("None") ? method : nullptr;
        };
        const PDFObjectName* method = nullptr;
        for (const char* key : {"StmF", "StrF"})
            if (const auto* named = ObjectCast<PDFObjectName>(encrypt.Get(key)); named && !method)
                method = methodOf(named->GetName());
        if (!method)
            method = methodOf(CAString("StdCF"));
        if (method)
            m_values.cryptFilterMethod = method->GetName();
    }
    if (r >= 4) {
        m_values.plainStrings = IsIdentityFilter(encrypt, "StrF");
        m_values.plainStreams = IsIdentityFilter(encrypt, "StmF");
        m_values.plainEmbeddedFiles =
            encrypt.Get("EFF") ? IsIdentityFilter(encrypt, "EFF") : m_values.plainStreams;
    }

    if (const PDFObject* length = encrypt.Get("Length")) {
        const auto* bits = ObjectCast<PDFObjectInt>(length);
        if (!bits)
            return false;
        const int64_t bytes = bits->GetInteger() / 8;
        m_values.keyLength = static_cast<int32_t>(std::clamp<int64_t>(
            bytes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    } else {
        m_values.keyLength = r == 2 ? 5 : r >= 5 ? CEncoder_Revision_5::kFileKeyLength : kMaxDerivedKeyLength;
    }

    m_handler = MakeSecurityHandler(m_values.r, m_values.cryptFilterMethod.View());
    return m_handler != nullptr;
}

bool DocumentSecurity::CheckUserPassword(const CAString& password)
{
    if (!m_handler)
        return true;
    if (m_handler->Is_Revision_5()) {
        auto& handler = static_cast<CEncoder_Revision_5&>(*m_handler);
        for (const CAString& candidate : Revision5Candidates(password)) {
            if (handler.Authenticate_User_R5(candidate.View(), m_values.u.View(), m_values.ue.View())) {
                m_values.userPassword = candidate;
                return true;
            }
        }
        return false;
    }
    if (!m_handler->Check_User_Password(password.View(), m_values.id.View(), m_values.u.View(),
                                        m_values.o.View(), m_values.p, m_values.encryptMetadata,
                                        m_values.keyLength))
        return false;
    m_values.userPassword = password;
    return true;
}

bool DocumentSecurity::CheckOwnerPassword(const CAString& password)
{
    if (!m_handler)
        return true;
    CAString accepted;
    bool found = false;
    if (m_handler->Is_Revision_5()) {
        auto& handler = static_cast<CEncoder_Revision_5&>(*m_handler);
        for (const CAString& candidate : Revision5Candidates(password)) {
            found = handler.Authenticate_Owner_R5(candidate.View(), m_values.o.View(), m_values.u.View(),
                                                  m_values.oe.View());
            if (found) {
                accepted = candidate;
                break;
            }
        }
    } else {
        found = m_handler->Check_Owner_Password(m_values.userPassword.View(), password.View(),
                                                m_values.id.View(), m_values.u.View(), m_values.o.View(),
                                                m_values.p, m_values.encryptMetadata, m_values.keyLength);
        accepted = password;
        // Opened with the owner password, the user password is learnt from O: a later save can
        // then keep the open password.
        if (found && m_values.userPassword.IsEmpty())
            m_values.userPassword = m_handler->User_Password_From_O(
                m_values.userPassword.View(), password.View(), m_values.o.View(), m_values.keyLength);
    }
    if (!found)
        return false;
    if (accepted != m_values.userPassword)
        m_values.ownerPassword = accepted;
    m_ownerAccess = true;
    return true;
}

void DocumentSecurity::SetSecurity(std::string_view key, const SecurityValues& values)
{
    m_handler = MakeSecurityHandler(values.r, values.cryptFilterMethod.View());
    if (!m_handler)
        return;
    m_values = values;
    m_handler->Set_Key(key);
    m_values.keyLength = m_handler->Get_Key_Length();
}

void DocumentSecurity::Reset()
{
    m_handler.reset();
    m_values = SecurityValues();
    m_ownerAccess = false;
}

bool DocumentSecurity::DecryptStrings(PDFObject& object, uint32_t number, uint32_t generation)
{
    if (!m_handler || m_values.plainStrings || number == 0 ||
        (m_values.encryptObjectNumber != 0 && number == m_values.encryptObjectNumber))
        return true;
    return ForEachCipheredString(
        object, [&](PDFObject& string) { return string.Decrypt(m_handler.get(), number, generation); });
}

bool DocumentSecurity::DecryptStreamData(PDFObjectStream& stream)
{
    if (!m_handler)
        return true;
    if (IsStoredInClear(stream, m_values)) {
        if (stream.GetDataState() == StreamDataState::NotRead)
            return false;
        if (stream.GetDataState() == StreamDataState::Source)
            stream.SetDataState(StreamDataState::Decrypted);
        return true;
    }
    // A stream's own crypt filter may cipher with another method than the file's streams, under
    // the same file key.
    CAString method;
    if (StreamCryptFilterMethod(stream, m_values, method) && method != m_values.cryptFilterMethod) {
        const std::unique_ptr<CEncoder_Revision_2> handler = MakeSecurityHandler(m_values.r, method.View());
        if (!handler)
            return false;
        handler->Set_Key(m_handler->Get_Key());
        return stream.Decrypt(handler.get(), stream.GetObjectNumber(), stream.GetGeneration());
    }
    return stream.Decrypt(m_handler.get(), stream.GetObjectNumber(), stream.GetGeneration());
}

} // namespace Zelk

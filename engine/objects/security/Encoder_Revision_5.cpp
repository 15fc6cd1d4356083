#include "engine/objects/security/Encoder_Revision_5.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "platform/random/Random.h"

namespace Zelk {
namespace {

using Digest = std::array<uint8_t, CEncoder_Revision_5::kHashSize>;

// Revision 6's hash: SHA-256 of the password, the salt and the extra bytes, then rounds of
// AES-128 (keyed and chained by the hash's two halves) over 64 copies of the password, the hash
// and the extra bytes, each round's result hashed by SHA-256, -384 or -512 as the sum of its first
// 16 bytes modulo 3 chooses; at least 64 rounds, until the last byte of a round's result is at
// most the number of rounds less 32. The first 32 bytes are the hash.
Digest HardenedHash(std::string_view password, std::string_view salt, std::string_view extra)
{
    std::string input(password);
    input.append(salt);
    input.append(extra);
    std::string hash(CryptoPP::SHA256::DIGESTSIZE, '\0');
    CryptoPP::SHA256().CalculateDigest(reinterpret_cast<uint8_t*>(hash.data()), AsBytes(input).data(),
                                       input.size());
    explicit_bzero(input.data(), input.size());
    std::string block;
    std::string encrypted;
    for (uint32_t round = 0;; ++round) {
        block.clear();
        for (int copy = 0; copy < 64; ++copy) {
            block.append(password);
            block.append(hash);
            block.append(extra);
        }
        encrypted.resize(block.size());
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption aes(reinterpret_cast<const uint8_t*>(hash.data()), 16,
                                                          reinterpret_cast<const uint8_t*>(hash.data()) + 16);
        aes.ProcessData(reinterpret_cast<uint8_t*>(encrypted.data()),
                        reinterpret_cast<const uint8_t*>(block.data()), block.size());
        unsigned sum = 0;
        for (size_t i = 0; i < 16; ++i)
            sum += static_cast<uint8_t>(encrypted[i]);
        const auto* data = reinterpret_cast<const uint8_t*>(encrypted.data());
        switch (sum % 3) {
        case 0:
            hash.resize(CryptoPP::SHA256::DIGESTSIZE);
            CryptoPP::SHA256().CalculateDigest(reinterpret_cast<uint8_t*>(hash.data()), data,
                                               encrypted.size());
            break;
        case 1:
            hash.resize(CryptoPP::SHA384::DIGESTSIZE);
            CryptoPP::SHA384().CalculateDigest(reinterpret_cast<uint8_t*>(hash.data()), data,
                                               encrypted.size());
            break;
        default:
            hash.resize(CryptoPP::SHA512::DIGESTSIZE);
            CryptoPP::SHA512().CalculateDigest(reinterpret_cast<uint8_t*>(hash.data()), data,
                                               encrypted.size());
            break;
        }
        if (round + 1 >= 64 && static_cast<uint8_t>(encrypted.back()) <= round + 1 - 32)
            break;
    }
    Digest digest{};
    std::memcpy(digest.data(), hash.data(), digest.size());
    explicit_bzero(block.data(), block.size());
    explicit_bzero(encrypted.data(), encrypted.size());
    explicit_bzero(hash.data(), hash.size());
    return digest;
}

// SHA-256 of the password, then the salt, then the extra bytes (U for the owner's values); the
// hardened hash of revision 6 when asked.
Digest HashPassword(std::string_view password, std::string_view salt, std::string_view extra = {},
                    bool hardened = false)
{
    if (hardened)
        return HardenedHash(password, salt, extra);
    std::string input(password);
    input.append(salt);
    input.append(extra);
    Digest digest{};
    CryptoPP::SHA256().CalculateDigest(digest.data(), AsBytes(input).data(), input.size());
    explicit_bzero(input.data(), input.size());
    return digest;
}

std::string_view ValidationSalt(std::string_view hashed)
{
    return hashed.substr(CEncoder_Revision_5::kHashSize, CEncoder_Revision_5::kSaltSize);
}

std::string_view KeySalt(std::string_view hashed)
{
    return hashed.substr(CEncoder_Revision_5::kHashSize + CEncoder_Revision_5::kSaltSize,
                         CEncoder_Revision_5::kSaltSize);
}

bool SameHash(const Digest& digest, std::string_view hashed)
{
    return AsChars(digest) == hashed.substr(0, CEncoder_Revision_5::kHashSize);
}

// 16 fresh random bytes: the validation salt followed by the key salt.
bool MakeSalts(std::string& salts)
{
    std::array<uint8_t, kRandomBlockSize> block{};
    if (!Make_Random_Block(block))
        return false;
    salts.assign(AsChars(block));
    return true;
}

// The file key encrypted under the wrapping key: AES-256 CBC from a zero chain, no padding.
bool WrapKey(AES_Context& aes, const Digest& wrappingKey, std::string_view fileKey, CAString& wrapped)
{
    AES_Set_Key_Size(256, aes);
    if (!AES_Expand_Key(wrappingKey, aes))
        return false;
    std::string bytes(fileKey);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    AES_Encrypt_Blocks(aes, data, data, bytes.size() / kAESBlockSize, AESMode::CBC);
    wrapped = CAString(std::move(bytes));
    return true;
}

// The reverse: the file key out of UE or OE (their first 32 bytes); empty on failure.
CAString UnwrapKey(AES_Context& aes, const Digest& wrappingKey, std::string_view wrapped)
{
    AES_Set_Key_Size(256, aes);
    if (wrapped.size() < CEncoder_Revision_5::kWrappedKeySize || !AES_Expand_Decrypt_Key(wrappingKey, aes))
        return {};
    std::string bytes(wrapped.substr(0, CEncoder_Revision_5::kWrappedKeySize));
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    AES_Decrypt_CBC(aes, data, data, bytes.size() / kAESBlockSize);
    return CAString(std::move(bytes));
}

} // namespace

CEncoder_Revision_5::CEncoder_Revision_5(bool revision6) : m_revision6(revision6)
{
    m_revision5 = 1;
    AES_Set_Key_Size(256, m_aes);
}

CAString CEncoder_Revision_5::Decrypt_UE(std::string_view ue, std::string_view password, std::string_view u)
{
    if (u.size() < kHashedValueSize)
        return {};
    return UnwrapKey(m_aes, HashPassword(password, KeySalt(u), {}, m_revision6), ue);
}

bool CEncoder_Revision_5::Authenticate_User_R5(std::string_view password, std::string_view u,
                                               std::string_view ue)
{
    if (u.size() < kHashedValueSize || ue.size() < kWrappedKeySize)
        return false;
    if (!SameHash(HashPassword(password, ValidationSalt(u), {}, m_revision6), u))
        return false;
    CAString key = Decrypt_UE(ue, password, u);
    if (key.View().size() != kWrappedKeySize)
        return false;
    Set_Key(key.View());
    return true;
}

bool CEncoder_Revision_5::Authenticate_Owner_R5(std::string_view password, std::string_view o,
                                                std::string_view u, std::string_view oe)
{
    if (o.size() < kHashedValueSize || u.size() < kHashedValueSize)
        return false;
    const std::string_view u48 = u.substr(0, kHashedValueSize);
    if (!SameHash(HashPassword(password, ValidationSalt(o), u48, m_revision6), o))
        return false;
    if (oe.size() != kWrappedKeySize)
        return true;
    // OE holds the file key wrapped under the owner's key: the owner password opens the file.
    CAString key = UnwrapKey(m_aes, HashPassword(password, KeySalt(o), u48, m_revision6), oe);
    if (key.View().size() != kWrappedKeySize)
        return false;
    Set_Key(key.View());
    return true;
}

bool CEncoder_Revision_5::Make_U_And_UE(std::string_view userPassword, CAString& u, CAString& ue)
{
    // The file key is 32 bytes straight from the system's generator: nothing else may stand in
    // for it, so no random bytes means no encryption.
    std::array<uint8_t, kFileKeyLength> key{};
    std::string salts;
    if (!Platform::FillRandomBytes(key) || !MakeSalts(salts))
        return false;
    const std::string_view validationSalt = std::string_view(salts).substr(0, kSaltSize);
    const std::string_view keySalt = std::string_view(salts).substr(kSaltSize);
    std::string newU(AsChars(HashPassword(userPassword, validationSalt, {}, m_revision6)));
    newU.append(salts);
    CAString newUE;
    if (!WrapKey(m_aes, HashPassword(userPassword, keySalt, {}, m_revision6), AsChars(key), newUE))
        return false;
    Set_Key(AsChars(key));
    explicit_bzero(key.data(), key.size());
    u = CAString(std::move(newU));
    ue = std::move(newUE);
    return true;
}

bool CEncoder_Revision_5::Make_O_And_OE(std::string_view ownerPassword, std::string_view u, CAString& o,
                                        CAString& oe)
{
    std::string salts;
    if (!HasFileKey() || u.size() < kHashedValueSize || !MakeSalts(salts))
        return false;
    const std::string_view u48 = u.substr(0, kHashedValueSize);
    const std::string_view validationSalt = std::string_view(salts).substr(0, kSaltSize);
    const std::string_view keySalt = std::string_view(salts).substr(kSaltSize);
    std::string newO(AsChars(HashPassword(ownerPassword, validationSalt, u48, m_revision6)));
    newO.append(salts);
    CAString newOE;
    if (!WrapKey(m_aes, HashPassword(ownerPassword, keySalt, u48, m_revision6), Get_Key(), newOE))
        return false;
    o = CAString(std::move(newO));
    oe = std::move(newOE);
    return true;
}

CAString CEncoder_Revision_5::Make_Perms(int32_t p, bool encryptMetadata)
{
    if (!HasFileKey())
        return {};
    // P (low byte first, extended by FF bytes), "T" or "F", "adb", four filler bytes; one block
    // encrypted alone under the file key.
    std::array<uint8_t, kPermsSize> block{};
    for (int n = 0; n < 4; ++n)
        block[static_cast<size_t>(n)] = static_cast<uint8_t>(static_cast<uint32_t>(p) >> (8 * n));
    for (size_t n = 4; n < 8; ++n)
        block[n] = 0xFF;
    block[8] = encryptMetadata ? 'T' : 'F';
    block[9] = 'a';
    block[10] = 'd';
    block[11] = 'b';
    AES_Set_Key_Size(256, m_aes);
    if (!AES_Expand_Key(AsBytes(Get_Key()), m_aes))
        return {};
    AES_Encrypt_Block(m_aes, block.data(), block.data());
    return CAString(AsChars(block));
}

bool CEncoder_Revision_5::Make_Revision_5_Values(std::string_view userPassword,
                                                 std::string_view ownerPassword, int32_t p,
                                                 bool encryptMetadata, CAString& u, CAString& ue, CAString& o,
                                                 CAString& oe, CAString& perms)
{
    if (ownerPassword.empty())
        ownerPassword = userPassword;
    CAString newU, newUE, newO, newOE;
    if (!Make_U_And_UE(userPassword, newU, newUE) || !Make_O_And_OE(ownerPassword, newU.View(), newO, newOE))
        return false;
    CAString newPerms = Make_Perms(p, encryptMetadata);
    if (newPerms.IsEmpty())
        return false;
    u = std::move(newU);
    ue = std::move(newUE);
    o = std::move(newO);
    oe = std::move(newOE);
    perms = std::move(newPerms);
    return true;
}

bool CEncoder_Revision_5::Encrypt_AES256(std::string_view data, CAString& out)
{
    if (!data.empty() && !HasFileKey())
        return false;
    return Encrypt_With_Key(AsBytes(Get_Key()), data, out);
}

bool CEncoder_Revision_5::Decrypt_AES256(std::string_view data, CAString& out)
{
    if (!data.empty() && !HasFileKey())
        return false;
    return Decrypt_With_Key(AsBytes(Get_Key()), data, out);
}

bool CEncoder_Revision_5::Encrypt(std::string_view data, int32_t, int32_t, CAString& out)
{
    return Encrypt_AES256(data, out);
}

bool CEncoder_Revision_5::Decrypt(std::string_view data, int32_t, int32_t, CAString& out)
{
    return Decrypt_AES256(data, out);
}

} // namespace Zelk

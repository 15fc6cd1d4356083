#pragma once

// The standard security handler of revisions 5 and 6 (AESV3): a 32-byte file key used directly with
// AES-256 in CBC mode, passwords verified through SHA-256 hashes with 8-byte salts. The
// callers that check passwords and make new ones ask Is_Revision_5 and use the routines of
// this class; the data ciphers Encrypt and Decrypt run AES-256 whatever object they are given.
// Passwords reach it already prepared (see Password_Preparation.h). One thread at a time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/objects/base/AString.h"
#include "engine/objects/security/Encoder_Revision.h"

namespace Zelk {

class CEncoder_Revision_5 : public CEncoder_Revision_4
{
public:
    static constexpr size_t kHashSize = 32;
    static constexpr size_t kSaltSize = 8;
    // U and O: the hash, the validation salt and the key salt.
    static constexpr size_t kHashedValueSize = kHashSize + 2 * kSaltSize;
    // UE and OE: the file key encrypted.
    static constexpr size_t kWrappedKeySize = 32;
    static constexpr size_t kPermsSize = 16;
    static constexpr int32_t kFileKeyLength = 32;

    // Makes sure the AES tables exist (std::runtime_error "Tables failed to initialize"). Revision 6
    // (PDF 2.0) is the same handler with a hardened password hash.
    explicit CEncoder_Revision_5(bool revision6 = false);
    bool Is_Revision_6() const { return m_revision6; }

    // True when the password is the user password; the file key is then taken from UE. A
    // wrong password or U, UE too short: false, the key unchanged.
    bool Authenticate_User_R5(std::string_view password, std::string_view u, std::string_view ue);
    // True when the password is the owner password. When OE is given (32 bytes) the file key is
    // then taken from OE, so that the owner password alone opens the document.
    bool Authenticate_Owner_R5(std::string_view password, std::string_view o, std::string_view u,
                               std::string_view oe = {});
    // The file key wrapped in UE for the user password (32 bytes); empty when UE or U is short.
    CAString Decrypt_UE(std::string_view ue, std::string_view password, std::string_view u);

    // A new random file key, stored, with U (48 bytes) and UE (32 bytes) for the user password.
    // False, with nothing changed, when the system cannot give random bytes.
    bool Make_U_And_UE(std::string_view userPassword, CAString& u, CAString& ue);
    // O (48 bytes) and OE (32 bytes) for the owner password and the key already stored; false
    // when there is no key or no random bytes.
    bool Make_O_And_OE(std::string_view ownerPassword, std::string_view u, CAString& o, CAString& oe);
    // The 16 bytes of Perms for the stored key; empty when there is no key.
    CAString Make_Perms(int32_t p, bool encryptMetadata);
    // The three in a row: a new file key and all five values. An empty owner password makes O
    // and OE from the user password, as the older revisions make O: a key made from the empty
    // password would open a file that was given a password to open. False (values untouched)
    // when any step fails.
    bool Make_Revision_5_Values(std::string_view userPassword, std::string_view ownerPassword, int32_t p,
                                bool encryptMetadata, CAString& u, CAString& ue, CAString& o, CAString& oe,
                                CAString& perms);

    // AES-256 CBC under the file key itself, with a random first block and standard padding.
    // Fail without a 32-byte key; decryption also fails on a length that is not a multiple of
    // 16 and on a bad pad count. Empty data gives empty out.
    bool Encrypt_AES256(std::string_view data, CAString& out);
    bool Decrypt_AES256(std::string_view data, CAString& out);

    // The object number and generation do not enter revision 5's cipher.
    bool Encrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out) override;
    bool Decrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out) override;

private:
    bool HasFileKey() const { return m_keyLength == kFileKeyLength; }

    const bool m_revision6;
};

} // namespace Zelk

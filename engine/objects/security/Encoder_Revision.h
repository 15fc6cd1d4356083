#pragma once

// The standard security handler, revisions 2 to 4: one object per encrypted file holding its
// file key. It turns passwords into the key (checking them against U and O), makes O and U
// for new passwords, and encrypts or decrypts the bytes of one string or stream. It knows
// nothing of PDF objects and works on byte strings; the record that owns it (reading or
// saving) decides which class to make. Not for use by two threads at once.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/objects/security/AES.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

// Key lengths in bytes that revisions 2 to 4 accept: below the minimum there is no key; the
// keys derived from passwords are MD5 digests, so longer lengths are taken as the maximum.
inline constexpr int32_t kMinKeyLength = 5;
inline constexpr int32_t kMaxDerivedKeyLength = 16;
// The file key buffer: revision 5 keeps a 32-byte key.
inline constexpr int32_t kMaxKeyLength = 32;
// Passwords are padded (or cut) to this many bytes before hashing.
inline constexpr size_t kPasswordPadSize = 32;
inline constexpr size_t kRandomBlockSize = 16;

// 16 unpredictable bytes from the operating system (AES initialisation vectors, salts).
// False when the system cannot give them; whatever needed them must then fail.
bool Make_Random_Block(std::span<uint8_t, kRandomBlockSize> block);

// Revision 2: RC4 with a 40-bit key (any length of 5 to 16 bytes is handled).
class CEncoder_Revision_2
{
public:
    CEncoder_Revision_2() = default;
    CEncoder_Revision_2(const CEncoder_Revision_2&) = delete;
    CEncoder_Revision_2& operator=(const CEncoder_Revision_2&) = delete;
    virtual ~CEncoder_Revision_2();

    // Common arguments: passwords, ID (the first string of the trailer's ID array), U and O
    // are byte strings; P the permission bits; keyLength the key length n in bytes.
    // Passwords longer than 32 bytes count by their first 32 bytes.

    // True when the password is the user password. Always leaves the candidate's key as the
    // file key (the last check wins), so a failed check must be followed by another.
    bool Check_User_Password(std::string_view password, std::string_view id, std::string_view u,
                             std::string_view o, int32_t p, bool encryptMetadata, int32_t keyLength);

    // True when the candidate is the owner password; the file key is then the key of the user
    // password recovered from O. An empty candidate stands for the user password accepted
    // before (userPassword, empty when none was needed).
    bool Check_Owner_Password(std::string_view userPassword, std::string_view ownerPassword,
                              std::string_view id, std::string_view u, std::string_view o, int32_t p,
                              bool encryptMetadata, int32_t keyLength);
    // The user password that O holds under the owner password (arguments as for
    // Check_Owner_Password), without its padding: meaningful once that check has passed. Empty
    // when O is too short.
    CAString User_Password_From_O(std::string_view userPassword, std::string_view ownerPassword,
                                  std::string_view o, int32_t keyLength) const;

    // New U and O (32 bytes each) for the passwords; the file key becomes the new key. False,
    // with u and o untouched, when the key length is below 5.
    bool Make_O_And_U(std::string_view userPassword, std::string_view ownerPassword, std::string_view id,
                      int32_t p, bool encryptMetadata, CAString& u, CAString& o, int32_t keyLength);

    // The bytes of the string or stream of the object (number, generation) encrypted or
    // decrypted with the file key into out. Empty data gives empty out. False, with out
    // untouched, when there is no key (length below 5) or the data cannot be deciphered.
    virtual bool Encrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out);
    virtual bool Decrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out);

    bool Is_Revision_5() const { return m_revision5 != 0; }

    // U (32 bytes) for the password; stores the derived key as the file key whatever the
    // outcome (no key: key length 0). Empty when no key can be derived.
    CAString Compute_U(std::string_view password, std::string_view id, std::string_view o, int32_t p,
                       bool encryptMetadata, int32_t keyLength);
    // The same with O computed from the two passwords first.
    CAString Compute_U_From_Passwords(std::string_view userPassword, std::string_view ownerPassword,
                                      std::string_view id, int32_t p, bool encryptMetadata,
                                      int32_t keyLength);
    // O (32 bytes) for the passwords; an empty owner password stands for the user password.
    // Empty when the key length is below 5.
    CAString Compute_O(std::string_view userPassword, std::string_view ownerPassword,
                       int32_t keyLength) const;
    // The file key of the password (min(keyLength, 16) bytes); empty when the key length is
    // below 5 or O is shorter than 32 bytes.
    CAString Compute_Key(std::string_view password, std::string_view id, std::string_view o, int32_t p,
                         bool encryptMetadata, int32_t keyLength) const;
    CAString Compute_Key_From_Passwords(std::string_view userPassword, std::string_view ownerPassword,
                                        std::string_view id, int32_t p, bool encryptMetadata,
                                        int32_t keyLength) const;

    // The file key as given bytes (its first 32 at most), or as held.
    void Set_Key(std::string_view key);
    std::string_view Get_Key() const;
    int32_t Get_Key_Length() const { return m_keyLength; }

protected:
    // Revisions 3 and 4 strengthen every step: 50 more MD5 passes over the key, 19 more RC4
    // passes over O and U, only the first 16 bytes of U compared, and EncryptMetadata false
    // entering the key.
    virtual bool Uses_Strengthened_Algorithms() const { return false; }

    // MD5 of the file key, the object number (3 bytes), the generation (2 bytes) and, for
    // AES, the bytes "sAlT": the base of the per-object key.
    std::array<uint8_t, 16> Object_Key_Digest(int32_t objectNumber, int32_t generation, bool forAES) const;

    std::array<uint8_t, kMaxKeyLength> m_fileKey{};
    int32_t m_keyLength = 0;
    // 1 only in the revision-5 handler, whose callers then use its own AES-256 routines.
    int32_t m_revision5 = 0;

private:
    // U from a key of the usable length; empty for an empty key.
    CAString U_From_Key(std::span<const uint8_t> key, std::string_view id) const;
    // The RC4 key that encrypts O, from the padded owner password (or user password).
    CAString Owner_RC4_Key(std::string_view password, int32_t keyLength) const;
    // The first 32 bytes of O deciphered with the owner key: the padded user password.
    std::string Padded_User_From_O(std::string_view userPassword, std::string_view ownerPassword,
                                   std::string_view o, int32_t keyLength) const;
    void Store_Key(std::string_view key);
};

// Revisions 3 and 4 with RC4 (the V2 crypt filter method): keys of 5 to 16 bytes.
class CEncoder_Revision_3 : public CEncoder_Revision_2
{
protected:
    bool Uses_Strengthened_Algorithms() const override { return true; }
};

// Revision 4 with the AESV2 method: AES-128 in CBC mode under a per-object key, a random
// first block serving as the initialisation vector. Building one makes sure the AES tables
// exist (std::runtime_error "Tables failed to initialize" when they cannot be built).
class CEncoder_Revision_4 : public CEncoder_Revision_3
{
public:
    CEncoder_Revision_4();

    bool Encrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out) override;
    // Fails on a length that is not a multiple of 16, on data without a pad byte after the
    // first block, and on a pad count outside 1 to 16 or longer than the deciphered bytes.
    bool Decrypt(std::string_view data, int32_t objectNumber, int32_t generation, CAString& out) override;

protected:
    // The AES steps with a given key of 16, 24 or 32 bytes; the revision-5 handler uses them
    // with its file key.
    bool Encrypt_With_Key(std::span<const uint8_t> key, std::string_view data, CAString& out);
    bool Decrypt_With_Key(std::span<const uint8_t> key, std::string_view data, CAString& out);

    AES_Context m_aes;
};

} // namespace Zelk

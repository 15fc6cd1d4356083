/*
 * Derives the file key of revisions 2 to 4 from a password, makes and checks the O and U values,
 * and ciphers object data. Computing U also installs the derived key in the handler, so a password
 * check or Make_O_And_U has to come before Encrypt or Decrypt, unless Set_Key supplies the key.
 * Both ciphers hash that file key with the object and generation number: CEncoder_Revision_2 feeds
 * the result to RC4, CEncoder_Revision_4 to AES in CBC mode. The file key and its length are the
 * state these steps share.
 */
#include "engine/objects/security/Encoder_Revision.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/MD5.h"
#include "engine/objects/security/RC4.h"
#include "platform/random/Random.h"

namespace Zelk {
namespace {

// The password padding of the standard security handler.
constexpr std::string_view kPaddingText{"\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
                                        "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
                                        kPasswordPadSize};

// 50 extra MD5 passes and 19 extra RC4 passes in revisions 3 and up.
constexpr int kKeyRehashCount = 50;
// Index of the last pass, counted from 0, so a full run is 20 passes.
constexpr int kLastPassIndex = 19;
// Revisions 3 and up compare only the first half of U; the rest is arbitrary padding.
constexpr size_t kStrengthenedUCompare = 16;

// The password's first 32 bytes followed by the leading bytes of the padding up to 32.
std::string Pad(std::string_view password)
{
    // Bytes past the 32nd are dropped, so two passwords that differ only after that point count as
    // the same one.
    std::string padded(password.substr(0, kPasswordPadSize));
    // "abc" is followed by the first 29 padding bytes; an empty password becomes the whole
    // padding, and one of 32 bytes gets none.
    padded.append(kPaddingText.substr(0, kPasswordPadSize - padded.size()));
    return padded;
}

// Appends the low byteCount bytes, lowest first, and drops the higher ones: 258 in 3 bytes gives
// 02 01 00.
void AppendLittleEndian(std::string& buffer, uint32_t value, int byteCount)
{
    for (int n = 0; n < byteCount; ++n)
        buffer.push_back(static_cast<char>(value >> (8 * n)));
}

// The number of key bytes that revisions 2 to 4 derive: 0 (no key) below 5, at most 16.
int32_t UsableKeyLength(int32_t keyLength)
{
    // Callers read 0 as a refusal, so a length below 5, negative ones included, never reaches the
    // hashing of Compute_Key or Compute_O.
    if (keyLength < kMinKeyLength)
        return 0;
    return std::min(keyLength, kMaxDerivedKeyLength);
}

// The span points into the string's own buffer, so the string must not be resized or moved from
// while the span is in use.
std::span<uint8_t> Writable(std::string& bytes)
{
    return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

// The digest replaced by the MD5 of its first n bytes, 50 times.
void Rehash(std::array<uint8_t, kMD5DigestSize>& digest, int32_t n)
{
    // With n = 5 the other 11 digest bytes have no influence on the next pass, so reading and
    // writing must agree on the key length.
    for (int pass = 0; pass < kKeyRehashCount; ++pass)
        MD5_Digest(std::span<const uint8_t>(digest).first(static_cast<size_t>(n)), digest);
}

// RC4 over the data under the key XORed with each index from first to last (either way).
void RC4_Passes(std::string_view key, std::string& data, int first, int last)
{
    std::string passKey(key);
    // Both ends are included: 0 to 19 runs 20 passes, and 0 to 0 runs one pass under the unchanged
    // key.
    for (int i = first;; i += (last >= first ? 1 : -1)) {
        // The XOR starts from the original key each time, not from the previous pass key, so pass
        // 3 uses key ^ 3 whichever direction the loop runs.
        for (size_t n = 0; n < key.size(); ++n)
            passKey[n] = static_cast<char>(key[n] ^ i);
        RC4_Process(AsBytes(passKey), Writable(data));
        if (i == last)
            break;
    }
}

} // namespace

// False when the platform delivers no random bytes; Encrypt_With_Key then gives up rather than use
// a predictable first block.
bool Make_Random_Block(std::span<uint8_t, kRandomBlockSize> block)
{
    return Platform::FillRandomBytes(block);
}

CEncoder_Revision_2::~CEncoder_Revision_2()
{
    // A plain memset on a dying object may be optimised away; explicit_bzero is not.
    explicit_bzero(m_fileKey.data(), m_fileKey.size());
}

// Hashes the padded password, O, P and the ID in this fixed order; another order gives another
// key. The result is only returned, not stored. It is empty when the key length is below 5 or O is
// shorter than 32 bytes, and otherwise 5 to 16 bytes long.
CAString CEncoder_Revision_2::Compute_Key(std::string_view password, std::string_view id, std::string_view o,
                                          int32_t p, bool encryptMetadata, int32_t keyLength) const
{
    const int32_t n = UsableKeyLength(keyLength);
    if (n == 0 || o.size() < kPasswordPadSize)
        return {};
    std::string input = Pad(password);
    // A longer O is accepted, but its bytes after the 32nd must stay out of the hash.
    input.append(o.substr(0, kPasswordPadSize));
    // P goes in as its 32-bit pattern, low byte first: -4 becomes FC FF FF FF.
    AppendLittleEndian(input, static_cast<uint32_t>(p), 4);
    input.append(id);
    const bool strengthened = Uses_Strengthened_Algorithms();
    if (strengthened && !encryptMetadata)
        input.append("\xFF\xFF\xFF\xFF");
    auto digest = MD5_Digest(AsBytes(input));
    if (strengthened)
        Rehash(digest, n);
    return CAString(AsChars(std::span<const uint8_t>(digest).first(static_cast<size_t>(n))));
}

CAString CEncoder_Revision_2::Compute_Key_From_Passwords(std::string_view userPassword,
                                                         std::string_view ownerPassword, std::string_view id,
                                                         int32_t p, bool encryptMetadata,
                                                         int32_t keyLength) const
{
    // O is an input of the key hash, so it has to exist first. If the key length is unusable, O
    // comes back empty and Compute_Key then returns an empty key too.
    CAString o = Compute_O(userPassword, ownerPassword, keyLength);
    return Compute_Key(userPassword, id, o.View(), p, encryptMetadata, keyLength);
}

// Hashes the padded password alone, without ID or P, so the owner password and the key length are
// enough to rebuild the key that opens O. Callers must have a usable key length: with 0 the result
// is empty.
CAString CEncoder_Revision_2::Owner_RC4_Key(std::string_view password, int32_t keyLength) const
{
    const int32_t n = UsableKeyLength(keyLength);
    auto digest = MD5_Digest(AsBytes(Pad(password)));
    if (Uses_Strengthened_Algorithms())
        Rehash(digest, n);
    return CAString(AsChars(std::span<const uint8_t>(digest).first(static_cast<size_t>(n))));
}

CAString CEncoder_Revision_2::Compute_O(std::string_view userPassword, std::string_view ownerPassword,
                                        int32_t keyLength) const
{
    if (UsableKeyLength(keyLength) == 0)
        return {};
    // Without an owner password the user password takes its place, and it then passes the owner
    // check as well.
    CAString key = Owner_RC4_Key(ownerPassword.empty() ? userPassword : ownerPassword, keyLength);
    std::string o = Pad(userPassword);
    RC4_Passes(key.View(), o, 0, Uses_Strengthened_Algorithms() ? kLastPassIndex : 0);
    return CAString(std::move(o));
}

// Turns a file key into the U value that proves it. An empty key gives an empty U, which callers
// take as failure.
CAString CEncoder_Revision_2::U_From_Key(std::span<const uint8_t> key, std::string_view id) const
{
    if (key.empty())
        return {};
    if (!Uses_Strengthened_Algorithms()) {
        // Revision 2 encrypts the padding under the first 5 key bytes, whatever the length.
        std::string u(kPaddingText);
        // Taking 5 bytes is in range because Compute_Key returns either nothing or at least 5.
        RC4_Process(key.first(static_cast<size_t>(kMinKeyLength)), Writable(u));
        return CAString(std::move(u));
    }
    std::string input(kPaddingText);
    input.append(id);
    auto digest = MD5_Digest(AsBytes(input));
    std::string u(AsChars(digest));
    RC4_Passes(AsChars(key), u, 0, kLastPassIndex);
    // The digest fills 16 bytes; 16 padding bytes bring U to the 32 that LoadFromEncrypt requires.
    u.append(kPaddingText.substr(0, kPasswordPadSize - u.size()));
    return CAString(std::move(u));
}

CAString CEncoder_Revision_2::Compute_U(std::string_view password, std::string_view id, std::string_view o,
                                        int32_t p, bool encryptMetadata, int32_t keyLength)
{
    CAString key = Compute_Key(password, id, o, p, encryptMetadata, keyLength);
    // Installed before U is compared with anything, so the handler holds the key of the password
    // last tried, accepted or not. An empty key leaves the handler without one.
    Set_Key(key.View());
    return U_From_Key(AsBytes(key.View()), id);
}

// The writing counterpart of Compute_U: O is computed from the passwords instead of read, and the
// handler is left holding the key for the Encrypt calls that follow.
CAString CEncoder_Revision_2::Compute_U_From_Passwords(std::string_view userPassword,
                                                       std::string_view ownerPassword, std::string_view id,
                                                       int32_t p, bool encryptMetadata, int32_t keyLength)
{
    CAString key = Compute_Key_From_Passwords(userPassword, ownerPassword, id, p, encryptMetadata, keyLength);
    Set_Key(key.View());
    return U_From_Key(AsBytes(key.View()), id);
}

bool CEncoder_Revision_2::Check_User_Password(std::string_view password, std::string_view id,
                                              std::string_view u, std::string_view o, int32_t p,
                                              bool encryptMetadata, int32_t keyLength)
{
    CAString computed = Compute_U(password, id, o, p, encryptMetadata, keyLength);
    const size_t compared = Uses_Strengthened_Algorithms() ? kStrengthenedUCompare : kPasswordPadSize;
    // An unusable key length or a short O shows up here as an empty computed U, and the check
    // fails.
    if (computed.View().size() < compared || u.size() < compared)
        return false;
    return computed.View().substr(0, compared) == u.substr(0, compared);
}

// Recovers the padded user password from O and runs the user check on it. A wrong owner password
// recovers other bytes, which then fail against U. Success also leaves the file key installed, as
// for the user password.
bool CEncoder_Revision_2::Check_Owner_Password(std::string_view userPassword, std::string_view ownerPassword,
                                               std::string_view id, std::string_view u, std::string_view o,
                                               int32_t p, bool encryptMetadata, int32_t keyLength)
{
    if (UsableKeyLength(keyLength) == 0 || o.size() < kPasswordPadSize)
        return false;
    const std::string userFromO = Padded_User_From_O(userPassword, ownerPassword, o, keyLength);
    // The recovered value is already 32 bytes long, so Pad leaves it unchanged.
    return Check_User_Password(userFromO, id, u, o, p, encryptMetadata, keyLength);
}

std::string CEncoder_Revision_2::Padded_User_From_O(std::string_view userPassword,
                                                    std::string_view ownerPassword, std::string_view o,
                                                    int32_t keyLength) const
{
    // The user password matters only when the owner password is empty, mirroring the choice in
    // Compute_O.
    CAString key = Owner_RC4_Key(ownerPassword.empty() ? userPassword : ownerPassword, keyLength);
    // O is the padded user password encrypted under the owner key: undo the passes in reverse.
    std::string userFromO(o.substr(0, kPasswordPadSize));
    RC4_Passes(key.View(), userFromO, Uses_Strengthened_Algorithms() ? kLastPassIndex : 0, 0);
    return userFromO;
}

CAString CEncoder_Revision_2::User_Password_From_O(std::string_view userPassword, std::string_view ownerPassword,
                                                  std::string_view o, int32_t keyLength) const
{
    if (o.size() < kPasswordPadSize)
        return CAString();
    const std::string padded = Padded_User_From_O(userPassword, ownerPassword, o, keyLength);
    // The password is what comes before the leading part of the padding that fills it to 32.
    for (size_t length = 0; length < kPasswordPadSize; ++length) {
        // The shortest match wins. "abc" matches at length 3 and an empty password at 0. A 32-byte
        // password ending in 0x28 comes back without that byte, but pads to the same 32 bytes and
        // so gives the same key.
        if (std::string_view(padded).substr(length) == kPaddingText.substr(0, kPasswordPadSize - length))
            return CAString(padded.substr(0, length));
    }
    // No padding found: the password filled all 32 bytes.
    return CAString(padded);
}

bool CEncoder_Revision_2::Make_O_And_U(std::string_view userPassword, std::string_view ownerPassword,
                                       std::string_view id, int32_t p, bool encryptMetadata, CAString& u,
                                       CAString& o, int32_t keyLength)
{
    CAString newU = Compute_U_From_Passwords(userPassword, ownerPassword, id, p, encryptMetadata, keyLength);
    CAString newO = Compute_O(userPassword, ownerPassword, keyLength);
    // Both outputs are checked before either is assigned, so on failure the caller's u and o keep
    // their values.
    if (newU.IsEmpty() || newO.IsEmpty())
        return false;
    u = std::move(newU);
    o = std::move(newO);
    return true;
}

// Gives each object its own key: the file key, 3 bytes of object number and 2 of generation are
// hashed, 21 bytes in all for a 16-byte file key. The AES form adds four salt bytes, so the two
// ciphers do not share a key for the same object.
std::array<uint8_t, 16> CEncoder_Revision_2::Object_Key_Digest(int32_t objectNumber, int32_t generation,
                                                               bool forAES) const
{
    std::string input(Get_Key());
    AppendLittleEndian(input, static_cast<uint32_t>(objectNumber), 3);
    AppendLittleEndian(input, static_cast<uint32_t>(generation), 2);
    if (forAES)
        input.append("sAlT");
    return MD5_Digest(AsBytes(input));
}

bool CEncoder_Revision_2::Encrypt(std::string_view data, int32_t objectNumber, int32_t generation,
                                  CAString& out)
{
    // Empty data succeeds even without a file key.
    if (data.empty()) {
        out = CAString();
        return true;
    }
    if (m_keyLength < kMinKeyLength)
        return false;
    auto digest = Object_Key_Digest(objectNumber, generation, false);
    // The object key is 5 bytes longer than the file key, up to the digest's 16: a 5-byte key
    // gives 10, a 16-byte key gives 16.
    const size_t rc4KeyLength = std::min<size_t>(static_cast<size_t>(m_keyLength) + 5, digest.size());
    std::string bytes(data);
    RC4_Process(std::span<const uint8_t>(digest).first(rc4KeyLength), Writable(bytes));
    out = CAString(std::move(bytes));
    return true;
}

// The qualified call keeps this on RC4 even when a derived class overrides Encrypt.
bool CEncoder_Revision_2::Decrypt(std::string_view data, int32_t objectNumber, int32_t generation,
                                  CAString& out)
{
    // RC4 is its own inverse.
    return CEncoder_Revision_2::Encrypt(data, objectNumber, generation, out);
}

// The key must not be a view of this handler's own key, such as its Get_Key result, because the
// array is cleared before the copy.
void CEncoder_Revision_2::Set_Key(std::string_view key)
{
    m_fileKey.fill(0);
    // A key longer than the array is cut to fit.
    m_keyLength = static_cast<int32_t>(std::min(key.size(), m_fileKey.size()));
    std::memcpy(m_fileKey.data(), key.data(), static_cast<size_t>(m_keyLength));
}

// Returns a view into the handler, not a copy: it changes with the next Set_Key and must not
// outlive the handler.
std::string_view CEncoder_Revision_2::Get_Key() const
{
    return AsChars(std::span<const uint8_t>(m_fileKey).first(static_cast<size_t>(m_keyLength)));
}

// Building the tables here makes a failure surface as an exception at construction, before any
// data is ciphered.
CEncoder_Revision_4::CEncoder_Revision_4()
{
    AES_Ensure_Tables();
}

bool CEncoder_Revision_4::Encrypt(std::string_view data, int32_t objectNumber, int32_t generation,
                                  CAString& out)
{
    if (!data.empty() && m_keyLength < kMinKeyLength)
        return false;
    // The whole 16-byte digest is the key, so objects are ciphered with AES-128 even under a
    // shorter file key.
    return Encrypt_With_Key(Object_Key_Digest(objectNumber, generation, true), data, out);
}

bool CEncoder_Revision_4::Decrypt(std::string_view data, int32_t objectNumber, int32_t generation,
                                  CAString& out)
{
    if (!data.empty() && m_keyLength < kMinKeyLength)
        return false;
    return Decrypt_With_Key(Object_Key_Digest(objectNumber, generation, true), data, out);
}

bool CEncoder_Revision_4::Encrypt_With_Key(std::span<const uint8_t> key, std::string_view data, CAString& out)
{
    if (data.empty()) {
        out = CAString();
        return true;
    }
    // A context of the call's own: threads that share a document decrypt and encrypt at once.
    AES_Context aes;
    AES_Set_Key_Size(static_cast<int32_t>(key.size() * 8), aes);
    // A key size other than 16, 24 or 32 bytes leaves the context without a size, and the
    // expansion refuses it here.
    if (!AES_Expand_Key(key, aes))
        return false;
    // A random first block, the data, then 1 to 16 pad bytes each holding the pad count.
    const size_t padCount = kAESBlockSize - data.size() % kAESBlockSize;
    // 20 data bytes give 12 pad bytes and a 48-byte buffer; 16 data bytes get a full extra block
    // of 16. Filling everything with the count sets the tail, and the front is overwritten below.
    std::string buffer(kAESBlockSize + data.size() + padCount, static_cast<char>(padCount));
    auto bytes = Writable(buffer);
    if (!Make_Random_Block(bytes.first<kRandomBlockSize>()))
        return false;
    std::memcpy(bytes.data() + kAESBlockSize, data.data(), data.size());
    // The chain starts at zero, so the random block is itself encrypted, and its output block acts
    // as the initialisation vector for the data.
    AES_Encrypt_Blocks(aes, bytes.data(), bytes.data(), bytes.size() / kAESBlockSize, AESMode::CBC);
    out = CAString(std::move(buffer));
    return true;
}

bool CEncoder_Revision_4::Decrypt_With_Key(std::span<const uint8_t> key, std::string_view data, CAString& out)
{
    if (data.empty()) {
        out = CAString();
        return true;
    }
    // At least the first block and one block that holds the pad count.
    if (data.size() % kAESBlockSize != 0 || data.size() < 2 * kAESBlockSize)
        return false;
    AES_Context aes;
    AES_Set_Key_Size(static_cast<int32_t>(key.size() * 8), aes);
    if (!AES_Expand_Decrypt_Key(key, aes))
        return false;
    std::string buffer(data);
    auto bytes = Writable(buffer);
    AES_Decrypt_CBC(aes, bytes.data(), bytes.data(), bytes.size() / kAESBlockSize);
    // The first plain block only chains the second: it is the initialisation vector.
    const size_t bodySize = buffer.size() - kAESBlockSize;
    // With 48 input bytes the body is 32; a last byte of 12 leaves 20 bytes of data.
    const size_t padCount = bytes.back();
    // Only the count is tested, not the other pad bytes. A wrong key often ends here, with out
    // unchanged.
    if (padCount < 1 || padCount > kAESBlockSize || padCount > bodySize)
        return false;
    out = CAString(buffer.substr(kAESBlockSize, bodySize - padCount));
    return true;
}

} // namespace Zelk

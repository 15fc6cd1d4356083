#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <openssl/evp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <set>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/security/SecuritySettings.h"
#include "tests/support/PdfPeek.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

std::string Sha256(std::string_view data)
{
    unsigned char digest[32];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr), 1);
    return std::string(reinterpret_cast<char*>(digest), size);
}

// AES-256 through OpenSSL without padding: CBC from a zero vector, or ECB.
std::string OpenSSLAES256(std::string_view key, std::string_view data, bool encrypt, bool cbc,
                          std::string_view iv = std::string(16, '\0'))
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string out(data.size() + 32, '\0');
    int written = 0, last = 0;
    auto* outBytes = reinterpret_cast<uint8_t*>(out.data());
    bool done = EVP_CipherInit_ex(context, cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(), nullptr,
                                  AsBytes(key).data(), AsBytes(iv).data(), encrypt ? 1 : 0) == 1 &&
                EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                EVP_CipherUpdate(context, outBytes, &written, AsBytes(data).data(),
                                 static_cast<int>(data.size())) == 1 &&
                EVP_CipherFinal_ex(context, outBytes + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    EXPECT_TRUE(done);
    out.resize(done ? static_cast<size_t>(written + last) : 0);
    return out;
}

struct NewValues
{
    CAString u, ue, o, oe, perms;
};

NewValues MakeValues(CEncoder_Revision_5& handler, std::string_view user, std::string_view owner, int32_t p,
                     bool encryptMetadata)
{
    NewValues v;
    EXPECT_TRUE(
        handler.Make_Revision_5_Values(user, owner, p, encryptMetadata, v.u, v.ue, v.o, v.oe, v.perms));
    return v;
}

} // namespace

TEST(Revision5Handler, NewValuesFollowTheStandardLayout)
{
    CEncoder_Revision_5 handler;
    EXPECT_TRUE(handler.Is_Revision_5());
    const NewValues v = MakeValues(handler, "user", "owner", -4, true);
    const std::string key(handler.Get_Key());
    ASSERT_EQ(key.size(), 32u);
    ASSERT_EQ(v.u.View().size(), 48u);
    ASSERT_EQ(v.o.View().size(), 48u);
    ASSERT_EQ(v.ue.View().size(), 32u);
    ASSERT_EQ(v.oe.View().size(), 32u);
    ASSERT_EQ(v.perms.View().size(), 16u);

    const std::string u = v.u.Str(), o = v.o.Str();
    // U: hash of password and validation salt, then the two salts; UE: the key under the hash
    // of password and key salt.
    EXPECT_EQ(u.substr(0, 32), Sha256("user" + u.substr(32, 8)));
    EXPECT_EQ(OpenSSLAES256(Sha256("user" + u.substr(40, 8)), v.ue.View(), false, true), key);
    // O and OE: the same with the owner password and U appended.
    EXPECT_EQ(o.substr(0, 32), Sha256("owner" + o.substr(32, 8) + u));
    EXPECT_EQ(OpenSSLAES256(Sha256("owner" + o.substr(40, 8) + u), v.oe.View(), false, true), key);
    // Perms: one block under the file key.
    const std::string perms = OpenSSLAES256(key, v.perms.View(), false, false);
    EXPECT_EQ(perms.substr(0, 12), FromHex("fcffffffffffffff54616462"));
    // Other permissions, metadata in the clear: the same block with "F".
    const CAString clearMetadata = handler.Make_Perms(-3904, false);
    EXPECT_EQ(OpenSSLAES256(key, clearMetadata.View(), false, false).substr(0, 12),
              FromHex("c0f0ffffffffffff46616462"));
}

TEST(Revision5Handler, KeysAndSaltsAreFreshFullRangeRandomBytes)
{
    CEncoder_Revision_5 handler;
    std::set<std::string> keys, salts;
    std::set<uint8_t> keyBytes;
    for (int n = 0; n < 16; ++n) {
        const NewValues v = MakeValues(handler, "same", "same", -4, true);
        const std::string key(handler.Get_Key());
        keys.insert(key);
        keyBytes.insert(key.begin(), key.end());
        salts.insert(v.u.Str().substr(32));
        salts.insert(v.o.Str().substr(32));
    }
    // A key of hexadecimal digits, or salts of digits 1 to 9, would show at most 16 values.
    EXPECT_EQ(keys.size(), 16u);
    EXPECT_EQ(salts.size(), 32u);
    EXPECT_GT(keyBytes.size(), 150u);
}

TEST(Revision5Handler, PasswordsAuthenticateAndYieldTheFileKey)
{
    CEncoder_Revision_5 writer;
    const NewValues v = MakeValues(writer, "user", "owner", -4, true);
    const std::string key(writer.Get_Key());

    CEncoder_Revision_5 reader;
    EXPECT_FALSE(reader.Authenticate_User_R5("owner", v.u.View(), v.ue.View()));
    EXPECT_FALSE(reader.Authenticate_User_R5("User", v.u.View(), v.ue.View()));
    EXPECT_TRUE(reader.Get_Key().empty());
    ASSERT_TRUE(reader.Authenticate_User_R5("user", v.u.View(), v.ue.View()));
    EXPECT_EQ(reader.Get_Key(), key);
    EXPECT_EQ(reader.Decrypt_UE(v.ue.View(), "user", v.u.View()).Str(), key);
    // A wrong password later leaves the key of the right one.
    EXPECT_FALSE(reader.Authenticate_User_R5("wrong", v.u.View(), v.ue.View()));
    EXPECT_EQ(reader.Get_Key(), key);

    // The owner password confirms itself against O and U; with OE it also gives the key.
    CEncoder_Revision_5 owner;
    EXPECT_FALSE(owner.Authenticate_Owner_R5("user", v.o.View(), v.u.View(), v.oe.View()));
    EXPECT_TRUE(owner.Authenticate_Owner_R5("owner", v.o.View(), v.u.View()));
    EXPECT_TRUE(owner.Get_Key().empty());
    ASSERT_TRUE(owner.Authenticate_Owner_R5("owner", v.o.View(), v.u.View(), v.oe.View()));
    EXPECT_EQ(owner.Get_Key(), key);

    // Values too short to hold a hash and its salts are refused, never read past.
    const std::string u = v.u.Str(), o = v.o.Str(), ue = v.ue.Str();
    CEncoder_Revision_5 shortValues;
    EXPECT_FALSE(shortValues.Authenticate_User_R5("user", u.substr(0, 47), ue));
    EXPECT_FALSE(shortValues.Authenticate_User_R5("user", u, ue.substr(0, 31)));
    EXPECT_FALSE(shortValues.Authenticate_Owner_R5("owner", o.substr(0, 40), u));
    EXPECT_FALSE(shortValues.Authenticate_Owner_R5("owner", o, u.substr(0, 32)));
    EXPECT_TRUE(shortValues.Decrypt_UE(ue.substr(0, 16), "user", u).IsEmpty());
    EXPECT_TRUE(shortValues.Get_Key().empty());
}

// Without an owner password the owner's values are made from the user password: the empty
// password opens nothing, as user or as owner.
TEST(Revision5Handler, AnEmptyOwnerPasswordIsTheUserPassword)
{
    CEncoder_Revision_5 writer;
    const NewValues v = MakeValues(writer, "s3cret", "", -1028, true);
    const std::string key(writer.Get_Key());
    CEncoder_Revision_5 reader;
    EXPECT_FALSE(reader.Authenticate_User_R5("", v.u.View(), v.ue.View()));
    EXPECT_FALSE(reader.Authenticate_Owner_R5("", v.o.View(), v.u.View(), v.oe.View()));
    EXPECT_TRUE(reader.Get_Key().empty());
    ASSERT_TRUE(reader.Authenticate_Owner_R5("s3cret", v.o.View(), v.u.View(), v.oe.View()));
    EXPECT_EQ(reader.Get_Key(), key);
}

TEST(Revision5Handler, DataIsAES256UnderTheFileKeyWhateverTheObject)
{
    CEncoder_Revision_5 handler;
    CAString out;
    // No key yet: nothing can be encrypted.
    EXPECT_FALSE(handler.Encrypt_AES256("data", out));
    EXPECT_FALSE(handler.Decrypt_AES256(std::string(32, 'x'), out));
    MakeValues(handler, "user", "owner", -4, true);
    const std::string key(handler.Get_Key());

    const std::string plain = "Forty-seven bytes of text, not a block multiple";
    ASSERT_TRUE(handler.Encrypt_AES256(plain, out));
    const std::string encrypted = out.Str();
    ASSERT_EQ(encrypted.size(), 16 + 48u);
    // The first block is the vector of CBC under the file key, the padding standard.
    std::string expected = plain + "\x01";
    EXPECT_EQ(OpenSSLAES256(key, encrypted.substr(16), false, true, encrypted.substr(0, 16)), expected);

    // The object number does not enter: any number decrypts.
    CAString back;
    ASSERT_TRUE(handler.Decrypt(encrypted, 7, 0, back));
    EXPECT_EQ(back.Str(), plain);
    ASSERT_TRUE(handler.Encrypt(plain, 1, 0, out));
    ASSERT_TRUE(handler.Decrypt_AES256(out.View(), back));
    EXPECT_EQ(back.Str(), plain);

    EXPECT_FALSE(handler.Decrypt_AES256(encrypted.substr(0, 40), back));
    ASSERT_TRUE(handler.Encrypt_AES256("", out));
    EXPECT_TRUE(out.IsEmpty());
    ASSERT_TRUE(handler.Decrypt_AES256("", back));
    EXPECT_TRUE(back.IsEmpty());
}

// In a child process whose getrandom system call fails, no revision-5 key or AES data can be
// made: the encryption is refused instead of falling back on some fixed key.
TEST(Revision5Handler, NoRandomBytesMeansNoEncryption)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(10);
        int failures = 0;
        CEncoder_Revision_5 handler;
        NewValues v;
        if (handler.Make_Revision_5_Values("u", "o", -4, true, v.u, v.ue, v.o, v.oe, v.perms) ||
            !handler.Get_Key().empty() || !v.u.IsEmpty())
            failures |= 1;
        SecuritySettings settings;
        try {
            settings.SetPasswords("u", "o", "id", -4, true, 32, 5);
            failures |= 2;
        } catch (const CZelk_Exception& e) {
            if (e.GetCode() != 11 || settings.GetState() != SecurityState::Not_Set || settings.GetHandler())
                failures |= 2;
        }
        handler.Set_Key(std::string(32, 'k'));
        CAString out;
        if (handler.Encrypt_AES256("data", out))
            failures |= 4;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

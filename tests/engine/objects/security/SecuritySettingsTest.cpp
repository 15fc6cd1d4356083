/*
 * Checks how encryption settings are chosen, written as an Encrypt dictionary, applied to objects
 * on saving and handed to the record of the saved document. The state steers all of this:
 * SetPasswords starts new encryption or, with two empty passwords, removes it, while SetFromFile
 * keeps that of an opened file. The results are verified by loading the dictionary into a
 * DocumentSecurity, or by decrypting the data again, without running another program. A record
 * must have accepted a password before SetFromFile takes it over, because only then does it hold
 * the file key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Both SetPasswords and the loading of the dictionary use this value. Up to revision 4 it is
// hashed into the key, so a different one on either side would make the right password fail.
const CAString kId("file identifier!");

// Turns an entry into text so that tables can hold expectations as strings: a name gives
// "/Standard", a number "-3904".
std::string Text(const PDFObject* object)
{
    if (const auto* name = ObjectCast<PDFObjectName>(object))
        return "/" + name->GetName().Str();
    if (const auto* number = ObjectCast<PDFObjectInt>(object))
        return std::to_string(number->GetInteger());
    if (const auto* flag = ObjectCast<PDFObjectBool>(object))
        return flag->GetValue() ? "true" : "false";
    // An absent entry arrives as null and gives an empty text, so "" in a table means that the
    // entry must not exist. Other types give "?", which no expectation uses.
    return object ? "?" : "";
}

// The record of a file encrypted by settings, opened with the user password.
std::unique_ptr<DocumentSecurity> Reopen(const SecuritySettings& settings, const CAString& user)
{
    auto security = std::make_unique<DocumentSecurity>();
    // Both arguments are temporaries that end with this statement, so the record must not refer to
    // them when the password is checked.
    EXPECT_TRUE(security->LoadFromEncrypt(*settings.MakeEncryptDictionary(), IdArray(kId.Str()).get()));
    EXPECT_TRUE(security->CheckUserPassword(user));
    return security;
}

} // namespace

// One settings object goes through the whole test, so each step also shows what the step before it
// left behind.
TEST(SecuritySettings, NewPasswordsOrRefusalWithTheRecordUnchanged)
{
    SecuritySettings settings;
    EXPECT_EQ(settings.GetState(), SecurityState::Not_Set);
    EXPECT_EQ(settings.GetPermissions(), -1028);
    EXPECT_TRUE(settings.GetKey().IsEmpty());

    settings.SetPasswords("user", "owner", kId, -4, true, 16, 4);
    ASSERT_EQ(settings.GetState(), SecurityState::New_Encryption);
    // The key is remembered here to show that neither a refused call nor the removal of the
    // encryption replaces it.
    const CAString key = settings.GetKey();
    EXPECT_EQ(key.View().size(), 16u);
    EXPECT_EQ(settings.GetU().View().size(), 32u);

    struct Refusal
    {
        const char* name;
        CAString user;
        int32_t keyLength;
        int32_t revision;
        // The expected error code: 11 for a revision or key length that is not supported, 10 for a
        // password that cannot be prepared.
        int32_t code;
    };
    // The revisions lie just outside 2 to 6 and the RC4 key lengths just outside 5 to 16 bytes,
    // while a length of 5, good for RC4, is refused for AES. In the last password \xC3 announces a
    // two-byte character, but "(" cannot continue it.
    const Refusal refusals[] = {
        {"revision 1", "u", 5, 1, 11},     {"revision 7", "u", 32, 7, 11},
        {"rc4 key of 4", "u", 4, 2, 11},   {"rc4 key of 17", "u", 17, 3, 11},
        {"aes key of 5", "u", 5, 4, 11},   {"prohibited character", "\x07u", 32, 5, 10},
        {"not utf-8", "\xC3(", 32, 5, 10},
    };
    for (const Refusal& r : refusals) {
        RaisedError error = CatchEngineError(
            [&] { settings.SetPasswords(r.user, "owner", kId, -4, true, r.keyLength, r.revision); });
        EXPECT_EQ(error.code, r.code) << r.name;
        // The settings still show revision 4 after every refusal, so a call that fails must not
        // have stored part of its arguments.
        EXPECT_EQ(settings.GetState(), SecurityState::New_Encryption) << r.name;
        EXPECT_EQ(settings.GetRevision(), 4) << r.name;
        EXPECT_EQ(settings.GetKey(), key) << r.name;
    }

    // Two empty passwords: no encryption on the next save; the handler stays.
    settings.SetPasswords("", "", kId, -4, true, 16, 4);
    EXPECT_EQ(settings.GetState(), SecurityState::Remove_Encryption);
    EXPECT_EQ(settings.GetKey(), key);
    EXPECT_FALSE(settings.EncryptsOnSave());

    // Revision 5: a new random key each time, whatever key length is asked for.
    settings.SetPasswords("user", "owner", kId, -4, true, 16, 5);
    const CAString first = settings.GetKey();
    // The arguments are the same as before, so a different key can only come from fresh random
    // bytes.
    settings.SetPasswords("user", "owner", kId, -4, true, 16, 5);
    // A length of 16 was asked for, but revision 5 has 256-bit keys, so 32 bytes are made and
    // reported.
    EXPECT_EQ(settings.GetKey().View().size(), 32u);
    EXPECT_EQ(settings.GetKeyLength(), 32);
    EXPECT_NE(settings.GetKey(), first);
    EXPECT_EQ(settings.GetUE().View().size(), 32u);
    EXPECT_EQ(settings.GetPerms().View().size(), 16u);
}

TEST(SecuritySettings, EncryptDictionaryByRevision)
{
    struct DictionaryCase
    {
        int32_t revision;
        int32_t keyLength;
        bool encryptMetadata;
        // Expected entries in the form that Text gives them; an empty string stands for an entry
        // that must be absent.
        std::string v, length, cfm, encryptMetadataEntry;
    };
    // Length is in bits, so a key of 5 bytes gives 40. EncryptMetadata is written only when it is
    // false, since a reader assumes true without it.
    const DictionaryCase cases[] = {
        {2, 5, true, "1", "40", "", ""},         {3, 16, true, "2", "128", "", ""},
        {3, 16, false, "2", "128", "", "false"}, {4, 16, true, "4", "128", "/AESV2", ""},
        {5, 32, true, "5", "256", "/AESV3", ""}, {5, 32, false, "5", "256", "/AESV3", "false"},
    };
    for (const DictionaryCase& c : cases) {
        SecuritySettings settings;
        settings.SetPasswords("user", "owner", kId, -3904, c.encryptMetadata, c.keyLength, c.revision);
        auto encrypt = settings.MakeEncryptDictionary();
        const std::string name = "R" + std::to_string(c.revision);
        EXPECT_EQ(Text(encrypt->Get("Filter")), "/Standard") << name;
        EXPECT_EQ(Text(encrypt->Get("R")), std::to_string(c.revision)) << name;
        EXPECT_EQ(Text(encrypt->Get("V")), c.v) << name;
        EXPECT_EQ(Text(encrypt->Get("Length")), c.length) << name;
        EXPECT_EQ(Text(encrypt->Get("P")), "-3904") << name;
        EXPECT_EQ(Text(encrypt->Get("EncryptMetadata")), c.encryptMetadataEntry) << name;
        EXPECT_EQ(encrypt->Get("O")->GetType(), EPOT_Literal) << name;
        EXPECT_EQ(ObjectCast<PDFObjectLiteral>(encrypt->Get("U"))->GetBytes(), settings.GetU()) << name;
        auto* filters = ObjectCast<PDFObjectDictionary>(encrypt->Get("CF"));
        // Crypt filters appear from revision 4 on; the older revisions must have no CF entry at
        // all.
        EXPECT_EQ(filters != nullptr, !c.cfm.empty()) << name;
        if (filters) {
            auto* standard = ObjectCast<PDFObjectDictionary>(filters->Get("StdCF"));
            ASSERT_NE(standard, nullptr) << name;
            EXPECT_EQ(Text(standard->Get("CFM")), c.cfm) << name;
            // Inside the crypt filter the length is in bytes, unlike the Length in bits of the
            // outer dictionary: 16 here goes with 128 there.
            EXPECT_EQ(Text(standard->Get("Length")), std::to_string(c.keyLength)) << name;
            EXPECT_EQ(Text(standard->Get("AuthEvent")), "/DocOpen") << name;
            EXPECT_EQ(Text(encrypt->Get("StmF")), "/StdCF") << name;
            EXPECT_EQ(Text(encrypt->Get("StrF")), "/StdCF") << name;
        }
        for (const char* key : {"OE", "UE", "Perms"})
            EXPECT_EQ(encrypt->Get(key) != nullptr, c.revision == 5) << name << key;
        // What the dictionary says opens with the password.
        auto security = Reopen(settings, "user");
        // Equal keys show that the written values are enough to recover the key. In revision 5 it
        // was random and can come only from the encrypted copy in the dictionary.
        EXPECT_EQ(security->GetKey(), settings.GetKey()) << name;
    }
}

// A file opened with its password and saved again keeps its encryption exactly: every value of
// the Encrypt dictionary, and the class of its cipher.
TEST(SecuritySettings, KeepingAFilesEncryptionKeepsAllItsValues)
{
    // Each pass goes from a written dictionary to an opened record, on to settings that keep its
    // encryption, and to the record after the save. One ciphertext is then read by both records.
    for (const int32_t revision : {4, 5}) {
        // The file as written with RC4 crypt filters (revision 4, V2) or revision 5.
        SecuritySettings writer;
        writer.SetPasswords("user", "owner", kId, -3904, false, 16, revision);
        auto encrypt = writer.MakeEncryptDictionary();
        if (revision == 4) {
            auto* standard = ObjectCast<PDFObjectDictionary>(
                ObjectCast<PDFObjectDictionary>(encrypt->Get("CF"))->Get("StdCF"));
            // The settings write AES for revision 4, so an RC4 file is imitated by changing the
            // method afterwards. The password still opens it, because the method does not enter
            // the derivation of the key.
            SetName(*standard, "CFM", "V2");
        }
        DocumentSecurity opened;
        // The last argument is the number of the Encrypt dictionary's own object, the same 9 that
        // is handed over after the save.
        ASSERT_TRUE(opened.LoadFromEncrypt(*encrypt, IdArray(kId.Str()).get(), 9));
        // This has to come before SetFromFile, since the record has no file key to pass on until a
        // password is accepted.
        ASSERT_TRUE(opened.CheckUserPassword("user"));

        SecuritySettings settings;
        settings.SetFromFile(opened);
        ASSERT_EQ(settings.GetState(), SecurityState::Keep_Encryption);
        EXPECT_EQ(settings.GetPermissions(), -3904);
        EXPECT_FALSE(settings.GetEncryptMetadata());
        EXPECT_EQ(settings.GetKey(), opened.GetKey());
        EXPECT_EQ(settings.GetO(), writer.GetO());

        // Data that the settings encrypt is read back by the file's own record: RC4 stays RC4.
        PDFObjectLiteral string(CAString("kept"));
        ASSERT_TRUE(settings.EncryptForSave(string, 12, 0));
        if (revision == 4) {
            // RC4 keeps the length, so "kept" stays at 4 bytes. AES would give 32: a 16-byte
            // initialisation vector and one padded block.
            EXPECT_EQ(string.GetBytes().View().size(), 4u);
        }
        // Decryption works in place, so a copy is decrypted and string keeps the ciphertext for
        // the checks after the save.
        PDFObjectLiteral copy(string.GetBytes());
        ASSERT_TRUE(opened.DecryptStrings(copy, 12, 0));
        EXPECT_EQ(copy.GetBytes().Str(), "kept");

        // After the save the record holds the real values: restrictions, later checks, cipher.
        DocumentSecurity afterSave;
        settings.HandOver(afterSave, 9);
        EXPECT_TRUE(afterSave.IsEncrypted());
        EXPECT_EQ(afterSave.GetPermissions(), -3904);
        EXPECT_EQ(afterSave.GetRevision(), revision);
        // The writer asked for 16 bytes in both passes, but revision 5 raises that to 32, and the
        // raised value is what must arrive here.
        EXPECT_EQ(afterSave.GetValues().keyLength, revision == 5 ? 32 : 16);
        EXPECT_EQ(afterSave.GetValues().u, opened.GetValues().u);
        EXPECT_EQ(afterSave.GetValues().ue, opened.GetValues().ue);
        EXPECT_EQ(afterSave.GetValues().perms, opened.GetValues().perms);
        EXPECT_EQ(afterSave.GetValues().id, kId);
        EXPECT_FALSE(afterSave.GetValues().encryptMetadata);
        EXPECT_EQ(afterSave.GetCryptFilterMethod(), opened.GetCryptFilterMethod());
        PDFObjectLiteral again(string.GetBytes());
        ASSERT_TRUE(afterSave.DecryptStrings(again, 12, 0));
        EXPECT_EQ(again.GetBytes().Str(), "kept");
        // The Encrypt dictionary's own strings are never deciphered.
        PDFObjectLiteral encryptString(string.GetBytes());
        // Object 9 was named as the Encrypt dictionary in HandOver, so the call succeeds and
        // leaves the bytes as they are.
        ASSERT_TRUE(afterSave.DecryptStrings(encryptString, 9, 0));
        EXPECT_EQ(encryptString.GetBytes(), string.GetBytes());
        EXPECT_TRUE(afterSave.CheckOwnerPassword("owner"));
        // A password accepted just before must not let a wrong one through, nor may the refusal
        // block the right one after it.
        EXPECT_FALSE(afterSave.CheckUserPassword("wrong"));
        EXPECT_TRUE(afterSave.CheckUserPassword("user"));
    }
}

// The same record receives each handover in turn, so values left from an earlier state would show.
TEST(SecuritySettings, HandOverFollowsTheState)
{
    DocumentSecurity security;
    SecuritySettings settings;
    settings.HandOver(security, 0);
    EXPECT_FALSE(security.IsEncrypted());

    settings.SetPasswords("user", "owner", kId, -4, true, 16, 3);
    settings.HandOver(security, 20);
    ASSERT_TRUE(security.IsEncrypted());
    EXPECT_EQ(security.GetKey(), settings.GetKey());
    EXPECT_EQ(security.GetUserPassword().Str(), "user");
    EXPECT_EQ(security.GetValues().encryptObjectNumber, 20u);

    // Removing the encryption leaves the record of a plain file, not the old handler.
    settings.SetPasswords("", "", kId, -4, true, 16, 3);
    settings.HandOver(security, 0);
    EXPECT_FALSE(security.IsEncrypted());
    // These are the permissions that settings have before any password is set, and revision 0
    // stands for no encryption.
    EXPECT_EQ(security.GetPermissions(), -1028);
    EXPECT_EQ(security.GetRevision(), 0);
}

TEST(SecuritySettings, StreamsAreEncryptedOnceAndNeverWrittenInTheClear)
{
    ScratchFolder folder("settings");
    WriteFile(folder / "source.txt", "content of a source file");
    const std::string kData = "q 1 0 0 1 0 0 cm Q";

    // Both states run through the same cases and differ only in the last, where the stream's bytes
    // come from a file.
    for (const SecurityState state : {SecurityState::New_Encryption, SecurityState::Keep_Encryption}) {
        SecuritySettings writer;
        // The empty user password lets the file be opened below with CheckUserPassword("").
        writer.SetPasswords("", "owner", kId, -4, true, 16, 4);
        DocumentSecurity opened;
        SecuritySettings settings;
        if (state == SecurityState::Keep_Encryption) {
            ASSERT_TRUE(opened.LoadFromEncrypt(*writer.MakeEncryptDictionary(), IdArray(kId.Str()).get()));
            ASSERT_TRUE(opened.CheckUserPassword(""));
            settings.SetFromFile(opened);
        } else {
            settings.SetPasswords("", "owner", kId, -4, true, 16, 4);
        }
        auto* handler = settings.GetHandler();
        // Decrypts exactly one layer, directly through the handler and with the object number 7
        // used for encrypting. Compressed data comes back still compressed.
        auto readBack = [&](PDFObjectStream& stream) {
            CAString plain;
            EXPECT_TRUE(handler->Decrypt(AsChars(stream.GetDataBytes()), 7, 0, plain));
            return plain.Str();
        };
        const std::string name = state == SecurityState::New_Encryption ? "new" : "keep";

        // Decoded data is compressed, then encrypted.
        PDFObjectStream decoded;
        decoded.SetData(kData);
        decoded.SetDataState(StreamDataState::Decoded);
        ASSERT_TRUE(settings.EncryptForSave(decoded, 7, 0)) << name;
        // The data is now in its stored form, so the state must no longer be Decoded, or a later
        // step could compress it again.
        EXPECT_EQ(decoded.GetDataState(), StreamDataState::Source) << name;
        EXPECT_EQ(Text(decoded.GetFilter()), "/FlateDecode") << name;
        std::string inflated;
        EXPECT_EQ(FlateDecode(AsBytes(readBack(decoded)), inflated, 1000), FlateStatus::Ok) << name;
        EXPECT_EQ(inflated, kData) << name;

        // A source file's content likewise.
        PDFObjectStream fromFile(WidePath(folder / "source.txt"));
        ASSERT_TRUE(settings.EncryptForSave(fromFile, 7, 0)) << name;
        // The encrypted content now lies in the stream; a source path left in place would still
        // lead to the clear text.
        EXPECT_TRUE(fromFile.GetSourceFile().IsEmpty()) << name;
        // The variable still holds the text of the case before, so the comparison below also
        // requires FlateDecode to replace its output and not append to it.
        EXPECT_EQ(FlateDecode(AsBytes(readBack(fromFile)), inflated, 1000), FlateStatus::Ok) << name;
        EXPECT_EQ(inflated, "content of a source file") << name;

        // New data made in memory (no place in a file) and decrypted data are encrypted.
        PDFObjectStream made(kData, FilterType::None);
        ASSERT_TRUE(settings.EncryptForSave(made, 7, 0)) << name;
        EXPECT_EQ(readBack(made), kData) << name;

        // Bytes as read from the file are encrypted already when the file's key is kept; new
        // encryption takes the bytes it is given as clear (the writer decrypts them first).
        CAString stored;
        // Ciphertext is made directly with the handler, to stand for the bytes a reader would find
        // in the file.
        ASSERT_TRUE(handler->Encrypt(kData, 7, 0, stored));
        PDFObjectStream read(stored.Str(), FilterType::None);
        // The position marks these bytes as read from a file; the stream made in memory above has
        // none.
        read.SetDataPosition(1234);
        read.SetObjectNumber(7, 0);
        ASSERT_TRUE(settings.EncryptForSave(read, 7, 0)) << name;
        if (state == SecurityState::Keep_Encryption) {
            // Encrypting again would add a second layer, which a reader removing one layer could
            // not undo.
            EXPECT_EQ(std::string(AsChars(read.GetDataBytes())), stored.Str()) << name;
        } else {
            // Here the bytes count as clear and get a layer of their own, so removing one layer
            // gives back the stored bytes and not kData.
            EXPECT_EQ(readBack(read), stored.Str()) << name;
        }
    }

    // Nothing is encrypted without a state that asks for it, and nothing can be without a
    // handler.
    SecuritySettings none;
    PDFObjectStream plain(kData, FilterType::None);
    // Having nothing to do counts as success: the call returns true and leaves the data untouched.
    ASSERT_TRUE(none.EncryptForSave(plain, 7, 0));
    EXPECT_EQ(std::string(AsChars(plain.GetDataBytes())), kData);
    DocumentSecurity notEncrypted;
    // Taking over a record without encryption must not lead to Keep_Encryption, for which there
    // would be no key.
    none.SetFromFile(notEncrypted);
    EXPECT_EQ(none.GetState(), SecurityState::Not_Set);
}

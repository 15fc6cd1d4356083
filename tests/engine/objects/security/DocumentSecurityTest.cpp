/*
 * Checks how DocumentSecurity reads an Encrypt dictionary, accepts passwords and decides which
 * strings and streams to decipher. The helpers build dictionaries, either with filler values of
 * the right lengths or with values made from real passwords, and the tests then change single
 * entries. Control follows one order: LoadFromEncrypt sets up the handler, a password check
 * supplies the key, and only then can data be ciphered or deciphered. Data meant to be deciphered
 * is first enciphered with the handler under the same object number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Goes into both the values made from passwords and the ID array given to LoadFromEncrypt. The two
// must agree, because the ID is part of what the key is derived from.
const std::string kId = "0123456789abcdef";

// A well-formed Encrypt dictionary of the revision with values of the right lengths (not
// made from a password).
std::unique_ptr<PDFObjectDictionary> BaseEncrypt(int32_t revision)
{
    auto encrypt = std::make_unique<PDFObjectDictionary>();
    // In revision 5 O and U hold a 32-byte hash followed by two 8-byte salts, 48 bytes in all;
    // before that they are 32 bytes.
    const size_t hashed = revision == 5 ? 48 : 32;
    SetName(*encrypt, "Filter", "Standard");
    SetHex(*encrypt, "O", std::string(hashed, 'o'));
    // U is stored as a literal string and O as a hex string, so loading meets both kinds.
    encrypt->Set(CAString("U"), std::make_unique<PDFObjectLiteral>(CAString(std::string(hashed, 'u'))));
    encrypt->Set(CAString("P"), std::make_unique<PDFObjectInt>(-3904));
    encrypt->Set(CAString("R"), std::make_unique<PDFObjectInt>(revision));
    if (revision >= 4) {
        EncryptValues methodOnly;
        methodOnly.cryptFilterMethod = revision == 4 ? "AESV2" : "AESV3";
        // The fixture's dictionary serves only as a source for CF, with the method set to suit the
        // revision. CloneAs gives this dictionary an entry of its own.
        encrypt->Set(CAString("CF"), CloneAs(*EncryptDictionary(methodOnly)->Get("CF")));
        SetName(*encrypt, "StmF", "StdCF");
        SetName(*encrypt, "StrF", "StdCF");
    }
    if (revision == 5) {
        // UE and OE each hold the 32-byte file key in encrypted form, and Perms is one 16-byte AES
        // block.
        SetHex(*encrypt, "UE", std::string(32, 'e'));
        SetHex(*encrypt, "OE", std::string(32, 'f'));
        SetHex(*encrypt, "Perms", std::string(16, 'p'));
    }
    return encrypt;
}

void SetInt(PDFObjectDictionary& dictionary, const char* key, int64_t value)
{
    dictionary.Set(CAString(key), std::make_unique<PDFObjectInt>(value));
}

// An RC4 Encrypt dictionary (revision 3, or 4 with V2 crypt filters) made from passwords.
std::unique_ptr<PDFObjectDictionary> MadeEncrypt(int32_t revision, const std::string& user,
                                                 const std::string& owner, bool encryptMetadata,
                                                 std::string* key = nullptr)
{
    CEncoder_Revision_3 maker;
    CAString u, o;
    // The ID, the permissions of -4 and the metadata flag go into the key, so the dictionary below
    // must carry the same ones or the passwords would not be accepted. The last argument is the
    // key length in bytes, matching the 16 that revisions 3 and 4 take when Length is absent.
    EXPECT_TRUE(maker.Make_O_And_U(user, owner, kId, -4, encryptMetadata, u, o, 16));
    auto encrypt = BaseEncrypt(revision);
    if (revision == 4) {
        // BaseEncrypt names AESV2 for revision 4; the filter is changed in place inside the
        // dictionary's own CF entry.
        auto* standard = ObjectCast<PDFObjectDictionary>(
            ObjectCast<PDFObjectDictionary>(encrypt->Get("CF"))->Get("StdCF"));
        SetName(*standard, "CFM", "V2");
    }
    SetHex(*encrypt, "U", u.Str());
    SetHex(*encrypt, "O", o.Str());
    SetInt(*encrypt, "P", -4);
    // Written only when false, since an absent EncryptMetadata means true.
    if (!encryptMetadata)
        encrypt->Set(CAString("EncryptMetadata"), std::make_unique<PDFObjectBool>(false));
    // The maker still holds the key of its last Make_O_And_U call, which lets a test compare it
    // with the key found from a password.
    if (key)
        *key = maker.Get_Key();
    return encrypt;
}

// One row of the table: change is applied to BaseEncrypt of the given revision, and accepted is
// what LoadFromEncrypt must return.
struct EncryptCase
{
    const char* name;
    int32_t revision;
    std::function<void(PDFObjectDictionary&)> change;
    bool accepted;
    int32_t keyLength = -1; // checked when accepted
};

// Stands for "leave as is" where a callable is required; calling an empty std::function would
// throw.
void NoChange(PDFObjectDictionary&) {}

} // namespace

// Each row alters at most one entry of an otherwise well-formed dictionary, so a refusal can be
// put down to that entry.
TEST(DocumentSecurity, EncryptDictionariesAreCheckedBeforeAHandlerIsMade)
{
    auto setCFM = [](const char* method) {
        return [method](PDFObjectDictionary& e) {
            auto* standard =
                ObjectCast<PDFObjectDictionary>(ObjectCast<PDFObjectDictionary>(e.Get("CF"))->Get("StdCF"));
            SetName(*standard, "CFM", method);
        };
    };
    auto remove = [](const char* key) { return [key](PDFObjectDictionary& e) { e.Detach(key); }; };
    // Replaces the value with a string of exactly the given size, so it can lengthen as well: one
    // accepted row gives a revision 4 dictionary a U of 48 bytes.
    auto shorten = [](const char* key, size_t size) {
        return [key, size](PDFObjectDictionary& e) { SetHex(e, key, std::string(size, 's')); };
    };
    // The refusals sit right at the limits: revisions 1 and 7 lie on either side of the accepted 2
    // to 6, and strings of 31 or 47 bytes are one short. Others have the right key with a value of
    // the wrong type, such as a real P.
    const EncryptCase cases[] = {
        // Key lengths without Length, and from Length.
        {"r2 default", 2, NoChange, true, 5},
        {"r3 default", 3, NoChange, true, 16},
        {"r4 default", 4, NoChange, true, 16},
        {"r5 default", 5, NoChange, true, 32},
        {"length 40", 3, [](PDFObjectDictionary& e) { SetInt(e, "Length", 40); }, true, 5},
        {"r4 rc4 filters", 4, setCFM("V2"), true, 16},
        {"r 6", 5, [](PDFObjectDictionary& e) { SetInt(e, "R", 6); }, true, 32},
        {"u of 48 for r4", 4, shorten("U", 48), true, 16},
        {"unsigned p", 3, [](PDFObjectDictionary& e) { SetInt(e, "P", 4294963392LL); }, true, 16},
        // Refusals.
        {"u of 31", 3, shorten("U", 31), false},
        {"o of 31", 2, shorten("O", 31), false},
        {"r5 u of 32", 5, shorten("U", 32), false},
        {"r5 o of 47", 5, shorten("O", 47), false},
        {"u not a string", 3, [](PDFObjectDictionary& e) { SetInt(e, "U", 1); }, false},
        {"no p", 3, remove("P"), false},
        {"real p", 3,
         [](PDFObjectDictionary& e) { e.Set(CAString("P"), std::make_unique<PDFObjectReal>(-4.0f)); }, false},
        {"no r", 3, remove("R"), false},
        {"r 1", 2, [](PDFObjectDictionary& e) { SetInt(e, "R", 1); }, false},
        {"r 7", 5, [](PDFObjectDictionary& e) { SetInt(e, "R", 7); }, false},
        {"metadata flag not boolean", 3,
         [](PDFObjectDictionary& e) { SetName(e, "EncryptMetadata", "false"); }, false},
        {"length not integer", 3, [](PDFObjectDictionary& e) { SetName(e, "Length", "128"); }, false},
        {"r4 aesv3", 4, setCFM("AESV3"), false},
        {"r4 none", 4, setCFM("None"), false},
        {"r4 without filters", 4, remove("CF"), false},
        {"r5 ue of 31", 5, shorten("UE", 31), false},
        {"r5 no oe", 5, remove("OE"), false},
        {"r5 perms of 12", 5, shorten("Perms", 12), false},
    };
    for (const EncryptCase& c : cases) {
        auto encrypt = BaseEncrypt(c.revision);
        c.change(*encrypt);
        DocumentSecurity security;
        EXPECT_EQ(security.LoadFromEncrypt(*encrypt, IdArray(kId).get()), c.accepted) << c.name;
        // A refused dictionary must leave the object without a handler, not half loaded.
        EXPECT_EQ(security.IsEncrypted(), c.accepted) << c.name;
        if (c.accepted) {
            // Length is in bits and keyLength in bytes: 40 becomes 5. Without Length, revision 2
            // gives 5, revisions 3 and 4 give 16 and revision 5 gives 32.
            EXPECT_EQ(security.GetValues().keyLength, c.keyLength) << c.name;
            // This holds for the unsigned row too: 4294963392 - 4294967296 = -3904, the same 32
            // bits read as a signed number.
            EXPECT_EQ(security.GetPermissions(), -3904) << c.name;
            // The array from IdArray lasted only for the load call, so the ID read here has to be
            // the object's own copy.
            EXPECT_EQ(security.GetValues().id.Str(), kId) << c.name;
        }
    }

    // Without a usable ID the key is made with an empty one, as qpdf and the writers of such
    // files do.
    auto encrypt = MadeEncrypt(3, "", "owner", true);
    // The three unusable forms are no array at all, an empty array, and an array whose first
    // element is an integer.
    PDFObjectArray empty, notString;
    notString.Add(std::make_unique<PDFObjectInt>(1));
    for (const PDFObject* ids :
         {static_cast<const PDFObject*>(nullptr), static_cast<const PDFObject*>(&empty),
          static_cast<const PDFObject*>(&notString)}) {
        DocumentSecurity security;
        ASSERT_TRUE(security.LoadFromEncrypt(*encrypt, ids));
        EXPECT_TRUE(security.GetValues().id.IsEmpty());
        // Loading succeeds, but U was made with kId, so a key derived from an empty ID does not
        // match it even for the right password.
        EXPECT_FALSE(security.CheckUserPassword(""));
    }
    DocumentSecurity security;
    // The same dictionary with its true ID accepts the same password, which shows that the ID
    // alone made the difference above.
    ASSERT_TRUE(security.LoadFromEncrypt(*encrypt, IdArray(kId).get()));
    EXPECT_TRUE(security.CheckUserPassword(""));
}

TEST(DocumentSecurity, PasswordChecksKeepWhatWasAccepted)
{
    // No handler: any password does.
    DocumentSecurity plain;
    EXPECT_TRUE(plain.CheckUserPassword("anything"));
    EXPECT_TRUE(plain.CheckOwnerPassword("anything"));
    // A check that passes because there is nothing to check does not count as owner access.
    EXPECT_FALSE(plain.HasOwnerAccess());
    EXPECT_TRUE(plain.GetKey().IsEmpty());

    // The second round uses one password for both roles, so that the owner check succeeds with a
    // password already kept as the user's.
    for (const bool samePasswords : {false, true}) {
        const std::string user = "user", owner = samePasswords ? "user" : "owner";
        std::string key;
        auto encrypt = MadeEncrypt(3, user, owner, true, &key);
        DocumentSecurity security;
        ASSERT_TRUE(security.LoadFromEncrypt(*encrypt, IdArray(kId).get()));
        // Wrong passwords are tried first, to show that a failed check grants nothing and does not
        // spoil the later good ones.
        EXPECT_FALSE(security.CheckUserPassword("wrong"));
        EXPECT_FALSE(security.CheckOwnerPassword("wrong"));
        EXPECT_FALSE(security.HasOwnerAccess());
        ASSERT_TRUE(security.CheckUserPassword(CAString(user)));
        EXPECT_EQ(security.GetUserPassword().Str(), user);
        EXPECT_EQ(security.GetKey().Str(), key);
        ASSERT_TRUE(security.CheckOwnerPassword(CAString(owner)));
        EXPECT_TRUE(security.HasOwnerAccess());
        // An owner password equal to the user password is not kept a second time.
        EXPECT_EQ(security.GetOwnerPassword().Str(), samePasswords ? "" : owner);
        // The owner password leads to the same file key as the user password, so the key is
        // unchanged by the second check.
        EXPECT_EQ(security.GetKey().Str(), key);
    }
}

TEST(DocumentSecurity, RevisionFivePasswordsArePreparedAndRefusalsAreErrors)
{
    // Values made from passwords as a writer that folded case (Nameprep) stored them.
    CEncoder_Revision_5 maker;
    CAString u, ue, o, oe, perms;
    // The owner and user passwords are both plain ASCII here; the user one is already in the
    // folded form that a case-folding writer would have hashed.
    ASSERT_TRUE(maker.Make_Revision_5_Values("saslprep", "owner", -4, true, u, ue, o, oe, perms));
    auto encrypt = BaseEncrypt(5);
    // Only the four entries that the password checks below work from are replaced; the rest stay
    // as BaseEncrypt made them.
    SetHex(*encrypt, "U", u.Str());
    SetHex(*encrypt, "UE", ue.Str());
    SetHex(*encrypt, "O", o.Str());
    SetHex(*encrypt, "OE", oe.Str());
    DocumentSecurity security;
    ASSERT_TRUE(security.LoadFromEncrypt(*encrypt, IdArray(kId).get()));
    // The extra "!" survives either preparation, so neither form matches.
    EXPECT_FALSE(security.CheckUserPassword("SaSLprep!"));
    // Typed with capitals, a feminine ordinal and a soft hyphen: SASLprep gives "SaSLprep",
    // which is not the password; Nameprep's "saslprep" is.
    ASSERT_TRUE(security.CheckUserPassword("S\xC2\xAASL\xC2\xADprep"));
    // What is kept is the prepared form that matched, not the text as typed.
    EXPECT_EQ(security.GetUserPassword().Str(), "saslprep");
    EXPECT_EQ(security.GetKey().Str(), maker.Get_Key());

    // A password that stringprep refuses is an error, not the empty password.
    RaisedError refused = CatchEngineError([&] {
        // An Arabic letter followed by a Latin one breaks stringprep's rule against mixing writing
        // directions. The literal is in two parts because an "a" directly after \xA7 would be read
        // as another hex digit of the escape.
        security.CheckUserPassword("\xD8\xA7"
                                   "a");
    });
    EXPECT_EQ(refused.code, 10);
    EXPECT_NE(refused.text.find("Password rejected: "), std::string::npos);
    // The byte FF never occurs in UTF-8, so this is refused before it can be compared with
    // anything.
    refused = CatchEngineError([&] { security.CheckOwnerPassword("\xFF"); });
    EXPECT_EQ(refused.code, 10);
    EXPECT_FALSE(security.HasOwnerAccess());

    // The owner password alone gives the key too.
    DocumentSecurity owner;
    // A fresh object that has seen no user password, so the key can come only through the owner's
    // entries.
    ASSERT_TRUE(owner.LoadFromEncrypt(*encrypt, IdArray(kId).get()));
    ASSERT_TRUE(owner.CheckOwnerPassword("owner"));
    EXPECT_TRUE(owner.HasOwnerAccess());
    EXPECT_EQ(owner.GetKey().Str(), maker.Get_Key());
}

TEST(DocumentSecurity, SignatureContentsAndClearDataStayAsRead)
{
    // Builds a revision 4 dictionary with RC4 filters and an empty user password, applies the
    // change before loading, and checks the password so that the handler has its key. A nonzero
    // encryptNumber tells the object which object number the Encrypt dictionary itself has.
    auto open = [&](const std::function<void(PDFObjectDictionary&)>& change, uint32_t encryptNumber = 0,
                    bool encryptMetadata = true) {
        auto changed = MadeEncrypt(4, "", "owner", encryptMetadata);
        change(*changed);
        auto security = std::make_unique<DocumentSecurity>();
        EXPECT_TRUE(security->LoadFromEncrypt(*changed, IdArray(kId).get(), encryptNumber));
        EXPECT_TRUE(security->CheckUserPassword(""));
        return security;
    };
    auto security = open(NoChange);
    // Enciphers a text as if it stood in the given object, generation 0. The cipher key depends on
    // the object number, so DecryptStrings must be given the same number to get the text back.
    auto encrypted = [&](const std::string& text, uint32_t number) {
        CAString out;
        EXPECT_TRUE(security->GetHandler()->Encrypt(text, static_cast<int32_t>(number), 0, out));
        return std::make_unique<PDFObjectHexString>(out);
    };
    auto bytesOf = [](const PDFObject* string) {
        return ObjectCast<PDFObjectHexString>(string)->GetBytes().Str();
    };

    // A signature is a dictionary of Type Sig or DocTimeStamp, or one with ByteRange; only its
    // Contents is exempt. An annotation's Contents is an ordinary text string.
    struct SignatureCase
    {
        const char* name;
        const char* type; // nullptr for none
        bool byteRange;
        bool exempt;
    };
    const SignatureCase cases[] = {{"sig", "Sig", false, true},
                                   {"timestamp", "DocTimeStamp", false, true},
                                   {"byte range", nullptr, true, true},
                                   {"annotation", "Annot", false, false},
                                   {"plain", nullptr, false, false}};
    for (const SignatureCase& c : cases) {
        // The dictionary sits inside an array, so DecryptStrings has to descend through both
        // containers to reach the strings.
        PDFObjectArray outer;
        auto dictionary = std::make_unique<PDFObjectDictionary>();
        if (c.type)
            SetName(*dictionary, "Type", c.type);
        if (c.byteRange)
            dictionary->Set(CAString("ByteRange"), std::make_unique<PDFObjectArray>());
        dictionary->Set(CAString("Contents"), encrypted("contents", 9));
        dictionary->Set(CAString("Name"), encrypted("name", 9));
        outer.Add(std::move(dictionary));
        // Taken before the call below, which changes the strings in place; an exempt Contents must
        // still equal these enciphered bytes.
        const std::string rawContents =
            bytesOf(ObjectCast<PDFObjectDictionary>(outer.At(0))->Get("Contents"));
        ASSERT_TRUE(security->DecryptStrings(outer, 9, 0)) << c.name;
        auto* inner = ObjectCast<PDFObjectDictionary>(outer.At(0));
        // Name is deciphered in each row, signature or not, which shows that the exemption covers
        // Contents alone.
        EXPECT_EQ(bytesOf(inner->Get("Name")), "name") << c.name;
        EXPECT_EQ(bytesOf(inner->Get("Contents")), c.exempt ? rawContents : "contents") << c.name;
    }

    // Number 0 (inside an object stream) and the Encrypt dictionary itself are not decrypted.
    auto inObjectStream = encrypted("x", 0);
    // The string was enciphered under number 0, so deciphering it would give "x" back. Staying
    // equal to raw proves that the cipher was not run.
    const std::string raw = inObjectStream->GetBytes().Str();
    EXPECT_TRUE(security->DecryptStrings(*inObjectStream, 0, 0));
    EXPECT_EQ(inObjectStream->GetBytes().Str(), raw);
    auto withNumber = open(NoChange, 12);
    auto encryptString = encrypted("x", 12);
    const std::string rawEncryptString = encryptString->GetBytes().Str();
    // The number matches the one given to open, so the string is taken as part of the Encrypt
    // dictionary; under another number it would be deciphered.
    EXPECT_TRUE(withNumber->DecryptStrings(*encryptString, 12, 0));
    EXPECT_EQ(encryptString->GetBytes().Str(), rawEncryptString);

    // Identity crypt filters, named or left out: that kind of data is in the clear and never run
    // through the cipher. Embedded files follow EFF when it is there, else StmF.
    struct FilterCase
    {
        const char* name;
        std::function<void(PDFObjectDictionary&)> change;
        bool clearStrings, clearStreams, clearFiles;
    };
    // The flags say what must be in the clear after the change. The third row needs EFF to be read
    // apart from StmF, as files are ciphered while ordinary streams are not; the last row is the
    // reverse.
    const FilterCase filterCases[] = {
        {"named identity",
         [](PDFObjectDictionary& e) {
             SetName(e, "StrF", "Identity");
             SetName(e, "StmF", "Identity");
         },
         true, true, true},
        {"left out",
         [](PDFObjectDictionary& e) {
             e.Detach("StrF");
             e.Detach("StmF");
         },
         true, true, true},
        {"only files ciphered",
         [](PDFObjectDictionary& e) {
             e.Detach("StrF");
             e.Detach("StmF");
             SetName(e, "EFF", "StdCF");
         },
         true, true, false},
        {"files in the clear", [](PDFObjectDictionary& e) { SetName(e, "EFF", "Identity"); }, false, false,
         true},
    };
    for (const FilterCase& c : filterCases) {
        SCOPED_TRACE(c.name);
        auto filtered = open(c.change);
        const auto ciphered = [&](const std::string& text, uint32_t number) {
            CAString out;
            EXPECT_TRUE(filtered->GetHandler()->Encrypt(text, static_cast<int32_t>(number), 0, out));
            return out.Str();
        };
        // Data of a clear kind goes in as plain text and must come out untouched, while the other
        // kind goes in enciphered. The expected text is therefore the same in both cases, and
        // running the cipher wrongly or skipping it would spoil it.
        PDFObjectLiteral string(
            CAString(c.clearStrings ? std::string("in the clear") : ciphered("in the clear", 5)));
        EXPECT_TRUE(filtered->DecryptStrings(string, 5, 0));
        EXPECT_EQ(string.GetBytes().Str(), "in the clear");
        PDFObjectStream stream(c.clearStreams ? std::string("BT ET") : ciphered("BT ET", 6),
                               FilterType::None);
        // DecryptStreamData takes no number, so the stream itself must carry the 6 it was
        // enciphered under.
        stream.SetObjectNumber(6, 0);
        EXPECT_TRUE(filtered->DecryptStreamData(stream));
        EXPECT_EQ(std::string(AsChars(stream.GetDataBytes())), "BT ET");
        // The state becomes Decrypted for streams in the clear as well, so it means that the data
        // is ready to read, not that a cipher was run.
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Decrypted);
        PDFObjectStream file(c.clearFiles ? std::string("attached") : ciphered("attached", 7),
                             FilterType::None);
        // The Type entry is what makes this stream follow the filter for embedded files instead of
        // StmF.
        SetName(file.GetDictionary(), "Type", "EmbeddedFile");
        file.SetObjectNumber(7, 0);
        EXPECT_TRUE(filtered->DecryptStreamData(file));
        EXPECT_EQ(std::string(AsChars(file.GetDataBytes())), "attached");
    }

    // EncryptMetadata false: the metadata stream is in the clear, other streams are not.
    auto clearMetadata = open(NoChange, 0, false);
    PDFObjectStream metadata(std::string("<x:xmpmeta/>"), FilterType::None);
    // With the flag false, this Type is what keeps the plain bytes from being run through the
    // cipher.
    SetName(metadata.GetDictionary(), "Type", "Metadata");
    EXPECT_TRUE(clearMetadata->DecryptStreamData(metadata));
    EXPECT_EQ(std::string(AsChars(metadata.GetDataBytes())), "<x:xmpmeta/>");
    CAString content;
    // The counterpart to the metadata stream: ordinary content is enciphered under number 4, set
    // on the stream below, and must still be deciphered with the flag off.
    ASSERT_TRUE(clearMetadata->GetHandler()->Encrypt("q Q", 4, 0, content));
    PDFObjectStream stream(content.Str(), FilterType::None);
    stream.SetObjectNumber(4, 0);
    EXPECT_TRUE(clearMetadata->DecryptStreamData(stream));
    EXPECT_EQ(std::string(AsChars(stream.GetDataBytes())), "q Q");
}

// The security records against real files: encrypted files of the corpus and of qpdf opened
// through DocumentSecurity, and files encrypted through SecuritySettings read by qpdf and read
// back here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/EncryptFixtures.h"
#include "tests/support/EncryptedCorpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The record of a file that qpdf opens with the password, filled from what qpdf shows.
std::unique_ptr<DocumentSecurity> LoadSecurity(const QpdfPeek& peek, bool* accepted = nullptr)
{
    auto values = peek.Encrypt();
    EXPECT_TRUE(values) << "no Encrypt dictionary";
    // Callers dereference the result at once, so a missing Encrypt dictionary yields a record with
    // nothing loaded instead of null; the expectation above has already failed the test.
    auto security = std::make_unique<DocumentSecurity>();
    if (!values)
        return security;
    auto encrypt = EncryptDictionary(*values);
    // A file without an identifier is passed on as a null array, not as an array of empty strings.
    std::unique_ptr<PDFObjectArray> ids = values->id.empty() ? nullptr : IdArray(values->id);
    const bool loaded = security->LoadFromEncrypt(*encrypt, ids.get());
    // With the out-parameter the caller judges the outcome of the load; without it a refusal fails
    // the test here.
    if (accepted)
        *accepted = loaded;
    else
        EXPECT_TRUE(loaded);
    return security;
}

// The stream's bytes as they lie in the file, decrypted through the record.
std::string DecryptedStreamData(const QpdfPeek& peek, DocumentSecurity& security, int object)
{
    auto raw = peek.RawStream(object);
    EXPECT_TRUE(raw) << object;
    if (!raw)
        return {};
    // The bytes go in as stored and nothing is unfiltered here, so a compressed stream comes out
    // of this function decrypted but still compressed. The test of files encrypted here therefore
    // passes object 4 through Inflated.
    PDFObjectStream stream(*raw, FilterType::None);
    // Up to revision 4 the object number is hashed into the key of each object, so it must be the
    // number the stream has in the file. The generation is taken as 0.
    stream.SetObjectNumber(static_cast<uint32_t>(object), 0);
    // The type tells a metadata stream, which may be stored in the clear.
    if (std::string type = TokenValue(peek.ObjectText(object), "Type"); !type.empty())
        SetName(stream.GetDictionary(), "Type", type);
    // Decryption replaces the data inside the stream object, which is why the result is read from
    // the stream and not from raw.
    EXPECT_TRUE(security.DecryptStreamData(stream)) << object;
    return std::string(AsChars(stream.GetDataBytes()));
}

// The strings of the object's outer dictionary as they lie in the file, decrypted through the
// record, by key.
std::map<std::string, std::string> DecryptedStrings(const QpdfPeek& peek, DocumentSecurity& security,
                                                    int object)
{
    PDFObjectDictionary dictionary;
    // Hex strings can hold arbitrary ciphertext bytes, and the keys are kept so that the result
    // can be compared entry by entry.
    for (const auto& [key, bytes] : TopLevelStrings(peek.RawObjectText(object)))
        SetHex(dictionary, key.c_str(), bytes);
    EXPECT_TRUE(security.DecryptStrings(dictionary, static_cast<uint32_t>(object), 0));
    std::map<std::string, std::string> strings;
    // The cast is dereferenced unchecked: it relies on the values having been put in by SetHex and
    // on decryption changing their bytes but not their type.
    for (const auto& [key, value] : dictionary)
        strings[key.Str()] = ObjectCast<PDFObjectHexString>(value.get())->GetBytes().Str();
    return strings;
}

// The reference side of the comparison: ObjectText shows the object as qpdf decrypts it, where
// DecryptedStrings starts from RawObjectText. Putting the pairs into a map makes the order of the
// entries irrelevant.
std::map<std::string, std::string> QpdfStrings(const QpdfPeek& peek, int object)
{
    auto strings = TopLevelStrings(peek.ObjectText(object));
    return {strings.begin(), strings.end()};
}

// The first page's content streams and the Info strings (when Info lies outside an object
// stream) decrypt here as qpdf decrypts them; at least one of the two is there to compare.
void ExpectDecryptsLikeQpdf(const QpdfPeek& peek, DocumentSecurity& security)
{
    std::vector<int> contents = peek.FirstPageContents();
    for (int object : contents)
        EXPECT_EQ(DecryptedStreamData(peek, security, object), peek.DecryptedStream(object)) << object;
    std::string info = TokenValue(peek.Trailer(), "Info");
    // The test for an empty Info value has to come first, because std::stoi throws when it finds
    // no digits. The object number is read from the leading digits of the value.
    const bool infoCompared = !info.empty() && !peek.RawObjectText(std::stoi(info)).empty();
    if (infoCompared) {
        EXPECT_EQ(DecryptedStrings(peek, security, std::stoi(info)), QpdfStrings(peek, std::stoi(info)));
    }
    // Without this a file with neither page contents nor a reachable Info would pass although no
    // byte had been compared.
    EXPECT_TRUE(!contents.empty() || infoCompared) << "nothing decrypted to compare";
}

// One parameter is one corpus file, so a failure names the file and the other files still run.
class SecurityRecordCorpusFile : public testing::TestWithParam<EncryptedCorpusEntry>
{
};

} // namespace

// qpdf's file key is the reference. The record has to derive the same key from the user password,
// decrypt like qpdf, and reach that key again from the owner password alone.
TEST_P(SecurityRecordCorpusFile, OpensThroughTheSecurityRecordWithEachPassword)
{
    const EncryptedCorpusEntry& c = GetParam();
    // The user password is dereferenced unchecked, so an entry of this suite must carry one, even
    // if it is empty; the owner password may be absent and is tested for below.
    QpdfPeek peek(c.Path(), *c.user);
    const std::string qpdfKey = peek.Key();
    ASSERT_FALSE(qpdfKey.empty());

    auto security = LoadSecurity(peek);
    ASSERT_TRUE(security->IsEncrypted());
    // The wrong password is tried on the same record before the right one, so a refused attempt
    // must leave the record able to accept the next password.
    EXPECT_FALSE(security->CheckUserPassword(CAString(*c.user + "-wrong")));
    ASSERT_TRUE(security->CheckUserPassword(CAString(*c.user)));
    EXPECT_EQ(security->GetKey().Str(), qpdfKey);
    ExpectDecryptsLikeQpdf(peek, *security);

    // The owner password alone opens the file as well, whatever the revision.
    if (c.owner && (!c.owner->empty() || c.user->empty())) {
        // A fresh record is used because the first one already holds the key from the user
        // password, which would hide a failing owner check. An empty owner password beside a
        // non-empty user password does not reach this point.
        auto asOwner = LoadSecurity(peek);
        ASSERT_TRUE(asOwner->CheckOwnerPassword(CAString(*c.owner)));
        EXPECT_TRUE(asOwner->HasOwnerAccess());
        EXPECT_EQ(asOwner->GetKey().Str(), qpdfKey);
    }
}

// TestName supplies the suffix of each test name, which googletest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Corpus, SecurityRecordCorpusFile,
    testing::ValuesIn(EncryptedCorpusFiles({"enc-r2", "enc-r3", "enc-r4", "enc-r5", "enc-r6"})),
    [](const testing::TestParamInfo<EncryptedCorpusEntry>& info) { return info.param.TestName(); });

namespace {

const std::string kContent = "BT /F1 24 Tf 72 700 Td (Attack at dawn) Tj ET\n";
const std::string kTitle = "Secret title";
// These 62 bytes fill three blocks of 16 and 14 bytes of a fourth, so both the chaining between
// blocks and the padding of a partial block are exercised.
const std::string kSubject = "A subject long enough to fill more than two AES blocks of text";
// The length is given because the text contains a zero byte: 4 header bytes and 15 of text make
// 19, while a plain literal would end after the third byte.
const std::string kSignature = std::string("\x30\x82\x01\x00signature bytes", 19);
const std::string kMetadata = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";

// Title and Subject are pasted into literal strings without escaping, so the two constants must
// not contain backslashes or unbalanced parentheses.
std::string PlainSample()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", kContent);
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(6, "<< /Title (" + kTitle + ") /Subject (" + kSubject + ") >>");
    return pdf.Build("/Root 1 0 R /Info 6 0 R");
}

// One run of qpdf: the passwords and options go onto its command line, and name becomes the suffix
// of the test name. The cases fill the fields by position, so their order matters.
struct QpdfR5
{
    std::string name;
    std::string user, owner;
    std::vector<std::string> options;
    // 6: PDF 2.0's hardened password hash, qpdf's default for 256-bit keys.
    int32_t revision = 5;
};

// googletest finds this overload by argument lookup and shows the case name in its messages
// instead of a dump of the bytes.
void PrintTo(const QpdfR5& c, std::ostream* out)
{
    *out << c.name;
}

class QpdfRevisionFiveFile : public testing::TestWithParam<QpdfR5>
{
};

} // namespace

// qpdf encrypts the plain sample and the record opens the result. The decrypted data is compared
// with the constants that went into the sample, not merely with qpdf's own reading.
TEST_P(QpdfRevisionFiveFile, OpensWithTheUserAndTheOwnerPassword)
{
    const QpdfR5& c = GetParam();
    ScratchFolder folder("security");
    const std::string plain = folder / "plain.pdf", encrypted = folder / "r5.pdf";
    WriteFile(plain, PlainSample());
    // Preserving the stream data leaves the page content uncompressed, so its decrypted bytes can
    // equal kContent directly. Disabling object streams keeps Info a separate object whose raw
    // strings can be read.
    std::vector<std::string> arguments{
        "qpdf", "--object-streams=disable", "--stream-data=preserve", "--encrypt", c.user, c.owner, "256"};
    if (c.revision == 5)
        arguments.push_back("--force-R5");
    // The extra options belong to the encryption group, so they must be added before the "--" that
    // closes it.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--", plain, encrypted});
    ASSERT_EQ(RunProcess(arguments).exitCode, 0);

    QpdfPeek peek(encrypted, c.user);
    // This guards the case itself: a file written with the other revision would otherwise be
    // tested under the wrong name.
    ASSERT_EQ(peek.Encrypt()->r, c.revision);
    auto security = LoadSecurity(peek);
    EXPECT_FALSE(security->CheckUserPassword(CAString(c.owner + "x")));
    ASSERT_TRUE(security->CheckUserPassword(CAString(c.user)));
    EXPECT_EQ(security->GetKey().Str(), peek.Key());
    // qpdf numbers the objects it writes anew.
    const std::vector<int> contents = peek.FirstPageContents();
    // The stream is taken as contents[0] below, so the test stops here unless there is exactly
    // one.
    ASSERT_EQ(contents.size(), 1u);
    const int info = std::stoi(TokenValue(peek.Trailer(), "Info"));
    EXPECT_EQ(DecryptedStreamData(peek, *security, contents[0]), kContent);
    EXPECT_EQ(DecryptedStrings(peek, *security, info),
              (std::map<std::string, std::string>{{"Subject", kSubject}, {"Title", kTitle}}));

    auto asOwner = LoadSecurity(peek);
    // A second record starts without a key, so what follows depends on the owner password alone.
    EXPECT_FALSE(asOwner->CheckOwnerPassword(CAString(c.owner + "x")));
    ASSERT_TRUE(asOwner->CheckOwnerPassword(CAString(c.owner)));
    EXPECT_EQ(asOwner->GetKey().Str(), peek.Key());
    EXPECT_EQ(DecryptedStreamData(peek, *asOwner, contents[0]), kContent);
}

// The non-ASCII passwords are given as UTF-8 in composed form. The sample has no metadata stream,
// so ClearMetadata shows that the file opens and its other data decrypts with that option set.
INSTANTIATE_TEST_SUITE_P(
    Qpdf, QpdfRevisionFiveFile,
    testing::Values(QpdfR5{"Plain", "user", "owner", {}}, QpdfR5{"EmptyUser", "", "owner", {}},
                    // SASLprep keeps capitals: a password folded to lower case would not open these.
                    QpdfR5{"Capitals", "Secret", "OWNER", {}},
                    QpdfR5{"NonAscii", "p\xC3\xA4sswort", "\xC3\x96wner", {}},
                    QpdfR5{"ClearMetadata", "user", "owner", {"--cleartext-metadata"}},
                    QpdfR5{"Revision6", "user", "owner", {}, 6},
                    QpdfR5{"Revision6EmptyUser", "", "owner", {}, 6},
                    QpdfR5{"Revision6NonAscii", "p\xC3\xA4sswort", "\xC3\x96wner", {}, 6}),
    [](const testing::TestParamInfo<QpdfR5>& info) { return info.param.name; });

// Files encrypted here with new passwords, read by qpdf and read back through the record.
namespace {

// One set of arguments for SetPasswords. The cases are initialised by position and leave out
// trailing fields, so a new field belongs at the end.
struct OwnEncryption
{
    std::string name;
    int32_t revision;
    // Counted in bytes: 5 stands for 40 bits, 16 for 128 and 32 for 256.
    int32_t keyLength;
    bool encryptMetadata = true;
    std::string user = "user";
    std::string owner = "owner";
};

void PrintTo(const OwnEncryption& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsEncryptedFile : public testing::TestWithParam<OwnEncryption>
{
};

const std::string kId = "\x8a\x01\x7f\x00 file identifier";

// The sample document as objects: a catalog with a signature dictionary and a metadata stream,
// a page whose content is held decoded in memory, an Info dictionary with two strings.
std::map<int, std::unique_ptr<PDFObject>> SampleObjects()
{
    std::map<int, std::unique_ptr<PDFObject>> objects;
    auto object = [](const std::string& text) -> std::unique_ptr<PDFObject> {
        // Dictionaries built by hand: the tests have no reader.
        auto dictionary = std::make_unique<PDFObjectDictionary>();
        // The text is read as pairs of words, so neither a key nor a value may contain a space. A
        // value ending in R is a reference: "Pages 2R" becomes a reference to object 2, generation
        // 0. A name ending in a capital R would be taken for one too, and std::stoul would throw.
        std::istringstream entries(text);
        for (std::string key, value; entries >> key >> value;) {
            if (value.back() == 'R')
                dictionary->Set(CAString(key), std::make_unique<PDFObjectReference>(
                                                   std::stoul(value.substr(0, value.size() - 1)), 0));
            else
                SetName(*dictionary, key.c_str(), value);
        }
        return dictionary;
    };
    // The signature and the metadata hang from the catalog, so both can be reached from the Root
    // of the file.
    objects[1] = object("Type /Catalog Pages 2R Sig 7R Metadata 8R");
    auto pages = object("Type /Pages");
    auto kids = std::make_unique<PDFObjectArray>();
    kids->Add(std::make_unique<PDFObjectReference>(3, 0));
    // The lambda returns the base type but creates nothing except dictionaries, which is what
    // makes this downcast and the later ones valid.
    static_cast<PDFObjectDictionary&>(*pages).Set(CAString("Kids"), std::move(kids));
    static_cast<PDFObjectDictionary&>(*pages).Set(CAString("Count"), std::make_unique<PDFObjectInt>(1));
    objects[2] = std::move(pages);
    objects[3] = object("Type /Page Parent 2R Contents 4R Resources 5R");
    auto content = std::make_unique<PDFObjectStream>();
    content->SetData(kContent);
    // The Decoded state makes the settings compress the content before encrypting it, so the file
    // holds it in Flate form.
    content->SetDataState(StreamDataState::Decoded);
    objects[4] = std::move(content);
    auto resources = std::make_unique<PDFObjectDictionary>();
    auto fonts = std::make_unique<PDFObjectDictionary>();
    fonts->Set(CAString("F1"), object("Type /Font Subtype /Type1 BaseFont /Helvetica"));
    resources->Set(CAString("Font"), std::move(fonts));
    objects[5] = std::move(resources);
    auto info = std::make_unique<PDFObjectDictionary>();
    info->Set(CAString("Title"), std::make_unique<PDFObjectLiteral>(CAString(kTitle)));
    // Title is a literal string and Subject a hex string, so both string types pass through
    // encryption and writing.
    SetHex(*info, "Subject", kSubject);
    objects[6] = std::move(info);
    auto signature = object("Type /Sig Filter /Adobe.PPKLite");
    SetHex(static_cast<PDFObjectDictionary&>(*signature), "Contents", kSignature);
    static_cast<PDFObjectDictionary&>(*signature)
        .Set(CAString("Name"), std::make_unique<PDFObjectLiteral>(CAString("Signer")));
    objects[7] = std::move(signature);
    // Unlike the page content, this stream is not marked as decoded and stays uncompressed, so its
    // bytes can be compared with kMetadata without inflating.
    auto metadata = std::make_unique<PDFObjectStream>(kMetadata, FilterType::None);
    SetName(metadata->GetDictionary(), "Type", "Metadata");
    SetName(metadata->GetDictionary(), "Subtype", "XML");
    objects[8] = std::move(metadata);
    return objects;
}

// The sample written as the settings encrypt it, with their Encrypt dictionary as object 9.
std::string EncryptedSample(SecuritySettings& settings)
{
    PdfBuilder pdf;
    for (auto& [number, object] : SampleObjects()) {
        // Encryption changes the object it is given, so it works on a clone. The clone has to keep
        // the stream's data state, or object 4 would not be compressed.
        auto copy = object->Clone();
        // The number used for encryption must be the one the object is written under, since
        // readers derive the object's key from it up to revision 4.
        EXPECT_TRUE(settings.EncryptForSave(*copy, static_cast<uint32_t>(number), 0)) << number;
        pdf.SetObject(number, WrittenForm(*copy));
    }
    // The Encrypt dictionary does not go through EncryptForSave: a reader needs its values in the
    // clear before it can have a key.
    auto encrypt = settings.MakeEncryptDictionary();
    pdf.SetObject(9, WrittenForm(*encrypt));
    // The first identifier enters the key derivation up to revision 4, so it must be the same kId
    // that was given to SetPasswords.
    return pdf.Build("/Root 1 0 R /Info 6 0 R /Encrypt 9 0 R /ID [" + HexString(kId) + HexString(kId) + "]");
}

std::string Inflated(const std::string& data)
{
    std::string out;
    EXPECT_EQ(FlateDecode(AsBytes(data), out, 1 << 20), FlateStatus::Ok);
    return out;
}

} // namespace

// The same file is read twice, by qpdf and by the project's own record. Agreement between writer
// and record alone would not reveal an error they share.
TEST_P(SettingsEncryptedFile, ReadsBackInQpdfAndHere)
{
    const OwnEncryption& c = GetParam();
    SecuritySettings settings;
    settings.SetPasswords(CAString(c.user), CAString(c.owner), CAString(kId), -3904, c.encryptMetadata,
                          c.keyLength, c.revision);
    ASSERT_EQ(settings.GetState(), SecurityState::New_Encryption);
    ScratchFolder folder("security");
    const std::string path = folder / "own.pdf";
    WriteFile(path, EncryptedSample(settings));

    EXPECT_EQ(RunProcess({"qpdf", "--password=" + c.user, "--check", path}).exitCode, 0);
    if (!c.user.empty()) {
        // qpdf exits with 2 for errors and 3 for mere warnings, so the exact value tells a refused
        // password from a file with small defects.
        EXPECT_EQ(RunProcess({"qpdf", "--password=wrong", "--check", path}).exitCode, 2);
    }
    QpdfPeek asUser(path, c.user);
    EXPECT_EQ(asUser.Key(), settings.GetKey().Str());
    // qpdf both decrypts and inflates here, which also proves that the Filter entry matches the
    // stored data.
    EXPECT_EQ(asUser.Run({"--show-object=4", "--filtered-stream-data"}), kContent);
    EXPECT_EQ(asUser.DecryptedStream(8), kMetadata);
    EXPECT_EQ(QpdfStrings(asUser, 6),
              (std::map<std::string, std::string>{{"Subject", kSubject}, {"Title", kTitle}}));
    std::string ownerReport = QpdfPeek(path, c.owner).Run({"--show-encryption"});
    EXPECT_NE(ownerReport.find("Supplied password is owner password"), std::string::npos);
    // The signature's Contents lies in the clear in the file; its other strings do not.
    auto signatureStrings = TopLevelStrings(asUser.RawObjectText(7));
    std::map<std::string, std::string> rawSignature(signatureStrings.begin(), signatureStrings.end());
    EXPECT_EQ(rawSignature["Contents"], kSignature);
    EXPECT_NE(rawSignature["Name"], "Signer");
    EXPECT_EQ(StringValue(asUser.ObjectText(7), "Name"), "Signer");
    // So does the metadata stream when EncryptMetadata is false.
    EXPECT_EQ(*asUser.RawStream(8) == kMetadata, !c.encryptMetadata);

    // Read back here with either password.
    for (const bool owner : {false, true}) {
        // Each password gets its own record, so the second pass cannot succeed with the key found
        // by the first.
        auto security = LoadSecurity(asUser);
        ASSERT_TRUE(owner ? security->CheckOwnerPassword(CAString(c.owner))
                          : security->CheckUserPassword(CAString(c.user)));
        EXPECT_EQ(security->GetKey(), settings.GetKey());
        EXPECT_EQ(Inflated(DecryptedStreamData(asUser, *security, 4)), kContent);
        // This holds for clear metadata as well: DecryptedStreamData copies the Type entry, by
        // which the record knows to leave such a stream alone.
        EXPECT_EQ(DecryptedStreamData(asUser, *security, 8), kMetadata);
        EXPECT_EQ(DecryptedStrings(asUser, *security, 6),
                  (std::map<std::string, std::string>{{"Subject", kSubject}, {"Title", kTitle}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Own, SettingsEncryptedFile,
    testing::Values(OwnEncryption{"Rc4_40", 2, 5}, OwnEncryption{"Rc4_128", 3, 16},
                    OwnEncryption{"Aes_128", 4, 16}, OwnEncryption{"Aes_128_ClearMetadata", 4, 16, false},
                    OwnEncryption{"Aes_256", 5, 32}, OwnEncryption{"Aes_256_ClearMetadata", 5, 32, false},
                    OwnEncryption{"Aes_256_NonAscii", 5, 32, true, "p\xC3\xA4sswort", "\xC3\x96wner"},
                    OwnEncryption{"Aes_256_EmptyUser", 5, 32, true, ""},
                    OwnEncryption{"Aes_256_Revision6", 6, 32},
                    OwnEncryption{"Aes_256_Revision6_NonAscii", 6, 32, true, "p\xC3\xA4sswort",
                                  "\xC3\x96wner"}),
    [](const testing::TestParamInfo<OwnEncryption>& info) { return info.param.name; });

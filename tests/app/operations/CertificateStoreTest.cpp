// The digital-ID store on a data folder of the test's own: its files read back and damaged ones
// skipped, private folders and files, new self-signed IDs read by openssl, PKCS#12 files made and
// imported, and IDs taken from the store signing a document that pdfsig then checks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "app/operations/core/CertificateStore.h"
#include "app/operations/core/CountryList.h"
#include "engine/interactive/signatures/DocumentSigning.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Every test keeps its data folder in a scratch folder of its own.
class CertificateStoreTest : public ::testing::Test
{
protected:
    fs::path Certificates() const { return m_data / "Ostvik" / "Certificates"; }
    fs::path SystemStore() const { return m_data / "Ostvik" / "MY"; }

    ScratchFolder m_data{"certificate-store"};
    ScratchFolder m_files{"certificate-files"};
    ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_data.Path().string()};
};

CertificateInfo Info(const char* name, int bits = 1024, int days = 30)
{
    CertificateInfo info;
    info.numbers[CertificateInfo::kKeyBits] = bits;
    info.numbers[CertsManager::kValidityDays] = days;
    info.texts[CertsManager::kCommonName] = CUString::FromUtf8(name);
    return info;
}

std::string Der(X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(std::max(length, 0)));
    OPENSSL_free(der);
    return bytes;
}

unsigned Mode(const fs::path& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFF;
}

std::vector<fs::path> FilesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        files.push_back(entry.path());
    return files;
}

std::string LengthField(size_t length)
{
    std::string field = std::to_string(length);
    field.resize(Store::kLengthFieldSize, ' ');
    return field;
}

// What openssl says of a certificate.
std::string OpensslText(X509* certificate, const fs::path& folder)
{
    const fs::path path = folder / "certificate.der";
    WriteFile(path, Der(certificate));
    const ProcessResult result = RunProcess({"openssl", "x509", "-inform", "DER", "-in", path.string(),
                                             "-noout", "-subject", "-issuer", "-serial", "-dates", "-text"},
                                            60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

std::string LineAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find("\n" + label);
    if (at == std::string::npos)
        return text.rfind(label, 0) == 0 ? text.substr(label.size(), text.find('\n') - label.size()) : "";
    const size_t begin = at + 1 + label.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

std::time_t OpensslDate(const std::string& text)
{
    std::tm parts{};
    EXPECT_NE(::strptime(text.c_str(), "%b %d %H:%M:%S %Y", &parts), nullptr) << text;
    return ::timegm(&parts);
}

// A test authority and an ID it issued (CN "Test Signer"), in a PKCS#12 file of today's ciphers
// and one of the legacy ciphers, and a file of the certificate alone; made once per process.
struct IssuedIds
{
    ScratchFolder folder{"issued-ids"};
    fs::path modern;
    fs::path legacy;
    fs::path noKey;
    fs::path notP12;
    std::string error;
};

const IssuedIds& Issued()
{
    static IssuedIds made;
    static const bool done = [] {
        auto p = [&](const char* name) { return (made.folder / name).string(); };
        std::string& e = made.error;
        const std::string pass = std::string("pass:") + kIdPassword;
        RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out",
                    p("ca.pem"), "-days", "3", "-subj", "/CN=Zelk Test Authority"},
                   e);
        RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("id.key"), "-out", p("id.csr"),
                    "-subj", "/CN=Test Signer/O=Zelk Tests"},
                   e);
        RunOpenssl({"x509", "-req", "-in", p("id.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                    "-CAcreateserial", "-days", "3", "-out", p("id.pem")},
                   e);
        RunOpenssl({"pkcs12", "-export", "-inkey", p("id.key"), "-in", p("id.pem"), "-passout", pass, "-out",
                    p("id.p12")},
                   e);
        RunOpenssl({"pkcs12", "-export", "-legacy", "-inkey", p("id.key"), "-in", p("id.pem"), "-passout",
                    pass, "-out", p("legacy.p12")},
                   e);
        RunOpenssl(
            {"pkcs12", "-export", "-nokeys", "-in", p("id.pem"), "-passout", pass, "-out", p("nokey.p12")},
            e);
        WriteFile(made.folder / "not.p12", "%PDF-1.4\nno digital ID\n");
        made.modern = p("id.p12");
        made.legacy = p("legacy.p12");
        made.noKey = p("nokey.p12");
        made.notP12 = p("not.p12");
        return true;
    }();
    (void)done;
    return made;
}

} // namespace

// A saved ID reads back whole: the same certificate and key, the length field the certificate's
// length in digits then blanks; the folder is the user's alone, the file too.
TEST_F(CertificateStoreTest, AnIdReadsBackFromItsFile)
{
    const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(Info("Round Trip"));
    ASSERT_TRUE(made);
    const fs::path path = m_files / "one.certificate";
    ASSERT_TRUE(Store::SaveToFile(*made, path.string()));
    EXPECT_FALSE(Store::SaveToFile(*made, path.string())) << "an existing file is never overwritten";

    const std::string bytes = ReadFile(path);
    const std::string der = Der(made->GetCertificate());
    EXPECT_EQ(bytes.substr(0, 11), LengthField(der.size()));
    EXPECT_EQ(LengthField(1234), "1234       ");
    EXPECT_EQ(bytes.substr(11, der.size()), der);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(FilesOf(m_files.Path()).size(), 1u) << "nothing is left beside the file";

    const std::unique_ptr<Store::Certificate> read = Store::LoadFromFile(path.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(Der(read->GetCertificate()), der);
    EXPECT_EQ(EVP_PKEY_eq(read->GetKey(), made->GetKey()), 1);

    // Added to a store, the ID gets a file of its own in the private folder, and a new store
    // lists it.
    {
        Store store;
        EXPECT_EQ(store.GetCount(), 0);
        EXPECT_TRUE(
            store.Add(std::make_unique<Store::Certificate>(made->GetCertificate(), made->GetKey()), false));
    }
    EXPECT_EQ(Mode(Certificates()), 0700u);
    const std::vector<fs::path> files = FilesOf(Certificates());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".certificate");
    EXPECT_EQ(Mode(files[0]), 0600u);
    Store again;
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again.GetName(0).ToUtf8(), "Round Trip");
    EXPECT_EQ(again.GetIssuerLine(0), "/CN=Round Trip");
    EXPECT_EQ(again.GetIssuerLine(1), std::nullopt);
    EXPECT_EQ(again.GetAt(1), nullptr);
    EXPECT_EQ(again.GetName(-1).ToUtf8(), "");
    const std::vector<uint8_t> stored = again.GetCertificateDer(0);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), der);
}

// Damaged files are not loaded, each for its own reason; a good file beside them is.
TEST_F(CertificateStoreTest, DamagedFilesAreSkipped)
{
    const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(Info("Good One"));
    ASSERT_TRUE(made);
    fs::create_directories(Certificates());
    const fs::path good = Certificates() / "good.certificate";
    ASSERT_TRUE(Store::SaveToFile(*made, good.string()));
    const std::string bytes = ReadFile(good);
    const std::string der = Der(made->GetCertificate());
    const std::string key = bytes.substr(11 + der.size());

    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"ten bytes", bytes.substr(0, 10)},
        {"length zero", LengthField(0) + der + key},
        {"length past the end", LengthField(der.size() + key.size() + 1) + der + key},
        {"length not a number", std::string("abc        ") + der + key},
        {"digits after a blank", std::string("12 4       ") + der + key},
        {"bad certificate", LengthField(der.size()) + std::string(der.size(), 'x') + key},
        {"bad key", LengthField(der.size()) + der + "not a key"},
        {"no key", LengthField(der.size()) + der},
        {"short certificate", LengthField(der.size() - 1) + der + key},
    };
    for (const auto& one : cases) {
        const fs::path path = Certificates() / (std::string(one.name) + ".certificate");
        WriteFile(path, one.bytes);
        EXPECT_EQ(Store::LoadFromFile(path.string()), nullptr) << one.name;
    }
    WriteFile(Certificates() / "other.txt", bytes);

    Store store;
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(Der(store.GetAt(0)->GetCertificate()), der);
}

// A certificates folder that is a link is neither read nor written: a new ID stays in memory
// and its creation answers false. A "MY" folder that is a link does not stop the ID's own file.
TEST_F(CertificateStoreTest, LinkedFoldersAreRefused)
{
    const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(Info("Elsewhere"));
    ASSERT_TRUE(made);
    const fs::path elsewhere = m_files / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_TRUE(Store::SaveToFile(*made, (elsewhere / "planted.certificate").string()));
    fs::create_directories(Certificates().parent_path());
    fs::create_directory_symlink(elsewhere, Certificates());

    CertsManager manager;
    EXPECT_EQ(manager.GetStore().GetCount(), 0);
    EXPECT_FALSE(manager.CreateInSystemStore(Info("Kept In Memory")));
    EXPECT_EQ(manager.GetStore().GetCount(), 1);
    EXPECT_EQ(manager.GetStore().GetName(0).ToUtf8(), "Kept In Memory");
    EXPECT_EQ(FilesOf(elsewhere).size(), 1u);

    fs::remove(Certificates());
    fs::create_directory_symlink(elsewhere, SystemStore());
    EXPECT_TRUE(manager.CreateInSystemStore(Info("File Anyway")));
    EXPECT_EQ(FilesOf(Certificates()).size(), 1u);
    EXPECT_EQ(FilesOf(elsewhere).size(), 1u);
}

// A certificates folder that belongs to another user is neither read nor written either (the
// test needs to give a folder away, which only the superuser may).
TEST_F(CertificateStoreTest, AFolderOfAnotherUserIsRefused)
{
    const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(Info("Theirs"));
    ASSERT_TRUE(made);
    fs::create_directories(Certificates());
    ASSERT_TRUE(Store::SaveToFile(*made, (Certificates() / "theirs.certificate").string()));
    if (::chown(Certificates().c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "a folder cannot be given to another user here";
    CertsManager manager;
    EXPECT_EQ(manager.GetStore().GetCount(), 0);
    EXPECT_FALSE(manager.CreateInSystemStore(Info("Mine")));
    EXPECT_EQ(manager.GetStore().GetCount(), 1);
    EXPECT_EQ(FilesOf(Certificates()).size(), 1u);
}

// The "MY" folder gets the certificate alone, named by its SHA-256 fingerprint; one already there
// is left as it is.
TEST_F(CertificateStoreTest, TheSystemStoreFolderHoldsTheCertificateAlone)
{
    CertsManager manager;
    ASSERT_TRUE(manager.CreateTestCertificate());
    const std::vector<fs::path> files = FilesOf(SystemStore());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Mode(SystemStore()), 0700u);
    EXPECT_EQ(Mode(files[0]), 0600u);
    const std::string der = Der(manager.GetStore().GetAt(0)->GetCertificate());
    EXPECT_EQ(ReadFile(files[0]), der);
    const ProcessResult digest = RunProcess({"openssl", "dgst", "-sha256", "-r", files[0].string()}, 60);
    EXPECT_EQ(digest.output.substr(0, 64), files[0].filename().string());

    const auto inode = [](const fs::path& path) {
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode(files[0]);
    Store::Certificate* first = manager.GetStore().GetAt(0);
    EXPECT_TRUE(manager.GetStore().Add(
        std::make_unique<Store::Certificate>(first->GetCertificate(), first->GetKey()), true));
    EXPECT_EQ(FilesOf(SystemStore()).size(), 1u);
    EXPECT_EQ(inode(files[0]), before);
    EXPECT_EQ(FilesOf(Certificates()).size(), 2u);
}

// New self-signed IDs as openssl reads them: the subject's entries in order, the issuer the
// same, the key's size and exponent, the days of validity, SHA-256, and a positive serial number
// of 64 bits that differs between IDs. The country box's text gives a two-letter code or none.
TEST_F(CertificateStoreTest, SelfSignedIdsAsOpensslReadsThem)
{
    const std::vector<Country> countries = LoadCountries();
    ASSERT_FALSE(countries.empty()) << "the iso-codes package is needed";
    const struct
    {
        const char* name;
        const char* organisation;
        const char* unit;
        const char* email;
        const char* country;
        int bits;
        int days;
        const char* subject;
    } cases[] = {
        {"Jane Roe", "Zelk", "QA", "jane@example.org", "Norway", 1024, 30,
         "CN = Jane Roe, O = Zelk, OU = QA, emailAddress = jane@example.org, C = NO"},
        {"Jane Roe", "", "", "", "Narnia", 2048, 30, "CN = Jane Roe"},
        {"J\xc3\xb8rn", "", "", "", "de", 1024, 1, "CN = J\\C3\\B8rn, C = DE"},
        {"Zero", "", "Unit", "", "", 1024, 0, "CN = Zero, OU = Unit"},
    };
    std::set<std::string> serials;
    for (const auto& one : cases) {
        CertificateInfo info = Info(one.name, one.bits, one.days);
        info.texts[CertsManager::kOrganisation] = CUString::FromUtf8(one.organisation);
        info.texts[CertsManager::kUnit] = CUString::FromUtf8(one.unit);
        info.texts[CertsManager::kEmail] = CUString::FromUtf8(one.email);
        info.texts[CertsManager::kCountry] = CUString::FromUtf8(CountryCodeFor(countries, one.country));
        const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(info);
        ASSERT_TRUE(made) << one.name;
        const std::string text = OpensslText(made->GetCertificate(), m_files.Path());
        EXPECT_EQ(LineAfter(text, "subject="), one.subject) << text;
        EXPECT_EQ(LineAfter(text, "issuer="), one.subject);
        EXPECT_NE(text.find("Public-Key: (" + std::to_string(one.bits) + " bit)"), std::string::npos);
        EXPECT_NE(text.find("Exponent: 65537 (0x10001)"), std::string::npos);
        EXPECT_NE(text.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
        EXPECT_NE(text.find("Version: 3"), std::string::npos);
        const std::time_t from = OpensslDate(LineAfter(text, "notBefore="));
        const std::time_t to = OpensslDate(LineAfter(text, "notAfter="));
        EXPECT_EQ(to - from, one.days * 86400) << text;
        EXPECT_LE(std::abs(std::time(nullptr) - from), 120);
        const std::string serial = LineAfter(text, "serial=");
        EXPECT_TRUE(std::regex_match(serial, std::regex("[89A-F][0-9A-F]{15}"))) << serial;
        serials.insert(serial);
    }
    EXPECT_EQ(serials.size(), std::size(cases));

    // A country name given as it is would be no country code; the library refuses it.
    CertificateInfo named = Info("Named");
    named.texts[CertsManager::kCountry] = CUString(u"Norway");
    const std::unique_ptr<Store::Certificate> made = CertsManager::CreateSelfSigned(named);
    ASSERT_TRUE(made);
    EXPECT_EQ(LineAfter(OpensslText(made->GetCertificate(), m_files.Path()), "subject="), "CN = Named");
    EXPECT_EQ(CertsManager::CreateSelfSigned(Info("No Key", 0)), nullptr);
}

// PKCS#12 files: ours as openssl reads them (today's ciphers, the friendly name), replacing a file
// at the path and leaving nothing beside it; imports of ours and openssl's, legacy ciphers
// included; a wrong or too long password imports nothing, the empty one works.
TEST_F(CertificateStoreTest, Pkcs12FilesAreMadeAndImported)
{
    ASSERT_EQ(Issued().error, "");
    CertsManager manager;
    const fs::path path = m_files / "mine.pfx";
    WriteFile(path, "an older file");
    std::string password = "p4ss w\xc3\xb6rd";
    ASSERT_TRUE(manager.CreatePkcs12File(Info("Pia Export"), WidePath(path), password));
    EXPECT_EQ(password, "") << "the password is cleansed and emptied";
    EXPECT_EQ(manager.GetStore().GetCount(), 1);
    EXPECT_EQ(FilesOf(m_files.Path()).size(), 1u);
    EXPECT_EQ(FilesOf(Certificates()).size(), 1u);
    EXPECT_FALSE(fs::exists(SystemStore()));

    const ProcessResult info = RunProcess(
        {"openssl", "pkcs12", "-info", "-nodes", "-in", path.string(), "-passin", "pass:p4ss w\xc3\xb6rd"},
        60);
    ASSERT_EQ(info.exitCode, 0) << info.errorOutput;
    const std::string said = info.output + info.errorOutput;
    EXPECT_NE(said.find("PBES2, PBKDF2, AES-256-CBC"), std::string::npos) << said;
    EXPECT_NE(said.find("MAC: sha256"), std::string::npos) << said;
    EXPECT_NE(said.find("friendlyName: Pia Export"), std::string::npos) << said;

    const struct
    {
        fs::path file;
        std::string password;
        bool imports;
    } cases[] = {
        {path, "p4ss w\xc3\xb6rd", true},     {path, "wrong", false},
        {Issued().legacy, kIdPassword, true}, {Issued().modern, std::string(128, 'x'), false},
        {Issued().noKey, kIdPassword, false}, {Issued().notP12, "", false},
        {m_files / "absent.p12", "", false},
    };
    for (const auto& one : cases) {
        const int before = manager.GetStore().GetCount();
        std::string typed = one.password;
        EXPECT_EQ(manager.ImportPkcs12(WidePath(one.file), typed), one.imports) << one.file;
        EXPECT_EQ(manager.GetStore().GetCount(), before + (one.imports ? 1 : 0));
        EXPECT_EQ(typed, "");
    }

    const fs::path open = m_files / "open.p12";
    std::string empty;
    ASSERT_TRUE(manager.CreatePkcs12File(Info("No Secret"), WidePath(open), empty));
    EXPECT_EQ(
        RunProcess({"openssl", "pkcs12", "-info", "-nodes", "-in", open.string(), "-passin", "pass:"}, 60)
            .exitCode,
        0);
    EXPECT_TRUE(manager.ImportPkcs12(WidePath(open), empty));
    std::string unused = "x";
    EXPECT_FALSE(manager.CreatePkcs12File(Info("Nowhere"), WidePath(m_files / "no" / "such.p12"), unused));
    EXPECT_EQ(manager.GetStore().GetName(manager.GetStore().GetCount() - 1).ToUtf8(), "No Secret");
}

// IDs taken from the store sign as they are: pdfsig finds the signature valid and names the
// subject, also for an ID a certificate authority issued (listed under its own name, not the
// authority's).
TEST_F(CertificateStoreTest, StoredIdsSignUnderTheirSubjectsName)
{
    ASSERT_EQ(Issued().error, "");
    {
        CertsManager manager;
        ASSERT_TRUE(manager.CreateInSystemStore(Info("Jane Roe", 2048, 30)));
        std::string password = kIdPassword;
        ASSERT_TRUE(manager.ImportPkcs12(WidePath(Issued().modern), password));
    }
    const Store store;
    ASSERT_EQ(store.GetCount(), 2);
    // The two were written within moments of each other: their order is not asked here.
    const int signer = store.GetName(0).ToUtf8() == "Test Signer" ? 0 : 1;
    const struct
    {
        int index;
        const char* name;
    } cases[] = {{1 - signer, "Jane Roe"}, {signer, "Test Signer"}};
    for (const auto& one : cases) {
        EXPECT_EQ(store.GetName(one.index).ToUtf8(), one.name);
        const fs::path in = m_files / "in.pdf";
        WriteFile(in, UnsignedPdf());
        CountingDocument document;
        ASSERT_TRUE(document.Open(in));
        SigningRequest request;
        request.fieldName = CAString("approval");
        request.name = store.GetName(one.index);
        request.reason = CUString(u"I am the author of this document");
        const fs::path signedPath = m_files / (std::string(one.name) + ".pdf");
        const SigningResult result =
            SignDocument(document, store.GetAt(one.index)->GetId(), request, WidePath(signedPath));
        ASSERT_TRUE(result.isSigned) << result.error;
        const std::string pdfsig = PdfSig(signedPath);
        EXPECT_NE(pdfsig.find("Signature is Valid."), std::string::npos) << pdfsig;
        EXPECT_NE(pdfsig.find("Signer Certificate Common Name: " + std::string(one.name)), std::string::npos)
            << pdfsig;
    }
    EXPECT_EQ(store.GetIssuerLine(signer), "/CN=Zelk Test Authority");
}

// The country list of the iso-codes file (and a small one of the test's), and the country of the
// user's locale.
TEST_F(CertificateStoreTest, CountriesAndTheLocalesCountry)
{
    const fs::path list = m_files / "countries.json";
    WriteFile(list, R"({"3166-1": [
        {"alpha_2": "NO", "name": "Norway"},
        {"alpha_2": "AX", "name": "\u00c5land Islands", "official_name": "x"},
        {"alpha_3": "ZZZ", "name": "No Code"},
        {"alpha_2": "CI", "name": "C\u00f4te d'Ivoire \"CI\""}]})");
    const std::vector<Country> small = LoadCountries(list.string());
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].name, "C\xc3\xb4te d'Ivoire \"CI\"");
    EXPECT_EQ(small[1].name, "Norway");
    EXPECT_EQ(small[2].name, "\xc3\x85land Islands");
    EXPECT_EQ(CountryCodeFor(small, "\xc3\x85land Islands"), "AX");
    EXPECT_EQ(CountryCodeFor(small, "se"), "SE");
    EXPECT_EQ(CountryCodeFor(small, "s1"), "");
    EXPECT_EQ(CountryCodeFor(small, "Narnia"), "");
    EXPECT_TRUE(LoadCountries((m_files / "absent.json").string()).empty());
    const std::vector<Country> all = LoadCountries();
    EXPECT_GT(all.size(), 240u);
    EXPECT_EQ(CountryCodeFor(all, "Norway"), "NO");

    const struct
    {
        const char* all;
        const char* address;
        const char* lang;
        const char* code;
    } cases[] = {
        {"nb_NO.UTF-8", "de_DE.UTF-8", "fr_FR", "NO"},
        {"", "de_AT.UTF-8", "fr_FR", "AT"},
        {nullptr, nullptr, "fr_CA@euro", "CA"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {"C", "de_DE", "fr_FR", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& one : cases) {
        ScopedEnvironment all("LC_ALL", one.all);
        ScopedEnvironment address("LC_ADDRESS", one.address);
        ScopedEnvironment lang("LANG", one.lang);
        EXPECT_EQ(LocaleCountryCode(), one.code) << (one.lang ? one.lang : "-");
    }
    EXPECT_EQ(LocaleCountryIndex(small, "NO"), 1u);
    EXPECT_EQ(LocaleCountryIndex(small, "US"), 0u);
    EXPECT_EQ(LocaleCountryIndex({}, "US"), 0u);
}

// The program's own certificate view reads what the openssl program prints of the same
// certificate: subject, issuer, serial, fingerprint and key size.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>

#include "app/operations/core/CertificateSummary.h"
#include "engine/interactive/signatures/OpenSslHandles.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"

using namespace Zelk::App;
using namespace ZelkTest;

namespace {

// The EXPECT_EQ lines compare these bytes with what openssl printed, so the summary's UTF-16
// fields are brought to UTF-8 first.
std::string Utf8(const std::u16string& text)
{
    return Zelk::CUString(text).ToUtf8();
}

// openssl x509's one line "key=value" for the option, the value alone.
std::string OpensslField(const TestIdentity& identity, const std::vector<std::string>& options)
{
    // -noout keeps openssl from printing the certificate itself after the field, which would leave
    // more than one line to cut.
    std::vector<std::string> arguments{"x509", "-noout", "-in", identity.certificate.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string line = RunOpenssl(arguments);
    // For output made only of line ends, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole string is erased.
    line.erase(line.find_last_not_of("\r\n") + 1);
    // Cuts at the first '=' only: "subject=CN=X" gives "CN=X", with the '=' inside the name kept.
    // A line without '=' comes back whole, again through npos + 1.
    return line.substr(line.find('=') + 1);
}

} // namespace

TEST(CertificateSummary, AgreesWithOpenssl)
{
    ScratchFolder folder("certificate-summary");
    TestPki pki(folder.Path());
    for (const TestIdentity& identity : {pki.signer, pki.root}) {
        SCOPED_TRACE(identity.certificate.string());
        std::FILE* file = std::fopen(identity.certificate.c_str(), "r");
        ASSERT_NE(file, nullptr);
        // X509Ptr owns the certificate for the rest of this pass, while the summary is made from
        // the bare pointer it lends.
        Zelk::X509Ptr certificate(PEM_read_X509(file, nullptr, nullptr, nullptr));
        std::fclose(file);
        ASSERT_TRUE(certificate);
        const CertificateSummary summary = SummarizeCertificate(certificate.get());
        EXPECT_EQ(Utf8(summary.subject), OpensslField(identity, {"-subject", "-nameopt", "RFC2253"}));
        EXPECT_EQ(Utf8(summary.issuer), OpensslField(identity, {"-issuer", "-nameopt", "RFC2253"}));
        EXPECT_EQ(Utf8(summary.serial), OpensslField(identity, {"-serial"}));
        EXPECT_EQ(Utf8(summary.fingerprint), OpensslField(identity, {"-fingerprint", "-sha256"}));
        EXPECT_EQ(Utf8(summary.keySize), "256 bits"); // the fixtures' P-256 keys
        EXPECT_FALSE(summary.validFrom.empty());
        EXPECT_FALSE(summary.validTo.empty());
    }
    // A null certificate is accepted and gives a summary with an empty subject.
    EXPECT_TRUE(SummarizeCertificate(nullptr).subject.empty());
}

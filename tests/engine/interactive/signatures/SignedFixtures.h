#pragma once

// Keys, certificates and signed PDF files for the signature tests, made at test time by the
// openssl program in a scratch folder (nothing secret is kept with the sources): a root and an
// intermediate authority, signers under them, and a small PDF whose signature dictionary's
// ByteRange and Contents are filled in by hand around a detached signature that `openssl cms`
// makes over the two ranges.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// Runs openssl with the arguments; throws with its error text when it fails.
inline std::string RunOpenssl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"openssl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessResult result = RunProcess(command, 60);
    if (result.exitCode != 0)
        throw std::runtime_error("openssl " + arguments.front() + " failed: " + result.errorOutput);
    return result.output;
}

// A certificate and its key, as PEM files.
struct TestIdentity
{
    std::filesystem::path certificate;
    std::filesystem::path key;
};

class TestPki
{
public:
    explicit TestPki(const std::filesystem::path& folder) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        root = SelfSigned("root", "/O=Zelk Test/CN=Zelk Test Root", true);
        intermediate = Issued("intermediate", "/O=Zelk Test/CN=Zelk Test Intermediate", root, 365, "ca");
        signer = Issued("signer", "/O=Zelk Test/CN=Signer Person", intermediate, 365, "sign");
        rootSigner = Issued("rootsigner", "/O=Zelk Test/CN=Direct Signer", root, 365, "sign");
        expired = Issued("expired", "/O=Zelk Test/CN=Expired Signer", root, -1, "sign");
        encipherOnly = Issued("encipher", "/O=Zelk Test/CN=Encipher Only", root, 365, "encipher");
    }

    // A self-signed certificate (an authority when ca).
    TestIdentity SelfSigned(const std::string& name, const std::string& subject, bool ca)
    {
        TestIdentity id{m_folder / (name + ".pem"), m_folder / (name + ".key")};
        std::vector<std::string> arguments{"req",
                                           "-x509",
                                           "-newkey",
                                           "ec",
                                           "-pkeyopt",
                                           "ec_paramgen_curve:P-256",
                                           "-nodes",
                                           "-keyout",
                                           id.key.string(),
                                           "-out",
                                           id.certificate.string(),
                                           "-subj",
                                           subject,
                                           "-days",
                                           "365"};
        if (ca) {
            arguments.insert(arguments.end(), {"-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                               "keyUsage=critical,keyCertSign,cRLSign"});
        }
        RunOpenssl(arguments);
        return id;
    }

    // A certificate issued by the issuer, valid for days from now (-1: it expired yesterday);
    // profile "ca" (an authority), "sign" (digitalSignature) or "encipher" (keyEncipherment only).
    TestIdentity Issued(const std::string& name, const std::string& subject, const TestIdentity& issuer,
                        int days, const std::string& profile)
    {
        TestIdentity id{m_folder / (name + ".pem"), m_folder / (name + ".key")};
        const std::filesystem::path request = m_folder / (name + ".csr");
        const std::filesystem::path extensions = m_folder / (name + ".ext");
        RunOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", id.key.string(), "-out", request.string(), "-subj", subject});
        if (profile == "ca")
            WriteFile(extensions,
                      "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
        else if (profile == "sign")
            WriteFile(extensions, "keyUsage=critical,digitalSignature,nonRepudiation\n");
        else
            WriteFile(extensions, "keyUsage=critical,keyEncipherment\n");
        RunOpenssl({"x509", "-req", "-in", request.string(), "-CA", issuer.certificate.string(), "-CAkey",
                    issuer.key.string(), "-CAcreateserial", "-days", std::to_string(days), "-out",
                    id.certificate.string(), "-extfile", extensions.string()});
        return id;
    }

    TestIdentity root;
    TestIdentity intermediate;
    TestIdentity signer;       // under the intermediate
    TestIdentity rootSigner;   // directly under the root
    TestIdentity expired;      // under the root, no longer valid
    TestIdentity encipherOnly; // under the root, a key that may not sign

private:
    std::filesystem::path m_folder;
};

// A signed PDF made by hand: one page, one signature field (object 4) whose signature
// dictionary is object 5.
struct SignedPdf
{
    std::string bytes;
    int64_t byteRange[4] = {0, 0, 0, 0};
    std::string signature;       // the DER bytes, unpadded
    size_t contentsCapacity = 0; // bytes the Contents placeholder holds
};

// How many bytes the fixture's Contents holds: room for a signature with two certificates.
inline constexpr size_t kFixtureContentsBytes = 4096;

// The unsigned file with its placeholders: ByteRange as "[0 " and three numbers of ten digits,
// Contents as zeros. subFilter and extra go into the signature dictionary. More fields than one
// (Approval2, Approval3 ..., objects 10 on) hold the same signature dictionary as their value.
inline std::string UnsignedFixture(const std::string& subFilter, const std::string& extra = "", int fields = 1)
{
    PdfBuilder pdf;
    std::string references = "4 0 R";
    for (int i = 2; i <= fields; ++i) {
        pdf.SetObject(8 + i, "<< /FT /Sig /T (Approval" + std::to_string(i) +
                                 ") /V 5 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /F 132 >>");
        references += " " + std::to_string(8 + i) + " 0 R";
    }
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + references +
                         "] /SigFlags 3 >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + references + "] >>");
    pdf.SetObject(4, "<< /FT /Sig /T (Approval) /V 5 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
                     "/P 3 0 R /F 132 >>");
    pdf.SetObject(5, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /" + subFilter + " " + extra +
                         "/M (D:20260102030405+01'00') /Reason (Testing) /Name (Signer Person) "
                         "/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" +
                         std::string(2 * kFixtureContentsBytes, '0') + "> >>");
    return pdf.Build("/Root 1 0 R");
}

// Fills the ByteRange of an unsigned fixture and returns the bytes the ranges cover.
inline std::string FillByteRange(SignedPdf& pdf)
{
    const size_t contents = pdf.bytes.find("/Contents <") + std::string("/Contents ").size();
    const size_t afterContents = pdf.bytes.find('>', contents) + 1;
    pdf.byteRange[0] = 0;
    pdf.byteRange[1] = static_cast<int64_t>(contents);
    pdf.byteRange[2] = static_cast<int64_t>(afterContents);
    pdf.byteRange[3] = static_cast<int64_t>(pdf.bytes.size() - afterContents);
    const std::string placeholder = "[0 0000000000 0000000000 0000000000]";
    std::string numbers = "0 " + std::to_string(pdf.byteRange[1]) + " " + std::to_string(pdf.byteRange[2]) +
                          " " + std::to_string(pdf.byteRange[3]);
    numbers.resize(placeholder.size() - 2, ' ');
    numbers = "[" + numbers + "]";
    pdf.bytes.replace(pdf.bytes.find(placeholder), placeholder.size(), numbers);
    return pdf.bytes.substr(0, contents) + pdf.bytes.substr(afterContents);
}

// Writes the signature's hexadecimal digits into the Contents placeholder.
inline void FillContents(SignedPdf& pdf, const std::string& signature)
{
    if (signature.size() > kFixtureContentsBytes)
        throw std::runtime_error("the test signature does not fit its placeholder");
    pdf.signature = signature;
    pdf.contentsCapacity = kFixtureContentsBytes;
    const std::string hex = HexString(signature);
    pdf.bytes.replace(static_cast<size_t>(pdf.byteRange[1]) + 1, hex.size() - 2,
                      hex.substr(1, hex.size() - 2));
}

// A CMS signature (SHA-256, with the signing time) by the identity over the content: detached,
// or holding the content; the extra certificates (PEM files) travel besides the signer's.
inline std::string CmsSign(const std::filesystem::path& folder, const TestIdentity& signer,
                           const std::string& content, bool detached = true,
                           const std::vector<std::filesystem::path>& extraCertificates = {})
{
    const std::filesystem::path contentPath = folder / "content.bin";
    const std::filesystem::path signaturePath = folder / "signature.der";
    WriteFile(contentPath, content);
    std::vector<std::string> arguments{"cms", "-sign", "-binary", "-md", "sha256", "-outform", "DER"};
    arguments.insert(arguments.end(),
                     {"-signer", signer.certificate.string(), "-inkey", signer.key.string()});
    arguments.insert(arguments.end(), {"-in", contentPath.string(), "-out", signaturePath.string()});
    if (!detached)
        arguments.push_back("-nodetach");
    if (!extraCertificates.empty()) {
        // openssl takes one file of further certificates.
        std::string bundle;
        for (const auto& certificate : extraCertificates)
            bundle += ReadFile(certificate);
        WriteFile(folder / "extra.pem", bundle);
        arguments.insert(arguments.end(), {"-certfile", (folder / "extra.pem").string()});
    }
    RunOpenssl(arguments);
    return ReadFile(signaturePath);
}

// A PDF signed by the identity with a detached CMS signature over its ranges.
inline SignedPdf SignFixture(const std::filesystem::path& folder, const TestIdentity& signer,
                             const std::vector<std::filesystem::path>& extraCertificates = {},
                             const std::string& subFilter = "adbe.pkcs7.detached", int fields = 1)
{
    SignedPdf pdf;
    pdf.bytes = UnsignedFixture(subFilter, "", fields);
    const std::string ranges = FillByteRange(pdf);
    FillContents(pdf, CmsSign(folder, signer, ranges, true, extraCertificates));
    return pdf;
}

// An incremental update appended to a file: object 3 (the page) again with a new MediaBox and a
// cross-reference section whose Prev is the file's last startxref.
inline std::string AppendUpdate(const std::string& bytes)
{
    const size_t startxref = bytes.rfind("startxref");
    const std::string previous =
        bytes.substr(startxref + 10, bytes.find('\n', startxref + 10) - (startxref + 10));
    std::string out = bytes;
    const size_t object = out.size();
    out += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>\nendobj\n";
    const size_t table = out.size();
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", object);
    out += "xref\n3 1\n" + std::string(entry) + "trailer\n<< /Size 6 /Root 1 0 R /Prev " + previous +
           " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

} // namespace ZelkTest

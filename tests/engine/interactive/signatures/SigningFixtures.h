#pragma once

// Digital IDs and documents for the signing tests. The keys are made by openssl when a test
// program first asks for them (none is kept in the repository): a test root, a signer it issued
// (RSA-2048) in a PKCS#12 file of today's ciphers and one of the legacy ciphers, a self-signed
// RSA-4096 ID whose signature outgrows the placeholder, a file holding a certificate without
// its key, one whose subject has only an organisation, and a file that is no PKCS#12 at all.
// The checks run the peers: pdfsig, qpdf and openssl cms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/interactive/signatures/DigitalId.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

inline constexpr const char* kIdPassword = "s3cret pass";

struct TestIds
{
    ScratchFolder folder{"signing-ids"};
    std::filesystem::path root;    // the test root's certificate (PEM)
    std::filesystem::path signer;  // issued by the root; friendly name "Test ID"; kIdPassword
    std::filesystem::path legacy;  // the same ID under RC2 and 3DES
    std::filesystem::path big;     // RSA-4096, self-signed
    std::filesystem::path noKey;   // the signer's certificate alone
    std::filesystem::path orgOnly; // subject O=Org Only, no CN
    std::filesystem::path notP12;
    std::string error; // what failed while making them; empty when all were made
};

inline bool RunOpenssl(const std::vector<std::string>& arguments, std::string& error)
{
    std::vector<std::string> command{"openssl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult result = RunProcess(command, 120);
    if (result.exitCode != 0 && error.empty())
        error = arguments.front() + ": " + result.errorOutput;
    return result.exitCode == 0;
}

// Made once per test program.
inline const TestIds& Ids()
{
    static TestIds made;
    static const bool done = [] {
        const std::filesystem::path f = made.folder.Path();
        auto p = [&](const char* name) { return (f / name).string(); };
        std::string& e = made.error;
        const std::string pass = std::string("pass:") + kIdPassword;
        RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("root.key"), "-out",
                    p("root.pem"), "-days", "3", "-subj", "/CN=Zelk Test Root"},
                   e);
        RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("signer.key"), "-out",
                    p("signer.csr"), "-subj", "/CN=Test Signer/O=Zelk Tests"},
                   e);
        WriteFile(f / "signer.ext", "keyUsage=critical,digitalSignature,nonRepudiation\n");
        RunOpenssl({"x509", "-req", "-in", p("signer.csr"), "-CA", p("root.pem"), "-CAkey", p("root.key"),
                    "-CAcreateserial", "-days", "3", "-extfile", p("signer.ext"), "-out", p("signer.pem")},
                   e);
        RunOpenssl({"pkcs12", "-export", "-inkey", p("signer.key"), "-in", p("signer.pem"), "-name",
                    "Test ID", "-passout", pass, "-out", p("signer.p12")},
                   e);
        RunOpenssl({"pkcs12", "-export", "-legacy", "-inkey", p("signer.key"), "-in", p("signer.pem"),
                    "-name", "Test ID", "-passout", pass, "-out", p("legacy.p12")},
                   e);
        RunOpenssl({"req", "-x509", "-newkey", "rsa:4096", "-nodes", "-keyout", p("big.key"), "-out",
                    p("big.pem"), "-days", "3", "-subj", "/CN=Big Key Signer/O=Zelk Tests"},
                   e);
        RunOpenssl({"pkcs12", "-export", "-inkey", p("big.key"), "-in", p("big.pem"), "-passout", pass,
                    "-out", p("big.p12")},
                   e);
        RunOpenssl({"pkcs12", "-export", "-nokeys", "-in", p("signer.pem"), "-passout", pass, "-out",
                    p("nokey.p12")},
                   e);
        RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("org.key"), "-out",
                    p("org.pem"), "-days", "3", "-subj", "/O=Org Only"},
                   e);
        RunOpenssl({"pkcs12", "-export", "-inkey", p("org.key"), "-in", p("org.pem"), "-passout", pass,
                    "-out", p("org.p12")},
                   e);
        WriteFile(f / "not.p12", "%PDF-1.4\nthis is no digital ID\n");
        made.root = f / "root.pem";
        made.signer = f / "signer.p12";
        made.legacy = f / "legacy.p12";
        made.big = f / "big.p12";
        made.noKey = f / "nokey.p12";
        made.orgOnly = f / "org.p12";
        made.notP12 = f / "not.p12";
        return true;
    }();
    (void)done;
    return made;
}

inline std::unique_ptr<Zelk::DigitalId> LoadId(const std::filesystem::path& path,
                                               std::string password = kIdPassword)
{
    std::string error;
    auto id = Zelk::DigitalId::LoadPkcs12(WidePath(path), password, error);
    EXPECT_TRUE(id) << error;
    return id;
}

// A one-page document with two empty signature fields, "approval" and "second" (each its own
// widget), and a text on the page; padding bytes in an object nothing uses move what follows. The page's
// Annots may be an object of its own.
inline std::string UnsignedPdf(size_t padding = 0, bool annotsObject = false)
{
    PdfBuilder pdf;
    if (padding > 0)
        pdf.SetObject(6, "(" + std::string(padding, 'x') + ")");
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                     " /Resources << /Font << /F1 5 0 R >> >> /Annots " +
                         std::string(annotsObject ? "23 0 R" : "[21 0 R 22 0 R]") + " >>");
    if (annotsObject)
        pdf.SetObject(23, "[21 0 R 22 0 R]");
    pdf.SetStream(4, "", "BT /F1 24 Tf 72 700 Td (A contract to sign) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(20, "<< /Fields [21 0 R 22 0 R] /DA (/Helv 0 Tf 0 g) >>");
    pdf.SetObject(21,
                  "<< /FT /Sig /T (approval) /Type /Annot /Subtype /Widget /Rect [72 500 272 560] /P 3 0 R"
                  " /F 4 >>");
    pdf.SetObject(22, "<< /FT /Sig /T (second) /Type /Annot /Subtype /Widget /Rect [300 500 500 560] /P 3 0 R"
                      " /F 4 >>");
    return pdf.Build("/Root 1 0 R");
}

// What pdfsig says of a file.
inline std::string PdfSig(const std::filesystem::path& path)
{
    const ProcessResult result = RunProcess({"pdfsig", path.string()}, 60);
    return result.output + result.errorOutput;
}

// How often the text occurs.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The names of the files in the folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ZelkTest

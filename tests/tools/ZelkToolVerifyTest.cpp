// zelktool verify: the signatures of a signed file made at test time, line by line, and the
// verdicts on the corpus's signed files compared with pdfsig's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/interactive/signatures/TrustStore.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const std::string kTool = ZELK_TOOL_PATH;

ProcessResult Verify(const std::string& path, const std::vector<std::string>& more = {})
{
    std::vector<std::string> command{kTool, "verify", path};
    command.insert(command.end(), more.begin(), more.end());
    return RunProcess(command);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The verify line of a field: its columns after the name.
std::map<std::string, std::vector<std::string>> Signatures(const std::string& output)
{
    std::map<std::string, std::vector<std::string>> fields;
    for (const std::string& line : Split(output, '\n')) {
        std::vector<std::string> columns = Split(line, '\t');
        EXPECT_EQ(columns.size(), 6u) << line;
        if (columns.empty())
            continue;
        const std::string name = columns.front();
        columns.erase(columns.begin());
        fields[name] = columns;
    }
    return fields;
}

// What pdfsig says of one signature field.
struct PdfsigVerdict
{
    bool isSigned = true;
    bool valid = false;
    std::optional<bool> wholeFile; // "Total document signed" or not; none when it says neither
};

std::map<std::string, PdfsigVerdict> Pdfsig(const std::string& path)
{
    std::map<std::string, PdfsigVerdict> fields;
    PdfsigVerdict* current = nullptr;
    const ProcessResult result = RunProcess({"pdfsig", path}, 120);
    for (const std::string& line : Split(result.output, '\n')) {
        const std::string nameLabel = "  - Signature Field Name: ";
        if (line.rfind(nameLabel, 0) == 0) {
            current = &fields[line.substr(nameLabel.size())];
        } else if (current && line.find("The signature form field is not signed.") != std::string::npos) {
            current->isSigned = false;
        } else if (current && line.rfind("  - Signature Validation: ", 0) == 0) {
            current->valid = line.find("Signature is Valid.") != std::string::npos;
        } else if (current && line == "  - Total document signed") {
            current->wholeFile = true;
        } else if (current && line == "  - Not total document signed") {
            current->wholeFile = false;
        }
    }
    return fields;
}

// A test's own data and config folders, with the anchors given.
class VerifyTool : public ::testing::Test
{
protected:
    VerifyTool()
        : m_data("XDG_DATA_HOME", (m_folder / "data").string()),
          m_config("XDG_CONFIG_HOME", (m_folder / "config").string())
    {
    }
    void Trust(const fs::path& certificate)
    {
        const fs::path anchors = m_folder / "data" / "Ostvik" / Zelk::TrustStore::kFolderName;
        fs::create_directories(anchors);
        fs::copy_file(certificate, anchors / certificate.filename(), fs::copy_options::overwrite_existing);
    }
    void Distrust() { fs::remove_all(m_folder / "data" / "Ostvik" / Zelk::TrustStore::kFolderName); }

    ScratchFolder m_folder{"verify"};
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
};

} // namespace

TEST_F(VerifyTool, PrintsOneLinePerSignedFieldWithItsStatusSignerTimeRevisionAndCoverage)
{
    TestPki pki(m_folder / "pki");
    const SignedPdf pdf = SignFixture(m_folder.Path(), pki.rootSigner);
    const fs::path signedPath = m_folder / "signed.pdf";
    const fs::path updatedPath = m_folder / "updated.pdf";
    const fs::path forgedPath = m_folder / "forged.pdf";
    WriteFile(signedPath, pdf.bytes);
    WriteFile(updatedPath, AppendUpdate(pdf.bytes));
    // The gap one byte wider than the signature: the numbers no longer describe it.
    std::string forged = pdf.bytes;
    const std::string numbers = std::to_string(pdf.byteRange[1]) + " " + std::to_string(pdf.byteRange[2]);
    forged.replace(forged.find(numbers), numbers.size(),
                   std::to_string(pdf.byteRange[1] - 1) + " " + std::to_string(pdf.byteRange[2]));
    WriteFile(forgedPath, forged);
    const fs::path unsignedPath = m_folder / "unsigned.pdf";
    WriteFile(unsignedPath, UnsignedFixture("adbe.pkcs7.detached"));

    const std::string subject = "CN=Direct Signer,O=Zelk Test";
    Trust(pki.root.certificate);
    struct Case
    {
        const char* what;
        fs::path path;
        bool trusted;
        int exitCode;
        std::string status;
        std::string revision;
        std::string coverage;
    };
    const std::vector<Case> cases = {
        {"signed, trusted", signedPath, true, 0, "2 valid; trusted", "revision 1 of 1", "whole file"},
        {"signed, no root", signedPath, false, 0,
         "3 valid; not trusted (unable to get local issuer certificate)", "revision 1 of 1", "whole file"},
        {"updated, trusted", updatedPath, true, 0, "0 valid; changed after signing; trusted",
         "revision 1 of 2", "not the whole file"},
        {"updated, no root", updatedPath, false, 0,
         "1 valid; changed after signing; not trusted (unable to get local issuer certificate)",
         "revision 1 of 2", "not the whole file"},
        {"forged", forgedPath, true, 3, "4 invalid (byte range does not match its signature)",
         "revision 0 of 1", "whole file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.trusted)
            Trust(pki.root.certificate);
        else
            Distrust();
        const ProcessResult result = Verify(c.path.string());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        const auto fields = Signatures(result.output);
        ASSERT_EQ(fields.count("Approval"), 1u) << result.output;
        const std::vector<std::string>& columns = fields.at("Approval");
        EXPECT_EQ(columns[0], c.status);
        EXPECT_EQ(columns[1], subject);
        // The signing time openssl signed, in UTC.
        EXPECT_EQ(columns[2].size(), std::string("2026-01-02 03:04:05 UTC").size()) << columns[2];
        EXPECT_EQ(columns[2].substr(columns[2].size() - 4), " UTC");
        EXPECT_EQ(columns[3], c.revision);
        EXPECT_EQ(columns[4], c.coverage);
    }

    // No signature: nothing printed. Wrong arguments and a file that is no PDF.
    const ProcessResult none = Verify(unsignedPath.string());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.output, "");
    EXPECT_EQ(RunProcess({kTool, "verify"}).exitCode, 2);
    EXPECT_EQ(RunProcess({kTool, "verify", signedPath.string(), "extra"}).exitCode, 2);
    WriteFile(m_folder / "nothing.pdf", "not a PDF");
    const ProcessResult refused = Verify((m_folder / "nothing.pdf").string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errorOutput.rfind("error: ", 0), 0u) << refused.errorOutput;
}

TEST_F(VerifyTool, CorpusVerdictsAgreeWithPdfsig)
{
    // Where the verdict differs by design, the status here: ByteRanges that do not describe
    // their signature in the file are invalid here while pdfsig checks the bytes they name; a
    // signature that leaves the file's tail uncovered is valid and changed after signing.
    const std::map<std::string, int> byDesign = {
        {"MatthiasValvekens_pyHanko/signature-gap-too-big.pdf", 4},
        {"MatthiasValvekens_pyHanko/weird-byterange.pdf", 4},
        {"MatthiasValvekens_pyHanko/one-byterange.pdf", 4},
        {"MatthiasValvekens_pyHanko/tail-uncovered.pdf", 1},
        // An encrypted file's signature, which is stored unencrypted: pdfsig decrypts it and
        // cannot parse what comes out; openssl verifies it over the same ranges (the engine
        // tests check that), here valid and not trusted.
        {"mozilla_pdf.js/issue17069.pdf", 3},
    };
    int compared = 0;
    for (const CorpusFile& entry : CorpusFiles()) {
        if (!entry.HasTag("signed"))
            continue;
        SCOPED_TRACE(entry.file);
        const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
        if (!password)
            continue;
        const std::string path = CorpusPath(entry);
        std::vector<std::string> more;
        if (!password->empty())
            more = {"--password", *password};
        const ProcessResult ours = Verify(path, more);
        if (ours.exitCode == 1) {
            // Only a damaged file may be refused (pdfsig reconstructs what it can).
            EXPECT_TRUE(entry.HasTag("damaged")) << ours.errorOutput;
            continue;
        }
        const auto fields = Signatures(ours.output);
        const auto theirs = Pdfsig(path);
        bool anyInvalid = false;
        for (const auto& [name, verdict] : theirs) {
            SCOPED_TRACE(name);
            if (!verdict.isSigned) {
                EXPECT_EQ(fields.count(name), 0u);
                continue;
            }
            ASSERT_EQ(fields.count(name), 1u) << ours.output;
            const std::vector<std::string>& columns = fields.at(name);
            const int status = columns[0][0] - '0';
            anyInvalid = anyInvalid || status == 4;
            const auto expected = byDesign.find(entry.file);
            if (expected != byDesign.end()) {
                EXPECT_EQ(status, expected->second) << columns[0];
                EXPECT_EQ(verdict.valid, status != 3) << "pdfsig's verdict changed";
            } else {
                EXPECT_EQ(status != 4, verdict.valid) << columns[0];
            }
            if (verdict.wholeFile) {
                EXPECT_EQ(columns[4], *verdict.wholeFile ? "whole file" : "not the whole file");
            }
            ++compared;
        }
        EXPECT_EQ(fields.size(),
                  static_cast<size_t>(std::count_if(theirs.begin(), theirs.end(), [](const auto& field) {
                      return field.second.isSigned;
                  })));
        EXPECT_EQ(ours.exitCode, anyInvalid ? 3 : 0);
    }
    EXPECT_GE(compared, 12);
}

TEST_F(VerifyTool, AFileSignedByZelktoolVerifiesAsPdfsigSays)
{
    TestPki pki(m_folder / "pki");
    const fs::path id = m_folder / "id.p12";
    RunOpenssl({"pkcs12", "-export", "-inkey", pki.rootSigner.key.string(), "-in",
                pki.rootSigner.certificate.string(), "-out", id.string(), "-passout", "pass:test"});
    const fs::path in = m_folder / "in.pdf";
    const fs::path out = m_folder / "out.pdf";
    PdfBuilder plain;
    plain.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    plain.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    plain.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    WriteFile(in, plain.Build("/Root 1 0 R"));
    const ProcessResult signing =
        RunProcess({kTool, "sign", in.string(), out.string(), "--p12", id.string(), "--p12-password", "test",
                    "--page", "1", "--rect", "10,10,100,40"});
    ASSERT_EQ(signing.exitCode, 0) << signing.errorOutput;

    Trust(pki.root.certificate);
    const ProcessResult ours = Verify(out.string());
    EXPECT_EQ(ours.exitCode, 0) << ours.errorOutput;
    const auto fields = Signatures(ours.output);
    const auto theirs = Pdfsig(out.string());
    size_t signedFields = 0;
    for (const auto& [name, verdict] : theirs) {
        SCOPED_TRACE(name);
        if (!verdict.isSigned)
            continue;
        ++signedFields;
        ASSERT_EQ(fields.count(name), 1u) << ours.output;
        EXPECT_TRUE(verdict.valid);
        EXPECT_EQ(fields.at(name)[0], "2 valid; trusted");
        EXPECT_EQ(fields.at(name)[1], "CN=Direct Signer,O=Zelk Test");
        EXPECT_EQ(fields.at(name)[3], "revision 1 of 1");
        EXPECT_EQ(fields.at(name)[4], "whole file");
        EXPECT_EQ(verdict.wholeFile, std::optional<bool>(true));
    }
    EXPECT_EQ(signedFields, 1u);
    EXPECT_EQ(fields.size(), 1u) << ours.output;
}

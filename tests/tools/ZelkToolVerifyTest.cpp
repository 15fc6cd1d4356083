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

// Runs the zelktool program on signed PDFs and checks its exit code and its tab-separated output,
// partly against fixed texts and partly against what pdfsig says of the same file. Signatures and
// Pdfsig turn the two programs' outputs into maps keyed by field name, so a test looks up one
// field in both and compares. The VerifyTool fixture gives each test its own data and config
// folders; Trust and Distrust change which roots lie there, so they must be called before the run
// whose trust verdict is checked. The files are built with openssl signatures, by zelktool's own
// sign command, or by cutting and extending the bytes of a signed file.
const std::string kTool = ZELK_TOOL_PATH;

// The options in more follow the path on the command line. The caller judges the exit code, since
// several tests expect a failing one.
ProcessResult Verify(const std::string& path, const std::vector<std::string>& more = {})
{
    std::vector<std::string> command{kTool, "verify", path};
    command.insert(command.end(), more.begin(), more.end());
    return RunProcess(command);
}

// Built on getline, so a closing separator adds no empty part: "a\nb\n" gives two parts and an
// empty text none. Empty parts in the middle are kept, but an empty last column is lost and shows
// up as a wrong column count in Signatures.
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
        // Name, status, signer, time, revision and coverage. Once the name is taken off, the
        // callers index the rest from 0: status 0, signer 1, time 2, revision 3, coverage 4.
        EXPECT_EQ(columns.size(), 6u) << line;
        if (columns.empty())
            continue;
        const std::string name = columns.front();
        columns.erase(columns.begin());
        // A second line with the same name replaces the first, so a name printed twice shows only
        // as a smaller map than expected.
        fields[name] = columns;
    }
    return fields;
}

// What pdfsig says of one signature field.
struct PdfsigVerdict
{
    // pdfsig has a line for an unsigned field but none that says a field is signed, so a field
    // counts as signed until that line is met. valid starts the other way: without a validation
    // line the signature counts as not valid.
    bool isSigned = true;
    bool valid = false;
    std::optional<bool> wholeFile; // "Total document signed" or not; none when it says neither
};

// Reads the report as a small state machine: a name line opens a field, and the lines after it
// describe that field until the next name. Lines before the first name are ignored. The exit code
// is not looked at, so a run that prints nothing simply gives an empty map.
std::map<std::string, PdfsigVerdict> Pdfsig(const std::string& path)
{
    std::map<std::string, PdfsigVerdict> fields;
    // Points into the map while more fields are added, which holds because std::map never moves
    // its elements on insertion. A container that moves them would leave it dangling.
    PdfsigVerdict* current = nullptr;
    const ProcessResult result = RunProcess({"pdfsig", path}, 120);
    for (const std::string& line : Split(result.output, '\n')) {
        const std::string nameLabel = "  - Signature Field Name: ";
        if (line.rfind(nameLabel, 0) == 0) {
            current = &fields[line.substr(nameLabel.size())];
        } else if (current && line.find("The signature form field is not signed.") != std::string::npos) {
            current->isSigned = false;
        } else if (current && line.rfind("  - Signature Validation: ", 0) == 0) {
            // Any other wording of the verdict leaves the signature not valid, whatever the reason
            // pdfsig gives.
            current->valid = line.find("Signature is Valid.") != std::string::npos;
        } else if (current && line == "  - Total document signed") {
            // Compared as whole lines, so that neither wording is taken for the other; with
            // neither line present wholeFile stays empty and callers can tell that nothing was
            // said.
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
    // Puts the certificate where the tool run with this test's XDG_DATA_HOME looks for its
    // anchors. Calling it again with the same file is fine, since the copy overwrites; the loops
    // that trust the root anew for each case need that.
    void Trust(const fs::path& certificate)
    {
        const fs::path anchors = m_folder / "data" / "Ostvik" / Zelk::TrustStore::kFolderName;
        fs::create_directories(anchors);
        fs::copy_file(certificate, anchors / certificate.filename(), fs::copy_options::overwrite_existing);
    }
    // Removes the whole folder, not one certificate. remove_all accepts a folder that is not
    // there, so it may be called twice in a row, and Trust creates the folder again.
    void Distrust() { fs::remove_all(m_folder / "data" / "Ostvik" / Zelk::TrustStore::kFolderName); }

    // Must stay declared before the two environment members: members are initialized in the order
    // of declaration, and both take their paths from this folder. It is also destroyed after them.
    ScratchFolder m_folder{"verify"};
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
};

} // namespace

// Derives three more files beside one signed file: one extended by an update, one with altered
// ranges and one never signed. The signed and the updated file are each verified with and without
// the root, so that trust and later changes are seen to vary independently.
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
    // The second and third numbers of the ByteRange, the end of the first range and the start of
    // the second, as they stand in the file with one space between. If they were written
    // otherwise, find would return npos and the replace below would throw.
    const std::string numbers = std::to_string(pdf.byteRange[1]) + " " + std::to_string(pdf.byteRange[2]);
    // With 800 and 9000, say, the file now names 799 and 9000: the gap starts one byte before the
    // opening bracket of Contents. The signature itself is left as it was, so the tool has to
    // notice the mismatch from the numbers.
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
    // The digit that opens a status carries both answers: 0 and 1 are valid but changed after
    // signing, 2 and 3 valid and unchanged, 4 invalid; of the valid ones the even digit is trusted
    // and the odd one not. "revision 1 of 2" means the signature covers the first of two
    // revisions, and an invalid one is given revision 0. Missing trust alone does not change the
    // exit code.
    const std::vector<Case> cases = {
        {"signed, trusted", signedPath, true, 0, "2 valid; trusted", "revision 1 of 1", "whole file"},
        {"signed, no root", signedPath, false, 0,
         "3 valid; not trusted (unable to get local issuer certificate)", "revision 1 of 1", "whole file"},
        {"updated, trusted", updatedPath, true, 0, "0 valid; changed after signing; trusted",
         "revision 1 of 2", "not the whole file"},
        {"updated, no root", updatedPath, false, 0,
         "1 valid; changed after signing; not trusted (unable to get local issuer certificate)",
         "revision 1 of 2", "not the whole file"},
        // A broken signature covers nothing, whatever its numbers reach.
        {"forged", forgedPath, true, 3, "4 invalid (byte range does not match its signature)",
         "revision 0 of 1", "not the whole file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the trust it needs, so the result does not depend on the case that ran
        // before it.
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
        // The time differs from run to run, so only its form is checked: 23 characters ending in "
        // UTC". The substr needs at least four characters, as a shorter column would make the
        // start wrap around and throw.
        EXPECT_EQ(columns[2].substr(columns[2].size() - 4), " UTC");
        EXPECT_EQ(columns[3], c.revision);
        EXPECT_EQ(columns[4], c.coverage);
    }

    // No signature: nothing printed. Wrong arguments and a file that is no PDF.
    const ProcessResult none = Verify(unsignedPath.string());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.output, "");
    // Wrong arguments give exit code 2, while a file that cannot be read as a PDF gives 1 and a
    // message on standard error. A readable file without signatures is a success with no output.
    EXPECT_EQ(RunProcess({kTool, "verify"}).exitCode, 2);
    EXPECT_EQ(RunProcess({kTool, "verify", signedPath.string(), "extra"}).exitCode, 2);
    WriteFile(m_folder / "nothing.pdf", "not a PDF");
    const ProcessResult refused = Verify((m_folder / "nothing.pdf").string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errorOutput.rfind("error: ", 0), 0u) << refused.errorOutput;
}

// Goes through the corpus files tagged as signed and compares field by field whether the signature
// is valid and whether it covers the whole file. Trust is not compared with pdfsig; no root is
// installed here.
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
    // Signatures no field names (usage rights under the catalog's Perms), which pdfsig does not
    // list: here each is a line named "-", with its own status.
    const std::map<std::string, std::string> unnamed = {
        {"Hopding_pdf-lib/with_xfa_fields.pdf", "3 valid; not trusted"},
        {"mozilla_pdf.js/160F-2019.pdf", "3 valid; not trusted"},
        {"mozilla_pdf.js/prefilled_f1040.pdf", "1 valid; changed after signing; not trusted"},
    };
    // Counts the signatures really compared, since files can drop out of the loop for want of a
    // password or because the tool refuses them.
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
                // A signature field that holds no signature must not appear in the tool's output
                // at all.
                EXPECT_EQ(fields.count(name), 0u);
                continue;
            }
            ASSERT_EQ(fields.count(name), 1u) << ours.output;
            const std::vector<std::string>& columns = fields.at(name);
            // Only the leading digit is needed, so "3 valid; not trusted (...)" gives 3 however
            // the rest is worded.
            const int status = columns[0][0] - '0';
            anyInvalid = anyInvalid || status == 4;
            const auto expected = byDesign.find(entry.file);
            if (expected != byDesign.end()) {
                EXPECT_EQ(status, expected->second) << columns[0];
                // The listed files disagree in both directions. Those with status 4 or 1 are valid
                // for pdfsig, the one with status 3 is not, hence the test against 3. If pdfsig
                // changes its mind about one of them, this fails and the table needs another look.
                EXPECT_EQ(verdict.valid, status != 3) << "pdfsig's verdict changed";
            } else {
                // Statuses 0 to 3 are all valid signatures, so only 4 may stand against a pdfsig
                // verdict of not valid.
                EXPECT_EQ(status != 4, verdict.valid) << columns[0];
            }
            // Coverage is claimed for a valid signature only; pdfsig tells it for any.
            if (status == 4) {
                EXPECT_EQ(columns[4], "not the whole file");
            } else if (verdict.wholeFile) {
                // Checked only when pdfsig printed one of its two coverage lines; an empty
                // wholeFile says nothing to compare with.
                EXPECT_EQ(columns[4], *verdict.wholeFile ? "whole file" : "not the whole file");
            }
            ++compared;
        }
        const auto alone = unnamed.find(entry.file);
        // Signatures keeps one entry per name, so this tells whether there is a "-" line, not how
        // many. A file missing from the table must have none.
        EXPECT_EQ(fields.count("-"), alone == unnamed.end() ? 0u : 1u) << ours.output;
        if (alone != unnamed.end() && fields.count("-")) {
            // Only the start is compared, because the reason in brackets after "not trusted" is
            // not part of the table.
            EXPECT_EQ(fields.at("-")[0].rfind(alone->second, 0), 0u) << fields.at("-")[0];
            anyInvalid = anyInvalid || fields.at("-")[0][0] == '4';
        }
        // The loop above walks pdfsig's names, so a line the tool invented would pass unseen
        // there. Equal counts, leaving out the "-" entry, close that gap.
        EXPECT_EQ(fields.size() - fields.count("-"),
                  static_cast<size_t>(std::count_if(theirs.begin(), theirs.end(), [](const auto& field) {
                      return field.second.isSigned;
                  })));
        // One invalid signature is enough for exit code 3, the unnamed one included; signatures
        // that are changed or not trusted still give 0.
        EXPECT_EQ(ours.exitCode, anyInvalid ? 3 : 0);
    }
    // Without this the test would pass on a corpus that is absent or wholly skipped, having
    // compared nothing.
    EXPECT_GE(compared, 12);
}

TEST_F(VerifyTool, AFileSignedByZelktoolVerifiesAsPdfsigSays)
{
    TestPki pki(m_folder / "pki");
    const fs::path id = m_folder / "id.p12";
    // Packs the signer's key and certificate into one PKCS#12 file, the form the sign command
    // takes its identity in. The password here must match the one given with --p12-password.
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
    // The name zelktool gives its new field is not assumed: it is taken from pdfsig's list and
    // then looked up in the tool's own output.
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
        // Compared as an optional, so pdfsig must have stated that the total document is signed;
        // saying nothing fails as well.
        EXPECT_EQ(verdict.wholeFile, std::optional<bool>(true));
    }
    // Guards the loop above, which would check nothing if pdfsig listed no signed field.
    EXPECT_EQ(signedFields, 1u);
    EXPECT_EQ(fields.size(), 1u) << ours.output;
}

namespace {

// An incremental update of the objects given (number, body), its section's Prev the file's last
// startxref.
std::string AppendRevision(const std::string& bytes, const std::map<int, std::string>& objects, int size)
{
    // Searched from the end, because a file that already has updates holds several of these and
    // only the last names the newest table.
    const size_t startxref = bytes.rfind("startxref");
    // Ten characters are the keyword and its line feed: from "startxref\n1234\n" this takes
    // "1234". The file must therefore use plain line feeds here.
    const std::string previous =
        bytes.substr(startxref + 10, bytes.find('\n', startxref + 10) - (startxref + 10));
    std::string out = bytes;
    std::map<int, size_t> offsets;
    for (const auto& [number, body] : objects) {
        // Taken before the object is written, so it is the offset of its number. The first object
        // follows the old bytes directly, which therefore have to end with a line break.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t table = out.size();
    out += "xref\n";
    // Each object gets a subsection of its own, "5 1" for object 5, so the numbers need not be
    // consecutive.
    for (const auto& [number, offset] : offsets) {
        char entry[24];
        // A table entry has to be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter and two line end bytes. With the closing null that is 21, which fits the buffer.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        out += std::to_string(number) + " 1\n" + entry;
    }
    // size has to be one more than the highest object number in the whole file, not the number of
    // objects in the update. The root is fixed, so the catalog must be object 1.
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + previous +
           " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

// The ways a file's signature is written, each a file signed with a detached CMS signature by
// openssl: V a reference with a hex Contents; V a dictionary written in the field; Contents a
// literal string; a kind no reader checks, under SigFlags 3. Every file has a text field (Name)
// besides the signature field (Approval).
enum class Written
{
    Reference,
    Direct,
    Literal,
    UnknownKind,
};

// Builds the file with placeholders, sets the ranges, signs the bytes they cover and only then
// writes the signature into the gap. The order matters: a change to the covered bytes after
// CmsSign would break the signature, while the gap lies outside the ranges and may still be
// filled.
std::string SignedFile(const fs::path& folder, const TestIdentity& signer, Written written)
{
    const std::string subFilter = written == Written::UnknownKind ? "x.unknown.kind" : "adbe.pkcs7.detached";
    // The zeros reserve two hex digits for each signature byte, and the wide numbers leave room
    // for the real ranges, so filling them in need not move anything.
    const std::string signature = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /" + subFilter +
                                  " /M (D:20260102030405+01'00') /Reason (Testing) "
                                  "/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" +
                                  std::string(2 * kFixtureContentsBytes, '0') + "> >>";
    // Bits 1 and 2 together say that signatures exist and that the file is to be changed by
    // appending only. Just the unknown kind carries them; in the other files the signature itself
    // has to make the tool append.
    const std::string flags = written == Written::UnknownKind ? " /SigFlags 3" : "";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /DR << /Font << "
                     "/Helv 7 0 R >> >> /DA (/Helv 0 Tf 0 g)" +
                         flags + " >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 6 0 R] >>");
    // For the direct form the dictionary stands inside the field, so object 5 is not written at
    // all and nothing refers to it.
    const std::string value = written == Written::Direct ? signature : "5 0 R";
    pdf.SetObject(4, "<< /FT /Sig /T (Approval) /V " + value +
                         " /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /F 132 >>");
    if (written != Written::Direct)
        pdf.SetObject(5, signature);
    pdf.SetObject(6, "<< /FT /Tx /T (Name) /Type /Annot /Subtype /Widget /Rect [20 150 180 170] /P 3 0 R "
                     "/F 4 /DA (/Helv 10 Tf 0 g) >>");
    pdf.SetObject(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    SignedPdf signedPdf;
    signedPdf.bytes = pdf.Build("/Root 1 0 R");
    const std::string ranges = FillByteRange(signedPdf);
    FillContents(signedPdf, CmsSign(folder, signer, ranges));
    if (written == Written::Literal) {
        // The same bytes as a literal string of the gap's length: escaped where they must be,
        // then zeros (which follow the DER data harmlessly).
        std::string literal = "(";
        for (char c : signedPdf.signature) {
            if (c == '(' || c == ')' || c == '\\')
                literal += '\\';
            // A bare carriage return inside a literal string is read as a line feed, which would
            // alter the signature, so it has to be escaped.
            if (c == '\r')
                literal += "\\r";
            else
                literal += c;
        }
        // The gap runs from the opening to the closing bracket, so it is 2 * kFixtureContentsBytes
        // + 2 long. A byte takes at most two characters when escaped, so a signature of up to
        // kFixtureContentsBytes bytes plus the opening bracket fits in gap - 1, and the resize
        // pads without cutting. Keeping the length exact keeps the second range where the
        // ByteRange says it is.
        const size_t gap = static_cast<size_t>(signedPdf.byteRange[2] - signedPdf.byteRange[1]);
        literal.resize(gap - 1, '\0');
        literal += ')';
        signedPdf.bytes.replace(static_cast<size_t>(signedPdf.byteRange[1]), gap, literal);
    }
    return signedPdf.bytes;
}

// The tool's run; its exit code checked by the caller.
ProcessResult Tool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{kTool};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, 120);
}

// Adds a note to page 1 of in, saved to out, and checks that the save appended to in's bytes.
void ExpectNoteAppended(const fs::path& in, const fs::path& out)
{
    const std::string input = ReadFile(in);
    const ProcessResult noted =
        Tool({"annotate", in.string(), out.string(), "--note", "1", "50,50", "Checked"});
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(noted.exitCode, 0) << noted.errorOutput;
    const std::string output = ReadFile(out);
    ASSERT_GT(output.size(), input.size());
    // Checks that the old file is an exact prefix of the new one, which together with the greater
    // size means that bytes were only added behind it.
    EXPECT_TRUE(output.compare(0, input.size(), input) == 0);
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 60).exitCode, 0);
}

} // namespace

// Writes the signature in each way, verifies it against pdfsig, then saves the same input by
// annotate, fill and sign. Each save must keep the input as an exact prefix and leave pdfsig's
// verdict on the earlier signatures as it was, the invalid one included.
TEST_F(VerifyTool, EverySignatureIsReportedAndEverySaveOfASignedFileAppends)
{
    TestPki pki(m_folder / "pki");
    Trust(pki.root.certificate);
    const fs::path id = m_folder / "id.p12";
    RunOpenssl({"pkcs12", "-export", "-inkey", pki.rootSigner.key.string(), "-in",
                pki.rootSigner.certificate.string(), "-out", id.string(), "-passout", "pass:test"});
    const std::vector<std::string> signing = {"--p12",  id.string(), "--p12-password", "test",
                                              "--page", "1",         "--rect",         "10,10,100,40"};

    struct Case
    {
        const char* what;
        Written written;
        bool valid; // the signature checks out, as pdfsig finds too
        bool twice; // signed again by the tool before the saves
    };
    const Case cases[] = {
        {"V a reference, hex Contents", Written::Reference, true, false},
        {"V a direct dictionary", Written::Direct, true, false},
        {"literal Contents", Written::Literal, true, false},
        {"an unknown kind under SigFlags 3", Written::UnknownKind, false, false},
        {"two signatures", Written::Reference, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = m_folder / "in.pdf";
        WriteFile(in, SignedFile(m_folder.Path(), pki.rootSigner, c.written));
        if (c.twice) {
            const fs::path once = m_folder / "once.pdf";
            // Moves the file aside so that the second signing can write its result back to in; the
            // rest of the loop then treats both kinds of case alike.
            fs::rename(in, once);
            std::vector<std::string> arguments{"sign", once.string(), in.string()};
            arguments.insert(arguments.end(), signing.begin(), signing.end());
            const ProcessResult signedAgain = Tool(arguments);
            ASSERT_EQ(signedAgain.exitCode, 0) << signedAgain.errorOutput;
        }
        // Read after the optional second signing, so the prefix the saves must keep contains both
        // signatures.
        const std::string input = ReadFile(in);

        // verify names every signature pdfsig lists as signed, with its verdict.
        const ProcessResult verified = Verify(in.string());
        const auto ours = Signatures(verified.output);
        const auto before = Pdfsig(in.string());
        size_t signedFields = 0;
        for (const auto& [name, verdict] : before) {
            if (!verdict.isSigned)
                continue;
            ++signedFields;
            ASSERT_EQ(ours.count(name), 1u) << name << "\n" << verified.output;
            // Only the Approval signature made by SignedFile can be the one that does not check
            // out; a signature added by the tool has to be valid in any case.
            EXPECT_EQ(verdict.valid, c.valid || name != "Approval") << name;
            EXPECT_EQ(ours.at(name)[0][0] != '4', verdict.valid) << name << ": " << ours.at(name)[0];
        }
        EXPECT_EQ(signedFields, c.twice ? 2u : 1u);
        EXPECT_EQ(ours.size(), signedFields) << verified.output;
        EXPECT_EQ(verified.exitCode, c.valid ? 0 : 3) << verified.output;

        // The empty third argument holds the place of the output path, which the loop below sets
        // for each save by its index.
        std::vector<std::string> signAgain{"sign", in.string(), ""};
        signAgain.insert(signAgain.end(), signing.begin(), signing.end());
        const std::vector<std::pair<std::string, std::vector<std::string>>> saves = {
            {"annotate", {"annotate", in.string(), "", "--note", "1", "50,50", "Checked"}},
            {"fill", {"fill", in.string(), "", "Name=Jane"}},
            {"sign", signAgain},
        };
        // Taken by copy, because the output path is written into the arguments. All three saves
        // start from the same in, not from one another's output.
        for (auto [label, arguments] : saves) {
            SCOPED_TRACE(label);
            const fs::path out = m_folder / (label + ".pdf");
            arguments[2] = out.string();
            const ProcessResult saved = Tool(arguments);
            ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
            const std::string output = ReadFile(out);
            // An update appended: the signed bytes as they were, then more.
            ASSERT_GT(output.size(), input.size());
            EXPECT_TRUE(output.compare(0, input.size(), input) == 0);
            EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 60).exitCode, 0);
            const auto after = Pdfsig(out.string());
            for (const auto& [name, verdict] : before) {
                if (!verdict.isSigned)
                    continue;
                ASSERT_EQ(after.count(name), 1u) << name;
                // Only validity is compared: an appended save rightly changes the coverage of the
                // signatures before it. A field that sign adds is not visited, since the names
                // come from the list made before.
                EXPECT_EQ(after.at(name).valid, verdict.valid) << name;
            }
        }
    }
}

// In each variant the signature is still in the file, but the usual way to it or its ranges are
// gone. The tool has to report it under its field name all the same, rather than pass the file off
// as unsigned.
TEST_F(VerifyTool, SignaturesTheFormNoLongerReachesOrWhoseRangesWereZeroedAreReported)
{
    TestPki pki(m_folder / "pki");
    Trust(pki.root.certificate);
    const SignedPdf pdf = SignFixture(m_folder.Path(), pki.rootSigner);
    // An update that writes the catalog without its form and the page without its widget.
    const std::string dropped =
        AppendRevision(pdf.bytes,
                       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}},
                       6);
    // The ByteRange written over with zeros, in place and in an update of the signature.
    std::string zeroed = pdf.bytes;
    const size_t range = zeroed.find("/ByteRange [") + std::string("/ByteRange [").size();
    const size_t rangeEnd = zeroed.find(']', range);
    std::string zeros = "0 0 0 0";
    // Padded with spaces to the old length, so the offsets behind it stay right: if the numbers
    // took 30 characters, the 7 of "0 0 0 0" are followed by 23 spaces.
    zeros.resize(rangeEnd - range, ' ');
    zeroed.replace(range, rangeEnd - range, zeros);
    // Takes the text between "5 0 obj" with its line feed, eight characters, and the endobj line,
    // which is the body AppendRevision expects. Object 5 is the signature dictionary.
    std::string signatureObject = pdf.bytes.substr(pdf.bytes.find("5 0 obj\n") + 8);
    signatureObject = signatureObject.substr(0, signatureObject.find("\nendobj"));
    // Here the array may become shorter, since the object is written anew at the end of the file
    // and gets its own offset in the new table.
    signatureObject.replace(signatureObject.find("/ByteRange ["),
                            signatureObject.find(']', signatureObject.find("/ByteRange [")) + 1 -
                                signatureObject.find("/ByteRange ["),
                            "/ByteRange [0 0 0 0]");
    // Objects 0 to 5 give the size 6; the update replaces one and adds none. The bytes first
    // signed stay untouched, so the old ranges can still be read in the earlier revision, yet the
    // status expected is invalid.
    const std::string zeroedByUpdate = AppendRevision(pdf.bytes, {{5, signatureObject}}, 6);

    struct Case
    {
        const char* what;
        std::string bytes;
        int exitCode;
        std::string status;
        std::string revision;
    };
    const std::vector<Case> cases = {
        {"form dropped", dropped, 0, "0 valid; changed after signing; trusted", "revision 1 of 2"},
        {"ranges zeroed in place", zeroed, 3, "4 invalid (byte range does not match its signature)",
         "revision 0 of 1"},
        {"ranges zeroed by an update", zeroedByUpdate, 3,
         "4 invalid (byte range does not match its signature)", "revision 0 of 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = m_folder / "case.pdf";
        WriteFile(path, c.bytes);
        const ProcessResult result = Verify(path.string());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errorOutput;
        const auto fields = Signatures(result.output);
        ASSERT_EQ(fields.size(), 1u) << result.output;
        ASSERT_EQ(fields.count("Approval"), 1u) << result.output;
        EXPECT_EQ(fields.at("Approval")[0], c.status);
        EXPECT_EQ(fields.at("Approval")[3], c.revision);
        EXPECT_EQ(fields.at("Approval")[4], "not the whole file");
    }

    // A save of the file whose form was dropped still appends: the signature stays as it was.
    const fs::path in = m_folder / "dropped.pdf";
    const fs::path out = m_folder / "noted.pdf";
    WriteFile(in, dropped);
    // The form no longer leads to the signature in this file, so the save has to find it by other
    // means to know that it must append.
    ExpectNoteAppended(in, out);
    const auto after = Signatures(Verify(out.string()).output);
    ASSERT_EQ(after.count("Approval"), 1u);
    EXPECT_EQ(after.at("Approval")[0], "0 valid; changed after signing; trusted");
}

// A plain search for the end of the object would stop inside the Location string, ahead of
// Contents, and find no signature where the ranges say it is. The file must verify exactly as one
// without that text.
TEST_F(VerifyTool, ATextThatLooksLikeTheObjectsEndBeforeContentsChangesNothing)
{
    TestPki pki(m_folder / "pki");
    Trust(pki.root.certificate);
    SignedPdf pdf;
    pdf.bytes = UnsignedFixture("adbe.pkcs7.detached", "/Location (endobj 5 0 obj endobj) ");
    // Read from the inside out: the ranges are set and the covered bytes returned, these are
    // signed, and the result goes into the gap. The Location text is already part of what is
    // signed.
    FillContents(pdf, CmsSign(m_folder.Path(), pki.rootSigner, FillByteRange(pdf)));
    const fs::path path = m_folder / "endobj.pdf";
    WriteFile(path, pdf.bytes);
    const ProcessResult result = Verify(path.string());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const auto fields = Signatures(result.output);
    ASSERT_EQ(fields.count("Approval"), 1u) << result.output;
    EXPECT_EQ(fields.at("Approval")[0], "2 valid; trusted");
    EXPECT_EQ(fields.at("Approval")[4], "whole file");
    const auto theirs = Pdfsig(path.string());
    ASSERT_EQ(theirs.count("Approval"), 1u);
    EXPECT_TRUE(theirs.at("Approval").valid);
}

TEST_F(VerifyTool, ABareRsaSignatureMustRecoverExactlyTheDigestInfoExpected)
{
    // An RSA signer whose certificate is signed with SHA-256.
    const fs::path key = m_folder / "rsa.key";
    const fs::path certificate = m_folder / "rsa.pem";
    const fs::path der = m_folder / "rsa.der";
    // The certificate is its own issuer and is never passed to Trust, so the valid cases can reach
    // "3 valid; not trusted" at best.
    RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout", key.string(), "-out",
                certificate.string(), "-subj", "/O=Zelk Test/CN=Rsa Signer", "-days", "365"});
    RunOpenssl({"x509", "-in", certificate.string(), "-outform", "DER", "-out", der.string()});

    // The DigestInfo prefixes of PKCS#1 (the algorithm with NULL parameters, then the digest).
    const auto bytes = [](std::initializer_list<int> values) {
        std::string text;
        for (int value : values)
            text.push_back(static_cast<char>(value));
        return text;
    };
    const std::string sha1 =
        bytes({0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14});
    const std::string md5 = bytes({0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                   0x02, 0x05, 0x05, 0x00, 0x04, 0x10});
    const std::string sha256 = bytes({0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                                      0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20});
    const std::string sha384 = bytes({0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                                      0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30});
    struct Case
    {
        const char* what;
        std::string prefix;
        const char* digest;
        std::string trailing;
        bool valid;
    };
    // The digest of the covered bytes is right in each case, so what decides is how it is wrapped:
    // SHA-1 is named by the signature's kind and SHA-256 by the certificate, while other
    // algorithms or extra bytes must make the signature invalid.
    const Case cases[] = {
        {"SHA-1", sha1, "-sha1", "", true},
        {"the certificate's SHA-256", sha256, "-sha256", "", true},
        {"bytes after the DigestInfo", sha1, "-sha1", bytes({0x00, 0x01}), false},
        {"MD5", md5, "-md5", "", false},
        {"a digest neither named nor the certificate's", sha384, "-sha384", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignedPdf pdf;
        // This kind keeps the certificate in Cert, beside the bare signature in Contents. It has
        // to be in the file before the ranges are set, because it lies in the signed bytes and
        // shifts the offsets.
        pdf.bytes = UnsignedFixture("adbe.x509.rsa_sha1", "/Cert " + HexString(ReadFile(der)) + " ");
        WriteFile(m_folder / "ranges.bin", FillByteRange(pdf));
        const std::string digest =
            RunOpenssl({"dgst", c.digest, "-binary", (m_folder / "ranges.bin").string()});
        // The trailing bytes go in before the RSA operation, so they are inside the signed block.
        // A check that only compared the beginning of what it recovers would accept them.
        WriteFile(m_folder / "info.bin", c.prefix + digest + c.trailing);
        // Padded as PKCS#1 asks, over exactly the bytes given (pkeyutl takes only a bare digest).
        RunOpenssl({"rsautl", "-sign", "-inkey", key.string(), "-in", (m_folder / "info.bin").string(),
                    "-out", (m_folder / "rsa.sig").string()});
        const std::string signature = ReadFile(m_folder / "rsa.sig");
        // The signature as a DER OCTET STRING (256 bytes: a two-byte length).
        FillContents(pdf, bytes({0x04, 0x82, 0x01, 0x00}) + signature);
        const fs::path path = m_folder / "rsa.pdf";
        WriteFile(path, pdf.bytes);

        const ProcessResult result = Verify(path.string());
        const auto fields = Signatures(result.output);
        ASSERT_EQ(fields.count("Approval"), 1u) << result.output;
        const std::string& status = fields.at("Approval")[0];
        EXPECT_EQ(result.exitCode, c.valid ? 0 : 3) << status;
        // The valid status ends in a reason for the missing trust, so only its start is compared;
        // the invalid one is compared whole, to be sure that it failed at the signature and not at
        // the byte range.
        if (c.valid)
            EXPECT_EQ(status.rfind("3 valid; not trusted", 0), 0u) << status;
        else
            EXPECT_EQ(status, "4 invalid (signature does not verify)");
    }
}

// With nothing signed in the file, only the flags can make the save append, which tells this rule
// apart from the one for signed files.
TEST_F(VerifyTool, AppendOnlyInSigFlagsMakesEverySaveAnUpdate)
{
    // No signature yet, only the placeholder and SigFlags 3: the file asks to be appended to.
    const fs::path in = m_folder / "append-only.pdf";
    const fs::path out = m_folder / "noted.pdf";
    WriteFile(in, UnsignedFixture("adbe.pkcs7.detached"));
    ExpectNoteAppended(in, out);
    // Nothing signed is reported.
    const ProcessResult verified = Verify(out.string());
    EXPECT_EQ(verified.exitCode, 0);
    // The field's value is still the empty placeholder, so it counts as unsigned after the update
    // as well, and the note must not turn it into a reported line.
    EXPECT_EQ(verified.output, "");
}

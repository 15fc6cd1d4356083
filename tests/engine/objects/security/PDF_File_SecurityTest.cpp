// Encryption through the reader and the writer together: files opened with their passwords,
// saved with their encryption kept, removed, made new or left alone, and read back here and by
// qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/SecuritySettings.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

const std::string kSignature = std::string("\x30\x82\x01\x0a signature bytes \x00\xff", 22);
const std::string kNote = "A note that must not be readable in an encrypted file";
const std::string kContent = "BT /F1 24 Tf 72 700 Td (Attack at dawn) Tj ET\n";

// A page with a text annotation, a signature dictionary and an Info dictionary: strings of
// every kind, one of them (the signature's Contents) stored in the clear in any file.
std::string PlainSample()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /Sig 8 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> /Annots [7 0 R] >>");
    pdf.SetStream(4, "", kContent);
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(6, "<< /Title (Secret title) /Subject <5375626a656374> >>");
    // An annotation's Contents is a text string like any other, hexadecimal or not.
    pdf.SetObject(7,
                  "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents " + HexString(kNote) + " >>");
    pdf.SetObject(8, "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0] /Contents " +
                         HexString(kSignature) + " /Name (Signer) >>");
    return pdf.Build("/Root 1 0 R /Info 6 0 R /ID [<0123456789abcdef0123456789abcdef> "
                     "<0123456789abcdef0123456789abcdef>]");
}

struct Input
{
    const char* name;
    std::vector<std::string> qpdfOptions; // empty: the plain sample
    int32_t revision;                     // 0: not encrypted
};

const char* const kUser = "usr";
const char* const kOwner = "own";
const char* const kNewUser = "new user";
const char* const kNewOwner = "new owner";

// The sample, encrypted by qpdf with the user and owner passwords when options are given.
std::string MakeInput(const ScratchFolder& folder, const Input& input)
{
    const std::string plain = folder / "plain.pdf";
    WriteFile(plain, PlainSample());
    if (input.qpdfOptions.empty())
        return plain;
    const std::string encrypted = folder / "input.pdf";
    std::vector<std::string> arguments{
        "qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", kUser, kOwner};
    arguments.insert(arguments.end(), input.qpdfOptions.begin(), input.qpdfOptions.end());
    arguments.insert(arguments.end(), {"--", plain, encrypted});
    EXPECT_EQ(RunProcess(arguments).exitCode, 0);
    return encrypted;
}

enum class Action
{
    Keep,      // opened with the user password: the file's encryption is kept
    KeepOwner, // the same, opened with the owner password
    NotSet,    // opened without settling its security: everything written as stored
    Remove,
    NewR3,
    NewR5,
};

const char* ActionName(Action action)
{
    switch (action) {
    case Action::Keep:
        return "keep";
    case Action::KeepOwner:
        return "keep, opened as owner";
    case Action::NotSet:
        return "not set";
    case Action::Remove:
        return "remove";
    case Action::NewR3:
        return "new R3";
    case Action::NewR5:
        return "new R5";
    }
    return "";
}

struct Output
{
    explicit Output(const std::filesystem::path& at) : path(at) { EXPECT_TRUE(file.Create(WidePath(at))); }
    std::filesystem::path path;
    CDisk_File file;
};

void PrintTo(const Input& input, std::ostream* out)
{
    *out << input.name;
}

// qpdf's check with the password passes: exit 0, or 3 for warnings only (such as a Size above
// the highest number written, when an Encrypt dictionary was left out).
bool QpdfFindsNoErrors(const std::filesystem::path& path, const std::string& password)
{
    const int exitCode = RunProcess({"qpdf", "--password=" + password, "--check", path.string()}).exitCode;
    return exitCode == 0 || exitCode == 3;
}

// The first string of the trailer's ID array, which new keys are made with (empty without one).
CAString FirstId(CPDF_File& file)
{
    const auto* ids = ObjectCast<PDFObjectArray>(file.GetXrefTable()->GetID());
    const auto* first = ids ? dynamic_cast<const PDFObjectString*>(ids->At(0)) : nullptr;
    return first ? first->GetString() : CAString();
}

// The cipher a security record decrypts with.
std::string CipherOf(const DocumentSecurity& security)
{
    const CEncoder_Revision_2* handler = security.GetHandler();
    if (!handler)
        return "none";
    if (handler->Is_Revision_5())
        return "AES-256";
    return dynamic_cast<const CEncoder_Revision_4*>(handler) ? "AES-128" : "RC4";
}

class SecurityOnSave : public testing::TestWithParam<Input>
{
protected:
    ScratchFolder m_folder{"file-security"};
};

} // namespace

// Every input (plain and each revision) saved in every state, each output read back here with
// the right password and checked by qpdf.
TEST_P(SecurityOnSave, EveryStateWritesAFileThatReadsBack)
{
    const Input& input = GetParam();
    const std::string path = MakeInput(m_folder, input);
    const bool encrypted = input.revision != 0;
    for (const Action action :
         {Action::Keep, Action::KeepOwner, Action::NotSet, Action::Remove, Action::NewR3, Action::NewR5}) {
        SCOPED_TRACE(ActionName(action));
        auto open = action == Action::NotSet
                        ? Open(path)
                        : OpenWithPassword(path, action == Action::KeepOwner ? kOwner : kUser);
        const bool kept = action == Action::Keep || action == Action::KeepOwner;
        SecuritySettings& settings = open->file.GetSecuritySettings();
        const CAString id = FirstId(open->file);
        int32_t writtenRevision = input.revision;
        std::string password = kUser;
        if (action == Action::Remove) {
            settings.SetPasswords("", "", id, kDefaultPermissions, true, 0, 0);
            writtenRevision = 0;
        } else if (action == Action::NewR3 || action == Action::NewR5) {
            writtenRevision = action == Action::NewR3 ? 3 : 5;
            settings.SetPasswords(kNewUser, kNewOwner, id, -3904, true, action == Action::NewR3 ? 16 : 32,
                                  writtenRevision);
            password = kNewUser;
        }
        const int32_t permissions = open->file.GetSecurity().GetPermissions();
        Output output(m_folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        output.file.Close();
        const std::string bytes = ReadFile(output.path);

        // qpdf reads it with the password, as encrypted as asked.
        EXPECT_TRUE(QpdfFindsNoErrors(output.path, password));
        EXPECT_EQ(QpdfEncryption(output.path, password),
                  writtenRevision ? "R = " + std::to_string(writtenRevision) : "File is not encrypted");
        if (writtenRevision == 0) {
            EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
        }
        if (action == Action::NewR3 || action == Action::NewR5) {
            std::string report = QpdfPeek(output.path, kNewOwner).Run({"--show-encryption"});
            EXPECT_NE(report.find("Supplied password is owner password"), std::string::npos);
        }
        // Text strings are enciphered in an encrypted file; a signature's Contents never is.
        const bool noteInTheClear =
            bytes.find(kNote) != std::string::npos || bytes.find(HexString(kNote)) != std::string::npos;
        EXPECT_EQ(noteInTheClear, writtenRevision == 0);
        EXPECT_NE(bytes.find(HexString(kSignature)), std::string::npos);

        // Read back here: the same document as the input holds.
        auto original = OpenWithPassword(path, kUser);
        auto written = OpenWithPassword(output.path, password);
        EXPECT_EQ(DocumentDifference(original->file, written->file), "");
        EXPECT_EQ(written->file.GetSecurity().IsEncrypted(), writtenRevision != 0);

        // The file's own record now describes the file written, with its real values and
        // the cipher it is encrypted with (an RC4 file with crypt filters stays RC4).
        if (action != Action::NotSet) {
            const DocumentSecurity& record = open->file.GetSecurity();
            const DocumentSecurity& reread = written->file.GetSecurity();
            EXPECT_EQ(record.IsEncrypted(), writtenRevision != 0);
            EXPECT_EQ(CipherOf(record), CipherOf(reread));
            if (writtenRevision != 0) {
                const SecurityValues& held = record.GetValues();
                const SecurityValues& read = reread.GetValues();
                EXPECT_EQ(record.GetRevision(), writtenRevision);
                EXPECT_EQ(record.GetKey(), reread.GetKey());
                EXPECT_EQ(record.GetCryptFilterMethod(), reread.GetCryptFilterMethod());
                EXPECT_EQ(record.GetPermissions(), kept ? permissions : -3904);
                EXPECT_EQ(record.GetPermissions(), reread.GetPermissions());
                for (const auto& [name, value, expected] :
                     {std::tuple{"U", held.u, read.u}, std::tuple{"O", held.o, read.o},
                      std::tuple{"UE", held.ue, read.ue}, std::tuple{"OE", held.oe, read.oe},
                      std::tuple{"Perms", held.perms, read.perms}, std::tuple{"ID", held.id, read.id}})
                    EXPECT_EQ(value, expected) << name;
                EXPECT_EQ(held.keyLength, read.keyLength);
                EXPECT_EQ(held.encryptMetadata, read.encryptMetadata);
            }
        }
        if (input.revision == 4 && input.qpdfOptions.back() == "--force-V4" && kept) {
            EXPECT_EQ(CipherOf(open->file.GetSecurity()), "RC4");
        }
        if (encrypted && kept) {
            EXPECT_EQ(permissions, written->file.GetSecurity().GetPermissions());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SecurityOnSave,
                         testing::Values(Input{"Plain", {}, 0}, Input{"Rc4_40", {"40"}, 2},
                                         Input{"Rc4_128", {"128", "--use-aes=n"}, 3},
                                         Input{"Rc4_128_CryptFilters", {"128", "--force-V4"}, 4},
                                         Input{"Aes_128", {"128", "--use-aes=y"}, 4},
                                         Input{"Aes_256", {"256", "--force-R5"}, 5}),
                         [](const testing::TestParamInfo<Input>& info) {
                             return std::string(info.param.name);
                         });

// Streams changed in memory -- decoded data, and a stream made new -- are encoded and
// encrypted when an encrypted file is written, with its own key kept or with a new one, never
// written in the clear.
TEST(FileSecurity, ChangedAndNewStreamsAreEncryptedOnSave)
{
    ScratchFolder folder("file-security");
    const Input inputs[] = {Input{"Aes_128", {"128", "--use-aes=y"}, 4},
                            Input{"Aes_256", {"256", "--force-R5"}, 5},
                            Input{"Rc4_128", {"128", "--use-aes=n"}, 3}};
    for (const auto& [input, newEncryption] :
         {std::pair{inputs[0], false}, std::pair{inputs[1], false}, std::pair{inputs[2], false},
          std::pair{inputs[0], true}, std::pair{inputs[2], true}}) {
        SCOPED_TRACE(std::string(input.name) + (newEncryption ? " made new" : " kept"));
        const std::string path = MakeInput(folder, input);
        auto open = OpenWithPassword(path, kUser);
        const std::string password = newEncryption ? kNewUser : kUser;
        if (newEncryption)
            open->file.GetSecuritySettings().SetPasswords(kNewUser, kNewOwner, FirstId(open->file),
                                                          kDefaultPermissions, true, 32, 5);
        const std::string edited = "BT /F1 12 Tf (Edited in memory, held decoded) Tj ET";
        const std::string added = "BT /F1 12 Tf (A stream made new) Tj ET";
        const std::vector<int> contents = QpdfPeek(path, kUser).FirstPageContents();
        ASSERT_EQ(contents.size(), 1u);
        auto stream = std::static_pointer_cast<PDFObjectStream>(open->file.LoadObjByRef(contents[0], 0));
        ASSERT_TRUE(ZelkTest::HoldStreamData(open->file, *stream, StreamDataState::Decoded));
        stream->SetData(edited);
        stream->SetReleasable(false);
        open->file.MarkChanged(static_cast<uint32_t>(contents[0]));
        auto made = std::make_shared<PDFObjectStream>(added, FilterType::None);
        made->SetReleasable(false);
        auto reference = open->file.Add_Object(made);
        auto* catalog = ObjectCast<PDFObjectDictionary>(open->file.LoadObjByRef(1, 0).get());
        ASSERT_NE(catalog, nullptr);
        catalog->Set(CAString("Added"), *reference);
        open->file.MarkChanged(1);

        Output output(folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        output.file.Close();
        const std::string bytes = ReadFile(output.path);
        EXPECT_EQ(bytes.find("Edited in memory"), std::string::npos);
        EXPECT_EQ(bytes.find("made new"), std::string::npos);
        QpdfPeek peek(output.path, password);
        EXPECT_TRUE(QpdfFindsNoErrors(output.path, password));
        EXPECT_EQ(peek.Run({"--show-object=" + std::to_string(contents[0]), "--filtered-stream-data"}),
                  edited);
        EXPECT_EQ(peek.Run({"--show-object=" + std::to_string(reference->GetObjectNumber()),
                            "--filtered-stream-data"}),
                  added);
    }
}

// StrF or StmF /Identity: that kind of data is stored in the clear, read as it is and written
// back as it is, while the other kind is encrypted.
TEST(FileSecurity, IdentityCryptFiltersKeepDataInTheClear)
{
    const std::string id = "0123456789abcdef";
    const std::string title = "Title in the clear";
    CEncoder_Revision_4 handler;
    CAString u, o;
    ASSERT_TRUE(handler.Make_O_And_U("", "owner", id, -4, true, u, o, 16));
    auto encrypted = [&](const std::string& data, int object) {
        CAString out;
        EXPECT_TRUE(handler.Encrypt(data, object, 0, out));
        return out.Str();
    };
    ScratchFolder folder("file-security");
    for (const bool clearStrings : {true, false}) {
        SCOPED_TRACE(clearStrings ? "StrF Identity" : "StmF Identity");
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
        pdf.SetStream(4, "", clearStrings ? encrypted(kContent, 4) : kContent);
        pdf.SetObject(6, "<< /Title " + HexString(clearStrings ? title : encrypted(title, 6)) + " >>");
        pdf.SetObject(
            9, "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O " + HexString(o.View()) + " /U " +
                   HexString(u.View()) +
                   " /CF << /StdCF << /CFM /AESV2 /Length 16 /AuthEvent /DocOpen >> >> " +
                   (clearStrings ? "/StmF /StdCF /StrF /Identity >>" : "/StmF /Identity /StrF /StdCF >>"));
        const std::string path = folder / "identity.pdf";
        WriteFile(path, pdf.Build("/Root 1 0 R /Info 6 0 R /Encrypt 9 0 R /ID [" + HexString(id) +
                                  HexString(id) + "]"));

        auto open = OpenWithPassword(path, "");
        auto info = open->file.LoadObjByRef(6, 0);
        EXPECT_EQ(Written(*info), "<</Title" + HexString(title) + ">>");
        auto content = std::static_pointer_cast<PDFObjectStream>(open->file.LoadObjByRef(4, 0));
        EXPECT_EQ(ZelkTest::StreamBytes(open->file, *content, StreamDataState::Decoded), kContent);

        Output output(folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        output.file.Close();
        const std::string bytes = ReadFile(output.path);
        const bool titleInTheClear = bytes.find("(" + title + ")") != std::string::npos ||
                                     bytes.find(HexString(title)) != std::string::npos;
        EXPECT_EQ(titleInTheClear, clearStrings);
        EXPECT_EQ(bytes.find("Attack at dawn") != std::string::npos, !clearStrings);
        EXPECT_TRUE(QpdfFindsNoErrors(output.path, ""));
        EXPECT_EQ(QpdfPeek(output.path, "").Run({"--show-object=4", "--filtered-stream-data"}), kContent);
        auto written = OpenWithPassword(output.path, "");
        auto original = OpenWithPassword(path, "");
        EXPECT_EQ(DocumentDifference(original->file, written->file), "");
    }
}

// A stream's own Crypt filter picks how its data is stored, whatever StmF says: Identity (named
// or by default) and a filter of method None in the clear, a named filter with its own method
// (RC4 here, in an AES file) under the file key. pdftotext and mutool read the identity streams
// as we do (neither reads another named filter); every way of saving writes a file that reads back
// here, and the streams written from their decrypted bytes drop their own filter, so that qpdf
// reads them too.
TEST(FileSecurity, StreamsReadWithTheirOwnCryptFilter)
{
    const std::string id = "fedcba9876543210";
    CEncoder_Revision_4 aes;
    CAString u, o;
    ASSERT_TRUE(aes.Make_O_And_U("", "owner", id, -4, true, u, o, 16));
    CEncoder_Revision_3 rc4;
    rc4.Set_Key(aes.Get_Key());
    const auto cipher = [](CEncoder_Revision_2& handler, const std::string& data, int object) {
        CAString out;
        EXPECT_TRUE(handler.Encrypt(data, object, 0, out));
        return out.Str();
    };
    // Each stream's words on a line of their own.
    const auto text = [](const std::string& words) {
        return "BT /F1 12 Tf 72 " + std::to_string(700 - 20 * words.size()) + " Td (" + words + ") Tj ET\n";
    };
    struct StreamCase
    {
        int object;
        std::string entries;
        std::string stored;
        std::string words;
        bool qpdfReadsAsStored; // qpdf honours a Crypt filter only in an array with its Name
    };
    const std::vector<StreamCase> streams = {
        {4, "/Filter /Crypt", text("identity by default"), "identity by default", false},
        {5, "/Filter [/Crypt /ASCIIHexDecode] /DecodeParms [<< /Name /Identity >> null]",
         HexString(text("identity then hex")).substr(1), "identity then hex", true},
        {6, "/Filter /Crypt /DecodeParms << /Name /RC4F >>", cipher(rc4, text("own RC4 filter"), 6),
         "own RC4 filter", false},
        {7, "/Filter /Crypt /DecodeParms << /Type /CryptFilterDecodeParms /Name /NoneF >>", text("method none"),
         "method none", false},
        {8, "", cipher(aes, text("file default"), 8), "file default", true},
    };
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R 6 0 R 7 0 R "
                     "8 0 R] /Resources << /Font << /F1 9 0 R >> >> >>");
    for (const StreamCase& c : streams)
        pdf.SetStream(c.object, c.entries, c.stored);
    pdf.SetObject(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(10, "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O " + HexString(o.View()) + " /U " +
                          HexString(u.View()) +
                          " /CF << /StdCF << /CFM /AESV2 /Length 16 >> /RC4F << /CFM /V2 /Length 16 >> "
                          "/NoneF << /CFM /None >> >> /StmF /StdCF /StrF /StdCF >>");
    ScratchFolder folder("file-security");
    const std::string path = folder / "crypt-filters.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R /Encrypt 10 0 R /ID [" + HexString(id) + HexString(id) + "]"));
    // pdftotext stops at the first stream of a named filter it does not know, mutool goes on.
    const std::string poppler = RunProcess({"pdftotext", path, "-"}).output;
    const std::string mupdf = RunProcess({"mutool", "draw", "-q", "-F", "txt", "-o", "-", path}).output;
    for (const char* words : {"identity by default", "identity then hex"})
        EXPECT_NE(poppler.find(words), std::string::npos) << poppler;
    for (const char* words : {"identity by default", "identity then hex", "file default"})
        EXPECT_NE(mupdf.find(words), std::string::npos) << mupdf;

    // Every stream reads back here; qpdf reads those it honours.
    const auto readsBack = [&](const std::filesystem::path& file, const std::string& password,
                               const std::vector<int>& rewritten) {
        QpdfPeek peek(file, password);
        auto opened = OpenWithPassword(file, password);
        for (const StreamCase& c : streams) {
            SCOPED_TRACE(c.object);
            auto stream = std::static_pointer_cast<PDFObjectStream>(opened->file.LoadObjByRef(c.object, 0));
            EXPECT_EQ(ZelkTest::StreamBytes(opened->file, *stream, StreamDataState::Decoded), text(c.words));
            if (c.qpdfReadsAsStored || std::count(rewritten.begin(), rewritten.end(), c.object) != 0) {
                EXPECT_EQ(peek.Run({"--show-object=" + std::to_string(c.object), "--filtered-stream-data"}),
                          text(c.words));
            }
        }
    };
    readsBack(path, "", {});

    for (const Action action : {Action::Keep, Action::Remove, Action::NewR3}) {
        SCOPED_TRACE(ActionName(action));
        auto open = OpenWithPassword(path, "");
        std::string password;
        if (action == Action::Remove)
            open->file.GetSecuritySettings().SetPasswords("", "", CAString(id), kDefaultPermissions, true, 0, 0);
        if (action == Action::NewR3) {
            open->file.GetSecuritySettings().SetPasswords(kNewUser, kNewOwner, CAString(id), -4, true, 16, 3);
            password = kNewUser;
        }
        // One stream read before the save, so that it is written from its decrypted bytes even
        // when the file's encryption is kept.
        auto held = std::static_pointer_cast<PDFObjectStream>(open->file.LoadObjByRef(6, 0));
        ASSERT_TRUE(ZelkTest::HoldStreamData(open->file, *held, StreamDataState::Decrypted));
        Output output(folder / "out.pdf");
        ASSERT_TRUE(open->file.Save(output.file));
        output.file.Close();
        EXPECT_TRUE(QpdfFindsNoErrors(output.path, password));
        readsBack(output.path, password,
                  action == Action::Keep ? std::vector<int>{6} : std::vector<int>{4, 5, 6, 7, 8});
    }
}

// The trailer refers to an Encrypt dictionary only when the file written holds it.
TEST(FileSecurity, NoEncryptReferenceWithoutItsDictionary)
{
    ScratchFolder folder("file-security");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.SetObject(6, "<< /Title (t) >>");
    const std::string path = folder / "dangling.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R /Info 6 0 R /Encrypt 9 0 R /ID [<01><01>]"));
    // Opened without settling its security (which would refuse it): nothing to write for it.
    auto open = Open(path);
    Output output(folder / "out.pdf");
    ASSERT_TRUE(open->file.Save(output.file));
    output.file.Close();
    EXPECT_EQ(ReadFile(output.path).find("/Encrypt"), std::string::npos);
    EXPECT_TRUE(QpdfFindsNoErrors(output.path, ""));

    // An encryption to keep whose dictionary is gone cannot be written at all.
    const Input input{"Aes_128", {"128", "--use-aes=y"}, 4};
    const std::string encrypted = MakeInput(folder, input);
    auto kept = OpenWithPassword(encrypted, kUser);
    const auto* reference = ObjectCast<PDFObjectReference>(kept->file.GetXrefTable()->GetEncrypt());
    ASSERT_NE(reference, nullptr);
    kept->file.Replace_Object(reference->GetObjectNumber(), std::make_shared<PDFObjectNull>());
    Output refused(folder / "refused.pdf");
    RaisedError error = CatchEngineError([&] { kept->file.Save(refused.file); });
    EXPECT_EQ(error.code, 11);
}

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::CorpusFile;

namespace {

class CorpusReading : public testing::TestWithParam<CorpusFile>
{
};

// Files qpdf reads that this reader refuses by design, with the reason.
const std::map<std::string, std::string> kRefusedByDesign = {
    // The header must begin within the first 256 bytes; here it begins at 656.
    {"pdf-association_pdf20examples/PDF_2.0_with_offset_start.pdf", "Message: PDF header id missing\n"},
};

// What qpdf lists for the file's cross-reference entries, in our terms: number to
// "type/offset-or-stream/generation-or-index".
std::map<uint32_t, std::string> QpdfEntries(const std::string& path, const std::string& password = "")
{
    ZelkTest::ProcessResult qpdf =
        ZelkTest::RunProcess({"qpdf", "--password=" + password, "--show-xref", path});
    std::map<uint32_t, std::string> entries;
    std::istringstream lines(qpdf.output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned number = 0;
        unsigned generation = 0;
        unsigned long long a = 0;
        unsigned long long b = 0;
        if (std::sscanf(line.c_str(), "%u/%u: uncompressed; offset = %llu", &number, &generation, &a) == 3)
            entries[number] = "1/" + std::to_string(a) + "/" + std::to_string(generation);
        else if (std::sscanf(line.c_str(), "%u/%u: compressed; stream = %llu, index = %llu", &number,
                             &generation, &a, &b) == 4)
            entries[number] = "2/" + std::to_string(a) + "/" + std::to_string(b);
    }
    return entries;
}

// The entries on which two listings differ, one "number: ours / qpdf's" per line.
std::string Differences(const std::map<uint32_t, std::string>& ours,
                        const std::map<uint32_t, std::string>& qpdf)
{
    std::string text;
    std::set<uint32_t> numbers;
    for (const auto& [number, entry] : ours)
        numbers.insert(number);
    for (const auto& [number, entry] : qpdf)
        numbers.insert(number);
    for (uint32_t number : numbers) {
        auto a = ours.find(number);
        auto b = qpdf.find(number);
        std::string mine = a == ours.end() ? "none" : a->second;
        std::string theirs = b == qpdf.end() ? "none" : b->second;
        if (mine != theirs)
            text += std::to_string(number) + ": " + mine + " / " + theirs + "\n";
    }
    return text;
}

} // namespace

namespace {

// The number of leaves of the page tree: catalog, Pages, Kids down to the Page dictionaries
// (a node met twice is counted once).
int CountPages(CPDF_File& file)
{
    const auto* rootReference = ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot());
    if (!rootReference)
        return -1;
    auto root = file.LoadObjByRef(*rootReference);
    auto* catalog = ObjectCast<PDFObjectDictionary>(root.get());
    if (!catalog)
        return -1;
    std::set<uint32_t> seen;
    std::function<int(const PDFObject*)> count = [&](const PDFObject* node) -> int {
        const auto* reference = ObjectCast<PDFObjectReference>(node);
        if (!reference || !seen.insert(reference->GetObjectNumber()).second)
            return 0;
        auto object = file.LoadObjByRef(*reference);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        if (!dictionary)
            return 0;
        const auto* kids = ObjectCast<PDFObjectArray>(dictionary->Get("Kids"));
        if (!kids)
            return 1;
        int pages = 0;
        for (const auto& kid : *kids)
            pages += count(kid.get());
        return pages;
    };
    return count(catalog->Get("Pages"));
}

} // namespace

// Every file of the corpus opens or is refused with an engine error; every object of a file
// that opens can be asked for and every stream decoded, without a crash, a leak or a hang.
TEST_P(CorpusReading, OpensOrIsRefusedAndEveryObjectLoads)
{
    const CorpusFile& entry = GetParam();
    CriticalSection lock;
    CPDF_File file(&lock);
    std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    try {
        file.Load(CUString::FromUtf8(ZelkTest::CorpusPath(entry)));
        SettleFileSecurity(file, CAString(password.value_or("")));
    } catch (const CZelk_Exception& error) {
        // Files that qpdf reads without a complaint open here, unless refused by design or
        // encrypted with a password the corpus does not know.
        std::string text = error.GetText().Str();
        auto reason = kRefusedByDesign.find(entry.file);
        bool byDesign = reason != kRefusedByDesign.end() && text.find(reason->second) != std::string::npos;
        bool unreadable = entry.IsEncrypted() && (error.GetCode() == 9 || !password);
        EXPECT_TRUE(byDesign || unreadable || entry.qpdfCheck != "ok") << text;
        return;
    }
    EXPECT_EQ(file.GetSecurity().IsEncrypted(), entry.IsEncrypted());
    EXPECT_EQ(file.GetSecuritySettings().GetState(),
              entry.IsEncrypted() ? SecurityState::Keep_Encryption : SecurityState::Not_Set);
    int loaded = 0;
    for (const auto& [number, xref] : file.GetXrefTable()->GetEntries()) {
        std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, xref.generation);
        ASSERT_NE(object, nullptr);
        loaded += object->GetType() != EPOT_Null;
        if (auto* stream = ObjectCast<PDFObjectStream>(object.get())) {
            std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(*stream);
            bool decoded = file.Decode_Copy(*copy);
            // qpdf decoded every Flate stream of the files it passes: here too, decrypted
            // first where the file is encrypted. (A Flate stream whose data inflates to
            // nothing counts as not decoded: the Flate step wants at least one byte.)
            const PDFObjectName* filter = stream->GetFilter();
            if (!decoded && entry.qpdfCheck == "ok" && filter &&
                filter->GetName().EqualsText("FlateDecode")) {
                std::string qpdfData =
                    ZelkTest::RunProcess({"qpdf", "--password=" + password.value_or(""),
                                          "--show-object=" + std::to_string(number), "--filtered-stream-data",
                                          ZelkTest::CorpusPath(entry)})
                        .output;
                EXPECT_EQ(qpdfData.size(), 0u) << "object " << number;
            }
        }
    }
    if (entry.qpdfCheck == "ok") {
        EXPECT_GT(loaded, 0);
        // The table agrees with qpdf's, entry by entry.
        std::map<uint32_t, std::string> ours;
        for (const auto& [number, xref] : file.GetXrefTable()->GetEntries())
            if (xref.type != 0)
                ours[number] = std::to_string(xref.type) + "/" + std::to_string(xref.offset) + "/" +
                               std::to_string(xref.generation);
        EXPECT_EQ(Differences(ours, QpdfEntries(ZelkTest::CorpusPath(entry), password.value_or(""))), "");
        if (!entry.pages.empty() && entry.pages.find_first_not_of("0123456789") == std::string::npos) {
            EXPECT_EQ(CountPages(file), std::stoi(entry.pages));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusReading, testing::ValuesIn(ZelkTest::CorpusFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusReading);

// qpdf rewrites real files in the layouts the reader must handle (object streams,
// cross-reference streams, linearized, QDF, uncompressed); each rewrite reads with the entries
// qpdf lists and the page count qpdf counts.
TEST(ReaderVariants, QpdfRewrites)
{
    const char* sources[] = {"Hopding_pdf-lib/us_constitution.pdf",
                             "Hopding_pdf-lib/with_update_sections.pdf", "Hopding_pdf-lib/dod_character.pdf",
                             "Hopding_pdf-lib/with_combed_fields.pdf"};
    const std::vector<std::vector<std::string>> options = {
        {"--object-streams=generate"},
        {"--object-streams=disable"},
        {"--linearize"},
        {"--linearize", "--object-streams=generate"},
        {"--qdf"},
        {"--compress-streams=n", "--object-streams=generate"},
        {"--newline-before-endstream", "--stream-data=uncompress"},
    };
    ZelkTest::ScratchFolder folder("variants");
    int variant = 0;
    for (const char* source : sources) {
        std::string input = ZelkTest::CorpusFolder() + "/" + source;
        std::string npages = ZelkTest::RunProcess({"qpdf", "--show-npages", input}).output;
        ASSERT_FALSE(npages.empty()) << source;
        for (const auto& option : options) {
            std::string output = (folder / ("v" + std::to_string(++variant) + ".pdf")).string();
            std::vector<std::string> args{"qpdf"};
            args.insert(args.end(), option.begin(), option.end());
            args.insert(args.end(), {input, output});
            ZelkTest::ProcessResult made = ZelkTest::RunProcess(args);
            ASSERT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.errorOutput;
            std::string what = std::string(source) + " " + option[0];

            CriticalSection lock;
            CPDF_File file(&lock);
            ASSERT_NO_THROW(file.Load(CUString::FromUtf8(output))) << what;
            std::map<uint32_t, std::string> ours;
            for (const auto& [number, xref] : file.GetXrefTable()->GetEntries()) {
                if (xref.type == 0)
                    continue;
                ours[number] = std::to_string(xref.type) + "/" + std::to_string(xref.offset) + "/" +
                               std::to_string(xref.generation);
                EXPECT_NE(file.LoadObjByRef(number, xref.generation)->GetType(), EPOT_Null)
                    << what << " " << number;
            }
            EXPECT_EQ(Differences(ours, QpdfEntries(output)), "") << what;
            EXPECT_EQ(CountPages(file), std::stoi(npages)) << what;
        }
    }
}

// A JBIG2 image whose global segments are stored Flate-compressed: the globals are decoded
// through their own filter before they go in front of the page, which then shows as pdfimages
// extracts it (a PBM, 1 for black, where the decoded data has 0 for black).
TEST(CorpusJBIG2, CompressedGlobalsDecodeBeforeThePage)
{
    const std::string path = ZelkTest::CorpusFolder() + "/pikepdf_pikepdf/jbig2global.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus missing";
    ZelkTest::ScratchFolder folder("jbig2-globals");
    ZelkTest::ProcessResult extracted = ZelkTest::RunProcess({"pdfimages", path, (folder.Path() / "img").string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.errorOutput;
    const std::string pbm = ZelkTest::ReadFile(folder.Path() / "img-000.pbm");
    const std::string header = "P4\n4000 2864\n";
    ASSERT_EQ(pbm.substr(0, header.size()), header);
    std::string expected = pbm.substr(header.size());
    for (char& c : expected)
        c = static_cast<char>(~c);

    CriticalSection lock;
    CPDF_File file(&lock);
    file.Load(CUString::FromUtf8(path));
    std::shared_ptr<PDFObject> image = file.LoadObjByRef(17, 0);
    const auto* stream = ObjectCast<PDFObjectStream>(image.get());
    ASSERT_TRUE(stream);
    std::string data;
    ASSERT_TRUE(file.Read_Decoded_Data(*stream, data));
    EXPECT_TRUE(data == expected) << data.size() << " bytes against " << expected.size();
}

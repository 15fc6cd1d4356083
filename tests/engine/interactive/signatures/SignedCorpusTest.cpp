// Signed files of the corpus (classic tables, cross-reference streams, hybrids, encrypted
// files) changed and saved: the save appends an update, so every signature keeps pdfsig's
// verdict.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/interactive/forms/AcroForm.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// pdfsig's verdict of each signature, in order.
std::vector<std::string> Verdicts(const std::filesystem::path& path, const std::string& password)
{
    std::vector<std::string> arguments{"pdfsig"};
    if (!password.empty())
        arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(path.string());
    std::istringstream lines(RunProcess(arguments, 120).output);
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Signature Validation:") != std::string::npos)
            verdicts.push_back(line);
    return verdicts;
}

} // namespace

TEST(SignedCorpus, ASaveAppendsAndKeepsEverySignature)
{
    const std::vector<CorpusFile> files = SoundCorpusFilesTagged({"signed"});
    ASSERT_FALSE(files.empty());
    std::set<std::string> kinds;
    for (const CorpusFile& entry : files) {
        SCOPED_TRACE(entry.file);
        const std::filesystem::path in = std::filesystem::path(ZELK_CORPUS_DIR) / entry.file;
        const std::string password = *CorpusFile::Password(entry.userPassword);
        CountingDocument document(password);
        ASSERT_TRUE(document.Open(in));
        if (!document.GetAcroForm()->HasSignedFields())
            continue; // signatures this reader does not take for fields' (none in the sound files)
        ScratchFolder folder("signed-corpus");
        document.GetAcroForm()->CreateTextField(nullptr, 0);
        const std::filesystem::path out = folder / "out.pdf";
        ASSERT_EQ(document.Save(WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
        const std::string original = ReadFile(in);
        const std::string saved = ReadFile(out);
        ASSERT_GT(saved.size(), original.size());
        EXPECT_TRUE(saved.compare(0, original.size(), original) == 0);
        EXPECT_EQ(NewestSectionKind(saved), NewestSectionKind(original));
        kinds.insert(NewestSectionKind(original) + (entry.HasTag("hybrid-xref") ? "+hybrid" : "") +
                     (entry.userPassword.empty() ? "" : "+encrypted"));
        EXPECT_EQ(QpdfCheckFailure(out, password), "");
        const std::vector<std::string> before = Verdicts(in, password);
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(Verdicts(out, password), before);
    }
    // The signed files of the corpus are classic tables and an encrypted file with a
    // cross-reference stream (the update writer's other kinds are tested on the file layer).
    for (const char* kind : {"table", "stream+encrypted"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
}

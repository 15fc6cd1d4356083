/*
 * Tests the attachments of a document: a manager maps text keys to file specifications, filled
 * from the catalog, by Insert or by an undoable EmbeddedFileAction. Save writes the map into a
 * name tree, which must then be saved with the file; ExtractFile and GetTempCopy write single
 * attachments to disk. The results are compared with what qpdf and pdfdetach, run as separate
 * processes, read from the same files. The stop flag and stage of a save live in the shared
 * SaveProgress instance, so a test that installs a flag must take it out again.
 */
#include "engine/document/navigation/EmbeddedFilesManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/document/navigation/EmbeddedFile.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Names.h"
#include "engine/editing/undo/EmbeddedFileAction.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::StructureFile;
namespace fs = std::filesystem;

namespace {

// Keeps the order GetFiles gives, so comparing the result also checks the sorting.
std::vector<std::string> Keys(const EmbeddedFilesManager& manager)
{
    std::vector<std::string> keys;
    for (const CUString& key : manager.GetFiles())
        keys.push_back(key.ToUtf8());
    return keys;
}

// Writes the attachments into the catalog's Names and the whole file to the path.
bool SaveWithAttachments(CPDF_File& file, const EmbeddedFilesManager& manager, const fs::path& path)
{
    // The names the catalog already has are loaded first, so its other trees are written back
    // along with the new attachments; the manager is handed the embedded files tree alone.
    CPDF_Names names(file);
    names.Load(ZelkTest::CatalogOf(file)->Get("Names"));
    manager.Save(names.GetTree(CPDF_Names::kEmbeddedFiles));
    return ZelkTest::SaveWithNames(file, names, path);
}

std::vector<std::string> PasswordArguments(const std::string& tool,
                                           const std::optional<std::string>& password)
{
    // A missing and an empty password are treated alike: the tool is run without a password
    // option.
    if (!password || password->empty())
        return {};
    // qpdf takes the option and its value as one argument, pdfdetach as two.
    if (tool == "qpdf")
        return {"--password=" + *password};
    return {"-upw", *password};
}

// The attachment keys qpdf lists, in its order.
std::vector<std::string> QpdfKeys(const fs::path& path, const std::optional<std::string>& password = {})
{
    std::vector<std::string> command{"qpdf", "--list-attachments"};
    for (const std::string& argument : PasswordArguments("qpdf", password))
        command.push_back(argument);
    command.push_back(path.string());
    const ZelkTest::ProcessResult result = ZelkTest::RunProcess(command, 60);
    std::vector<std::string> keys;
    size_t begin = 0;
    while (begin < result.output.size()) {
        size_t end = result.output.find('\n', begin);
        // The last line may lack a line break; it then ends with the output, and the step to end +
        // 1 below finishes the loop.
        if (end == std::string::npos)
            end = result.output.size();
        const std::string line = result.output.substr(begin, end - begin);
        // A listed attachment looks like "data -> 12,0", which gives the key "data". Searching
        // from the right keeps a key that itself holds an arrow whole: "a -> b -> 7,0" gives "a ->
        // b". Lines without an arrow are messages and are skipped.
        const size_t arrow = line.rfind(" -> ");
        if (arrow != std::string::npos)
            keys.push_back(line.substr(0, arrow));
        begin = end + 1;
    }
    return keys;
}

// The bytes qpdf gives for the key's attachment.
std::string QpdfAttachment(const fs::path& path, const std::string& key,
                           const std::optional<std::string>& password = {})
{
    std::vector<std::string> command{"qpdf", "--show-attachment=" + key};
    for (const std::string& argument : PasswordArguments("qpdf", password))
        command.push_back(argument);
    command.push_back(path.string());
    // A failed run returns a text with qpdf's error in place of the bytes, so the caller's
    // comparison fails and shows the cause.
    const ZelkTest::ProcessResult result = ZelkTest::RunProcess(command, 60);
    // Exit status 3: done, with warnings (such as a file specification without its Type).
    return result.exitCode == 0 || result.exitCode == 3 ? result.output
                                                        : "qpdf failed: " + result.errorOutput;
}

// Compares bytes without printing them: the sizes and the first difference.
::testing::AssertionResult SameBytes(const std::string& ours, const std::string& theirs)
{
    if (ours == theirs)
        return ::testing::AssertionSuccess();
    // Stops at the first difference or at the end of the shorter text: "abc" against "abcd" gives
    // 3.
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    // At most 200 bytes of the second text are shown, which is enough to read the error message
    // QpdfAttachment may return there.
    return ::testing::AssertionFailure()
           << ours.size() << " bytes against " << theirs.size() << ", first difference at " << at << ": "
           << theirs.substr(0, std::min<size_t>(theirs.size(), 200));
}

// A stop flag installed in the shared save progress for as long as it lives.
struct InstalledStopFlag
{
    // The shared instance gets the address of the member, which is initialized before the
    // constructor's body runs. The destructor withdraws it, as the pointer would otherwise dangle
    // once the test ends.
    explicit InstalledStopFlag(bool set) : flag(set) { SaveProgress::Instance().SetStopFlag(&flag); }
    ~InstalledStopFlag() { SaveProgress::Instance().SetStopFlag(nullptr); }
    // Being atomic, it also keeps the struct from being copied, so the installed address stays the
    // right one. A test may change it between two saves.
    std::atomic<bool> flag;
};

} // namespace

TEST(EmbeddedFilesManager, KeysAreOrderedByUnsignedUnitsWithAPrefixAfterItsLongerKey)
{
    CPDF_File file(nullptr);
    EmbeddedFilesManager manager(file);
    // The keys test the comparison of UTF-16 units. The emoji starts with the unit D83D and so
    // sorts before FFFD, although its code point is higher; read as signed, FFFD would be negative
    // and come first.
    for (const char16_t* key : {u"ab", u"b", u"abc", u"B", u"\u00e9", u"\U0001F600", u"\uFFFD"})
        manager.Insert(CUString(key), std::make_shared<PDFFileSpecification>());
    // "abc" comes before its own prefix "ab", unlike in a plain string comparison.
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"B", "abc", "ab", "b", "é", "😀", "\uFFFD"}));
    EXPECT_EQ(manager.GetCount(), 7);
    // The second removal finds nothing and reports it by returning false, without an error.
    EXPECT_TRUE(manager.Remove(CUString(u"ab")));
    EXPECT_FALSE(manager.Remove(CUString(u"ab")));
    EXPECT_FALSE(manager.Find(CUString(u"ab")));
}

TEST(EmbeddedFilesManager, MadeUpKeysAreFifteenLettersFromBToJ)
{
    CPDF_File file(nullptr);
    EmbeddedFilesManager manager(file);
    std::set<std::string> seen;
    std::set<char> letters;
    for (int index = 0; index < 200; ++index) {
        const std::string key = manager.MakeUniqueName().ToUtf8();
        ASSERT_EQ(key.size(), 15u);
        for (char letter : key) {
            ASSERT_GE(letter, 'b');
            ASSERT_LE(letter, 'j');
            letters.insert(letter);
        }
        EXPECT_FALSE(manager.Find(CUString::FromUtf8(key)));
        seen.insert(key);
        // Each key is inserted, so later names are made while the earlier ones are taken.
        manager.Insert(CUString::FromUtf8(key), std::make_shared<PDFFileSpecification>());
    }
    EXPECT_EQ(seen.size(), 200u); // no clock seeding: keys made in one second differ
    // The letters b to j are nine, and 200 keys of 15 letters give 3000 draws, enough for each
    // letter to turn up.
    EXPECT_EQ(letters.size(), 9u);
}

TEST(EmbeddedFilesManager, AnAddedFileIsEmbeddedOnceBySaveAndExtractsTheSameBeforeAndAfter)
{
    StructureFile pdf;
    CPDF_File& file = pdf.Open();
    // The space in the name must survive into the specification, the extracted file and qpdf's
    // listing.
    const fs::path source = pdf.Folder() / "data file.bin";
    const std::string bytes = ZelkTest::PatternBytes(70000);
    ZelkTest::WriteFile(source, bytes);

    EmbeddedFilesManager manager(file);
    // AddFile only builds a specification that points at the source file; the undoable action
    // below puts it under its key.
    std::shared_ptr<PDFFileSpecification> added = manager.AddFile(ZelkTest::WidePath(source));
    EXPECT_FALSE(manager.Find(CUString(u"data"))); // not inserted by AddFile
    ASSERT_TRUE(added->GetEmbeddedFile());
    EXPECT_EQ(added->GetEmbeddedFile()->GetSize(), 70000);
    EXPECT_EQ(added->GetName().ToUtf8(), "data file.bin");
    EmbeddedFileAction attach(manager, CUString(u"data"), added);
    attach.Do(nullptr);
    ASSERT_EQ(manager.Find(CUString(u"data")), added);

    // Before a save the extract is a copy of the source file.
    const ZelkTest::ScratchFolder before("extract-before");
    const CUString first = manager.ExtractFile(CUString(u"data"), ZelkTest::WidePath(before.Path()));
    EXPECT_EQ(first.ToUtf8(), (before / "data file.bin").string());
    EXPECT_TRUE(SameBytes(ZelkTest::ReadFile(before / "data file.bin"), bytes));

    const fs::path out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(SaveWithAttachments(file, manager, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    EXPECT_EQ(QpdfKeys(out), (std::vector<std::string>{"data"}));
    EXPECT_TRUE(SameBytes(QpdfAttachment(out, "data"), bytes));
    // Saving turns the source file into a stream object of the document. From here on the
    // reference is set and the source path is empty, so later reads no longer depend on the file
    // on disk.
    const std::shared_ptr<PDFObjectReference> stream = added->GetEmbeddedFile()->GetReference();
    ASSERT_TRUE(stream);
    EXPECT_TRUE(added->GetEmbeddedFile()->GetSourcePath().IsEmpty());

    // After it, the decoded stream data; and a second save reuses the stream.
    const ZelkTest::ScratchFolder after("extract-after");
    ASSERT_FALSE(manager.ExtractFile(CUString(u"data"), ZelkTest::WidePath(after.Path())).IsEmpty());
    EXPECT_TRUE(SameBytes(ZelkTest::ReadFile(after / "data file.bin"), bytes));
    const fs::path again = pdf.Folder() / "again.pdf";
    ASSERT_TRUE(SaveWithAttachments(file, manager, again));
    // An unchanged object number shows that the second save did not embed the bytes again.
    EXPECT_EQ(added->GetEmbeddedFile()->GetReference()->GetObjectNumber(), stream->GetObjectNumber());
    EXPECT_TRUE(SameBytes(QpdfAttachment(again, "data"), bytes));
    const ZelkTest::ProcessResult verbose =
        ZelkTest::RunProcess({"qpdf", "--list-attachments", "--verbose", again.string()}, 60);
    EXPECT_NE(verbose.output.find("/F -> " + std::to_string(stream->GetObjectNumber()) + ",0"),
              std::string::npos)
        << verbose.output;
    // An attachment's specification names its type, so readers take it without a warning.
    EXPECT_EQ(verbose.errorOutput.find("WARNING"), std::string::npos) << verbose.errorOutput;
    // The file is named by its own name: the folders it came from are not written.
    EXPECT_NE(verbose.output.find("preferred name: data file.bin"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("/F -> data file.bin"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("/UF -> data file.bin"), std::string::npos) << verbose.output;
    // The folder of the source file must not appear anywhere in the listing, as it would give away
    // where the file was stored.
    EXPECT_EQ(verbose.output.find(pdf.Folder().Path().string()), std::string::npos) << verbose.output;

    // The reread attachment carries the file's size and dates as parameters.
    auto reread = ZelkTest::Open(again.string());
    // A fresh manager on the reopened file holds nothing from the first one, so what it finds must
    // come from the saved bytes.
    EmbeddedFilesManager loaded(reread->file);
    loaded.LoadFromCatalog(*ZelkTest::CatalogOf(reread->file));
    ASSERT_EQ(Keys(loaded), (std::vector<std::string>{"data"}));
    const std::shared_ptr<EmbeddedFile> embedded = loaded.Find(CUString(u"data"))->GetEmbeddedFile();
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->GetSize(), 70000);
    ASSERT_TRUE(embedded->GetModDate());
    // The dates are compared in their PDF text form, the form in which they are stored.
    EXPECT_EQ(embedded->GetModDate()->ToPDFString(), added->GetEmbeddedFile()->GetModDate()->ToPDFString());
    // From the reread document the extract is the decoded stream.
    const ZelkTest::ScratchFolder reopened("extract-reopened");
    ASSERT_FALSE(loaded.ExtractFile(CUString(u"data"), ZelkTest::WidePath(reopened.Path())).IsEmpty());
    EXPECT_TRUE(SameBytes(ZelkTest::ReadFile(reopened / "data file.bin"), bytes));
}

TEST(EmbeddedFilesManager, SavingStopsWhenTheSaveIsStopped)
{
    StructureFile pdf;
    CPDF_File& file = pdf.Open();
    EmbeddedFilesManager manager(file);
    manager.Insert(CUString(u"a"), std::make_shared<PDFFileSpecification>(CUString(u"a.txt")));
    CPDF_Name_Tree tree;
    // An entry from before the save shows what becomes of the tree's old content.
    tree.Set(CAString("old"), std::make_shared<PDFObjectNull>());
    InstalledStopFlag stop(true);
    const ZelkTest::RaisedError raised = ZelkTest::CatchEngineError([&] { manager.Save(tree); });
    EXPECT_EQ(raised.code, 0);
    EXPECT_TRUE(raised.HasLine("Message: Abort save thread")) << raised.text;
    EXPECT_TRUE(raised.HasLine("In function: Zelk::EmbeddedFilesManager::Save")) << raised.text;
    // The tree is emptied before the stop is noticed, so a stopped save leaves it with neither the
    // old entry nor the new one; it must not be written to a file in that state.
    EXPECT_TRUE(tree.IsEmpty());
    // Clearing the installed flag is enough for the next save to run to its end.
    stop.flag = false;
    manager.Save(tree);
    // Only "a" is in the tree: a save replaces the old content instead of adding to it.
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_EQ(SaveProgress::Instance().GetStage(), SaveProgress::kStageAttachments);
}

TEST(EmbeddedFilesManager, KeysKeepTheirBytesThroughDetachUndoAndSave)
{
    // Two keys whose text is the same, "a": both are kept, under distinct texts and their own bytes.
    StructureFile pdf("/Names << /EmbeddedFiles << /Names [(a) 30 0 R <feff0061> 31 0 R (b) 31 0 R] >> >>");
    // Only the file names matter here; without embedded data the specifications just tell the
    // entries apart.
    pdf.SetObject(30, "<< /F (one.txt) >>");
    pdf.SetObject(31, "<< /F (two.txt) >>");
    CPDF_File& file = pdf.Open();
    EmbeddedFilesManager manager(file);
    manager.LoadFromCatalog(*ZelkTest::CatalogOf(file));
    // The bytes FE FF 00 61 are "a" in UTF-16 with a byte order mark, the same text as the plain
    // key, so the second one is shown as "a (2)". It sorts before "a" because a prefix follows its
    // longer key.
    ASSERT_EQ(Keys(manager), (std::vector<std::string>{"a (2)", "a", "b"}));

    // Made without a specification, the action detaches: Do takes the entry out of the manager and
    // holds it, and Undo puts it back and lets go of it.
    EmbeddedFileAction detach(manager, CUString(u"a (2)"));
    detach.Do(nullptr);
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(detach.GetHeld());
    detach.Undo(nullptr);
    EXPECT_FALSE(detach.GetHeld());
    // Made with a specification, the same action attaches, so here Undo removes the entry and a
    // repeated Do brings it back.
    EmbeddedFileAction attach(manager, CUString(u"new"),
                              std::make_shared<PDFFileSpecification>(CUString(u"n.txt")));
    attach.Do(nullptr);
    attach.Undo(nullptr);
    EXPECT_FALSE(manager.Find(CUString(u"new")));
    attach.Do(nullptr);
    EXPECT_TRUE(manager.Find(CUString(u"new")));
    // Page -1 says that undoing leads to no particular page.
    EXPECT_EQ(attach.GetLocationAfterUndo().page, -1);

    CPDF_Name_Tree tree;
    manager.Save(tree);
    std::vector<std::string> saved;
    for (const auto& [key, value] : tree)
        saved.push_back(key.Str());
    // The made-up text "a (2)" is not written: the key returns to its own four bytes, even after
    // the detach and undo. The length is given because the bytes contain a zero, which would
    // otherwise end the literal early.
    EXPECT_EQ(saved, (std::vector<std::string>{"a", "b", "new", std::string("\xFE\xFF\0a", 4)}));
}

TEST(EmbeddedFilesManager, ExtractingNeverOverwritesAndDocumentNamesChooseNoFolder)
{
    StructureFile pdf(
        "/Names << /EmbeddedFiles << /Names [(k1) 30 0 R (../evil) 31 0 R (k3) 32 0 R (..) 33 0 R] >> >>");
    // The name comes from the last part of the path, so the leading "../../" is dropped and "x"
    // remains.
    pdf.SetObject(30, "<< /F (../../x) /EF << /F 40 0 R >> >>");
    // The name ".." is no usable file name, so the key steps in, and "../evil" is cut down to
    // "evil".
    pdf.SetObject(31, "<< /F (..) /EF << /F 40 0 R >> >>");
    // UF is preferred to F, and the backslash counts as a separator too: C:\x also gives "x".
    pdf.SetObject(32, "<< /UF (C:\\\\x) /F (ignored) /EF << /F 40 0 R >> >>");
    // Here the name is a single control character and the key is "..", so neither is usable and
    // the fixed name "attachment" is taken.
    pdf.SetObject(33, "<< /F (\\001) /EF << /F 40 0 R >> >>");
    pdf.SetObject(40, "<< /Length 5 >>\nstream\nhello\nendstream");
    CPDF_File& file = pdf.Open();
    EmbeddedFilesManager manager(file);
    manager.LoadFromCatalog(*ZelkTest::CatalogOf(file));

    const ZelkTest::ScratchFolder folder("extract");
    // A link where the first name would land: it must be neither followed nor replaced.
    const fs::path victim = pdf.Folder() / "victim.txt";
    ZelkTest::WriteFile(victim, "keep");
    fs::create_symlink(victim, folder / "x");
    std::map<std::string, std::string> written;
    // The first name "x" is taken by the link, so k1 is written as "x (2)", k3 as "x (3)" and the
    // repeated k1 as "x (4)".
    for (const char16_t* key : {u"k1", u"../evil", u"k3", u"..", u"k1"}) {
        const CUString path = manager.ExtractFile(CUString(key), ZelkTest::WidePath(folder.Path()));
        ASSERT_FALSE(path.IsEmpty()) << CUString(key).ToUtf8();
        written[fs::path(path.ToUtf8()).filename().string()] = ZelkTest::ReadFile(path.ToUtf8());
        // Whatever the document's names say, the file must land directly in the chosen folder.
        EXPECT_EQ(fs::path(path.ToUtf8()).parent_path(), folder.Path());
    }
    EXPECT_EQ(ZelkTest::ReadFile(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "x"));
    std::vector<std::string> names;
    for (const auto& [name, content] : written) {
        names.push_back(name);
        EXPECT_EQ(content, "hello") << name;
    }
    // The map sorts the file names, so this is alphabetical order, not the order of extraction.
    EXPECT_EQ(names, (std::vector<std::string>{"attachment", "evil", "x (2)", "x (3)", "x (4)"}));
    EXPECT_TRUE(manager.ExtractFile(CUString(u"absent"), ZelkTest::WidePath(folder.Path())).IsEmpty());
    // A folder that cannot be written to gives an empty path, just like an unknown key.
    EXPECT_TRUE(manager.ExtractFile(CUString(u"k1"), CUString(u"/no/such/folder")).IsEmpty());
}

TEST(EmbeddedFilesManager, TemporaryCopiesLandInThePrivateFolderOfTheDocument)
{
    StructureFile pdf("/Names << /EmbeddedFiles << /Names [(k) 30 0 R (outside) 31 0 R] >> >>");
    pdf.SetObject(30, "<< /F (../note.txt) /EF << /F 40 0 R >> >>");
    pdf.SetObject(31, "<< /F (beside.txt) >>");
    pdf.SetObject(40, "<< /Length 5 >>\nstream\nhello\nendstream");
    CPDF_File& file = pdf.Open();
    EmbeddedFilesManager manager(file);
    manager.LoadFromCatalog(*ZelkTest::CatalogOf(file));

    // Two copies of one attachment must not share a path, or the second would overwrite a file
    // that may still be open. Both lie in the same folder, and the first keeps the plain name
    // without the "../".
    const fs::path first = manager.GetTempCopy(CUString(u"k")).ToUtf8();
    const fs::path second = manager.GetTempCopy(CUString(u"k")).ToUtf8();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), second.parent_path());
    EXPECT_EQ(first.filename(), "note.txt");
    EXPECT_EQ(first.parent_path().parent_path(), fs::path(PDFZelk::GetTempDirectory().ToUtf8()));
    struct stat info
    {
    };
    // lstat does not follow links, so a link put in place of the folder would fail the directory
    // check.
    ASSERT_EQ(::lstat(first.parent_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may list, read or enter the folder, which matters because the temporary
    // directory is usually shared between users.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(ZelkTest::ReadFile(first), "hello");
    EXPECT_EQ(ZelkTest::ReadFile(second), "hello");
    // Without an embedded file the external file's path is given as it is.
    EXPECT_EQ(manager.GetTempCopy(CUString(u"outside")).ToUtf8(), (pdf.Folder() / "beside.txt").string());
    // The copies are not in a scratch folder, so the test has to remove their folder itself.
    fs::remove_all(first.parent_path());
}

TEST(EmbeddedFilesManager, TheCorpusAttachmentsAgreeWithQpdfAndPdfdetach)
{
    std::vector<ZelkTest::CorpusFile> files;
    for (const ZelkTest::CorpusFile& entry : ZelkTest::CorpusFiles()) {
        // A file is taken only if its user password is known, since both the engine and the tools
        // have to open it.
        if (entry.HasTag("embedded-files") && !entry.HasTag("damaged") &&
            ZelkTest::CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    }
    // Without a matching file the loop would compare nothing and still pass.
    ASSERT_FALSE(files.empty());
    int compared = 0;
    for (const ZelkTest::CorpusFile& entry : files) {
        SCOPED_TRACE(entry.file);
        const fs::path path = ZelkTest::CorpusPath(entry);
        const std::optional<std::string> password = ZelkTest::CorpusFile::Password(entry.userPassword);
        std::unique_ptr<ZelkTest::OpenFile> open = ZelkTest::OpenCorpusFile(entry);
        ASSERT_TRUE(open) << "refused";
        EmbeddedFilesManager manager(open->file);
        manager.LoadFromCatalog(*ZelkTest::CatalogOf(open->file));
        // The order is compared as well, so the manager's sorting must agree with the order qpdf
        // lists.
        EXPECT_EQ(Keys(manager), QpdfKeys(path, password));
        // A stream that names its own crypt filter (Crypt in its Filter) is not read yet.
        if (entry.HasTag("crypt-filter"))
            continue;

        const ZelkTest::ScratchFolder ours("ours");
        // Keyed by the name on disk, because pdfdetach names its output by file name and not by
        // attachment key.
        std::map<std::string, std::string> extracted; // file name -> bytes
        for (const CUString& key : manager.GetFiles()) {
            const CUString written = manager.ExtractFile(key, ZelkTest::WidePath(ours.Path()));
            ASSERT_FALSE(written.IsEmpty()) << key.ToUtf8();
            const std::string bytes = ZelkTest::ReadFile(written.ToUtf8());
            EXPECT_TRUE(SameBytes(bytes, QpdfAttachment(path, key.ToUtf8(), password))) << key.ToUtf8();
            extracted[fs::path(written.ToUtf8()).filename().string()] = bytes;
            ++compared;
        }
        // pdfdetach saves every attachment under its name; a name it lists once is compared.
        const ZelkTest::ScratchFolder theirs("pdfdetach");
        std::vector<std::string> command{"pdfdetach", "-saveall", "-o", theirs.Path().string()};
        for (const std::string& argument : PasswordArguments("pdfdetach", password))
            command.push_back(argument);
        command.push_back(path.string());
        ZelkTest::RunProcess(command, 60);
        for (const auto& item : fs::directory_iterator(theirs.Path())) {
            const std::string name = item.path().filename().string();
            // If "a (2).txt" was extracted next to "a.txt", two attachments share the name and it
            // is unclear which of them pdfdetach left on disk, so that name is skipped.
            if (extracted.count(name) && !extracted.count(fs::path(name).stem().string() + " (2)" +
                                                          fs::path(name).extension().string())) {
                EXPECT_TRUE(SameBytes(extracted[name], ZelkTest::ReadFile(item.path()))) << name;
            }
        }
    }
    // A lower bound on the attachments compared, so that skipped files cannot empty the test
    // unnoticed.
    EXPECT_GE(compared, 3);
}

TEST(EmbeddedFilesManager, TwoAttachmentsOfOneNameBothSurviveExtraction)
{
    const fs::path path = ZelkTest::CorpusFolder() + "/qpdf_qpdf/output.pdf";
    auto open = ZelkTest::Open(path.string());
    EmbeddedFilesManager manager(open->file);
    manager.LoadFromCatalog(*ZelkTest::CatalogOf(open->file));
    ASSERT_EQ(Keys(manager), (std::vector<std::string>{"potato.png"}));
    // The page's file attachment annotation names a second potato.png.
    std::shared_ptr<PDFFileSpecification> annotationFile;
    // Tries the object numbers in turn and stops at the first file attachment annotation. Objects
    // that are not dictionaries become null in the cast and are passed over.
    for (uint32_t number = 1; number < 40 && !annotationFile; ++number) {
        auto object = std::dynamic_pointer_cast<PDFObjectDictionary>(open->file.LoadObjByRef(number, 0));
        const auto* subtype = object ? ObjectCast<PDFObjectName>(object->Get("Subtype")) : nullptr;
        if (subtype && subtype->GetName().EqualsText("FileAttachment")) {
            annotationFile = std::make_shared<PDFFileSpecification>();
            annotationFile->Load(object->Get("FS"), open->file);
        }
    }
    ASSERT_TRUE(annotationFile);
    ASSERT_EQ(annotationFile->GetName().ToUtf8(), "potato.png");
    // The key differs from the file name on purpose: extraction goes by the name in the
    // specification, so both entries ask for potato.png.
    manager.Insert(CUString(u"from the page"), annotationFile);

    const ZelkTest::ScratchFolder folder("potatoes");
    const CUString first = manager.ExtractFile(CUString(u"potato.png"), ZelkTest::WidePath(folder.Path()));
    const CUString second =
        manager.ExtractFile(CUString(u"from the page"), ZelkTest::WidePath(folder.Path()));
    EXPECT_EQ(first.ToUtf8(), (folder / "potato.png").string());
    // The number goes before the extension, so the file keeps its type.
    EXPECT_EQ(second.ToUtf8(), (folder / "potato (2).png").string());
    EXPECT_TRUE(SameBytes(ZelkTest::ReadFile(first.ToUtf8()), QpdfAttachment(path, "potato.png")));
    const std::string other = ZelkTest::ReadFile(second.ToUtf8());
    // qpdf lists only the first attachment, so there is nothing to compare the second with; its
    // first eight bytes must be the PNG signature.
    EXPECT_EQ(other.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

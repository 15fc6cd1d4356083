#include "app/panes/core/AttachmentsModel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/core/Spawner.h"
#include "app/operations/core/UserPrompter.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace Zelk::App {
namespace {

using ZelkTest::CountingDocument;
using ZelkTest::ReadFile;
using ZelkTest::RunProcess;
using ZelkTest::ScratchFolder;
using ZelkTest::WidePath;
using ZelkTest::WriteFile;

// The corpus document the tests start from. It carries a single attachment, potato.png, with no
// description and no dates. Tests that save write to a scratch folder, so the corpus stays as it
// is.
std::string Output()
{
    return ZelkTest::CorpusFolder() + "/qpdf_qpdf/output.pdf";
}

// Local time is UTC, so that a fixed date reads the same on every machine.
class UtcClock
{
public:
    UtcClock()
    {
        // The value is copied into a string because the text getenv returns may change with the
        // setenv below.
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new zone for its local time conversions; the destructor
        // does the same after restoring.
        tzset();
    }
    ~UtcClock()
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from a TZ set to an empty text, so the
    // destructor then removes the variable.
    std::optional<std::string> m_saved;
};

// output.pdf with four more attachments added by qpdf: the names a user meets and a hostile
// document might carry, of 0, 1000, 1001 and 2999 bytes, one with a description.
fs::path FourAttachments(const fs::path& folder)
{
    struct Added
    {
        std::string key;
        size_t bytes;
        std::string description;
        // Shared by every attachment but A.PDF, which gets a later date, so a sort by date has
        // both equal and different values to deal with.
        std::string modified = "D:20251203154900Z";
    };
    const std::vector<Added> added = {{"A.PDF", 0, "", "D:20251208160000Z"},
                                      {"run.sh", 1000, ""},
                                      {"../../evil.txt", 1001, "Quarterly figures"},
                                      {"sub\\dir\\x.txt", 2999, ""}};
    // One qpdf call adds all four. The options of each attachment run from --add-attachment to a
    // closing "--", and the output path comes last.
    std::vector<std::string> command = {"qpdf", Output()};
    for (size_t i = 0; i < added.size(); ++i) {
        const fs::path data = folder / ("data" + std::to_string(i));
        WriteFile(data, std::string(added[i].bytes, 'x'));
        // The key and the file name are the same text, so names such as "../../evil.txt" reach the
        // document unchanged and it is up to the model to make them harmless.
        command.insert(command.end(), {"--add-attachment", data.string(), "--key=" + added[i].key,
                                       "--filename=" + added[i].key, "--moddate=" + added[i].modified,
                                       "--creationdate=D:20250106080000Z"});
        if (!added[i].description.empty())
            command.push_back("--description=" + added[i].description);
        command.push_back("--");
    }
    const fs::path out = folder / "four.pdf";
    command.push_back(out.string());
    const ZelkTest::ProcessResult made = RunProcess(command, 60);
    // A function that returns a value can't use ASSERT, so a failed qpdf is recorded here with its
    // message and the caller goes on to open the file.
    EXPECT_EQ(made.exitCode, 0) << made.errorOutput;
    return out;
}

// Reads one column from top to bottom in the current sort order, so comparing it with a list
// checks the order as well as the texts.
std::vector<std::string> Column(const AttachmentsModel& model, int32_t column)
{
    std::vector<std::string> cells;
    for (const AttachmentRow& row : model.GetRows())
        cells.push_back(row.Cell(column));
    return cells;
}

// Looks a row up by its shown name, "evil.txt" and not "../../evil.txt", and returns its index in
// the document's order, which sorting doesn't change. The model's calls take this index, not the
// position on the screen.
int32_t IndexOf(const AttachmentsModel& model, const std::string& name)
{
    for (const AttachmentRow& row : model.GetRows())
        if (row.name == name)
            return row.index;
    ADD_FAILURE() << "no row " << name;
    return -1;
}

// Asks qpdf and not the engine, so that a saved file is judged by a second reader.
std::string ListAttachments(const fs::path& path)
{
    return RunProcess({"qpdf", "--list-attachments", "--verbose", path.string()}, 60).output;
}

// The keys compare by character code: "." comes before "A", and capitals before small letters. So
// evil.txt leads, its key starting with "../", and x.txt is last, its key starting with "sub".
TEST(AttachmentsModel, RowsShowNameDescriptionDatesAndSize)
{
    UtcClock utc;
    ScratchFolder folder("attachments-rows");
    CountingDocument document;
    ASSERT_TRUE(document.Open(FourAttachments(folder.Path())));
    AttachmentsModel model;
    model.Load(&document, FourAttachments(folder.Path()).string());

    // Keys in key order; the names shown are the safe names.
    EXPECT_EQ(Column(model, kColumnName),
              (std::vector<std::string>{"evil.txt", "A.PDF", "potato.png", "run.sh", "x.txt"}));
    EXPECT_EQ(Column(model, kColumnDescription),
              (std::vector<std::string>{"Quarterly figures", "", "", "", ""}));
    // In row order the sizes are 1001, 0, potato.png's own, 1000 and 2999 bytes.
    EXPECT_EQ(Column(model, kColumnSize), (std::vector<std::string>{"1", "1", "2", "1", "2"}));
    EXPECT_EQ(model.GetRows()[0].Cell(kColumnModified), "Wed Dec/03/2025 03:49 PM");
    EXPECT_EQ(model.GetRows()[0].Cell(kColumnCreated), "Mon Jan/06/2025 08:00 AM");
    // output.pdf records no dates.
    EXPECT_EQ(model.GetRows()[2].Cell(kColumnModified), "");
    // Right after loading, index and position agree; only sorting makes them differ.
    for (size_t i = 0; i < model.GetRows().size(); ++i)
        EXPECT_EQ(model.GetRows()[i].index, static_cast<int32_t>(i));

    EXPECT_EQ(AttachmentsModel::ColumnCaption(kColumnCreated), u"Created");
    EXPECT_EQ(AttachmentsModel::ColumnCaption(kColumnSize), u"Size (KB)");
}

// The cases fit a division by 1000 that drops the remainder and shows at least 1: 2999 gives 2,
// and 0 gives 1. The last size doesn't fit into 32 bits.
TEST(AttachmentsModel, SizesAreWholeKilobytesOfSixtyFourBits)
{
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "1"}, {1000, "1"}, {1001, "1"}, {2999, "2"}, {5'000'000'000, "5000000"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(AttachmentsModel::FormatSize(bytes), text) << bytes;
}

TEST(AttachmentsModel, SortsByEachColumnAndKeepsTheLinkToTheKeys)
{
    AttachmentsModel model;
    ScratchFolder folder("attachments-sort");
    CountingDocument document;
    const fs::path path = FourAttachments(folder.Path());
    ASSERT_TRUE(document.Open(path));
    model.Load(&document, path.string());
    // Make the dates disagree with their texts: "Wed" (newer) against "Mon" (older).
    UtcClock utc;
    EmbeddedFilesManager* files = document.GetEmbeddedFilesManager();
    struct Case
    {
        int32_t column;
        std::vector<std::string> ascending;
    };
    const std::vector<Case> cases = {
        {kColumnName, {"A.PDF", "evil.txt", "potato.png", "run.sh", "x.txt"}},
        {kColumnDescription, {"A.PDF", "potato.png", "run.sh", "x.txt", "evil.txt"}},
        // By the number of bytes, not by the text of the cell.
        {kColumnSize, {"A.PDF", "run.sh", "evil.txt", "potato.png", "x.txt"}},
    };
    // Each sort starts from the document's order.
    const auto byIndex = [&model] {
        // Sorting by the column already in use turns the direction round. If the first call ends
        // in descending order, the second one brings it back to ascending.
        model.SortBy(kColumnIndex);
        if (!model.IsSortAscending())
            model.SortBy(kColumnIndex);
    };
    for (const Case& c : cases) {
        byIndex();
        model.SortBy(c.column);
        EXPECT_EQ(Column(model, kColumnName), c.ascending) << c.column;
        // The same column a second time, which must give the descending order.
        model.SortBy(c.column);
        std::vector<std::string> descending = Column(model, kColumnName);
        std::reverse(descending.begin(), descending.end());
        // The names all differ, so turning the descending list round must give the ascending one
        // exactly. Rows with equal descriptions may keep their order in both directions, so the
        // other columns aren't held to this.
        if (c.column == kColumnName) {
            EXPECT_EQ(descending, c.ascending);
        }
        EXPECT_FALSE(model.IsSortAscending());
        // However the rows lie, the index of each must still lead to its own key, or opening and
        // deleting would act on another attachment.
        for (const AttachmentRow& row : model.GetRows())
            EXPECT_EQ(files->Find(model.GetKeys()[row.index])->GetName().ToUtf8(), row.name);
    }

    // Dates by time: the older "Wed" evil.txt before the newer "Mon" A.PDF, which their texts
    // would order the other way; undated potato.png first.
    byIndex();
    // evil.txt, run.sh and x.txt have the same date and stay in the document's order among
    // themselves.
    model.SortBy(kColumnModified);
    EXPECT_EQ(Column(model, kColumnName),
              (std::vector<std::string>{"potato.png", "evil.txt", "run.sh", "x.txt", "A.PDF"}));
}

// A recording desktop and a user who answers from a script.
struct RecordingSpawner final : Spawner
{
    // Reports success without starting anything, so the model carries on as after a real start and
    // the test can read the command.
    bool Spawn(const std::vector<std::string>& arguments) override
    {
        spawned.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> spawned;
};

struct ScriptedPrompter final : UserPrompter
{
    bool AskYesNo(std::u16string_view question) override
    {
        // Copied, since a view is only sure to be valid during the call.
        questions.emplace_back(question);
        return answer;
    }
    void ShowWarning(std::u16string_view text) override { warnings.emplace_back(text); }
    bool answer = true;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> warnings;
};

TEST(AttachmentsModel, OpenRunsNoProgramAndAsksBeforeHandingAFileToTheDesktop)
{
    ScratchFolder folder("attachments-open");
    const fs::path path = FourAttachments(folder.Path());
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    AttachmentsModel model;
    model.Load(&document, path.string());
    RecordingSpawner spawner;
    ScriptedPrompter prompter;
    std::vector<std::string> opened;
    // The third part receives the path of a PDF to be opened by the application itself. A.PDF goes
    // there without a question, although its ending is in capitals.
    AttachmentOpener opener{spawner, prompter, [&](const std::string& p) { opened.push_back(p); }};

    EXPECT_TRUE(model.Open(IndexOf(model, "A.PDF"), opener));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(prompter.questions.empty());

    // A script is refused by its name, and so is one that hides behind another name.
    EXPECT_FALSE(model.Open(IndexOf(model, "run.sh"), opener));
    // The refusal is a warning and not a question, so no answer could start the script.
    ASSERT_EQ(prompter.warnings.size(), 1u);
    EXPECT_EQ(CUString(prompter.warnings[0]).ToUtf8(),
              "\"run.sh\" is a program or a script. It is not started.");
    EXPECT_TRUE(spawner.spawned.empty());

    // With the answer no, Open fails and nothing is handed to the desktop.
    prompter.answer = false;
    EXPECT_FALSE(model.Open(IndexOf(model, "x.txt"), opener));
    EXPECT_TRUE(spawner.spawned.empty());
    prompter.answer = true;
    EXPECT_TRUE(model.Open(IndexOf(model, "x.txt"), opener));
    // One question for each try: the earlier no was not remembered.
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(CUString(prompter.questions[1]).ToUtf8(), "Open \"x.txt\" with the default application?");
    ASSERT_EQ(spawner.spawned.size(), 1u);
    // The program and the path are separate arguments, so a name with spaces, like the one below,
    // stays in one piece.
    ASSERT_EQ(spawner.spawned[0].size(), 2u);
    EXPECT_EQ(spawner.spawned[0][0], "xdg-open");
    const fs::path copy = spawner.spawned[0][1];
    // The copy the declined question made stays; this one is the next free name.
    EXPECT_EQ(copy.filename(), "x (2).txt");
    EXPECT_EQ(ReadFile(copy), std::string(2999, 'x'));
    // A variable filled with zeros, not a new type. The word struct is needed because a function
    // is also called stat.
    struct stat info
    {
    };
    ASSERT_EQ(stat(copy.parent_path().c_str(), &info), 0);
    // 0777 keeps the permission bits, and 0700 leaves the folder to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the copy lies in the private folder";
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    // 0111 picks the execute bits of owner, group and others; none of them may be set on the copy.
    EXPECT_EQ(info.st_mode & 0111, 0u);
}

// A gate whose document allows everything, or nothing but reading.
struct Gate
{
    // -1 has every permission bit set. For a document that may not be modified just kPermitModify
    // is cleared: & binds more tightly than the conditional, so the mask belongs to the second -1.
    explicit Gate(bool mayModify) { gate.Init(mayModify ? -1 : -1 & ~kPermitModify, false); }
    // Counts the refusals shown and answers whether they should be shown again. It is declared
    // before the gate, which takes its address.
    struct Prompt final : PermissionPrompt
    {
        bool ShowRefusal(int32_t, const PermissionRefusal&) override
        {
            ++shown;
            return showAgain;
        }
        int shown = 0;
        bool showAgain = true;
    } prompt;
    PermissionGate gate{&prompt};
};

TEST(AttachmentsModel, AddAndDeleteAreOneUndoStepEachAndReachTheSavedFile)
{
    ScratchFolder folder("attachments-edit");
    const fs::path path = folder.Path() / "doc.pdf";
    // Works on a copy in the scratch folder.
    fs::copy_file(Output(), path);
    std::vector<std::string> paths;
    for (const char* name : {"one.txt", "two.csv", "three.png"}) {
        WriteFile(folder.Path() / name, std::string("content of ") + name);
        paths.push_back((folder.Path() / name).string());
    }
    // Never created, to show that one unreadable path doesn't stop the other three.
    paths.push_back((folder.Path() / "missing.txt").string());
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    AttachmentsModel model;
    model.Load(&document, path.string());
    Gate gate(true);
    UndoHistory history;

    ASSERT_TRUE(model.AddFiles(paths, history, &gate.gate));
    model.Load(&document, path.string());
    // potato.png and the three files that exist.
    EXPECT_EQ(model.GetRows().size(), 4u) << "the missing file is skipped";
    const fs::path added = folder.Path() / "added.pdf";
    ASSERT_EQ(document.Save(WidePath(added), DocumentInfoDefaults{}), Document::kSaved);
    const std::string listed = ListAttachments(added);
    EXPECT_NE(listed.find("preferred name: potato.png\n"), std::string::npos) << listed;
    // Each file is named by its own name; the folder it came from stays out of the document.
    for (const char* name : {"one.txt", "two.csv", "three.png"})
        EXPECT_NE(listed.find(std::string("preferred name: ") + name + "\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find(folder.Path().string()), std::string::npos) << listed;

    // One undo takes back all three files, and the save in between has not cleared the history.
    history.Undo(&document);
    model.Load(&document, path.string());
    EXPECT_EQ(Column(model, kColumnName), (std::vector<std::string>{"potato.png"})) << "one step";
    history.Redo(&document);
    model.Load(&document, path.string());
    EXPECT_EQ(model.GetRows().size(), 4u);

    // Both indexes are looked up before anything is deleted, so they refer to the same loaded
    // rows. One file comes from this session and one from the original document.
    ASSERT_TRUE(
        model.DeleteFiles({IndexOf(model, "one.txt"), IndexOf(model, "potato.png")}, history, &gate.gate));
    model.Load(&document, path.string());
    std::vector<std::string> names = Column(model, kColumnName);
    // Sorted, as only what is left matters here and not its order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"three.png", "two.csv"}));
    const fs::path deleted = folder.Path() / "deleted.pdf";
    ASSERT_EQ(document.Save(WidePath(deleted), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(ListAttachments(deleted).find("preferred name: potato.png"), std::string::npos);
    EXPECT_NE(ListAttachments(deleted).find("preferred name: two.csv\n"), std::string::npos);
    history.Undo(&document);
    model.Load(&document, path.string());
    EXPECT_EQ(model.GetRows().size(), 4u) << "both come back in one step";
}

TEST(AttachmentsModel, ButtonsAndARefusingDocument)
{
    ScratchFolder folder("attachments-refused");
    CountingDocument document;
    ASSERT_TRUE(document.Open(Output()));
    AttachmentsModel model;
    Gate allows(true);
    // A model without a document must offer nothing that works on a row.
    model.Clear();
    const AttachmentButtons cleared = model.GetButtons(false, &allows.gate);
    EXPECT_FALSE(cleared.open || cleared.save || cleared.remove);

    model.Load(&document, Output());
    AttachmentButtons buttons = model.GetButtons(true, &allows.gate);
    EXPECT_TRUE(buttons.open && buttons.save && buttons.add && buttons.remove);
    buttons = model.GetButtons(false, &allows.gate);
    // With false as the first argument only adding stays possible, as it needs no row.
    EXPECT_TRUE(buttons.add);
    EXPECT_FALSE(buttons.open || buttons.save || buttons.remove);

    Gate refuses(false);
    UndoHistory history;
    WriteFile(folder.Path() / "new.txt", "new");
    EXPECT_FALSE(model.AddFiles({(folder.Path() / "new.txt").string()}, history, &refuses.gate));
    EXPECT_FALSE(model.DeleteFiles({0}, history, &refuses.gate));
    EXPECT_FALSE(model.SetDescription(0, "changed", &refuses.gate));
    // Without a gate the change is refused too, and there is no prompt to show it.
    EXPECT_FALSE(model.AddFiles({(folder.Path() / "new.txt").string()}, history, nullptr));
    // One each for adding, deleting and the description; the call without a gate adds none.
    EXPECT_EQ(refuses.prompt.shown, 3);
    EXPECT_FALSE(history.CanUndo());
    model.Load(&document, Output());
    EXPECT_EQ(Column(model, kColumnName), (std::vector<std::string>{"potato.png"}));
    EXPECT_EQ(Column(model, kColumnDescription), (std::vector<std::string>{""}));
    // The buttons stay enabled while the refusal is still shown, and go once it is switched off.
    EXPECT_TRUE(model.GetButtons(true, &refuses.gate).remove);
    refuses.prompt.showAgain = false;
    // The new answer reaches the gate only with the next refusal, so one more is provoked before
    // the buttons are read again.
    EXPECT_FALSE(model.DeleteFiles({0}, history, &refuses.gate));
    buttons = model.GetButtons(true, &refuses.gate);
    EXPECT_FALSE(buttons.add || buttons.save || buttons.remove);
    // Opening changes nothing in the document and stays possible.
    EXPECT_TRUE(buttons.open);
}

TEST(AttachmentsModel, SaveWritesSafeNamesAndNeverOverwrites)
{
    ScratchFolder folder("attachments-save");
    const fs::path path = FourAttachments(folder.Path());
    const fs::path target = folder.Path() / "target";
    fs::create_directories(target);
    // Takes the name potato.png in advance, so that saving has to find another one.
    WriteFile(target / "potato.png", "mine");
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    AttachmentsModel model;
    model.Load(&document, path.string());
    Gate gate(true);
    const std::vector<std::string> written = model.SaveFiles(
        {IndexOf(model, "potato.png"), IndexOf(model, "evil.txt")}, target.string(), &gate.gate);
    // The paths come back in the order asked for and give the names really used, here "potato
    // (2).png".
    EXPECT_EQ(written, (std::vector<std::string>{(target / "potato (2).png").string(),
                                                 (target / "evil.txt").string()}));
    EXPECT_EQ(ReadFile(target / "potato.png"), "mine");
    // Of the key "../../evil.txt" only the last part names the file, so it lands in the target
    // folder.
    EXPECT_EQ(ReadFile(target / "evil.txt"), std::string(1001, 'x'));
    EXPECT_FALSE(fs::exists(folder.Path() / "evil.txt"));
}

TEST(AttachmentsModel, TheDescriptionIsWrittenAsAWholeAndSaved)
{
    ScratchFolder folder("attachments-description");
    CountingDocument document;
    ASSERT_TRUE(document.Open(Output()));
    AttachmentsModel model;
    model.Load(&document, Output());
    Gate gate(true);
    ASSERT_EQ(model.GetRows()[0].description, "");
    EXPECT_TRUE(model.SetDescription(model.GetRows()[0].index, "A potato", &gate.gate));
    // Here the row shows the new text without another Load.
    EXPECT_EQ(model.GetRows()[0].description, "A potato");
    // Setting the same text again counts as no change and returns false.
    EXPECT_FALSE(model.SetDescription(model.GetRows()[0].index, "A potato", &gate.gate)) << "no change";
    const fs::path saved = folder.Path() / "described.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const std::string json =
        RunProcess({"qpdf", "--json", "--json-key=attachments", saved.string()}, 60).output;
    // Reads the description back through qpdf, which shows that it reached the file and not just
    // the row.
    EXPECT_NE(json.find("\"description\": \"A potato\""), std::string::npos) << json;
}

TEST(AttachmentsModel, FileTimesOfALargeSparseFile)
{
    ScratchFolder folder("attachments-times");
    const fs::path big = folder.Path() / "big.bin";
    // truncate sets the length without writing the data, so the file takes up hardly any room on
    // the disk.
    ASSERT_EQ(RunProcess({"truncate", "-s", "5G", big.string()}, 30).exitCode, 0);
    FileTimes times;
    ASSERT_TRUE(GetFileTimes(big.string(), times));
    // 5,368,709,120 bytes, more than 32 bits can hold. The LL makes the whole product 64 bits
    // wide.
    EXPECT_EQ(times.size, 5LL * 1024 * 1024 * 1024);
    // The exact times depend on the clock, so the test asks only that they were filled in.
    EXPECT_GT(times.modified, 0);
    EXPECT_GT(times.created, 0);
    // A missing file is reported through the return value.
    EXPECT_FALSE(GetFileTimes((folder.Path() / "absent").string(), times));
}

} // namespace
} // namespace Zelk::App

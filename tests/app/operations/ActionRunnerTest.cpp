#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/operations/core/ActionRunner.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "app/operations/core/UserPrompter.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/app/operations/DocumentFakes.h"
#include "tests/engine/document/navigation/ActionFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Everything the runner did, in order, as lines of one journal.
struct Journal
{
    std::vector<std::string> lines;
};

// Each line begins with the view's name, because the current document's view and the one of a
// newly opened document write to the same journal.
class RecordingView final : public ActionView
{
public:
    RecordingView(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void GoToDestination(const Zelk::CPDF_Destination& destination) override
    {
        // Page indexes count from 0 and the journal from 1, so a destination of [2 /Fit] is
        // recorded as page 3.
        m_journal.lines.push_back(m_name + " page " + std::to_string(destination.GetPageIndex() + 1));
    }
    void InvalidateAnnotations(bool drop) override
    {
        m_journal.lines.push_back(m_name + (drop ? " drop" : " relayout") + " annotations");
    }
    void Update() override { m_journal.lines.push_back(m_name + " update"); }
    void UpdateCaret() override { m_journal.lines.push_back(m_name + " caret"); }

private:
    Journal& m_journal;
    std::string m_name;
};

// Opening a document yields a view named "other" whatever the path, without looking for the file.
// A destination that follows the opening is therefore recorded under "other", which shows that it
// went to the new document and not to the current one.
class RecordingDocuments final : public ActionDocuments
{
public:
    explicit RecordingDocuments(Journal& journal) : m_journal(journal), m_other(journal, "other") {}
    std::vector<ActionView*> OpenDocument(const std::string& path) override
    {
        m_journal.lines.push_back("open " + path);
        // The pointer leads to a member, so this object has to outlive the runner's use of the
        // view.
        return {&m_other};
    }

private:
    Journal& m_journal;
    RecordingView m_other;
};

// Records the command in place of running it. The arguments are joined by spaces, so the journal
// shows their order but not where one ends and the next begins.
class RecordingSpawner final : public Spawner
{
public:
    explicit RecordingSpawner(Journal& journal) : m_journal(journal) {}
    bool Spawn(const std::vector<std::string>& arguments) override
    {
        std::string line = "spawn";
        for (const std::string& argument : arguments)
            line += " " + argument;
        m_journal.lines.push_back(line);
        // Reports success, so the runner carries on as if the program had started.
        return true;
    }

private:
    Journal& m_journal;
};

// Answers each question with the next scripted answer; No once they run out.
class ScriptedPrompter final : public UserPrompter
{
public:
    ScriptedPrompter(Journal& journal, std::deque<bool> answers) : m_journal(journal), m_answers(answers) {}
    bool AskYesNo(std::u16string_view question) override
    {
        // The question is recorded before the answer is looked up, so a refused question leaves
        // its line as well.
        m_journal.lines.push_back("ask " + Zelk::CUString(question).ToUtf8());
        // Running out of answers counts as No, so a question that a test did not foresee adds a
        // line and cannot lead to a start.
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // A warning takes no answer from the queue, so it does not shift the answers meant for later
    // questions.
    void ShowWarning(std::u16string_view text) override
    {
        m_journal.lines.push_back("warn " + Zelk::CUString(text).ToUtf8());
    }

private:
    Journal& m_journal;
    std::deque<bool> m_answers;
};

// Counts the context's entries and exits; a script "nested" runs the nested chain as a script's
// action would.
class CountingScriptHost final : public ScriptHost
{
public:
    void CreateContext(DocumentCore&, DocumentView*) override {}
    void RunScript(DocumentCore&, std::u16string_view script) override
    {
        // Recorded before the nested chain runs, which puts "outer" ahead of "inner" in the list.
        scripts.push_back(Zelk::CUString(script).ToUtf8());
        // The text is compared so that the inner script does not start the nested chain again,
        // which would never end.
        if (script == u"outer" && nested)
            nested();
    }
    void BeginEvent(DocumentCore&, const Zelk::App::FormEvent&) override {}
    ScriptEventResult EndEvent(DocumentCore&) override { return {}; }
    void BeginBatch(DocumentCore&) override {}
    void EndBatch(DocumentCore&) override {}
    void DisposeContext(DocumentCore&) override {}
    // A flag and not a depth: the runner asks it to decide whether it has to enter, and the two
    // counters reveal an entry made while the context was already entered.
    bool IsContextEntered() const override { return m_entered; }
    void EnterContext(DocumentCore&) override
    {
        ++entries;
        m_entered = true;
    }
    void ExitContext(DocumentCore&) override
    {
        ++exits;
        m_entered = false;
    }

    int entries = 0;
    int exits = 0;
    std::vector<std::string> scripts;
    std::function<void()> nested;

private:
    bool m_entered = false;
};

// A three-page document whose open action is the chain (objects from 20 on), in a folder of its
// own beside the files the chain names.
struct ChainDocument
{
    // Action i of the chain becomes object 20 + i, so further objects need numbers outside that
    // range, such as the 30 and 40 used below. The chain must have at least one action, because
    // the catalog points at object 20.
    explicit ChainDocument(const std::vector<std::string>& chain,
                           const std::vector<std::pair<int, std::string>>& objects = {},
                           const std::string& catalogEntries = "")
        : pdf("", 3)
    {
        for (const auto& [number, body] : objects)
            pdf.SetObject(number, body);
        for (size_t i = 0; i < chain.size(); ++i) {
            std::string body = chain[i];
            // The link to the next action goes in just before the closing ">>", so each action's
            // text has to end in exactly these two characters. For i = 0 in a chain of two, "/Next
            // 21 0 R" is inserted, which names the second action; the last action gets no /Next.
            if (i + 1 < chain.size())
                body.insert(body.size() - 2, " /Next " + std::to_string(21 + i) + " 0 R");
            pdf.SetObject(static_cast<int>(20 + i), body);
        }
        // This replaces the whole catalog, so anything else a test needs there, such as /AcroForm
        // or /Names, has to come in through catalogEntries.
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction 20 0 R " + catalogEntries + " >>");
        // Opened last, once all the objects are in place.
        document = std::make_unique<ActionDocument>(pdf.Open());
    }
    fs::path Folder() const { return pdf.Path().parent_path(); }

    // Declared before the document opened from it, so it is built first and destroyed last.
    StructureFile pdf;
    std::unique_ptr<ActionDocument> document;
};

// A runner over a loaded document whose open action is the chain, with recorders around it.
struct LoadedRunner
{
    LoadedRunner(const std::vector<std::string>& chain, std::deque<bool> answers,
                 const std::vector<std::pair<int, std::string>>& objects = {},
                 const std::string& catalogEntries = "")
        : document(chain, objects, catalogEntries), prompter(journal, std::move(answers))
    {
        // A failed opening is only reported, because the ASSERT macros return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(core.OpenFile(document.pdf.Path().string(), MakeDocumentInfoDefaults()));
    }
    void Run(bool userInitiated)
    {
        // The refusal flag is handed over at this point, so a test sets it before calling Run. The
        // journal belongs to the fixture and not to the runner, so it keeps its lines after the
        // runner is gone.
        ActionRunner runner(
            {core, document.pdf.Path().string(), view, documents, spawner, prompter, scripts, refuseLaunch});
        // The chain comes from the copy that ChainDocument parsed, while the core has opened the
        // same file by itself; changes made by the actions are therefore looked for in the core's
        // document.
        runner.Execute(*document.document->OpenActionChain(), userInitiated);
    }

    // Members are built in this order: the journal comes before the recorders that keep a
    // reference to it, and the script host before the core that is given it.
    ChainDocument document;
    Journal journal;
    RecordingView view{journal, "view"};
    RecordingDocuments documents{journal};
    RecordingSpawner spawner{journal};
    ScriptedPrompter prompter;
    CountingScriptHost scripts;
    DocumentCore core{nullptr, scripts};
    bool refuseLaunch = false;
};

// Used to compare the folder before and after a run. The names are sorted because directory
// iteration has no fixed order.
std::vector<std::string> TemporaryFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Zelk::PDFZelk::GetTempDirectory().ToUtf8()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A click opens a web address without a question, while the same kind of address in a chain that
// nobody clicked is asked about first. A file address is asked about even after a click.
TEST(ActionRunner, ChainsNavigateOpenAndAskAsTheirTargetsRequire)
{
    struct Case
    {
        std::vector<std::string> chain;
        bool userInitiated;
        std::deque<bool> answers;
        std::vector<std::string> expected; // "<folder>" stands for the document's folder
    };
    // Launching a PDF opens it in the program, "REPORT.PDF" showing that the case of the extension
    // does not matter, while a text file goes to the desktop after a question. The program names
    // bring a warning, and their two prepared Yes answers stay unused. A remote PDF beside the
    // document opens at once, but one reached through ".." is asked about first.
    const std::vector<Case> cases = {
        {{"<< /S /GoTo /D [2 /Fit] >>", "<< /S /URI /URI (https://example.org) >>"},
         true,
         {},
         {"view page 3", "view relayout annotations", "view update", "view caret",
          "spawn xdg-open https://example.org"}},
        {{"<< /S /URI /URI (file:///etc/passwd) >>"},
         true,
         {false},
         {"ask The document asks to open \"file:///etc/passwd\". Open it?"}},
        {{"<< /S /URI /URI (https://x) >>"},
         false,
         {true},
         {"ask The document asks to open \"https://x\". Open it?", "spawn xdg-open https://x"}},
        {{"<< /S /Launch /F (REPORT.PDF) >>"}, true, {}, {"open <folder>/REPORT.PDF"}},
        {{"<< /S /Launch /F (notes.txt) >>"},
         true,
         {false},
         {"ask Open \"notes.txt\" with the default application?"}},
        {{"<< /S /Launch /F (notes.txt) >>"},
         true,
         {true},
         {"ask Open \"notes.txt\" with the default application?", "spawn xdg-open <folder>/notes.txt"}},
        {{"<< /S /Launch /F (run.sh) >>", "<< /S /Launch /F (x.desktop) >>"},
         true,
         {true, true},
         {"warn \"run.sh\" is a program or a script. It is not started.",
          "warn \"x.desktop\" is a program or a script. It is not started."}},
        {{"<< /S /GoToR /F (../elsewhere/far.pdf) /D [0 /Fit] >>"},
         true,
         {false},
         {"ask The document asks to open \"<folder>/../elsewhere/far.pdf\", which is outside its folder. "
          "Open it?"}},
        {{"<< /S /GoToR /F (near.pdf) /D [1 /Fit] >>", "<< /S /Named /N /NextPage >>"},
         true,
         {},
         {"open <folder>/near.pdf", "other page 2"}},
    };
    for (const Case& c : cases) {
        ChainDocument document(c.chain);
        // The messages carry the resolved folder, so the expected text must too; a symbolic link
        // in the temporary path would otherwise make them differ.
        const std::string folder = fs::canonical(document.Folder()).string();
        // These two exist on disk. run.sh and x.desktop are not created: their names alone are
        // enough for the refusal.
        WriteFile(document.Folder() / "REPORT.PDF", "%PDF-1.4\n");
        WriteFile(document.Folder() / "notes.txt", "a note\n");
        Journal journal;
        RecordingView view(journal, "view");
        RecordingDocuments documents(journal);
        RecordingSpawner spawner(journal);
        ScriptedPrompter prompter(journal, c.answers);
        CountingScriptHost scripts;
        DocumentCore core(nullptr, scripts);
        // The path given here sets the folder from which relative names are resolved and against
        // which "outside its folder" is judged. The core has opened no file in this test.
        ActionRunner runner(
            {core, (fs::path(folder) / "in.pdf").string(), view, documents, spawner, prompter, scripts});
        runner.Execute(*document.document->OpenActionChain(), c.userInitiated);

        std::vector<std::string> expected;
        for (std::string line : c.expected) {
            // The search starts over after each replacement until no placeholder is left; 8 is the
            // length of "<folder>".
            for (size_t at = line.find("<folder>"); at != std::string::npos; at = line.find("<folder>"))
                line.replace(at, 8, folder);
            expected.push_back(line);
        }
        // The whole journal is compared, so an extra question or start fails the case as much as a
        // missing one.
        EXPECT_EQ(journal.lines, expected) << c.chain.front();
    }
}

// One click consents to one address: a chain that goes on asks once for the rest, and no chain
// hands more than three targets to the desktop, however long it is.
TEST(ActionRunner, AChainLeavesTheProgramAtMostThreeTimesAfterOneQuestion)
{
    // Far more addresses than the limit allows, so a runner that stopped only at the chain's end
    // would fill the journal.
    std::vector<std::string> chain;
    for (int index = 0; index < 200; ++index)
        chain.push_back("<< /S /URI /URI (https://example.org/" + std::to_string(index) + ") >>");
    const std::string question = "ask The document asks to open \"https://example.org/1\". Open it?";
    // With a click, address 0 opens at once, the question about address 1 covers the rest, and the
    // chain stops after address 2, the third start. Without a click the first Yes covers address 0
    // alone, so there are two questions for the same three starts. After a refusal nothing more is
    // asked or opened.
    struct Case
    {
        const char* what;
        bool userInitiated;
        std::deque<bool> answers;
        std::vector<std::string> expected;
    } cases[] = {
        {"clicked, the rest allowed",
         true,
         {true},
         {"spawn xdg-open https://example.org/0", question, "spawn xdg-open https://example.org/1",
          "spawn xdg-open https://example.org/2"}},
        {"clicked, the rest refused", true, {false}, {"spawn xdg-open https://example.org/0", question}},
        {"not clicked",
         false,
         {true, true},
         {"ask The document asks to open \"https://example.org/0\". Open it?",
          "spawn xdg-open https://example.org/0", question, "spawn xdg-open https://example.org/1",
          "spawn xdg-open https://example.org/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedRunner runner(chain, c.answers);
        runner.Run(c.userInitiated);
        EXPECT_EQ(runner.journal.lines, c.expected);
    }
    // A plain click on one web address opens it at once.
    LoadedRunner single({"<< /S /URI /URI (https://example.org/one) >>"}, {});
    single.Run(true);
    EXPECT_EQ(single.journal.lines, (std::vector<std::string>{"spawn xdg-open https://example.org/one"}));
}

// Whether a target is a program is decided by what it is, not by how the document spells it.
TEST(ActionRunner, ProgramsAreRefusedWhateverTheNameOrAddressSays)
{
    // Two of the files give themselves away by content under a harmless extension: entry.txt has
    // its [Desktop Entry] header after a comment and an empty line, and script.txt begins with
    // "#!". The other two hide the extension behind capitals and a trailing space, or behind a
    // trailing dot.
    ZelkTest::ScratchFolder folder("action-programs");
    WriteFile(folder / "entry.txt", "# made by hand\n\n[Desktop Entry]\nType=Application\nExec=sh\n");
    WriteFile(folder / "x.DESKTOP ", "[Desktop Entry]\n");
    WriteFile(folder / "x.desktop.", "[Desktop Entry]\n");
    WriteFile(folder / "script.txt", "#!/bin/sh\necho\n");
    const std::string entry = (folder / "entry.txt").string();
    // never-there.SH. does not exist, so its name has to be enough. The address forms must lead to
    // the same verdict as a path: %73 is an s, which makes /bin/%73h the shell, a host of
    // localhost is accepted, the scheme may be in capitals, and "#top" is not part of the file
    // name. The second column is the name the warning shows, with its trailing space or dot kept.
    const struct
    {
        std::string action;
        std::string shown;
    } cases[] = {
        {"<< /S /Launch /F (" + (folder / "x.DESKTOP ").string() + ") >>", "x.DESKTOP "},
        {"<< /S /Launch /F (" + (folder / "x.desktop.").string() + ") >>", "x.desktop."},
        {"<< /S /Launch /F (" + entry + ") >>", "entry.txt"},
        {"<< /S /Launch /F (" + (folder / "script.txt").string() + ") >>", "script.txt"},
        {"<< /S /Launch /F (/tmp/never-there.SH.) >>", "never-there.SH."},
        {"<< /S /URI /URI (file:///bin/sh) >>", "sh"},
        {"<< /S /URI /URI (file://localhost/bin/%73h) >>", "sh"},
        {"<< /S /URI /URI (file:" + entry + ") >>", "entry.txt"},
        {"<< /S /URI /URI (FILE://" + entry + "#top) >>", "entry.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Two Yes answers are ready, so a runner that asked instead of refusing would go on to
        // start the target, and the journal would show both lines.
        LoadedRunner runner({c.action}, {true, true});
        runner.Run(true);
        EXPECT_EQ(runner.journal.lines,
                  (std::vector<std::string>{"warn \"" + c.shown +
                                            "\" is a program or a script. It is not started."}));
    }
}

// A document shown inside another program's window: Launch actions end without a question or a
// start, whatever they name; other actions go on.
TEST(ActionRunner, AnEmbeddedDocumentLaunchesNothing)
{
    ZelkTest::ScratchFolder folder("action-embedded");
    WriteFile(folder / "notes.txt", "text\n");
    WriteFile(folder / "other.pdf", "%PDF-1.4\n");
    // One target would go to the desktop and the other would open in the program itself; the
    // refusal covers both.
    for (const std::string& target : {(folder / "notes.txt").string(), (folder / "other.pdf").string()}) {
        SCOPED_TRACE(target);
        LoadedRunner runner({"<< /S /Launch /F (" + target + ") >>"}, {true, true});
        // Set before Run, which passes the flag to the runner it makes.
        runner.refuseLaunch = true;
        runner.Run(true);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty journal.
        EXPECT_TRUE(runner.journal.lines.empty()) << runner.journal.lines.front();
    }
    LoadedRunner address({"<< /S /URI /URI (https://example.com/) >>"}, {true});
    // The same flag does not stop a web address, which needs no question after a click.
    address.refuseLaunch = true;
    address.Run(true);
    EXPECT_FALSE(address.journal.lines.empty());
}

TEST(ActionRunner, AScriptRunFromARunningScriptEntersTheContextOnce)
{
    // Two documents, so that the nested chain differs from the one that is running when the outer
    // script calls it.
    ChainDocument document({"<< /S /JavaScript /JS (outer) >>"});
    ChainDocument inner({"<< /S /JavaScript /JS (inner) >>"});
    Journal journal;
    RecordingView view(journal, "view");
    RecordingDocuments documents(journal);
    RecordingSpawner spawner(journal);
    ScriptedPrompter prompter(journal, {});
    CountingScriptHost scripts;
    DocumentCore core(nullptr, scripts);
    ActionRunner runner({core, document.pdf.Path().string(), view, documents, spawner, prompter, scripts});

    // Not loaded: a script has no context to run in.
    runner.Execute(*document.document->OpenActionChain(), false);
    // The run ends without a script, although the chain holds one, because the core has not opened
    // the document yet.
    EXPECT_TRUE(scripts.scripts.empty());

    ASSERT_TRUE(core.OpenFile(document.pdf.Path().string(), MakeDocumentInfoDefaults()));
    // Called from within RunScript, so the same runner is entered a second time while its first
    // Execute is still under way.
    scripts.nested = [&] { runner.Execute(*inner.document->OpenActionChain(), false); };
    runner.Execute(*document.document->OpenActionChain(), false);
    EXPECT_EQ(scripts.scripts, (std::vector<std::string>{"outer", "inner"}));
    // The inner run finds the context entered and does not enter it again. It must not leave it
    // either, or the rest of the outer script would run outside its context. The counts also cover
    // the run before loading, which therefore entered nothing.
    EXPECT_EQ(scripts.entries, 1);
    EXPECT_EQ(scripts.exits, 1);
    EXPECT_FALSE(scripts.IsContextEntered());
}

TEST(ActionRunner, SubmittingAskFirstAndPostsTheWholeDocumentOnlyToAWebServer)
{
    LoopbackHttpServer server;
    server.SetReply("/broken", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    // With this flag value the posted body is expected to be the document itself, which the
    // content type and the qpdf check below confirm.
    const auto submit = [](const std::string& url) {
        return "<< /S /SubmitForm /F << /FS /URL /F (" + url + ") >> /Flags 256 >>";
    };
    // Only the start of the warning is compared, since more text may follow it.
    const std::string failed = "warn Submit failed.";
    // Taken before the first submission, so that a temporary file left behind by a later one
    // stands out.
    const std::vector<std::string> before = TemporaryFiles();
    {
        // A refusal must come before any traffic: the journal holds the question alone, the server
        // saw no connection, and the temporary folder is as it was.
        LoadedRunner runner({submit(server.Url("/pdf"))}, {false});
        runner.Run(true);
        EXPECT_EQ(runner.journal.lines,
                  std::vector<std::string>{"ask The document is trying to connect to:\r\n" +
                                           server.Url("/pdf") +
                                           "\r\r\nDo you trust the site and allow to continue?"});
        EXPECT_EQ(server.Connections(), 0);
        EXPECT_EQ(TemporaryFiles(), before);
    }
    {
        LoadedRunner runner({submit("file:///etc/passwd")}, {true});
        runner.Run(true);
        ASSERT_EQ(runner.journal.lines.size(), 2u);
        // rfind with position 0 looks at the start of the text only, so this tests for the prefix.
        EXPECT_EQ(runner.journal.lines[1].rfind(failed, 0), 0u) << runner.journal.lines[1];
        EXPECT_EQ(server.Connections(), 0);
        EXPECT_EQ(TemporaryFiles(), before);
    }
    {
        // The server answers with status 500, so the request is made and recorded, but the user is
        // told that it failed.
        LoadedRunner runner({submit(server.Url("/broken"))}, {true});
        runner.Run(true);
        ASSERT_EQ(runner.journal.lines.size(), 2u);
        EXPECT_EQ(runner.journal.lines[1].rfind(failed, 0), 0u) << runner.journal.lines[1];
    }
    {
        LoadedRunner runner({submit(server.Url("/pdf"))}, {true});
        runner.Run(true);
        // Success is silent, so the question is the one line there is.
        EXPECT_EQ(runner.journal.lines.size(), 1u) << runner.journal.lines.back();
    }
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    // The refused submission and the file address sent nothing, which leaves the broken one and
    // the successful one, in that order. The size is asserted because the lines below index into
    // the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/broken");
    EXPECT_EQ(requests[1].target, "/pdf");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/pdf");
    // The body is written to a file for qpdf to check, so the test proves that a complete PDF was
    // posted and not merely one with the right header.
    ScratchFolder folder("submitted");
    WriteFile(folder / "posted.pdf", requests[1].body);
    const ProcessResult check = RunProcess({"qpdf", "--check", (folder / "posted.pdf").string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    EXPECT_NE(check.output.find("PDF Version"), std::string::npos) << check.output;
}

TEST(ActionRunner, AnAttachmentOpensAsAPrivateCopyUnderACleanedName)
{
    const std::string attachment = "%PDF-1.4 the attached one";
    // Objects 30 and 31 are the file specification and the embedded stream, whose /Length is taken
    // from the text itself. The attachment's name climbs two folders up, which the opened path
    // must not do. No answers are prepared, as opening an attachment is expected to ask nothing.
    LoadedRunner runner(
        {"<< /S /GoToE /D [0 /Fit] /T << /R /C /N (../../evil.pdf) >> >>"}, {},
        {{30, "<< /Type /Filespec /F (../../evil.pdf) /UF (../../evil.pdf) /EF << /F 31 0 R >> >>"},
         {31, "<< /Type /EmbeddedFile /Length " + std::to_string(attachment.size()) + " >>\nstream\n" +
                  attachment + "\nendstream"}},
        "/Names << /EmbeddedFiles << /Names [(../../evil.pdf) 30 0 R] >> >>");
    // A disk file of that name beside the document's folder is not what opens.
    WriteFile(runner.document.Folder().parent_path() / "evil.pdf", "%PDF-1.4 a disk file");
    const fs::path temporary = Zelk::PDFZelk::GetTempDirectory().ToUtf8();
    std::error_code ignored;
    // A copy left by an earlier run is removed first, so that the file found afterwards can only
    // come from this one. The error code overload is used because the file is usually absent and
    // that must not throw.
    fs::remove(temporary / "evil.pdf", ignored);
    runner.Run(true);
    // Removed before the assertion, which returns from the test when it fails and would leave the
    // file behind.
    fs::remove(runner.document.Folder().parent_path() / "evil.pdf", ignored);
    // The folders are stripped from "../../evil.pdf" and the copy opens from the temporary folder;
    // the destination's page 0 then goes to the newly opened view as page 1.
    ASSERT_EQ(runner.journal.lines,
              (std::vector<std::string>{"open " + (temporary / "evil.pdf").string(), "other page 1"}));
    // The content tells the attachment from the disk file of the same name, which holds another
    // text.
    EXPECT_EQ(ReadFile(temporary / "evil.pdf"), attachment);
    fs::remove(temporary / "evil.pdf", ignored);
}

TEST(ActionRunner, ImportingFormDataAsksFirstAndResettingRestoresTheDefaults)
{
    // Object 3 is replaced by a page that lists the field's widget, object 40. The field's current
    // value, its default and the value in the data file all differ, so the final value tells which
    // of the actions took effect.
    const std::vector<std::pair<int, std::string>> form = {
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [40 0 R] >>"},
        {40, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /V (typed) /DV (default) /Rect [10 10 200 30] "
             "/P 3 0 R >>"}};
    const std::string catalog = "/AcroForm << /Fields [40 0 R] >>";
    const std::string fdf =
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (A) /V (imported) >>] >> >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    // Reads from the core's document, the one the actions change. A missing field gives a text
    // that matches no case, so the check fails with a readable message.
    const auto valueOfA = [](LoadedRunner& runner) {
        const auto field = runner.core.GetEngineDocument()->GetAcroForm()->FindField(Zelk::CAString("A"));
        return field ? field->GetValue().ToUtf8() : std::string("<no field>");
    };
    struct Case
    {
        std::vector<std::string> chain;
        std::deque<bool> answers;
        std::string value;
    };
    // Refusing the import leaves "typed". In the last case the one Yes is spent on the import, so
    // reaching "default" shows that the reset after it needs no further consent.
    const std::vector<Case> cases = {
        {{"<< /S /ImportData /F (data.fdf) >>"}, {false}, "typed"},
        {{"<< /S /ImportData /F (data.fdf) >>"}, {true}, "imported"},
        {{"<< /S /ImportData /F (data.fdf) >>", "<< /S /ResetForm >>"}, {true}, "default"},
    };
    for (const Case& c : cases) {
        LoadedRunner runner(c.chain, c.answers, form, catalog);
        // Written after the document is built but before the run, into the document's own folder,
        // from which the action's relative name is resolved.
        WriteFile(runner.document.Folder() / "data.fdf", fdf);
        // The question names the resolved path, so the folder is made canonical before it is
        // compared.
        const std::string folder = fs::canonical(runner.document.Folder()).string();
        runner.Run(true);
        EXPECT_EQ(runner.journal.lines.front(),
                  "ask The document asks to read form data from \"" + folder + "/data.fdf\". Allow it?");
        EXPECT_EQ(valueOfA(runner), c.value) << c.chain.back();
    }
}

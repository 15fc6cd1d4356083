/*
 * Checks the text carried by engine exceptions, the class hierarchy they are caught by, and the
 * execution log their entries land in. Throwing through ThrowDecorated or ThrowPlain builds the
 * text and, while a log is open, also appends an entry to it. The version callback and the open
 * log are shared by the whole process, so tests that set a callback clear it again and log tests
 * work inside a TempFolder. The usual order is to open the log in that folder, raise or write
 * entries, close it, and then compare the file byte by byte.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/UString.h"

using namespace Zelk;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory: the process id keeps parallel test processes apart, the
// counter keeps folders within one process apart.
class TempFolder
{
public:
    TempFolder()
    {
        m_path = fs::temp_directory_path() / ("zelk-log-test-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(s_counter++));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The open log outlives the test body, also when an ASSERT returns early, so it is closed
        // before its folder disappears and before the next test opens another.
        CloseExecutionLog();
        fs::remove_all(m_path);
    }
    const fs::path& Path() const { return m_path; }
    fs::path Log() const { return m_path / "Execution.log"; }

private:
    static inline int s_counter = 0;
    fs::path m_path;
};

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the CR LF pairs countable. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at LF only, so a CR stays at the end of its line, and a final LF adds no empty line:
// "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

// 85 bytes: 81 dashes and two CR LF pairs, the second of which leaves a blank line. The time and
// tab that precede it in the file are not included, so size checks add 8 + 1.
const std::string kSeparatorEntry = std::string(81, '-') + "\r\n\r\n";

} // namespace

TEST(ExceptionText, DecoratedLayout)
{
    SetVersionCallback([] { return CUString(u"2.5.1"); });
    // The throw must stay exactly two lines below this one, because the text reports the line of
    // the ThrowDecorated call.
    int line = __LINE__ + 2;
    try {
        ThrowDecorated<CBuffer_Exception>(5, "Flush buffer. Cannot open file.");
    } catch (const CZelk_Exception& e) {
        EXPECT_EQ(e.GetCode(), 5);
        auto lines = Lines(e.GetText().Str());
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], "Exception thrown: ");
        EXPECT_EQ(lines[1], "Message: Flush buffer. Cannot open file.");
        EXPECT_EQ(lines[2], "In file: ExceptionsTest");
        // GoogleTest turns TEST(ExceptionText, DecoratedLayout) into a class of this name whose
        // TestBody holds the code, so renaming the test changes the expected text.
        EXPECT_EQ(lines[3], "In function: ExceptionText_DecoratedLayout_Test::TestBody");
        EXPECT_EQ(lines[4], "In line: " + std::to_string(line));
        EXPECT_EQ(lines[5], "Product Version: 2.5.1");
        EXPECT_EQ(lines[6], "Error code: 5");
    }
    SetVersionCallback(nullptr);
}

// The application's version callback may itself raise an engine exception, whose text asks for
// the version again; it runs outside the engine's lock, so nothing waits for itself.
TEST(ExceptionText, AVersionCallbackMayRaiseEngineExceptions)
{
    // Static storage lets the lambda use the counter without a capture; the reset below keeps
    // repeated runs in one process independent.
    static thread_local int calls = 0;
    calls = 0;
    SetVersionCallback([]() -> CUString {
        if (++calls == 1)
            ThrowDecorated<CFile_Exception>(6, "No data directory found");
        return CUString(u"2.5.1");
    });
    try {
        // The text of this exception asks for the version (call 1), which throws CFile_Exception;
        // the text of that one asks again (call 2) and gets 2.5.1. The buffer exception is
        // therefore never thrown, and calls ends at 2.
        ThrowDecorated<CBuffer_Exception>(5, "Flush buffer. Cannot open file.");
    } catch (const CBuffer_Exception&) {
        ADD_FAILURE() << "the callback's exception was expected";
    } catch (const CFile_Exception& e) {
        EXPECT_NE(e.GetText().Find("Product Version: 2.5.1\n"), -1) << e.GetText().Str();
    }
    EXPECT_EQ(calls, 2);
    SetVersionCallback(nullptr);
}

TEST(ExceptionText, PlainLayoutHasNoBreakBeforeTheCode)
{
    try {
        ThrowPlain<CZelk_Exception>(1, "Indirect objects can not be cloned");
    } catch (const CZelk_Exception& e) {
        // The plain form carries no file, function, line or version, and the code follows the
        // message directly, without a line break.
        EXPECT_EQ(e.GetText().Str(), "Exception thrown: \nIndirect objects can not be clonedError code: 1");
        EXPECT_STREQ(e.what(), e.GetText().GetData());
    }
}

TEST(ExceptionText, FileAndFunctionNames)
{
    // Both kinds of slash end a directory, and an extension is dropped if there is one. The
    // version is taken from the engine, so the check holds whatever callback is set.
    EXPECT_EQ(MakeExceptionMessage(0, ".\\Output_Buffer", "f", 1, "m").Str(),
              "Message: m\nIn file: Output_Buffer\nIn function: f\nIn line: 1\nProduct Version: " +
                  GetProductVersionText().Str() + "\n");
    EXPECT_NE(MakeExceptionMessage(0, "Plain", "f", 1, "m").Find("In file: Plain\n"), -1);
    EXPECT_NE(MakeExceptionMessage(0, "/src/engine/objects/Output_Buffer.cpp", "f", 1, "m").Find(
                  "In file: Output_Buffer\n"),
              -1);

    // The input has the shape of a compiler's full signature. Return type, parameters and a
    // trailing const must go, while spaces and commas inside angle brackets must not split the
    // name, as in "Zelk::F<A, B>::G".
    EXPECT_EQ(QualifiedFunctionName("void Zelk::OutputBuffer::Flush(int)"), "Zelk::OutputBuffer::Flush");
    EXPECT_EQ(QualifiedFunctionName("Zelk::CAString Zelk::Lexer::Load(std::map<int, int>&) const"),
              "Zelk::Lexer::Load");
    EXPECT_EQ(QualifiedFunctionName("std::vector<int, std::allocator<int> > Zelk::F<A, B>::G()"),
              "Zelk::F<A, B>::G");
    EXPECT_EQ(QualifiedFunctionName("int main()"), "main");
}

// Each class is caught by its ancestors and only by them.
TEST(ExceptionClasses, CatchHierarchy)
{
    // Throws afresh for each probe and collects the names of the bases that caught it. The names
    // come in probe order, from general to specific, so every row below must list them in that
    // order.
    auto caughtAs = [](auto thrower) {
        std::vector<std::string> kinds;
        // The tag carries the class as a type only, so no exception object is needed to choose the
        // handler. The catch-all swallows a mismatch so that the next probe can run.
        auto probe = [&](auto tag, const char* name) {
            using Base = typename decltype(tag)::type;
            try {
                thrower();
            } catch (const Base&) {
                kinds.push_back(name);
            } catch (...) {
            }
        };
        probe(std::type_identity<CZelk_Exception>{}, "Zelk");
        probe(std::type_identity<CFile_Level_Exception>{}, "FileLevel");
        probe(std::type_identity<CPDF_File_Structure_Exception>{}, "FileStructure");
        probe(std::type_identity<CDocument_Structure_Exception>{}, "DocumentStructure");
        probe(std::type_identity<CDocument_Exception>{}, "Document");
        probe(std::type_identity<CPages_Tree_Exception>{}, "PagesTree");
        probe(std::type_identity<CPages_Tree_Leaf_Exception>{}, "Leaf");
        probe(std::type_identity<CResources_Exception>{}, "Resources");
        probe(std::type_identity<CContent_Stream_Exception>{}, "Content");
        probe(std::type_identity<CGUI_Interaction_Exception>{}, "GUI");
        return kinds;
    };
    using V = std::vector<std::string>;
// The parentheses around V{...} keep its commas from splitting the arguments of EXPECT_EQ. A row
// is exact: a missing ancestor fails it just as an extra one does.
#define ROW(Class, ...) EXPECT_EQ(caughtAs([] { ThrowPlain<Class>(1, ""); }), (V{__VA_ARGS__})) << #Class
    ROW(CZelk_Exception, "Zelk");
    ROW(CBuffer_Exception, "Zelk", "FileLevel");
    ROW(CFile_Exception, "Zelk", "FileLevel");
    ROW(CToken_Exception, "Zelk", "FileLevel");
    ROW(CObjects_Exception, "Zelk", "FileLevel");
    ROW(CTrailer_Exception, "Zelk", "FileLevel", "FileStructure");
    ROW(CRoot_Exception, "Zelk", "DocumentStructure");
    ROW(CPage_Labels_Exception, "Zelk", "DocumentStructure", "Document");
    ROW(PDFActionException, "Zelk", "DocumentStructure", "Document");
    ROW(COutline_Hierarchy_Exception, "Zelk", "DocumentStructure", "Document");
    ROW(CPages_Tree_Root_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree");
    ROW(CPages_Tree_Element_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree");
    ROW(CAnnotations_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree", "Leaf");
    ROW(CFont_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree", "Leaf", "Resources");
    ROW(COperand_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree", "Leaf", "Content");
    ROW(COperation_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree", "Leaf", "Content");
    ROW(COperator_Exception, "Zelk", "DocumentStructure", "Document", "PagesTree", "Leaf", "Content");
    ROW(CRendering_Exception, "Zelk", "GUI");
    ROW(AbsentProperSystemFontException, "Zelk", "GUI");
#undef ROW
}

TEST(ExecutionLog, FirstStartWritesTheSeparatorAndEntriesFollow)
{
    TempFolder folder;
    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    // Opening again while the log is open succeeds but must not write a second separator; the next
    // check would see it.
    EXPECT_TRUE(OpenExecutionLog(folder.Path().string()));
    // Skips the eight characters of the time, which vary. The file is read while still open, so
    // the separator must already have reached it.
    EXPECT_EQ(ReadFile(folder.Log()).substr(8), "\t" + kSeparatorEntry);

    try {
        ThrowDecorated<CBuffer_Exception>(5, "Flush buffer. Cannot open file.");
    } catch (const CZelk_Exception&) {
    }
    CloseExecutionLog();
    std::string log = ReadFile(folder.Log());
    // Lines inside an entry end in LF alone, and only the entry itself ends in CR LF. [^]* is used
    // because a dot does not match line breaks.
    std::regex entry("^[0-9]{2}:[0-9]{2}:[0-9]{2}\t-{81}\r\n\r\n"
                     "[0-9]{2}:[0-9]{2}:[0-9]{2}\tException thrown: \nMessage: Flush buffer. Cannot open file.\n"
                     "[^]*Error code: 5\r\n$");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
}

TEST(ExecutionLog, SizeLimitIsTestedAtOpen)
{
    // One byte on each side of the limit: 999999 bytes are kept and the separator appended, giving
    // 1000093, while 1000000 bytes are discarded, leaving just the 94 of the new separator entry.
    for (size_t size : {999999u, 1000000u}) {
        TempFolder folder;
        std::ofstream(folder.Log(), std::ios::binary) << std::string(size, 'x');
        ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
        CloseExecutionLog();
        std::string log = ReadFile(folder.Log());
        size_t kept = size < 1000000 ? size : 0;
        EXPECT_EQ(log.size(), kept + 8 + 1 + kSeparatorEntry.size()) << size;
        EXPECT_EQ(log.substr(0, kept), std::string(kept, 'x'));
    }
}

// The log holds file names and errors: only its owner may read it, also when an earlier run
// left it readable to others.
TEST(ExecutionLog, OnlyItsOwnerReadsIt)
{
    // With mask 022 a plainly created file would be readable by others, so 0600 can only come from
    // the log code. The mask belongs to the process and is put back at the end.
    const mode_t umask = ::umask(022);
    for (bool existing : {false, true}) {
        TempFolder folder;
        if (existing) {
            std::ofstream(folder.Log(), std::ios::binary) << "old\r\n";
            fs::permissions(folder.Log(), fs::perms(0644));
        }
        ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
        CloseExecutionLog();
        EXPECT_EQ(fs::status(folder.Log()).permissions() & fs::perms::all, fs::perms(0600)) << existing;
    }
    ::umask(umask);
}

// However many errors a run raises, its entries stop at its share; the next start finds the
// log past its limit and begins it afresh.
TEST(ExecutionLog, ARunStopsWritingPastItsShare)
{
    TempFolder folder;
    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    const CAString entry(std::string(989, 'e')); // 1000 bytes with the time, tab and CR LF
    int64_t written = 0;
    // Runs until the first refusal. The assertion bounds the loop, so a cap that never takes
    // effect fails the test instead of filling the disk.
    while (WriteExecutionLog(entry))
        ASSERT_LE(++written, kExecutionLogRunCap / 1000);
    const auto size = static_cast<int64_t>(fs::file_size(folder.Log()));
    EXPECT_LE(size, kExecutionLogRunCap);
    // An entry that does not fit is refused whole, so the file ends less than one 1000-byte entry
    // below the cap.
    EXPECT_GT(size, kExecutionLogRunCap - 1000);
    EXPECT_FALSE(WriteExecutionLog(entry));
    CloseExecutionLog();

    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    EXPECT_TRUE(WriteExecutionLog(entry));
    CloseExecutionLog();
    // 94 bytes of separator entry plus one entry of 1000 make 1094, so nothing of the previous run
    // is left.
    EXPECT_EQ(fs::file_size(folder.Log()), 8 + 1 + kSeparatorEntry.size() + 1000);
}

TEST(ExecutionLog, NothingIsWrittenWhileClosed)
{
    TempFolder folder;
    CloseExecutionLog();
    EXPECT_FALSE(WriteExecutionLog(CAString("x")));
    // With no log to write to, the exception must still reach the caller.
    EXPECT_THROW(ThrowPlain<CFile_Exception>(6, "No data directory found"), CFile_Exception);
    EXPECT_FALSE(fs::exists(folder.Log()));
    // Opening does not create a missing folder; it reports failure.
    EXPECT_FALSE(OpenExecutionLog((folder.Path() / "missing").string()));
}

// Each thread repeats a letter of its own, so an entry mixed from two threads cannot match the
// pattern. Four threads with 200 entries each must give 800 lines.
TEST(ExecutionLog, ConcurrentEntriesLandWhole)
{
    TempFolder folder;
    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                WriteExecutionLog(CAString(std::string(100, static_cast<char>('a' + t))));
        });
    for (auto& th : threads)
        th.join();
    CloseExecutionLog();
    std::stringstream s(ReadFile(folder.Log()));
    std::regex whole("^[0-9:]{8}\t(a{100}|b{100}|c{100}|d{100})\r$");
    int entries = 0;
    std::string line;
    // The first two lines are the separator and the blank line after it.
    std::getline(s, line);
    std::getline(s, line);
    while (std::getline(s, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++entries;
    }
    EXPECT_EQ(entries, 800);
}

TEST(ExecutionLog, TimeFormat)
{
    EXPECT_EQ(FormatTwoDigits(0).Str(), "00");
    EXPECT_EQ(FormatTwoDigits(5).Str(), "05");
    // The sign is dropped, not printed.
    EXPECT_EQ(FormatTwoDigits(-7).Str(), "07");
    EXPECT_EQ(FormatTwoDigits(31).Str(), "31");
    EXPECT_TRUE(std::regex_match(FormatLogTime().Str(), std::regex("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]$")));
}

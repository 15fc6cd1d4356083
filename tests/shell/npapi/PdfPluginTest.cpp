// The PDF plug-in driven as a browser drives it: its entry points and table sizes, its callbacks
// with a null or a reused instance, and streams that end whole or broken, with viewer clients
// whose starter records the starts (no program is started).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/npapi/PdfPlugin.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Shell;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Drives the plug-in through the function table it fills in, as a browser would: entry points,
// initialization, a new instance, streamed bytes, destruction and shutdown. The fixture swaps the
// viewer starter for one that only adds to g_starts and points the cache and runtime folders into
// a scratch folder, so tests judge the plug-in by that count and by the files left in the cache.
// The count is atomic and waited for with WaitUntil, since a start may come after the call that
// caused it has returned.
std::atomic<int> g_starts{0};

class RecordingStarter final : public ViewerStarter
{
public:
    // The comma operator counts the call and then returns true, so the client is told its viewer
    // started.
    bool Start(const std::string&) override { return ++g_starts, true; }
    bool HasEnded() override { return false; }
    void Finish(std::chrono::milliseconds) override {}
};

class PdfPluginTest : public ::testing::Test
{
protected:
    // The factory goes in before the plug-in is initialized, so no client can be made with the
    // real starter. Both tables state their size first because the plug-in checks it.
    void SetUp() override
    {
        g_starts = 0;
        SetPluginStarterFactory([] { return std::make_unique<RecordingStarter>(); });
        functions.size = kPluginFuncsSize;
        ASSERT_EQ(PluginGetEntryPoints(&functions), NPERR_NO_ERROR);
        browser.size = kBrowserFuncsSize;
        ASSERT_EQ(PluginInitialize(&browser), NPERR_NO_ERROR);
    }
    void TearDown() override
    {
        // Shut down while the recording factory is still set; the scratch folder and the
        // environment guards are members and go only after this.
        PluginShutdown();
        SetPluginStarterFactory({});
    }

    // A whole stream of the bytes, ended with the reason.
    void Stream(NPP instance, const std::string& bytes, NPReason reason, const char* url = "https://h/a.pdf")
    {
        NPStream stream{};
        stream.url = url;
        uint16_t type = NP_NORMAL;
        char mime[] = "application/pdf";
        ASSERT_EQ(functions.newstream(instance, mime, &stream, 0, &type), NPERR_NO_ERROR);
        EXPECT_EQ(functions.writeready(instance, &stream), 0x0FFFFFFF);
        std::string copy = bytes;
        // Pieces of 7 bytes make the plug-in join several writes: a 32-byte document goes as four
        // pieces of 7 and one of 4, at offsets 0, 7, 14, 21 and 28. Empty bytes make no write at
        // all.
        for (size_t at = 0; at < copy.size(); at += 7) {
            const int32_t length = static_cast<int32_t>(std::min<size_t>(7, copy.size() - at));
            EXPECT_EQ(functions.write(instance, &stream, static_cast<int32_t>(at), length, copy.data() + at),
                      length);
        }
        ASSERT_EQ(functions.destroystream(instance, &stream, reason), NPERR_NO_ERROR);
    }

    std::vector<fs::path> CacheFiles() const
    {
        std::vector<fs::path> files;
        std::error_code error;
        // With an error code given, a folder that does not exist yields no entries instead of
        // throwing, so it counts as an empty cache.
        for (const auto& entry : fs::directory_iterator(DownloadCacheFolder(), error))
            files.push_back(entry.path());
        return files;
    }

    NPError New(NPP instance)
    {
        char mime[] = "application/pdf";
        return functions.newp(mime, instance, NP_FULL, 0, nullptr, nullptr, nullptr);
    }

    // Declaration order matters: both variables take their paths from scratch, and members go in
    // reverse order, so the folder outlives them.
    ScratchFolder scratch{"plugin"};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (scratch / "cache").c_str()};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", scratch.Path().c_str()};
    NPPluginFuncs functions{};
    NPNetscapeFuncs browser{};
};

} // namespace

TEST(PdfPluginEntryPoints, TablesAreCheckedAgainstThisPlatformsLayout)
{
    NPPluginFuncs small{};
    // One byte short of the 120 accepted below; a refused table must be left as it was, with no
    // version and no entry points.
    small.size = 119;
    EXPECT_EQ(PluginGetEntryPoints(&small), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(small.version, 0);
    EXPECT_EQ(small.newp, nullptr);
    EXPECT_EQ(PluginGetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

    NPPluginFuncs table{};
    table.size = 120;
    // Filled with a non-null pointer, so that the null found afterwards proves the plug-in cleared
    // it.
    table.javaClass = &table;
    EXPECT_EQ(PluginGetEntryPoints(&table), NPERR_NO_ERROR);
    EXPECT_EQ(table.version, 22);
    EXPECT_EQ(table.javaClass, nullptr);
    for (const void* entry :
         {(void*)table.newp, (void*)table.destroy, (void*)table.setwindow, (void*)table.newstream,
          (void*)table.destroystream, (void*)table.asfile, (void*)table.writeready, (void*)table.write,
          (void*)table.print, (void*)table.event, (void*)table.urlnotify, (void*)table.getvalue,
          (void*)table.setvalue})
        EXPECT_NE(entry, nullptr);

    // The high byte of version is the major number: 27 is 0.27 and passes, while 0x0100 is 1.0 and
    // is refused although its size is right. Size 391 is one byte short.
    const struct
    {
        uint16_t size;
        uint16_t version;
        NPError result;
    } browsers[] = {{391, 27, NPERR_INVALID_FUNCTABLE_ERROR},
                    {392, 27, NPERR_NO_ERROR},
                    {392, 0x0100, NPERR_INCOMPATIBLE_VERSION_ERROR}};
    for (const auto& b : browsers) {
        NPNetscapeFuncs browser{};
        browser.size = b.size;
        browser.version = b.version;
        EXPECT_EQ(PluginInitialize(&browser), b.result) << b.size << " " << b.version;
    }
    EXPECT_EQ(PluginInitialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

    const char* text = nullptr;
    EXPECT_EQ(PluginGetValue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "Vosslek");
    EXPECT_EQ(PluginGetValue(nullptr, NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "Previewer of pdf documents.");
    EXPECT_STREQ(kPluginMimeDescription, "application/pdf:pdf:Vosslek");
    PluginShutdown();
}

TEST_F(PdfPluginTest, CallbacksWithoutAnInstanceOrAFile)
{
    NPStream stream{};
    char mime[] = "application/pdf";
    uint16_t type = NP_NORMAL;
    EXPECT_EQ(functions.newp(mime, nullptr, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(functions.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(functions.setwindow(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(functions.newstream(nullptr, mime, &stream, 0, &type), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(functions.destroystream(nullptr, &stream, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(functions.getvalue(nullptr, 0, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    // event answers whether it handled the event, not an NPError, so 0 here means not handled.
    EXPECT_EQ(functions.event(nullptr, nullptr), 0);

    NPP_t instance{};
    ASSERT_EQ(New(&instance), NPERR_NO_ERROR);
    // No stream yet: writes are taken and dropped; a window is only recorded.
    std::string bytes(1000, 'x');
    EXPECT_EQ(functions.write(&instance, &stream, 0, 1000, bytes.data()), 1000);
    NPWindow window{};
    // The handle travels as the pointer's own value; it is not the address of anything.
    window.window = reinterpret_cast<void*>(uintptr_t{0x400007});
    window.width = 300;
    window.height = 200;
    EXPECT_EQ(functions.setwindow(&instance, &window), NPERR_NO_ERROR);
    EXPECT_EQ(g_starts, 0);
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_EQ(functions.destroy(&instance, nullptr), NPERR_NO_ERROR);
}

TEST_F(PdfPluginTest, OnlyAWholeStreamIsKeptAndShownOnce)
{
    const std::string document = "%PDF-1.4\nthe served bytes\n%%EOF\n";
    const struct
    {
        const char* name;
        NPReason reason;
        bool kept;
    } cases[] = {{"done", NPRES_DONE, true},
                 {"network error", NPRES_NETWORK_ERR, false},
                 {"user break", NPRES_USER_BREAK, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder too, so each case counts only its own files and the kept one shows
        // the plug-in making the folder itself.
        fs::remove_all(DownloadCacheFolder());
        g_starts = 0;
        NPP_t instance{};
        ASSERT_EQ(New(&instance), NPERR_NO_ERROR);
        Stream(&instance, document, c.reason);
        const std::vector<fs::path> files = CacheFiles();
        if (c.kept) {
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files.front().extension(), ".pdf");
            EXPECT_EQ(ReadFile(files.front()), document);
            // The struct keyword is needed because the function stat hides the type of the same
            // name.
            struct stat info
            {
            };
            ASSERT_EQ(::stat(files.front().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(::stat(DownloadCacheFolder().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_TRUE(WaitUntil([] { return g_starts == 1; }, std::chrono::seconds(10)));
            // A second stream keeps the viewer it has.
            Stream(&instance, document, NPRES_DONE);
            EXPECT_EQ(CacheFiles().size(), 2u);
        } else {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(files.empty()) << files.front();
        }
        EXPECT_EQ(functions.destroy(&instance, nullptr), NPERR_NO_ERROR);
        EXPECT_EQ(g_starts, c.kept ? 1 : 0);
    }
}

TEST_F(PdfPluginTest, AHandleGivenAgainGetsAFreshRecord)
{
    NPP_t instance{};
    ASSERT_EQ(New(&instance), NPERR_NO_ERROR);
    Stream(&instance, "%PDF-1.4\n", NPRES_DONE);
    ASSERT_TRUE(WaitUntil([] { return g_starts == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(functions.destroy(&instance, nullptr), NPERR_NO_ERROR);
    // The same handle for a new page: its first whole stream starts a viewer again.
    ASSERT_EQ(New(&instance), NPERR_NO_ERROR);
    // g_starts is not reset between the two lives of the handle, so the second viewer shows as a
    // count of 2.
    Stream(&instance, "%PDF-1.4\n", NPRES_DONE);
    EXPECT_TRUE(WaitUntil([] { return g_starts == 2; }, std::chrono::seconds(10)));
    // A stream that ended without a file of its own starts nothing.
    NPP_t other{};
    ASSERT_EQ(New(&other), NPERR_NO_ERROR);
    NPStream stream{};
    EXPECT_EQ(functions.destroystream(&other, &stream, NPRES_DONE), NPERR_NO_ERROR);
    EXPECT_EQ(g_starts, 2);
}

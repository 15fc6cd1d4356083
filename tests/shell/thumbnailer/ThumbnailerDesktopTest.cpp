// zelkpdf-thumbnailer as the desktop runs it: inside the thumbnail factory's sandbox, and through
// the factory itself (GNOME Files' way of making thumbnails), with files made to exhaust it.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/thumbnailer/ThumbnailerRuns.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {
namespace {

namespace fs = std::filesystem;

// The build folder, which the sandboxes must let the program be read from.
fs::path BuildFolder()
{
    return fs::path(ZELK_THUMBNAILER_PATH).parent_path().parent_path();
}

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The sanitizers' leak check cannot run under the factory's system-call filter; the rest of them
// stays on.
const char* const kSandboxedSanitizers = "ASAN_OPTIONS=detect_leaks=0";

TEST(ThumbnailerDesktopTest, DrawsTheSameInsideTheFactorysSandboxAndWritesOnlyTheOutput)
{
    ScratchFolder scratch("thumbnail-sandbox");
    fs::create_directory(scratch / "tmp");
    const fs::path input = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
    const std::string build = BuildFolder().string();
    // The sandbox the factory makes: read-only system files, no home, no /etc/fonts, no network,
    // its scratch folder as /tmp with the file bound read-only in it.
    const ProcessResult run = RunProcess({"env",
                                          kSandboxedSanitizers,
                                          "bwrap",
                                          "--ro-bind",
                                          "/usr",
                                          "/usr",
                                          "--ro-bind-try",
                                          "/etc/ld.so.cache",
                                          "/etc/ld.so.cache",
                                          "--symlink",
                                          "/usr/bin",
                                          "/bin",
                                          "--symlink",
                                          "/usr/lib64",
                                          "/lib64",
                                          "--symlink",
                                          "/usr/lib",
                                          "/lib",
                                          "--symlink",
                                          "/usr/sbin",
                                          "/sbin",
                                          "--ro-bind-try",
                                          "/var/cache/fontconfig",
                                          "/var/cache/fontconfig",
                                          "--ro-bind-try",
                                          "/etc/alternatives",
                                          "/etc/alternatives",
                                          "--proc",
                                          "/proc",
                                          "--dev",
                                          "/dev",
                                          "--chdir",
                                          "/",
                                          "--unshare-all",
                                          "--die-with-parent",
                                          "--bind",
                                          scratch / "tmp",
                                          "/tmp",
                                          "--ro-bind",
                                          input,
                                          "/tmp/gnome-desktop-file-to-thumbnail.pdf",
                                          "--ro-bind",
                                          build,
                                          build,
                                          ZELK_THUMBNAILER_PATH,
                                          "-s",
                                          "256",
                                          "/tmp/gnome-desktop-file-to-thumbnail.pdf",
                                          "/tmp/gnome-desktop-thumbnailer.png"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    std::vector<std::string> written = FilesIn(scratch / "tmp");
    // A build folder under /tmp gets its mount point made inside the sandbox's /tmp: an empty
    // folder of the sandbox's own, not something the thumbnailer wrote.
    const std::filesystem::path underTmp = std::filesystem::path(build).lexically_relative("/tmp");
    if (!underTmp.empty() && *underTmp.begin() != "..") {
        const std::string mountPoint = underTmp.begin()->string();
        std::erase_if(written, [&](const std::string& name) {
            return name == mountPoint && std::filesystem::is_directory(scratch / "tmp" / name);
        });
    }
    EXPECT_EQ(written, (std::vector<std::string>{"gnome-desktop-file-to-thumbnail.pdf",
                                                 "gnome-desktop-thumbnailer.png"}));
    ASSERT_EQ(RunThumbnailer({"-s", "256", input, scratch / "outside.png"}).exitCode, 0);
    EXPECT_EQ(ReadFile(scratch / "tmp/gnome-desktop-thumbnailer.png"), ReadFile(scratch / "outside.png"));
}

// The desktop's thumbnail factory from Python, told of the build's thumbnailer before the system's,
// with a private cache, and with a bwrap first on the path that lets the sandbox read the build
// folder before running the real one.
class DesktopFactory
{
public:
    DesktopFactory() : m_folder("thumbnail-factory")
    {
        fs::create_directories(m_folder / "data/thumbnailers");
        fs::copy_file(BuildFolder() / "share/thumbnailers/zelkpdf.thumbnailer",
                      m_folder / "data/thumbnailers/zelkpdf.thumbnailer");
        fs::create_directories(m_folder / "bin");
        const std::string build = BuildFolder().string();
        WriteFile(m_folder / "bin/bwrap", "#!/bin/sh\n"
                                          "for argument; do\n"
                                          "    shift\n"
                                          "    if [ \"$argument\" = --seccomp ]; then\n"
                                          "        set -- \"$@\" --ro-bind '" +
                                              build + "' '" + build +
                                              "'\n"
                                              "    fi\n"
                                              "    set -- \"$@\" \"$argument\"\n"
                                              "done\n"
                                              "exec /usr/bin/bwrap \"$@\"\n");
        fs::permissions(m_folder / "bin/bwrap", fs::perms::owner_all);
        fs::create_directories(m_folder / "cache");
        fs::create_directories(m_folder / "files");
    }

    const ScratchFolder& Folder() const { return m_folder; }

    ProcessResult Thumbnail(const fs::path& file)
    {
        return RunProcess(
            {"env", kSandboxedSanitizers, "PATH=" + (m_folder / "bin").string() + ":/usr/bin:/bin",
             "XDG_DATA_DIRS=" + (m_folder / "data").string() + ":/usr/local/share:/usr/share",
             "XDG_CACHE_HOME=" + (m_folder / "cache").string(), "/usr/bin/python3",
             (fs::path(ZELK_TEST_SOURCE_DIR) / "shell/thumbnailer/desktop_thumbnail_factory.py").string(),
             file.string()},
            60);
    }

    fs::path Large() const { return m_folder / "cache/thumbnails/large"; }

private:
    ScratchFolder m_folder;
};

TEST(ThumbnailerDesktopTest, TheDesktopsFactorySavesTheThumbnailItMakesThroughIt)
{
    if (!fs::exists("/usr/bin/bwrap"))
        GTEST_SKIP() << "bubblewrap is not installed (scripts/setup)";
    DesktopFactory factory;
    const fs::path file = factory.Folder() / "files/f.pdf";
    fs::copy_file(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf", file);
    const ProcessResult run = factory.Thumbnail(file);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    const std::string uri = "file://" + file.string();
    const fs::path saved = factory.Large() / (Md5Hex(uri) + ".png");
    EXPECT_EQ(run.output, saved.string() + "\n");
    const RgbPicture picture = ReadPicture(saved);
    EXPECT_EQ(picture.width, 198);
    EXPECT_EQ(picture.height, 256);
    EXPECT_NE(ReadFile(saved).find("Thumb::URI" + std::string(1, '\0') + uri), std::string::npos);
    // The picture is the thumbnailer's own.
    ASSERT_EQ(RunThumbnailer({"-s", "256", file, factory.Folder() / "own.png"}).exitCode, 0);
    EXPECT_EQ(picture.rgb, ReadPicture(factory.Folder() / "own.png").rgb);

    // A text file named as a PDF file fails, and no thumbnail is saved for it.
    const fs::path text = factory.Folder() / "files/x.pdf";
    WriteFile(text, "This is not a PDF file.\n");
    EXPECT_EQ(factory.Thumbnail(text).exitCode, 1);
    EXPECT_EQ(FilesIn(factory.Large()), std::vector<std::string>{saved.filename().string()});
}

// Each drawing file made to exhaust a renderer, and each decompression bomb, ends within the
// default bounds with a picture or one of the bound's statuses, never a crash. Several of them take
// the whole 10 s, so the files run eight at a time: 20 to 40 s in all, by the machine's load.
TEST(ThumbnailerDesktopTest, FilesMadeToExhaustARendererEndWithinTheBounds)
{
    ScratchFolder folder("thumbnail-crafted");
    const std::string bench = (fs::path(ZELK_SOURCE_DIR) / "bench").string();
    const ProcessResult names = RunProcess({"python3", bench + "/make_crafted.py", "--list", "draw"});
    ASSERT_EQ(names.exitCode, 0) << names.errorOutput;
    std::vector<std::string> arguments{"python3", bench + "/make_crafted.py", folder.Path().string()};
    std::string name;
    for (char c : names.output + " ") {
        if (c == ' ' || c == '\n') {
            if (!name.empty())
                arguments.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    ASSERT_EQ(RunProcess(arguments).exitCode, 0);
    ASSERT_EQ(RunProcess({"python3", bench + "/make_bombs.py", folder.Path().string()}).exitCode, 0);
    const std::vector<std::string> files = FilesIn(folder.Path());
    constexpr size_t kAtOnce = 8;
    ASSERT_GE(files.size(), 20u);
    struct Outcome
    {
        ProcessResult run;
        double seconds = 0;
    };
    std::vector<Outcome> outcomes(files.size());
    std::atomic<size_t> next{0};
    {
        std::vector<std::jthread> workers;
        for (size_t worker = 0; worker < kAtOnce; ++worker)
            workers.emplace_back([&] {
                for (size_t i = next++; i < files.size(); i = next++) {
                    const auto start = std::chrono::steady_clock::now();
                    outcomes[i].run =
                        RunThumbnailer({"-s", "256", folder / files[i], folder / (files[i] + ".png")});
                    outcomes[i].seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
            });
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const ProcessResult& run = outcomes[i].run;
        EXPECT_FALSE(run.crashed) << run.errorOutput;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 3 || run.exitCode == 4) << run.errorOutput;
        // The thumbnailer gives up at 10 s; eight at once on a loaded machine take a few seconds
        // more to start and end, while a renderer left unbounded runs for minutes.
        EXPECT_LT(outcomes[i].seconds, 16.0);
        EXPECT_EQ(fs::exists(folder / (files[i] + ".png")), run.exitCode == 0);
    }
}

} // namespace
} // namespace ZelkTest

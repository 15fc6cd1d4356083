#pragma once

// A private CUPS scheduler for the printing tests: cupsd with its configuration, spool, cache,
// state and logs all inside a scratch folder, listening only on a domain socket there, with the
// queue "ZelkTest" (our PPD, PDF passed through unchanged to <folder>/out/job.pdf) as the default,
// a stopped queue "ZelkStopped" and the virtual printer's queue "Zelk_PDF" on the same backend. The default
// paper is A4 whatever the scheduler's locale. CUPS_SERVER points at its socket while it lives; the scheduler
// is ended by its process id. Never the system's scheduler. Under root the scheduler runs as "lp", which then
// owns the folder. The scheduler's own file: devices finish a job without writing it when no filter program
// runs, so the queues print through a backend of the tests (support/cups/zelkfile) in the folder's own
// program folder.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

class CupsScheduler
{
public:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";
    static constexpr const char* kQueue = "ZelkTest";
    static constexpr const char* kStoppedQueue = "ZelkStopped";
    static constexpr const char* kVirtualPrinterQueue = "Zelk_PDF";

    static bool IsInstalled() { return std::filesystem::exists(kCupsd); }

    CupsScheduler() : m_folder("cups")
    {
        namespace fs = std::filesystem;
        const fs::path root = m_folder.Path();
        for (const char* sub : {"cache", "spool", "spool/tmp", "state", "log", "out", "ppd", "ssl"})
            fs::create_directories(root / sub);
        m_socket = (root / "cups.sock").string();

        std::string user;
        std::string groupName;
        if (::geteuid() == 0) {
            user = "lp";
            groupName = "lp";
            if (const passwd* lp = ::getpwnam("lp"))
                ChownAll(root, lp->pw_uid, lp->pw_gid);
        } else {
            const passwd* me = ::getpwuid(::geteuid());
            const struct group* myGroup = ::getgrgid(::getegid());
            user = me != nullptr ? me->pw_name : std::to_string(::geteuid());
            groupName = myGroup != nullptr ? myGroup->gr_name : std::to_string(::getegid());
        }

        std::ofstream(root / "cupsd.conf") << "Listen " << m_socket << "\n"
                                           << "LogLevel warn\n"
                                           << "Browsing Off\n"
                                           << "DefaultAuthType None\n"
                                           << "WebInterface No\n"
                                           << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           << "  </Limit>\n</Policy>\n";
        std::ofstream(root / "cups-files.conf")
            << "ServerRoot " << root.string() << "\n"
            << "CacheDir " << (root / "cache").string() << "\n"
            << "StateDir " << (root / "state").string() << "\n"
            << "RequestRoot " << (root / "spool").string() << "\n"
            << "TempDir " << (root / "spool/tmp").string() << "\n"
            << "AccessLog " << (root / "log/access_log").string() << "\n"
            << "ErrorLog " << (root / "log/error_log").string() << "\n"
            << "PageLog " << (root / "log/page_log").string() << "\n"
            << "ServerKeychain " << (root / "ssl").string() << "\n"
            << "Printcap " << (root / "printcap").string() << "\n"
            << "ServerBin " << (root / "bin").string() << "\n"
            << "FileDevice Yes\n"
            << "Sandboxing Relaxed\n"
            << "User " << user << "\n"
            << "Group " << groupName << "\n"
            << "SystemGroup " << (groupName == "root" ? "sys" : "root") << "\n";
        // The programs: the scheduler's own helpers and the tests' backend, owned by whoever runs
        // the scheduler's parent (root, when it runs as root), as the scheduler demands.
        fs::create_directories(root / "bin/backend");
        fs::create_symlink("/usr/lib/cups/daemon", root / "bin/daemon");
        fs::copy_file(fs::path(ZELK_TEST_SOURCE_DIR) / "support/cups/zelkfile",
                      root / "bin/backend/zelkfile");
        fs::permissions(root / "bin/backend/zelkfile", fs::perms(0755));
        if (::geteuid() == 0) {
            if (const passwd* lp = ::getpwnam("lp"))
                ChownAll(root, lp->pw_uid, lp->pw_gid);
            for (const fs::path& program :
                 {root / "bin", root / "bin/daemon", root / "bin/backend", root / "bin/backend/zelkfile"})
                ::lchown(program.c_str(), 0, 0);
        }

        Launch();
        if (!m_running)
            return;
        const std::string ppd =
            (std::filesystem::path(ZELK_TEST_SOURCE_DIR) / "support/cups/zelk-test.ppd").string();
        const std::string uri = "zelkfile:" + (root / "out/job.pdf").string();
        m_ready = Admin({"lpadmin", "-h", m_socket, "-p", kQueue, "-E", "-v", uri, "-P", ppd, "-o",
                         "PageSize=A4"}) &&
                  Admin({"lpadmin", "-h", m_socket, "-p", kStoppedQueue, "-E", "-v",
                         "zelkfile:" + (root / "out/stopped.pdf").string(), "-P", ppd}) &&
                  Admin({"lpadmin", "-h", m_socket, "-p", kVirtualPrinterQueue, "-E", "-v",
                         "zelkfile:" + (root / "out/virtual.pdf").string(), "-P", ppd}) &&
                  Admin({"lpadmin", "-h", m_socket, "-d", kQueue}) &&
                  Admin({"cupsdisable", "-h", m_socket, kStoppedQueue});
        ::setenv("CUPS_SERVER", m_socket.c_str(), 1);
    }

    ~CupsScheduler()
    {
        ::unsetenv("CUPS_SERVER");
        Stop();
    }

    // Ends the scheduler (CUPS_SERVER still names its socket, which nobody answers then).
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }

    // Starts the scheduler again on the same socket, with the queues it wrote down when it stopped;
    // false when it does not answer within 10 s.
    bool Restart()
    {
        Stop();
        Launch();
        return m_running;
    }

    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Installs the virtual printer as a user's `drennick -installprinter` does, into this scheduler:
    // the backend into its program folder, the queue "Zelk_PDF" on the given spool root (replacing
    // the queue of the tests' backend). The installer's settings go to a folder of the scheduler's.
    ProcessResult AddZelkPdfQueue(const std::filesystem::path& spoolRoot) const
    {
        return RunPrinterSwitch("-installprinter", spoolRoot);
    }
    ProcessResult RemoveZelkPdfQueue() const
    {
        return RunPrinterSwitch("-uninstallprinter", m_folder / "none");
    }
    // The installer's log, Drennick.log.
    std::filesystem::path InstallerLog() const { return m_folder / "installer/zelk-pdf/Drennick.log"; }
    // The scheduler's program folder (its backends in backend/).
    std::filesystem::path ProgramFolder() const { return m_folder / "bin"; }
    // The queues as the scheduler last wrote them down (when it stops, at the latest).
    std::string PrintersConf() const
    {
        std::ifstream in(m_folder / "printers.conf");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Started, answering, and both queues made.
    bool IsReady() const { return m_ready; }
    const std::string& Socket() const { return m_socket; }
    // Where the queue "ZelkTest" writes each job (the last one replaces the one before).
    std::filesystem::path OutputFile() const { return m_folder.Path() / "out/job.pdf"; }
    std::filesystem::path OutputFolder() const { return m_folder / "out"; }
    // What went wrong, for a failed test's message.
    std::string Diagnostics() const
    {
        std::ifstream in(m_folder / "log/error_log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return m_adminErrors + log;
    }

private:
    // Starts cupsd on the folder's configuration and waits (at most 10 s) until it answers.
    void Launch()
    {
        namespace fs = std::filesystem;
        const fs::path root = m_folder.Path();
        m_running = false;
        const std::string conf = (root / "cupsd.conf").string();
        const std::string files = (root / "cups-files.conf").string();
        std::vector<char*> argv{const_cast<char*>(kCupsd),
                                const_cast<char*>("-f"),
                                const_cast<char*>("-c"),
                                const_cast<char*>(conf.c_str()),
                                const_cast<char*>("-s"),
                                const_cast<char*>(files.c_str()),
                                nullptr};
        if (::posix_spawn(&m_pid, kCupsd, nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (RunProcess({"lpstat", "-h", m_socket, "-r"}, 5).output.find("is running") !=
                std::string::npos) {
                m_running = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ProcessResult RunPrinterSwitch(const char* word, const std::filesystem::path& spoolRoot) const
    {
        std::filesystem::create_directories(m_folder / "installer");
        return RunProcess({"env", "CUPS_SERVER=" + m_socket, "CUPS_SERVERBIN=" + ProgramFolder().string(),
                           "ZELK_PDF_SPOOL_ROOT=" + spoolRoot.string(),
                           "XDG_CONFIG_HOME=" + (m_folder / "installer").string(),
                           "XDG_STATE_HOME=" + (m_folder / "installer").string(), ZELK_DRENNICK_PATH, word},
                          30);
    }

    bool Admin(const std::vector<std::string>& command)
    {
        ProcessResult result = RunProcess(command, 10);
        if (result.exitCode != 0)
            m_adminErrors += command[0] + ": " + result.errorOutput + "\n";
        return result.exitCode == 0;
    }

    static void ChownAll(const std::filesystem::path& root, uid_t uid, gid_t gid)
    {
        ::chown(root.c_str(), uid, gid);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            ::chown(entry.path().c_str(), uid, gid);
    }

    ScratchFolder m_folder;
    std::string m_socket;
    pid_t m_pid = 0;
    bool m_running = false;
    bool m_ready = false;
    std::string m_adminErrors;
};

} // namespace ZelkTest

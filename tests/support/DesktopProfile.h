#pragma once

// A desktop of its own for one test: the configuration folder (mimeapps.list and the settings
// store), the data folder (applications/) and empty system folders, so that the desktop's tools
// run by the test (xdg-mime, xdg-open) see nothing of the machine's own defaults.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

class DesktopProfile
{
public:
    explicit DesktopProfile(std::string_view tag = "desktop")
        : m_scratch(tag), m_config("XDG_CONFIG_HOME", (m_scratch / "config").string()),
          m_data("XDG_DATA_HOME", (m_scratch / "data").string()),
          m_configDirs("XDG_CONFIG_DIRS", (m_scratch / "system-config").string()),
          m_dataDirs("XDG_DATA_DIRS", (m_scratch / "system-data").string())
    {
        for (const char* folder : {"config", "data/applications", "system-config", "system-data"})
            std::filesystem::create_directories(m_scratch / folder);
    }

    std::filesystem::path Config() const { return m_scratch / "config"; }
    std::filesystem::path Data() const { return m_scratch / "data"; }
    std::filesystem::path MimeApps() const { return Config() / "mimeapps.list"; }
    const std::filesystem::path& Path() const { return m_scratch.Path(); }

    // A desktop entry for another PDF viewer, so that the desktop's tools accept it as a default.
    void AddViewer(const std::string& entry) const
    {
        std::ofstream(Data() / "applications" / entry) << "[Desktop Entry]\nType=Application\nName=" << entry
                                                       << "\nExec=true %f\nMimeType=application/pdf;\n";
    }

    // A stand-in for the program at bin/zelkpdf: it writes its arguments, one a line, to the file
    // Opened(). The desktop's tools accept a desktop entry only when its program exists.
    std::filesystem::path AddProgram() const
    {
        const std::filesystem::path program = m_scratch / "bin" / "zelkpdf";
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Opened().string() << ".new'\n"
                               << "mv '" << Opened().string() << ".new' '" << Opened().string() << "'\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }
    std::filesystem::path Opened() const { return m_scratch / "opened"; }

private:
    ScratchFolder m_scratch;
    ScopedEnvironment m_config;
    ScopedEnvironment m_data;
    ScopedEnvironment m_configDirs;
    ScopedEnvironment m_dataDirs;
};

} // namespace ZelkTest

#pragma once

// Files written and checked in tests: a whole file saved through the engine's writer, qpdf's
// verdict on it, and the sound files of the corpus opened through the engine's reader.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Disk_File.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// Writes the whole file to the path through the engine's writer; false when the save failed.
inline bool SaveFile(Zelk::CPDF_File& file, const std::filesystem::path& path)
{
    Zelk::CDisk_File output;
    if (!output.Create(WidePath(path)))
        return false;
    const bool saved = file.Save(output);
    return output.Close() && saved;
}

// qpdf --check: "" when it finds the file sound, else what it said. The writer keeps the input's
// trailer Size, which counts the cross-reference stream of an input that had one; qpdf's warning
// that Size is above the highest number written is the one warning let through.
inline std::string QpdfCheckFailure(const std::filesystem::path& path, const std::string& password = "")
{
    std::vector<std::string> command{"qpdf", "--check"};
    if (!password.empty())
        command.push_back("--password=" + password);
    command.push_back(path.string());
    ProcessResult result = RunProcess(command, 60);
    const std::string said = result.output + result.errorOutput;
    if (result.exitCode == 0)
        return std::string();
    if (result.exitCode == 3) {
        size_t warnings = 0;
        size_t sizeWarnings = 0;
        for (size_t at = said.find("WARNING: "); at != std::string::npos;
             at = said.find("WARNING: ", at + 1)) {
            ++warnings;
            const size_t end = said.find('\n', at);
            if (said.substr(at, end - at).find("is not one plus the highest object number") !=
                std::string::npos)
                ++sizeWarnings;
        }
        if (warnings > 0 && warnings == sizeWarnings)
            return std::string();
    }
    return said;
}

// The sound corpus files that carry any of the tags and open with the listed password.
inline std::vector<CorpusFile> SoundCorpusFilesTagged(const std::vector<std::string>& tags)
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles()) {
        bool tagged = false;
        for (const std::string& tag : tags)
            tagged = tagged || entry.HasTag(tag);
        if (tagged && !entry.HasTag("damaged") && entry.qpdfCheck == "ok" &&
            CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    }
    return files;
}

// A corpus file opened with its password; null when the reader refuses it.
inline std::unique_ptr<OpenFile> OpenCorpusFile(const CorpusFile& entry)
{
    const std::string path = CorpusPath(entry);
    try {
        return entry.IsEncrypted() ? OpenWithPassword(path, *CorpusFile::Password(entry.userPassword))
                                   : Open(path);
    } catch (const Zelk::CZelk_Exception&) {
        return nullptr;
    }
}

// "table" or "stream": the kind of the cross-reference section the file's last startxref names
// ("none" without one).
inline std::string NewestSectionKind(const std::string& bytes)
{
    const size_t at = bytes.rfind("startxref");
    if (at == std::string::npos)
        return "none";
    const size_t offset = std::stoull(bytes.substr(at + 9, 24));
    return bytes.compare(offset, 4, "xref") == 0 ? "table" : "stream";
}

} // namespace ZelkTest

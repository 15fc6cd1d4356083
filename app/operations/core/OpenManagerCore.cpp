/*
 * Turns a path into an open PDF document, converting the file first when it is of another kind.
 * OpenPath has GetFileKind resolve and classify the path, which fills m_kind, m_folder and m_name;
 * the kind then picks no conversion, an image one or an office one. A conversion reserves its
 * output name by creating an empty file, writes the PDF over it and points m_folder and m_name at
 * it, so the opener gets whatever these two hold in the end. A conversion that fails after the
 * reservation removes the reserved file.
 */
#include "app/operations/core/OpenManagerCore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/OfficeConverter.h"
#include "app/operations/core/UserPrompter.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/startup/PDFZelk.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

constexpr uint32_t kOpenErrorText = 500;
// How many "~N" names a conversion tries before it gives up.
constexpr int kMaxNameAttempts = 1000;

struct KindOfExtension
{
    std::string_view extension;
    FileKind kind;
};

constexpr std::array<KindOfExtension, 12> kKinds = {{
    {"pdf", kFilePdf},
    {"doc", kFileWord},
    {"docx", kFileWord},
    {"xls", kFileExcel},
    {"xlsx", kFileExcel},
    {"ppt", kFilePowerPoint},
    {"pptx", kFilePowerPoint},
    {"jpg", kFileJpeg},
    {"jpeg", kFileJpeg},
    {"bmp", kFileBmp},
    {"gif", kFileGif},
    {"png", kFilePng},
}};

// The kind of the file name's extension in lower case; -1 for none or an unsupported one.
int32_t KindOfName(std::string_view name)
{
    // The last dot counts: "a.tar.PDF" gives "pdf", while "report." gives an empty extension that
    // matches no entry.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return -1;
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Text has no row in kKinds, so it is answered before the table is searched.
    if (extension == "txt")
        return kFileText;
    for (const KindOfExtension& entry : kKinds)
        if (entry.extension == extension)
            return entry.kind;
    return -1;
}

// Creates the file exclusively; 0, or the errno of the failure.
int CreateExclusive(const std::string& path)
{
    // O_EXCL makes the existence test and the creation one step, so two conversions running at
    // once cannot both get the same name.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return errno;
    close(descriptor);
    return 0;
}

// Tries stem.pdf, then stem~1.pdf up to stem~999.pdf, and returns the first path it could create.
// folderNotWritable separates a folder that refuses new files from names that ran out or another
// failure.
std::string ReserveIn(const fs::path& folder, const std::string& stem, bool& folderNotWritable)
{
    folderNotWritable = false;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string name = attempt == 0 ? stem + ".pdf" : stem + "~" + std::to_string(attempt) + ".pdf";
        const std::string path = (folder / name).string();
        const int error = CreateExclusive(path);
        if (error == 0)
            return path;
        // A taken name moves on to the next number; another error ends the search at once, and the
        // three permission errors send the caller to the temporary folder.
        if (error != EEXIST) {
            folderNotWritable = error == EACCES || error == EROFS || error == EPERM;
            return {};
        }
    }
    return {};
}

// The error code overload keeps a failed removal from throwing out of the cleanup paths.
void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

std::string ReserveConvertedPdfPath(std::string_view source)
{
    const fs::path path(source);
    // Just the last extension goes: "/docs/a.b.docx" has the stem "a.b" and becomes
    // "/docs/a.b.pdf".
    const std::string stem = path.stem().string();
    if (stem.empty())
        return {};
    bool folderNotWritable = false;
    std::string reserved = ReserveIn(path.parent_path(), stem, folderNotWritable);
    if (reserved.empty() && folderNotWritable) {
        try {
            reserved = ReserveIn(fs::path(PDFZelk::GetTempDirectory().ToUtf8()), stem, folderNotWritable);
        } catch (const std::exception&) {
            return {};
        }
    }
    return reserved;
}

OpenManagerCore::OpenManagerCore(DocumentOpener opener, UserPrompter& prompter, PDFUtilities* utilities,
                                 std::string templatePath)
    : m_opener(std::move(opener)), m_prompter(prompter), m_utilities(utilities),
      m_templatePath(std::move(templatePath))
{
}

// Splits after the last slash, so m_folder + m_name gives the path back. Without a slash, npos + 1
// wraps to 0: the folder is empty and the name is the whole path.
void OpenManagerCore::SetPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    m_folder = path.substr(0, slash + 1);
    m_name = path.substr(slash + 1);
}

bool OpenManagerCore::GetFileKind(std::string_view path)
{
    // Links of any kind lead to their target; the target's name decides. There are no shell
    // link files here, so ".lnk" is as unsupported as any other unknown extension.
    const std::string given(path);
    // realpath allocates its result with malloc, hence free as the deleter. A link "latest" to
    // "/data/r.docx" is classified as Word although its own name has no extension.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(given.c_str(), nullptr), &std::free);
    // A path that cannot be resolved (no such file) is classified as given, so that its open
    // tells the user what is wrong with it.
    std::error_code error;
    const std::string target = resolved ? std::string(resolved.get()) : fs::absolute(given, error).string();
    if (target.empty() || error)
        return false;
    const int32_t kind = KindOfName(target.substr(target.rfind('/') + 1));
    if (kind < 0)
        return false;
    // Kind and path change together, after the last check that can fail, so they describe the same
    // file.
    m_kind = kind;
    SetPath(target);
    return true;
}

bool OpenManagerCore::OpenPath(std::string_view path)
{
    if (!GetFileKind(path))
        return false;
    // A copy, because a conversion changes m_folder and m_name while it works, and the image one
    // also overwrites its path argument.
    std::string source = m_folder + m_name;
    bool converted = true;
    switch (m_kind) {
    case kFilePdf:
        break;
    case kFileJpeg:
    case kFileBmp:
    case kFileGif:
    case kFilePng:
        converted = ConvertImageToPdf(source, m_name);
        break;
    default:
        converted = ConvertOfficeToPdf(source, m_name);
        break;
    }
    if (!converted) {
        if (!m_conversionStopped)
            m_prompter.ShowWarning(LoadLocalizedString(kOpenErrorText));
        return false;
    }
    return m_opener(m_folder + m_name);
}

bool OpenManagerCore::ConvertOfficeToPdf(const std::string& path, std::string& name)
{
    const std::string output = ReserveConvertedPdfPath(path);
    if (output.empty())
        return false;
    m_conversionStopped = false;
    // The work refers to path and output of this call, so a runner has to finish it before
    // returning and must not keep it for later.
    const ConversionWork work = [this, &path, &output](const std::atomic<bool>& stop) {
        std::unique_ptr<PDFUtilities> own;
        PDFUtilities* utilities = m_utilities;
        if (!utilities) {
            // Through the print server when it runs; else LibreOffice directly, which Stop ends.
            own = PDFUtilities::CreatePrinted();
            if (!own) {
                std::string soffice = OfficeConverter::FindOnPath("soffice");
                if (soffice.empty())
                    return false;
                own =
                    std::make_unique<OfficeConverter>(std::move(soffice), OfficeConverter::kTimeLimit, &stop);
            }
            utilities = own.get();
        }
        const int result = utilities->Print(path, output);
        // Both signs count as a stop, since a converter may report a plain failure after the flag
        // was raised. OpenPath reads this to stay silent.
        m_conversionStopped = result == PDFUtilities::kStopped || stop.load();
        return result == PDFUtilities::kPrinted;
    };
    const std::atomic<bool> never{false};
    const bool printed = m_runner ? m_runner(m_name, work) : work(never);
    // The runner's answer decides: even a finished output is removed when it is false.
    if (!printed) {
        RemoveFile(output);
        return false;
    }
    SetPath(output);
    name = m_name;
    return true;
}

bool OpenManagerCore::ConvertImageToPdf(std::string& path, std::string& name)
{
    const std::string templatePath = m_templatePath.empty() ? GetEmptyTemplatePath() : m_templatePath;
    if (templatePath.empty())
        return false;
    std::string output;
    try {
        Zelk::Document document;
        if (!document.Load(CUString::FromUtf8(templatePath), DocumentInfoDefaults{}))
            return false;
        const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(path));
        if (!picture || !document.SetFirstPageImage(*picture.image))
            return false;
        // The name is reserved after the template and picture have loaded, so a picture that
        // cannot be read leaves no empty file behind.
        output = ReserveConvertedPdfPath(path);
        if (output.empty())
            return false;
        const int32_t result = document.Save(CUString::FromUtf8(output), DocumentInfoDefaults{});
        // The reopen flag is masked out, so a save that reports nothing else still counts as
        // saved.
        if ((result & ~Zelk::Document::kSaveReopenFailed) != Zelk::Document::kSaved) {
            RemoveFile(output);
            return false;
        }
    } catch (const std::exception&) {
        if (!output.empty())
            RemoveFile(output);
        return false;
    }
    path = output;
    SetPath(output);
    name = m_name;
    return true;
}

} // namespace Zelk::App

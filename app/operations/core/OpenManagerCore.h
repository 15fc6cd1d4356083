#pragma once

// OpenManagerCore: the window-free half of the program's file opener. It classifies a path by its
// extension (after following symbolic links), opens PDF files through the caller's opener, and
// turns Office, text and image files into a PDF file first: beside the source under a name that is
// still free (the private temporary folder when the source's folder cannot be written), never
// over an existing file. A failed conversion opens nothing. Paths are UTF-8.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Zelk::App {

class PDFUtilities;
class UserPrompter;

enum FileKind : int32_t
{
    kFilePdf = 0,
    kFileWord = 1,
    kFileExcel = 2,
    kFilePowerPoint = 3,
    kFileJpeg = 4,
    kFileBmp = 5,
    kFileGif = 6,
    kFilePng = 7,
    kFileText = 8,
};

// Reserves the name the PDF file converted from the source takes: "<stem>.pdf" in the source's
// folder when that name is free, else "<stem>~1.pdf", "<stem>~2.pdf"..., in the private temporary
// folder when the source's folder cannot be written. The name is reserved by creating the file,
// empty, exclusively; the caller replaces it or removes it. Empty when no name can be had.
std::string ReserveConvertedPdfPath(std::string_view source);

class OpenManagerCore
{
public:
    // Opens a PDF file as a document of the program; whether it opened.
    using DocumentOpener = std::function<bool(const std::string& path)>;
    // A conversion: given a stop flag, whether it converted.
    using ConversionWork = std::function<bool(const std::atomic<bool>& stop)>;
    // Runs a conversion of the named file and gives its answer (false once stopped). The program's
    // runs it on a worker under a progress dialog with Stop, so that the window never freezes
    // behind a converter; without one it runs here.
    using ConversionRunner = std::function<bool(const std::string& fileName, const ConversionWork& work)>;

    // utilities: the converter of Office and text files, borrowed; null makes one per conversion.
    // templatePath: the empty document pictures are placed on; empty for the program's template.
    OpenManagerCore(DocumentOpener opener, UserPrompter& prompter, PDFUtilities* utilities = nullptr,
                    std::string templatePath = {});

    // Classifies the path: the kind by its extension in lower case, and its folder (with the
    // final "/") and name, after symbolic links are followed (a path that does not resolve is
    // taken as given). False for a path without an extension or with an unsupported one (shell
    // links among them); the last classification is then left as it was.
    bool GetFileKind(std::string_view path);
    int32_t GetKind() const { return m_kind; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetName() const { return m_name; }

    void SetConversionRunner(ConversionRunner runner) { m_runner = std::move(runner); }

    // Opens the file: a PDF file as it is, any other supported kind once converted. A failed
    // conversion shows "There was an error opening this document..." (one the user stopped shows
    // nothing) and opens nothing. Whether a document opened.
    bool OpenPath(std::string_view path);

    // Converts the Office or text file; on success name (and the folder) tell the PDF file.
    bool ConvertOfficeToPdf(const std::string& path, std::string& name);
    // Places the picture on a page of its own size in a new document from the empty template and
    // saves it; on success path is the PDF file's and name its name.
    bool ConvertImageToPdf(std::string& path, std::string& name);

private:
    void SetPath(const std::string& path);

    DocumentOpener m_opener;
    UserPrompter& m_prompter;
    PDFUtilities* m_utilities;
    ConversionRunner m_runner;
    bool m_conversionStopped = false;
    std::string m_templatePath;
    int32_t m_kind = kFilePdf;
    std::string m_folder;
    std::string m_name;
};

} // namespace Zelk::App

#pragma once

// PDFUtilities: turns an Office or text file into a PDF file. With the user's print server running
// the file is printed to the virtual printer through the server's utilities class; without it,
// OfficeConverter has LibreOffice convert the file headless:
// soffice run with an argument vector (never a shell), one conversion at a time in the process
// (one user profile serves one soffice), killed after a time limit or when its caller stops it,
// and bounded in memory (a document built to swell as it unpacks fails instead of taking the
// machine's memory). PrintToPdf and ConvertToPdf are what the open, combine and batch operations
// call. Paths are UTF-8.
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Zelk::App {

class PDFUtilities
{
public:
    // Results of Print.
    static constexpr int kPrinted = 0;
    static constexpr int kCannotStart = -1;      // the converter could not be run
    static constexpr int kTimedOut = -2;         // killed at the time limit
    static constexpr int kConversionFailed = -3; // it ended without writing a PDF file
    static constexpr int kCannotMove = -4;       // the PDF file could not be put at the output
    static constexpr int kStopped = -5;          // ended because the caller asked it to stop

    virtual ~PDFUtilities() = default;
    // Converts the input file into a PDF file at the output path (replacing what is there: the
    // caller chooses or reserves that name). Returns only once the output is complete: kPrinted,
    // or one of the negative codes, which leave nothing at the output that was not there.
    virtual int Print(std::string_view input, std::string_view output) = 0;

    // The program's converter: printing through the user's print server when it runs (CreatePrinted),
    // else LibreOffice converting directly; null when neither can be had.
    static std::unique_ptr<PDFUtilities> Create();
    // Printing to the virtual printer through the print server's utilities class; null when the
    // class cannot be created (no print server runs).
    static std::unique_ptr<PDFUtilities> CreatePrinted();
};

class OfficeConverter final : public PDFUtilities
{
public:
    static constexpr std::chrono::seconds kTimeLimit{180};
    // The address space the converter may take (LibreOffice converts an ordinary document in
    // well under half of it).
    static constexpr unsigned long long kMemoryLimitBytes = 2ull << 30;

    // soffice: the program's absolute path. stop (borrowed, may be null): set from another
    // thread, it ends the conversion within a moment (kStopped).
    explicit OfficeConverter(std::string soffice, std::chrono::milliseconds timeLimit = kTimeLimit,
                             const std::atomic<bool>* stop = nullptr)
        : m_soffice(std::move(soffice)), m_timeLimit(timeLimit), m_stop(stop)
    {
    }
    int Print(std::string_view input, std::string_view output) override;
    // Converts the input into another type at the output, as Print does: format is soffice's
    // --convert-to argument ("doc:MS Word 97"), extension the converted file's (".doc").
    int Convert(std::string_view input, std::string_view output, std::string_view format,
                std::string_view extension);

    // The absolute path of the program found on PATH; empty when there is none.
    static std::string FindOnPath(std::string_view program);

private:
    std::string m_soffice;
    std::chrono::milliseconds m_timeLimit;
    const std::atomic<bool>* m_stop;
};

// Raised by PrintToPdf when the conversion fails; code is Print's result.
class PrintToPdfError : public std::runtime_error
{
public:
    explicit PrintToPdfError(int code);
    int code;
};

// Converts the input into the output with the utilities (a new converter when null). False,
// doing nothing, when no converter can be had; raises PrintToPdfError when it fails.
bool PrintToPdf(std::string_view input, std::string_view output, PDFUtilities* utilities = nullptr);
// PrintToPdf with its failure answered as false.
bool ConvertToPdf(std::string_view input, std::string_view output, PDFUtilities* utilities = nullptr);

} // namespace Zelk::App

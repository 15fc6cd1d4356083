#pragma once

// The word converter: it takes the word processor's RTF into the target file, keeps a copy beside
// it as "<base>.doc", tells the print server where the PDF goes, makes the virtual printer the
// user's default for the job and prints the copy there. When it is released it waits (bounded)
// for the print server's end of the job and puts the PDF in place of the target.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "office/converter/ConverterApi.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Converter {

struct ConverterOptions
{
    // How long the job watch waits for a job on the virtual printer's queue.
    std::chrono::milliseconds jobWatchLimit = std::chrono::seconds(60);
    // How often it looks.
    std::chrono::milliseconds jobWatchPoll = std::chrono::milliseconds(250);
    // How long the release waits for the print server's end of the job.
    std::chrono::milliseconds endOfJobLimit = std::chrono::seconds(120);
    std::string endOfJobEvent = "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";
};

// The queue that stands for the printer name.
std::string QueueOfPrinter(std::u16string_view printer);

// Makes the queue the user's default destination for one job: the default it replaces is put
// back as soon as a job reaches the queue, or at the watch's limit. Nothing is saved (and nothing
// put back) when the queue already is the default. Ends at once, changing nothing, when the
// scheduler or the queue cannot be reached.
class JobWatch
{
public:
    JobWatch(const ConverterOptions& options) : m_options(options) {}
    ~JobWatch() { Join(); }
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    // 0, or the Win32 code of the failure to read or set the default.
    uint32_t MakePrinterDefault(const std::string& queue);
    // Waits for the watch to end (bounded by its own limit).
    void Join();

private:
    ConverterOptions m_options;
    std::thread m_thread;
};

class WordConverter
{
public:
    explicit WordConverter(ConverterOptions options = {});
    ~WordConverter();
    WordConverter(const WordConverter&) = delete;
    WordConverter& operator=(const WordConverter&) = delete;

    // The contract's RtfToForeign32 once the converter is ready.
    int32_t RtfToForeign(HGLOBAL file, HGLOBAL buffer, PFN_RTF input);
    // What UninitConverter does before the state goes.
    void FinishConversion();

    const std::string& BasePath() const { return m_basePath; }

private:
    void StartConversion(const std::string& target, std::u16string_view printer);
    bool PrepareConversion(const std::string& target);
    void WriteConversionRequest() const;

    ConverterOptions m_options;
    std::string m_folder;
    std::string m_basePath;
    JobWatch m_watch;
    std::thread m_print;
    Com::ComPtr<Velmora::IPDFSettings> m_settings;
    bool m_waitForEnd = false;
};

// The three texts of the converter's format: "PDF", "PDF Document", "pdf", each written
// NUL-terminated into its handle, resized to fit.
void WriteReadNames(HGLOBAL className, HGLOBAL description, HGLOBAL extensions);

} // namespace Zelk::Converter

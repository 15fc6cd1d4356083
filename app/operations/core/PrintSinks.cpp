// The file sink and the CUPS sink: the PDF of PdfPrintSink into a file, or to a print queue.
#include <cups/cups.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/operations/core/PrintSink.h"

namespace Zelk::App {

namespace {

class FilePrintSink final : public PdfPrintSink
{
public:
    FilePrintSink(std::string path, bool vector)
        : PdfPrintSink(
              [this](const unsigned char* data, size_t length) {
                  return m_file && std::fwrite(data, 1, length, m_file) == length;
              },
              vector),
          m_path(std::move(path))
    {
    }
    ~FilePrintSink() override { Discard(); }

    bool Begin(const std::string& title, const PrintSettings& settings) override
    {
        // Beside the target, so that the rename stays on one file system.
        m_partial = m_path + ".part-" + std::to_string(::getpid());
        m_file = std::fopen(m_partial.c_str(), "wb");
        if (!m_file)
            return Fail("cannot write " + m_path);
        return PdfPrintSink::Begin(title, settings);
    }
    bool End() override
    {
        if (!m_file)
            return Fail("no job");
        bool done = PdfPrintSink::End();
        done = std::fclose(std::exchange(m_file, nullptr)) == 0 && done;
        std::error_code error;
        if (done)
            std::filesystem::rename(m_partial, m_path, error);
        if (!done || error) {
            Discard();
            return Fail("cannot write " + m_path);
        }
        m_partial.clear();
        return true;
    }
    void Abort() override
    {
        PdfPrintSink::Abort();
        Discard();
    }

private:
    void Discard()
    {
        if (m_file)
            std::fclose(std::exchange(m_file, nullptr));
        if (!m_partial.empty())
            std::remove(m_partial.c_str());
        m_partial.clear();
    }

    std::string m_path;
    std::string m_partial;
    std::FILE* m_file = nullptr;
};

// Millimetres from tenths: "210" or "100.5".
std::string Millimetres(int32_t tenths)
{
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text;
}

// The job's options from the settings: the medium by its PWG name (a table paper's, the queue's
// own medium's, the table paper an own size matches, else custom_<w>x<h>mm), the orientation, colour,
// quality, copies and collation.
int AddJobOptions(const PrintSettings& settings, cups_option_t** options)
{
    int count = 0;
    std::string media;
    const std::optional<PaperInfo> paper = FindPaper(settings.paperCode);
    if (paper && !paper->pwgName.empty())
        media = std::string(paper->pwgName);
    else if (!paper && !settings.mediaName.empty())
        media = settings.mediaName;
    else {
        const PaperSizeMM size = settings.GetPaperSizeMM();
        const auto width = paper ? static_cast<int32_t>(size.width * 10.0 + 0.5) : settings.paperWidth;
        const auto length = paper ? static_cast<int32_t>(size.length * 10.0 + 0.5) : settings.paperLength;
        // An own size that is a standard paper's (a page's Letter box) goes by that paper's name,
        // which the queue finds among its media.
        const std::optional<PaperInfo> standard =
            paper ? std::nullopt : FindPaperBySize({width / 10.0, length / 10.0});
        if (standard && !standard->pwgName.empty())
            media = std::string(standard->pwgName);
        else if (width > 0 && length > 0)
            media = "custom_" + Millimetres(width) + "x" + Millimetres(length) + "mm";
    }
    if (!media.empty())
        count = cupsAddOption("media", media.c_str(), count, options);
    count = cupsAddOption("orientation-requested",
                          settings.orientation == PrintOrientation::Landscape ? "4" : "3", count, options);
    count = cupsAddOption("print-color-mode", settings.colour ? "color" : "monochrome", count, options);
    count =
        cupsAddOption("print-quality", settings.quality == PrintQuality::Draft ? "3" : "4", count, options);
    count = cupsAddOption("copies", std::to_string(std::max(1, settings.copies)).c_str(), count, options);
    count = cupsAddOption("multiple-document-handling",
                          settings.collate ? "separate-documents-collated-copies"
                                           : "separate-documents-uncollated-copies",
                          count, options);
    return count;
}

class CupsPrintSink final : public PdfPrintSink
{
public:
    explicit CupsPrintSink(bool vector)
        : PdfPrintSink(
              [this](const unsigned char* data, size_t length) {
                  return m_http && cupsWriteRequestData(m_http, reinterpret_cast<const char*>(data),
                                                        length) == HTTP_STATUS_CONTINUE;
              },
              vector)
    {
    }
    ~CupsPrintSink() override
    {
        if (m_job && !m_finished)
            Abort();
        Close();
    }

    bool Begin(const std::string& title, const PrintSettings& settings) override
    {
        m_printer = settings.printerName;
        // The scheduler CUPS_SERVER names now, on a connection of this job's own, so that a
        // cancel can go while the document is half sent.
        cupsSetServer(nullptr);
        m_http =
            httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (!m_http)
            return Fail("no print scheduler at " + std::string(cupsServer()));
        cups_option_t* options = nullptr;
        const int count = AddJobOptions(settings, &options);
        m_job = cupsCreateJob(m_http, m_printer.c_str(), title.c_str(), count, options);
        cupsFreeOptions(count, options);
        if (m_job == 0)
            return Fail(cupsLastErrorString());
        if (cupsStartDocument(m_http, m_printer.c_str(), m_job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE) {
            const std::string error = cupsLastErrorString();
            Abort();
            return Fail(error);
        }
        return PdfPrintSink::Begin(title, settings);
    }
    bool End() override
    {
        const bool written = PdfPrintSink::End();
        if (!written) {
            Abort();
            return false;
        }
        m_finished = true;
        if (cupsFinishDocument(m_http, m_printer.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            return Fail(cupsLastErrorString());
        return true;
    }
    void Abort() override
    {
        PdfPrintSink::Abort();
        // The half-sent document ends with its connection; then the job is cancelled.
        Close();
        if (m_job && !m_finished)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.c_str(), m_job, 0);
        m_finished = true;
    }

private:
    void Close()
    {
        if (m_http)
            httpClose(std::exchange(m_http, nullptr));
    }

    std::string m_printer;
    http_t* m_http = nullptr;
    int m_job = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<PrintSink> MakeFilePrintSink(std::string path, bool vector)
{
    return std::make_unique<FilePrintSink>(std::move(path), vector);
}

std::unique_ptr<PrintSink> MakeCupsPrintSink(bool vector)
{
    return std::make_unique<CupsPrintSink>(vector);
}

} // namespace Zelk::App

// print_to_file: prints every page of a PDF file into a PDF file as the print command does (one
// picture per sheet at the resolution, each sheet the page's size), for scripts/bench print.
// Usage: print_to_file IN.pdf OUT.pdf [dpi]. Prints the pages and the spool's size.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/operations/core/PrintJob.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/startup/PDFZelk.h"

namespace {

class Quiet final : public Zelk::App::PrintMonitor
{
public:
    void SetTitle(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetProgress(int32_t) override {}
    bool IsStopRequested() const override { return false; }
    bool AskHighQuality() override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: print_to_file IN.pdf OUT.pdf [dpi]\n");
        return 2;
    }
    const double dpi = argc > 3 ? std::atof(argv[3]) : Zelk::App::PrintJob::kDefaultResolution;
    Zelk::PDFZelk::Initialize({}, {}, {}, {}, Zelk::CUString(u"Zelk PDF"));
    int result = 1;
    {
        Zelk::Document document;
        if (document.Load(Zelk::CUString::FromUtf8(argv[1]), {}) && document.GetPageCount() > 0) {
            Zelk::App::EnginePrintPages pages(document);
            auto sink = Zelk::App::MakeFilePrintSink(argv[2]);
            Zelk::App::PrintOptions options;
            options.ranges = {{0, document.GetPageCount() - 1}};
            options.autoRotateAndCenter = true;
            options.paperByPageSize = true;
            Zelk::App::PrintJob job(pages, *sink, options, Zelk::App::PrintSettings{}, dpi);
            Quiet monitor;
            if (job.Begin(std::filesystem::path(argv[1]).filename().string(), true) &&
                job.Run(monitor) == Zelk::App::PrintOutcome::Ended) {
                std::printf("%d pages, spool %ju bytes\n", document.GetPageCount(),
                            static_cast<uintmax_t>(std::filesystem::file_size(argv[2])));
                result = 0;
            } else {
                std::fprintf(stderr, "print_to_file: %s\n", sink->GetError().c_str());
            }
        } else {
            std::fprintf(stderr, "print_to_file: cannot open %s\n", argv[1]);
        }
    }
    Zelk::PDFZelk::Shutdown();
    return result;
}

// combine_files: combines PDF files into one as the combine dialog does (every page of each, their
// bookmarks under one entry per file, their attachments carried over), for scripts/bench combine.
// Usage: combine_files OUT.pdf IN.pdf... Prints the outcome and the output's size.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/core/CombineWork.h"
#include "app/operations/core/ConvertList.h"
#include "engine/objects/startup/PDFZelk.h"

namespace {

// Nothing to show and nothing to ask: a source that cannot be added ends the combine.
class Quiet final : public Zelk::App::CombineHost
{
public:
    void SetProgress(int) override {}
    bool AskContinue(std::string_view) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: combine_files OUT.pdf IN.pdf...\n");
        return 2;
    }
    Zelk::PDFZelk::Initialize({}, {}, {}, {}, Zelk::CUString(u"Zelk PDF"));
    int result = 1;
    {
        // The entries as the dialog's list holds them.
        constexpr const char* kAllPages = "All pages";
        Zelk::App::FileList list(Zelk::App::ListKind::Combine, kAllPages);
        for (int i = 2; i < argc; ++i)
            list.Add(argv[i]);
        Quiet host;
        Zelk::App::CombineWork work(host, nullptr, kAllPages);
        if (work.Run(list.Entries(), argv[1], false) == Zelk::App::CombineWork::Outcome::Complete) {
            std::printf("combined %d files, %ju bytes\n", argc - 2,
                        static_cast<uintmax_t>(std::filesystem::file_size(argv[1])));
            result = 0;
        } else {
            std::fprintf(stderr, "combine_files: the combine failed\n");
        }
    }
    Zelk::PDFZelk::Shutdown();
    return result;
}

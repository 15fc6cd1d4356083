// zelktool export-word IN OUT [--pages LIST] [--password PW]
//
// Opens IN and exports the text and images of its pages (all, or LIST: numbers from 1 and ranges
// apart by commas, in that order) into a new Word document written at OUT, as the program's Save
// As does for the Word type: OUT gets ".doc" appended unless it ends in ".doc" or ".docx"; a
// ".docx" is written directly, a ".doc" (Word 97-2003) through LibreOffice. Nothing is opened
// afterwards and nothing is asked. The progress goes to standard error ("progress N%"), the path
// written to standard output ("wrote PATH").
// Exit status: 0 written; 1 one line "error: ..." on standard error (IN refused, OUT open in
// another program, OUT not written); 2 wrong arguments.
#include "tools/zelktool/ExportWordCommand.h"

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/DocxWordSink.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kExportWordUsage = "usage: zelktool export-word IN OUT [--pages LIST] [--password PW]\n";

struct ExportWordArguments
{
    std::string in;
    std::string out;
    std::string password;
    std::vector<int32_t> pages; // from 1
};

bool Parse(int argc, char** argv, ExportWordArguments& args)
{
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password" || arg == "--pages") {
            if (i + 1 >= argc)
                return UsageError(kExportWordUsage, std::string(arg) + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--password")
                args.password = value;
            else if (!args.pages.empty() || !ParseToolPageList(value, args.pages))
                return UsageError(kExportWordUsage, "--pages needs one list such as 1,3-5");
        } else if (arg.substr(0, 2) == "--") {
            return UsageError(kExportWordUsage, "unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2)
        return UsageError(kExportWordUsage, "export-word needs IN and OUT");
    args.in = positional[0];
    args.out = positional[1];
    return true;
}

// Reports on the command line: the progress by whole percent, the first message as the error.
class CommandLineHost final : public App::ConvertHost
{
public:
    void SetTitle(uint32_t) override {}
    void SetProgress(float percentage) override
    {
        const int whole = static_cast<int>(std::floor(percentage));
        if (whole != m_shown) {
            m_shown = whole;
            std::cerr << "progress " << whole << "%\n";
        }
    }
    bool IsStopRequested() const override { return false; }
    void CloseProgress() override {}
    void ShowMessage(uint32_t textId, std::string_view detail) override
    {
        if (!m_error.empty())
            return;
        if (textId == App::kConvertAlreadyOpenText)
            m_error = "a document of that name is open in another program (its lock file lies beside it)";
        else if (m_soffice)
            m_error = "cannot write " + std::string(detail);
        else
            m_error = "cannot write " + std::string(detail) + ": a .doc file needs LibreOffice (soffice)";
    }
    void ShowDocument(const std::string&) override {}

    const std::string& GetError() const { return m_error; }
    bool m_soffice = true;

private:
    int m_shown = -1;
    std::string m_error;
};

} // namespace

int RunExportWord(int argc, char** argv)
{
    ExportWordArguments args;
    if (!Parse(argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.in))
        return kToolExitRefused;
    std::vector<int32_t> pages;
    for (const int32_t page : args.pages) {
        if (page > document.GetPageCount()) {
            std::cerr << "error: the document has no page " << page << "\n";
            return kToolExitRefused;
        }
        pages.push_back(page - 1);
    }
    App::DocxWordSink sink;
    CommandLineHost host;
    host.m_soffice = sink.CanSaveAs(".doc");
    App::ConvertManager manager(document, sink, host, args.out);
    manager.SetPages(std::move(pages));
    if (manager.Run() != 1) {
        std::cerr << "error: "
                  << (host.GetError().empty() ? "the export ended before the document was written"
                                              : host.GetError())
                  << "\n";
        return kToolExitRefused;
    }
    std::cout << "wrote " << manager.GetTargetPath() << "\n";
    return 0;
}

} // namespace ZelkTool

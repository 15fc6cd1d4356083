// zelktool export-fdf FILE OUT [--urlencoded] [--password PW]
//
// Opens FILE as the program does and exports every field of its form as a submission that lists
// no field and excludes the listed does: the fields without kid fields, depth first in kid order,
// but signatures and fields excluded from export. OUT receives the FDF file (one text value per
// field, nested by full name), or with --urlencoded exactly the body a form submission posts
// (name=value pairs joined by "&", no newline). Prints "exported N fields". OUT is written
// beside itself and renamed into place, so a failure leaves it as it was.
// Exit status: 0 exported; 1 "error: ..." on standard error (FILE refused, OUT not written);
// 2 wrong arguments.
#include "tools/zelktool/ExportFdfCommand.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/forms/FdfDocument.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/objects/io/Disk_File.h"
#include "tools/zelktool/ToolCommandSupport.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

const char* const kExportUsage = "usage: zelktool export-fdf FILE OUT [--urlencoded] [--password PW]\n";

struct ExportArguments
{
    std::string in;
    std::string out;
    std::string password;
    bool urlEncoded = false;
};

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, ExportArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kExportUsage;
        return false;
    };
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password") {
            if (i + 1 >= argc)
                return fail("--password needs a value");
            args.password = argv[++i];
        } else if (arg == "--urlencoded") {
            args.urlEncoded = true;
        } else if (arg.substr(0, 2) == "--") {
            return fail("unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2)
        return fail("export-fdf needs FILE and OUT");
    args.in = positional[0];
    args.out = positional[1];
    return true;
}

// Writes the bytes to the path, beside it first; false after the reason on standard error.
bool WriteOut(const std::string& path, std::string_view bytes)
{
    CReplacement_File target(CUString::FromUtf8(path), 0600);
    if (target.IsOpen() && target.GetFile().Write(bytes.data(), static_cast<int64_t>(bytes.size())) &&
        target.Commit())
        return true;
    std::cerr << "error: cannot write " << path;
    if (!target.GetError().empty())
        std::cerr << ": " << target.GetError();
    std::cerr << "\n";
    return false;
}

} // namespace

int RunExportFdf(int argc, char** argv)
{
    ExportArguments args;
    if (!Parse(argc, argv, args))
        return kToolExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.in))
        return kToolExitRefused;
    AcroForm* form = document.GetAcroForm();
    // Every field: an empty list that excludes the fields it lists.
    const ActionFieldSelection everything;
    size_t count = 0;
    if (args.urlEncoded) {
        std::string text = form ? form->ExportUrlEncoded(everything, false).Str() : std::string();
        count = static_cast<size_t>(std::count(text.begin(), text.end(), '&'));
        if (!text.empty())
            text.pop_back(); // the "&" after the last pair, as a submission drops it
        if (!WriteOut(args.out, text))
            return kToolExitRefused;
    } else {
        const std::unique_ptr<FdfDocument> fdf =
            form ? form->ExportFdf(everything, false) : FdfDocument::Create();
        count = fdf->GetFields().size();
        if (!fdf->Save(CUString::FromUtf8(args.out))) {
            std::cerr << "error: cannot write " << args.out << "\n";
            return kToolExitRefused;
        }
    }
    std::cout << "exported " << count << " fields\n";
    return 0;
}

} // namespace ZelkTool

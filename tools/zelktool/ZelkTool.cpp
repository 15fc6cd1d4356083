// zelktool: a command-line inspector over the engine, used as a test and benchmark harness.
//
//   zelktool info FILE [--password PW]
//   zelktool object FILE NUM [GEN] [--password PW] [--data raw|decoded]
//   zelktool resave FILE OUT [--password PW]
//                   [--decrypt | --encrypt R [--user-password U] [--owner-password O]]
//                   [--through-document [--rewrite-content [--text-blocks]] [--rewrite-annotations]
//                    [--optimise]]
//   zelktool render FILE [--page N | --pages LIST] [--dpi D] [--password PW] [--jobs N]
//                   [--print | --no-annotations] (-o OUT | --discard)
//   zelktool fields FILE [--password PW]
//   zelktool annots FILE [--page N] [--password PW]
//   zelktool verify FILE [--password PW]
//   zelktool page-edit FILE OUT --page N (--rotate DEG | --front K | --back K) [--undo] [--password PW]
//   zelktool text FILE [--page N] [--password PW]
//   zelktool text FILE [--page N] (--layout | --rtf) ... (TextCopyCommand.cpp)
//   zelktool find FILE TEXT [--whole-words] [--match-case] ... (FindCommand.cpp)
//   zelktool sign IN OUT --p12 FILE ... (SignCommand.cpp)
//   zelktool select FILE --page N --at X Y [--word | --blocks | --right K] ... (SelectCommand.cpp)
//   zelktool annotate IN OUT (--note ... | --highlight ... | --stamp ... | --ink ...) (AnnotateCommand.cpp)
//   zelktool fill IN OUT NAME=VALUE... [--fdf FILE] [--password PW] (FillCommand.cpp)
//   zelktool export-fdf FILE OUT [--urlencoded] [--password PW] (ExportFdfCommand.cpp)
//   zelktool make-header IN OUT --page N [--find TEXT] [--undo [--redo]] ... (HeaderCommand.cpp)
//   zelktool export-word IN OUT [--pages LIST] [--password PW] (ExportWordCommand.cpp)
//
// resave keeps the file's encryption unless told otherwise: --decrypt writes it without,
// --encrypt writes it encrypted anew with the revision (2 to 6) and passwords given.
// --through-document opens the file as the program does, loads every page's content and saves
// through the document (pages, attachments, form, catalog and information written back), its
// header and footer artifacts regrouped into blocks on load and written back into the pages
// whose content is rewritten;
// --rewrite-content also writes every page's content anew from its elements;
// --rewrite-annotations writes every annotation the pages model and every page's /Annots anew;
// --optimise saves
// as an optimised save does, every page's resources written again through their writers, and
// (without --rewrite-content) leaves the pages unloaded, as a document saved unread;
// --text-blocks builds every page's text blocks before the content is written, so that the file
// shows what building does to the content.
//
// Exit status: 0 success; 1 the file was refused or could not be written (one line
// "error: <message>" on standard error); 2 wrong arguments. resave writes OUT beside itself and
// renames it into place only when the whole file was written, so a failed save leaves OUT as
// it was. render draws pages (all by default) at D dots per inch (72 by default) as PNG files;
// OUT may hold %d, the 1-based page number, and must when several pages are drawn. A page that
// does not exist or fails to draw exits 1 (the other pages are still written). LIST is A-B or
// numbers and ranges apart by commas ("1,5-6,12"). --jobs draws that many pages at once, each
// thread into an image of its own reused from page to page; --discard draws and writes nothing.
// Pages are drawn with their annotations as the screen shows them (neither hidden nor NoView
// ones); --print draws those a printout shows (no hidden ones, only those flagged Print), and
// --no-annotations none.
// fields prints one line per field of the interactive form that has no kid fields, the roots in
// Fields order, depth first: NAME TAB TYPE TAB FLAGS TAB VALUE (see PrintFields).
// annots prints one line per /Annots entry that is a dictionary, pages in order (only page N with
// --page), entries in /Annots order: PAGE TAB SUBTYPE TAB X1 Y1 X2 Y2 TAB FLAGS TAB FIELD TAB
// CONTENTS (see PrintAnnots); a page that does not exist exits 1.
// verify prints one line per signature of the file (see PrintSignatures) and exits 3 when one is
// invalid.
// page-edit makes one edit of page N as the view makes it, recorded on the document's undo
// history (and undone again with --undo), and saves the document to OUT: --rotate sets the page's
// rotation to DEG (0, 90, 180 or 270), --front and --back bring the page's top-level element K
// (0-based) to the front or send it to the back. It prints nothing; a page or element that does
// not exist exits 1.
// text prints the text of every page, or of page N, as its text blocks read it (see PageText),
// in UTF-8 (control characters as U+FFFD); a page that does not exist exits 1.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/page/PageLayoutAction.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/syntax/Tokens.h"
#include "tools/zelktool/AnnotateCommand.h"
#include "tools/zelktool/BlockEditCommand.h"
#include "tools/zelktool/EditTextCommand.h"
#include "tools/zelktool/ExportFdfCommand.h"
#include "tools/zelktool/FillCommand.h"
#include "tools/zelktool/ExportWordCommand.h"
#include "tools/zelktool/FindCommand.h"
#include "tools/zelktool/PageRenderer.h"
#include "tools/zelktool/PngWriter.h"
#include "tools/zelktool/SelectCommand.h"
#include "tools/zelktool/SignCommand.h"
#include "tools/zelktool/HeaderCommand.h"
#include "tools/zelktool/TextBlockCommands.h"
#include "tools/zelktool/VerifyCommand.h"

using namespace Zelk;

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: zelktool info FILE [--password PW]\n"
    "       zelktool object FILE NUM [GEN] [--password PW] [--data raw|decoded]\n"
    "       zelktool resave FILE OUT [--password PW]\n"
    "                [--decrypt | --encrypt R [--user-password U] [--owner-password O]]\n"
    "                [--through-document [--rewrite-content [--text-blocks]] [--rewrite-annotations]\n"
    "                [--optimise]]\n"
    "       zelktool render FILE [--page N | --pages LIST] [--dpi D] [--password PW] [--jobs N]\n"
    "                [--print | --no-annotations] (-o OUT | --discard)\n"
    "       zelktool fields FILE [--password PW]\n"
    "       zelktool annots FILE [--page N] [--password PW]\n"
    "       zelktool verify FILE [--password PW]\n"
    "       zelktool page-edit FILE OUT --page N (--rotate DEG | --front K | --back K) [--undo]\n"
    "                [--password PW]\n"
    "       zelktool text FILE [--page N] [--layout] [--rtf] [--password PW]\n"
    "       zelktool find FILE TEXT [--whole-words] [--match-case] [--password PW]\n"
    "       zelktool block-edit IN OUT --page N --block K (--move DX DY | --rotate DEG | --width W |\n"
    "                --scale F | --remove | --merge C) [--undo] [--password PW]\n"
    "       zelktool edit-text IN OUT --page N --find TEXT --replace TEXT [--all] [--undo]\n"
    "                [--password PW]\n"
    "       zelktool add-text IN OUT --page N --at X Y [--size S] [--font NAME] [--password PW] TEXT\n"
    "       zelktool restyle IN OUT --page N --find TEXT [--size S] [--color RRGGBB] [--font NAME]\n"
    "                [--all] [--password PW]\n"
    "       zelktool make-header IN OUT --page N [--find TEXT] [--undo [--redo]] [--password PW]\n"
    "       zelktool sign IN OUT --p12 FILE [--p12-password PW] (--field NAME | --page N --rect X0,Y0,X1,Y1)\n"
    "                [--reason R] [--location L] [--name N] [--password PW]\n"
    "       zelktool select FILE --page N --at X Y [--word | --blocks | --right K] [--password PW]\n"
    "       zelktool annotate IN OUT (--note PAGE X,Y TEXT | --highlight PAGE X0,Y0,X1,Y1 |\n"
    "                --stamp PAGE NAME | --ink PAGE X,Y;X,Y;...) [--password PW]\n"
    "       zelktool fill IN OUT NAME=VALUE... [--fdf FILE] [--password PW]\n"
    "       zelktool export-fdf FILE OUT [--urlencoded] [--password PW]\n"
    "       zelktool export-word IN OUT [--pages LIST] [--password PW]\n";

// Most dots per inch render draws at: an A4 page at this resolution is about 23,000 pixels
// high, within what one image can hold.
constexpr uint64_t kMaxDpi = 2400;
// Most threads render draws pages on.
constexpr uint64_t kMaxJobs = 64;

struct Arguments
{
    std::string command;
    std::string path;
    std::string outPath;
    uint32_t number = 0;
    uint32_t generation = 0;
    std::string password;
    std::string data; // "", "raw" or "decoded"
    // resave: the encryption of the file written.
    bool decrypt = false;
    int32_t encryptRevision = 0; // 0: keep the file's
    std::string userPassword;
    std::string ownerPassword;
    // resave: through the document, and with every page's content written anew.
    bool throughDocument = false;
    bool rewriteContent = false;
    bool rewriteAnnotations = false;
    bool optimise = false;
    bool textBlocks = false;
    // render: the 1-based pages in the order asked (none: every page), the resolution, the
    // threads, and whether the pictures are thrown away.
    std::vector<int32_t> pages;
    float dpi = 72.0f;
    uint32_t jobs = 1;
    bool discard = false;
    AnnotationsManager::DrawRule annotations = AnnotationsManager::DrawRule::View;
    // page-edit: the 1-based page, the edit (rotation to set, or the element brought to the
    // front or sent to the back) and whether it is undone again.
    enum class PageEdit
    {
        None,
        Rotate,
        Front,
        Back
    };
    int32_t editPage = 0;
    PageEdit edit = PageEdit::None;
    int32_t rotation = 0;
    int32_t element = 0;
    bool undo = false;
};

// A decimal number within [0, max]; nothing for anything else.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Page numbers and ranges apart by commas, appended in order; false when one is wrong. A range
// longer than the most pages a file can hold is refused before it is spelled out.
bool ParsePageList(std::string_view list, std::vector<int32_t>& pages)
{
    constexpr uint64_t kMostPages = 8388607;
    while (true) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const size_t dash = item.find('-');
        auto first = ParseNumber(item.substr(0, dash), INT32_MAX);
        auto last = dash == std::string_view::npos ? first : ParseNumber(item.substr(dash + 1), INT32_MAX);
        if (!first || !last || *first < 1 || *last < *first || *last - *first > kMostPages ||
            pages.size() + (*last - *first) > kMostPages)
            return false;
        for (uint64_t page = *first; page <= *last; ++page)
            pages.push_back(static_cast<int32_t>(page));
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

namespace ZelkTool {

bool ParseToolPageList(std::string_view list, std::vector<int32_t>& pages)
{
    return ::ParsePageList(list, pages);
}

} // namespace ZelkTool

namespace {

// Reads the command line; false (after a message on standard error) when it is wrong.
bool ParseArguments(int argc, char** argv, Arguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kUsage;
        return false;
    };
    if (argc < 2)
        return fail("no command given");
    args.command = argv[1];
    if (args.command != "info" && args.command != "object" && args.command != "resave" &&
        args.command != "render" && args.command != "fields" && args.command != "page-edit" &&
        args.command != "text" && args.command != "annots" && args.command != "verify")
        return fail("unknown command '" + args.command + "'");
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto takeValue = [&](std::string_view option, std::string& value) {
            if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                arg[option.size()] == '=') {
                value = std::string(arg.substr(option.size() + 1));
                return true;
            }
            if (arg == option && i + 1 < argc) {
                value = argv[++i];
                return true;
            }
            return false;
        };
        if (arg.substr(0, 10) == "--password") {
            if (!takeValue("--password", args.password))
                return fail("--password needs a value");
        } else if (arg.substr(0, 6) == "--data" && args.command == "object") {
            if (!takeValue("--data", args.data) || (args.data != "raw" && args.data != "decoded"))
                return fail("--data takes raw or decoded");
        } else if (arg == "--decrypt" && args.command == "resave") {
            args.decrypt = true;
        } else if (arg == "--through-document" && args.command == "resave") {
            args.throughDocument = true;
        } else if (arg == "--rewrite-content" && args.command == "resave") {
            args.rewriteContent = true;
        } else if (arg == "--rewrite-annotations" && args.command == "resave") {
            args.rewriteAnnotations = true;
        } else if ((arg == "--print" || arg == "--no-annotations") && args.command == "render") {
            if (args.annotations != AnnotationsManager::DrawRule::View)
                return fail("render takes one of --print and --no-annotations");
            args.annotations =
                arg == "--print" ? AnnotationsManager::DrawRule::Print : AnnotationsManager::DrawRule::None;
        } else if (arg == "--optimise" && args.command == "resave") {
            args.optimise = true;
        } else if (arg == "--text-blocks" && args.command == "resave") {
            args.textBlocks = true;
        } else if (arg.substr(0, 9) == "--encrypt" && args.command == "resave") {
            std::string revision;
            auto value = takeValue("--encrypt", revision) ? ParseNumber(revision, 6) : std::nullopt;
            if (!value || *value < 2)
                return fail("--encrypt takes a revision from 2 to 6");
            args.encryptRevision = static_cast<int32_t>(*value);
        } else if (arg.substr(0, 15) == "--user-password" && args.command == "resave") {
            if (!takeValue("--user-password", args.userPassword))
                return fail("--user-password needs a value");
        } else if (arg.substr(0, 16) == "--owner-password" && args.command == "resave") {
            if (!takeValue("--owner-password", args.ownerPassword))
                return fail("--owner-password needs a value");
        } else if ((arg.substr(0, 6) == "--page" && arg.substr(0, 7) != "--pages") &&
                   (args.command == "render" || args.command == "text" || args.command == "annots")) {
            std::string page;
            auto value = takeValue("--page", page) ? ParseNumber(page, INT32_MAX) : std::nullopt;
            if (!value || *value < 1 || !args.pages.empty())
                return fail("--page takes one page number from 1 (and excludes --pages)");
            args.pages.push_back(static_cast<int32_t>(*value));
        } else if (arg.substr(0, 7) == "--pages" && args.command == "render") {
            std::string list;
            if (!takeValue("--pages", list) || !args.pages.empty() || !ParsePageList(list, args.pages))
                return fail("--pages takes page numbers from 1 and ranges A-B (A not above B) apart by "
                            "commas, and excludes --page");
        } else if (arg.substr(0, 6) == "--jobs" && args.command == "render") {
            std::string jobs;
            auto value = takeValue("--jobs", jobs) ? ParseNumber(jobs, kMaxJobs) : std::nullopt;
            if (!value || *value < 1)
                return fail("--jobs takes a number of threads from 1 to " + std::to_string(kMaxJobs));
            args.jobs = static_cast<uint32_t>(*value);
        } else if (arg.substr(0, 6) == "--page" && arg.substr(0, 7) != "--pages" &&
                   args.command == "page-edit") {
            std::string page;
            auto value = takeValue("--page", page) ? ParseNumber(page, INT32_MAX) : std::nullopt;
            if (!value || *value < 1 || args.editPage != 0)
                return fail("--page takes one page number from 1");
            args.editPage = static_cast<int32_t>(*value);
        } else if ((arg.substr(0, 8) == "--rotate" || arg.substr(0, 7) == "--front" ||
                    arg.substr(0, 6) == "--back") &&
                   args.command == "page-edit") {
            const bool rotate = arg.substr(0, 8) == "--rotate";
            const bool front = arg.substr(0, 7) == "--front";
            const char* option = rotate ? "--rotate" : front ? "--front" : "--back";
            std::string text;
            auto value = takeValue(option, text) ? ParseNumber(text, rotate ? 270 : INT32_MAX) : std::nullopt;
            if (args.edit != Arguments::PageEdit::None)
                return fail("page-edit takes one of --rotate, --front and --back");
            if (!value || (rotate && *value % 90 != 0))
                return fail(rotate ? "--rotate takes 0, 90, 180 or 270"
                                   : std::string(option) + " takes an element index from 0");
            args.edit = rotate  ? Arguments::PageEdit::Rotate
                        : front ? Arguments::PageEdit::Front
                                : Arguments::PageEdit::Back;
            (rotate ? args.rotation : args.element) = static_cast<int32_t>(*value);
        } else if (arg == "--undo" && args.command == "page-edit") {
            args.undo = true;
        } else if (arg == "--discard" && args.command == "render") {
            args.discard = true;
        } else if (arg.substr(0, 5) == "--dpi" && args.command == "render") {
            std::string dpi;
            auto value = takeValue("--dpi", dpi) ? ParseNumber(dpi, kMaxDpi) : std::nullopt;
            if (!value || *value < 1)
                return fail("--dpi takes a whole number from 1 to " + std::to_string(kMaxDpi));
            args.dpi = static_cast<float>(*value);
        } else if ((arg == "-o" || arg.substr(0, 8) == "--output") && args.command == "render") {
            if (!takeValue(arg == "-o" ? "-o" : "--output", args.outPath) || args.outPath.empty())
                return fail(std::string(arg) + " needs a value");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }

    if (args.decrypt && args.encryptRevision != 0)
        return fail("--decrypt and --encrypt exclude each other");
    if (args.rewriteContent && !args.throughDocument)
        return fail("--rewrite-content needs --through-document");
    if (args.rewriteAnnotations && !args.throughDocument)
        return fail("--rewrite-annotations needs --through-document");
    if (args.optimise && !args.throughDocument)
        return fail("--optimise needs --through-document");
    if (args.textBlocks && !args.rewriteContent)
        return fail("--text-blocks needs --rewrite-content");
    const bool passwordsGiven = !(args.userPassword.empty() && args.ownerPassword.empty());
    if (args.encryptRevision == 0 && passwordsGiven)
        return fail("passwords for the written file need --encrypt");
    // Two empty passwords would mean no encryption at all.
    if (args.encryptRevision != 0 && !passwordsGiven)
        return fail("--encrypt needs a user or an owner password");

    if (args.command == "render" && args.outPath.empty() == !args.discard)
        return fail("render needs either -o OUT or --discard");
    if (args.command == "page-edit" && args.editPage == 0)
        return fail("page-edit needs --page N");
    if (args.command == "page-edit" && args.edit == Arguments::PageEdit::None)
        return fail("page-edit needs one of --rotate, --front and --back");
    const bool fileOnly = args.command == "info" || args.command == "render" || args.command == "fields" ||
                          args.command == "text" || args.command == "annots" || args.command == "verify";
    size_t wanted = fileOnly ? 1 : 2;
    size_t most = args.command == "object" ? 3 : wanted;
    if (positional.size() < wanted || positional.size() > most)
        return fail("wrong number of arguments");
    args.path = positional[0];
    if (args.command == "resave" || args.command == "page-edit")
        args.outPath = positional[1];
    if (args.command == "object") {
        auto number = ParseNumber(positional[1], UINT32_MAX);
        if (!number)
            return fail("NUM must be an object number");
        args.number = static_cast<uint32_t>(*number);
        if (positional.size() == 3) {
            auto generation = ParseNumber(positional[2], UINT32_MAX);
            if (!generation)
                return fail("GEN must be a generation number");
            args.generation = static_cast<uint32_t>(*generation);
        }
    }
    return true;
}

// The message of an engine error, on one line: the "Message: " line of a decorated text, or
// the text between the first line and "Error code: " of a plain one; with the code.
std::string ErrorLine(const CZelk_Exception& error)
{
    std::string text = error.GetText().Str();
    std::string message;
    size_t at = text.find("\nMessage: ");
    if (at != std::string::npos) {
        at += 10;
        message = text.substr(at, text.find('\n', at) - at);
    } else {
        size_t start = text.find('\n');
        size_t end = text.rfind("Error code: ");
        start = start == std::string::npos ? 0 : start + 1;
        message = end != std::string::npos && end >= start ? text.substr(start, end - start) : text;
    }
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message + " (code " + std::to_string(error.GetCode()) + ")";
}

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

// A stream's dictionary as the file states it: its steering entries (Length as written, a
// number or a reference) and every other entry.
std::string StreamDictionary(const PDFObjectStream& stream)
{
    PDFObjectDictionary dictionary;
    for (const auto& [key, value] : stream.GetDictionary())
        dictionary.Set(key, *value);
    if (const PDFObjectReference* length = stream.GetLengthReference())
        dictionary.Set(CAString("Length"), *length);
    else
        dictionary.Set(CAString("Length"), std::make_unique<PDFObjectInt>(stream.GetLength()));
    auto setEither = [&](const char* key, const PDFObject* single, const PDFObject* array) {
        if (single || array)
            dictionary.Set(CAString(key), single ? *single : *array);
    };
    setEither("Filter", stream.GetFilter(), stream.GetFilterArray());
    setEither("DecodeParms", stream.GetDecodeParms(), stream.GetDecodeParmsArray());
    setEither("F", stream.GetF(), nullptr);
    setEither("FFilter", stream.GetFFilter(), stream.GetFFilterArray());
    setEither("FDecodeParms", stream.GetFDecodeParms(), stream.GetFDecodeParmsArray());
    if (stream.GetDL() != 0)
        dictionary.Set(CAString("DL"), std::make_unique<PDFObjectInt>(stream.GetDL()));
    return Written(dictionary);
}

// "table", "stream" or "hybrid" (both kinds of section in the chain).
std::string XrefKind(CPDF_File& file)
{
    bool tables = false;
    bool streams = false;
    for (uint64_t offset : file.Get_Xref_Offsets()) {
        CFile_Input_Buffer in(static_cast<int64_t>(offset), file.GetDiskFile());
        bool isTable = false;
        try {
            isTable = CToken::Check_Next_Token(in, TokenKind::Keyword, EKN_xref);
        } catch (const CZelk_Exception&) {
        }
        (isTable ? tables : streams) = true;
    }
    if (tables && streams)
        return "hybrid";
    return streams ? "stream" : "table";
}

// The document opened as the program opens it: the password given is tried as the user
// password, then as the owner password.
class ToolDocument final : public Document
{
public:
    explicit ToolDocument(std::string password) : m_password(std::move(password)) {}
    bool RequestPassword() override
    {
        const CAString password(m_password);
        return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
    }

private:
    std::string m_password;
};

// The document of the file; false (after the message) when the password is not accepted.
bool OpenDocument(ToolDocument& document, const Arguments& args)
{
    if (document.Load(CUString::FromUtf8(args.path), DocumentInfoDefaults{}))
        return true;
    std::cerr << "error: Wrong password (code 14)\n";
    return false;
}

// The document is opened first: a file whose catalog or page tree cannot be read is refused
// before anything is printed.
void PrintInfo(Document& document)
{
    CPDF_File& file = document.GetFile();
    CPDF_Xref_Table& table = *file.GetXrefTable();
    std::cout << "version: " << int(file.GetMajorVersion()) << "." << int(file.GetMinorVersion()) << "\n";
    std::cout << "xref: " << XrefKind(file) << "\n";
    std::cout << "objects: " << table.Count_In_Use() << "\n";
    EncryptionSummary encryption = DescribeEncryption(file);
    if (encryption.encrypted)
        std::cout << "encrypted: R" << encryption.revision << " V" << encryption.version << "\n";
    else
        std::cout << "encrypted: no\n";
    std::cout << "root: ";
    if (const PDFObject* root = table.GetRoot()) {
        auto copy = root->Clone();
        std::cout << Written(*copy);
    } else {
        std::cout << "none";
    }
    std::cout << "\n";
    std::cout << "pages: " << document.GetPageCount() << "\n";
}

int PrintObject(CPDF_File& file, const Arguments& args)
{
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(args.number, args.generation);
    auto* stream = ObjectCast<PDFObjectStream>(object.get());
    if (!args.data.empty()) {
        if (!stream) {
            std::cerr << "error: object " << args.number << " " << args.generation << " is not a stream\n";
            return kExitRefused;
        }
        // Read into a copy: the file's stream stays as other readers find it.
        std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(*stream);
        bool ok = args.data == "raw" ? file.Read_Copy(*copy) : file.Decode_Copy(*copy);
        if (!ok) {
            std::cerr << "error: the data of object " << args.number << " " << args.generation
                      << " cannot be read\n";
            return kExitRefused;
        }
        // An empty stream holds no buffer at all: there is nothing to write.
        if (copy->GetDataLength() > 0)
            std::fwrite(copy->GetData(), 1, static_cast<size_t>(copy->GetDataLength()), stdout);
        return 0;
    }
    std::cout << (stream ? StreamDictionary(*stream) : Written(*object->Clone())) << "\n";
    return 0;
}

// Text for one tab-separated column: tab, CR, LF and backslash as \t \r \n \\, other control
// characters as \xHH; UTF-8 passes as it is.
std::string ColumnText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                static const char kDigits[] = "0123456789ABCDEF";
                out += "\\x";
                out += kDigits[static_cast<unsigned char>(c) >> 4];
                out += kDigits[static_cast<unsigned char>(c) & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A field value as the fields command shows it: a string as text, a name as /Name, an array's
// items joined by "|", anything else in PDF syntax.
std::string ValueText(const PDFObject& value)
{
    if (const auto* text = dynamic_cast<const PDFObjectString*>(&value))
        return CUString::Create_Text_String(text->GetString().View()).ToUtf8();
    if (const auto* name = ObjectCast<PDFObjectName>(&value))
        return "/" + name->GetName().Str();
    if (const auto* array = ObjectCast<PDFObjectArray>(&value)) {
        std::string joined;
        for (int32_t i = 0; i < array->Count(); ++i)
            joined += (i == 0 ? "" : "|") + ValueText(*array->At(i));
        return joined;
    }
    return Written(*value.Clone());
}

// One line per field without kid fields: its full name, its kind's FT (- for a field of no
// type), its own Ff and its own V as read (- when absent). A file without a form prints nothing.
void PrintFields(Document& document)
{
    AcroForm* form = document.GetAcroForm();
    if (!form)
        return;
    CPDF_File& file = document.GetFile();
    static const char* const kTypes[] = {"-", "Btn", "Tx", "Ch", "Sig"};
    auto print = [&](auto& self, const FormField& field) -> void {
        if (!field.GetKids().empty()) {
            for (const std::shared_ptr<FormField>& kid : field.GetKids())
                self(self, *kid);
            return;
        }
        std::string value = "-";
        if (const PDFObjectReference* object = field.GetObject()) {
            const std::shared_ptr<PDFObject> held = file.LoadObjByRef(*object);
            if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(held.get()))
                if (const PDFObject* entry = dictionary->Get("V")) {
                    const ResolvedObject resolved(entry, file);
                    const PDFObject* shown = resolved.object;
                    if (!dynamic_cast<const PDFObjectString*>(shown) && !ObjectCast<PDFObjectName>(shown) &&
                        !ObjectCast<PDFObjectArray>(shown))
                        shown = entry;
                    value = ValueText(*shown);
                }
        }
        const int32_t kind = field.GetKind();
        std::cout << ColumnText(field.GetDisplayName().ToUtf8()) << "\t"
                  << (kind >= 0 && kind <= 4 ? kTypes[kind] : "-") << "\t" << field.GetFlags() << "\t"
                  << ColumnText(value) << "\n";
    };
    for (const std::shared_ptr<FormField>& root : form->GetRootFields())
        print(print, *root);
}

// A number as the writer writes a real.
std::string RealText(float value)
{
    PDFObjectReal real(value);
    return Written(real);
}

// One line per /Annots entry that is a dictionary (a reference is followed): the page from 1, the
// Subtype without its slash (- when it is no name), Rect ordered (- unless four numbers), F (0
// when absent), the full name of the widget's field (- for none) and Contents decoded (- when
// absent). Only the page asked for with --page; one that does not exist exits 1.
int PrintAnnots(Document& document, const Arguments& args)
{
    const int32_t count = document.GetPageCount();
    int32_t first = 0;
    int32_t last = count - 1;
    if (!args.pages.empty()) {
        if (args.pages[0] > count) {
            std::cerr << "error: no page " << args.pages[0] << "\n";
            return kExitRefused;
        }
        first = last = args.pages[0] - 1;
    }
    CPDF_File& file = document.GetFile();
    AcroForm* form = document.GetAcroForm();
    for (int32_t index = first; index <= last; ++index) {
        const CPDF_Page* page = document.GetPageList().PageAt(index)->GetPageDictionary();
        const CPDF_Array* annots = page ? page->GetAnnotations() : nullptr;
        const std::shared_ptr<PDFObjectArray> array = annots ? annots->Get_Array(file) : nullptr;
        if (!array)
            continue;
        for (const auto& entry : *array) {
            std::shared_ptr<PDFObject> held;
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(entry.get());
            const auto* reference = ObjectCast<PDFObjectReference>(entry.get());
            if (reference) {
                held = file.LoadObjByRef(*reference);
                dictionary = ObjectCast<PDFObjectDictionary>(held.get());
            }
            if (!dictionary)
                continue;
            const auto* subtype = ObjectCast<PDFObjectName>(dictionary->Get("Subtype"));
            std::string rect = "-";
            if (const auto* numbers = ObjectCast<PDFObjectArray>(dictionary->Get("Rect"));
                numbers && numbers->Count() == 4) {
                float values[4];
                bool read = true;
                for (int32_t i = 0; i < 4; ++i) {
                    const auto* number = dynamic_cast<const PDFObjectNumber*>(numbers->At(i));
                    read = read && number;
                    values[i] = number ? number->GetReal() : 0.0f;
                }
                if (read)
                    rect = RealText(std::min(values[0], values[2])) + " " +
                           RealText(std::min(values[1], values[3])) + " " +
                           RealText(std::max(values[0], values[2])) + " " +
                           RealText(std::max(values[1], values[3]));
            }
            const auto* flags = ObjectCast<PDFObjectInt>(dictionary->Get("F"));
            std::string field = "-";
            if (form && reference && subtype && subtype->GetName().EqualsText("Widget"))
                if (const std::shared_ptr<FormField> owner = form->FindFieldForWidget(*reference))
                    field = ColumnText(owner->GetDisplayName().ToUtf8());
            std::string contents = "-";
            if (const auto* text = dynamic_cast<const PDFObjectString*>(dictionary->Get("Contents")))
                contents = ColumnText(CUString::Create_Text_String(*text).ToUtf8());
            std::cout << index + 1 << "\t" << (subtype ? ColumnText(subtype->GetName().Str()) : "-") << "\t"
                      << rect << "\t"
                      << (flags ? static_cast<int64_t>(static_cast<int32_t>(flags->GetInteger())) : 0) << "\t"
                      << field << "\t" << contents << "\n";
        }
    }
    return 0;
}

// Writes the opened file anew to the output path: into a new file beside it, which replaces it
// only when the save succeeded. False (after the message) when the file could not be written.
// The encryption of the file to write, when the command line asks for another than the file's.
void SetSaveEncryption(CPDF_File& file, const Arguments& args)
{
    SecuritySettings& settings = file.GetSecuritySettings();
    if (args.decrypt) {
        settings.SetPasswords(CAString(), CAString(), CAString(), kDefaultPermissions, true, 0, 0);
        return;
    }
    if (args.encryptRevision == 0)
        return;
    // New keys are made with the first string of the file's ID, which the save writes.
    CAString id;
    if (const auto* ids = ObjectCast<PDFObjectArray>(file.GetXrefTable()->GetID()))
        if (const auto* first = dynamic_cast<const PDFObjectString*>(ids->At(0)))
            id = first->GetString();
    const int32_t keyLength = args.encryptRevision == 2 ? 5 : args.encryptRevision == 5 ? 32 : 16;
    settings.SetPasswords(CAString(args.userPassword), CAString(args.ownerPassword), id, kDefaultPermissions,
                          true, keyLength, args.encryptRevision);
}

bool Resave(CPDF_File& file, const Arguments& args)
{
    const std::string& outPath = args.outPath;
    SetSaveEncryption(file, args);
    // The document saves every file as version 1.7.
    file.SetVersion(1, 7);
    struct stat info
    {
    };
    uint32_t mode = ::fstat(file.GetDiskFile().GetDescriptor(), &info) == 0 ? info.st_mode & 0777 : 0644;
    CReplacement_File output(CUString::FromUtf8(outPath), mode);
    if (!output.IsOpen()) {
        std::cerr << "error: cannot replace " << outPath << ": " << output.GetError() << "\n";
        return false;
    }
    if (!file.Save(output.GetFile()) || !output.Commit()) {
        std::cerr << "error: cannot write " << outPath << "\n";
        return false;
    }
    return true;
}

int SaveDocument(Document& document, const std::string& outPath);

// Saves the opened document to the output path as the program saves it: every page's content
// loaded first (and, asked to, marked for rewriting), then Document::Save, which writes beside
// the target and renames. The exit status.
int ResaveThroughDocument(Document& document, const Arguments& args)
{
    SetSaveEncryption(document.GetFile(), args);
    // An optimised save alone leaves the pages unloaded: it is the save of a document not read
    // through, whose pages' resources the save reads itself.
    for (int32_t index = 0; index < document.GetPageCount() && (args.rewriteContent || !args.optimise); ++index) {
        Page* page = document.GetPage(index);
        if (page && args.rewriteContent)
            page->SetModified(true);
        if (page && args.textBlocks)
            BuildTextBlocks(*page);
    }
    // Every page's annotations are read with the page; each is then written anew, and every page's
    // /Annots rebuilt.
    for (int32_t index = 0; index < document.GetPageCount() && args.rewriteAnnotations; ++index)
        if (Page* page = document.GetPage(index))
            page->GetAnnotationsManager().MarkEverythingModified();
    // An optimised save writes every page's resources again through their writers, as the
    // program's optimised Save As does with its image and metadata settings left off.
    struct OptimiseSwitch
    {
        bool on;
        explicit OptimiseSwitch(bool optimise) : on(optimise) { OptimizeSettingsBase::SetOptimizeEnabled(on); }
        ~OptimiseSwitch() { OptimizeSettingsBase::SetOptimizeEnabled(false); }
    } optimiseSwitch(args.optimise);
    return SaveDocument(document, args.outPath);
}

// Saves the document to the path (Document::Save writes beside it and renames); the exit status,
// with the reason on standard error when the save failed.
int SaveDocument(Document& document, const std::string& outPath)
{
    const int32_t result = document.Save(CUString::FromUtf8(outPath), DocumentInfoDefaults{});
    if (result == Document::kSaved)
        return 0;
    const int32_t outcome = result & 0x7fffffff;
    std::string reason;
    switch (outcome) {
    case Document::kSaved:
        // Saved, but the file could not be opened again by its name.
        std::cerr << "error: " << outPath << " was written but cannot be opened again\n";
        return kExitRefused;
    case Document::kSaveTargetNotWritable:
        reason = "the target is not writable";
        break;
    case Document::kSaveCannotCreate:
        reason = "the new file cannot be made";
        break;
    case Document::kSaveStopped:
        reason = "the save was stopped";
        break;
    case Document::kSaveWriteFailed:
        reason = "the write failed";
        break;
    case Document::kSaveRenameFailed:
        reason = "the new file cannot be renamed over the target";
        break;
    case Document::kSaveFolderNotWritable:
        reason = "the folder of " + outPath + " is not writable";
        break;
    case Document::kSaveFailed:
        reason = document.GetSaveError() ? ErrorLine(*document.GetSaveError()) : "an error";
        break;
    default:
        reason = "unknown failure";
        break;
    }
    std::cerr << "error: cannot write " << outPath << ": " << reason << " (result " << outcome << ")\n";
    return kExitRefused;
}

// One edit of a page as the view makes it: the action recorded on the document's history and
// performed (with --undo, undone again through the history), then the document saved. The exit
// status.
int EditPage(Document& document, const Arguments& args)
{
    const int32_t count = document.GetPageCount();
    if (args.editPage > count) {
        std::cerr << "error: page " << args.editPage << " does not exist (the file has " << count << " pages)\n";
        return kExitRefused;
    }
    const int32_t index = args.editPage - 1;
    Page* page = document.GetPage(index);
    DocumentEditing editing(document);
    UndoHistory& history = editing.GetUndoHistory();
    if (args.edit == Arguments::PageEdit::Rotate) {
        // The rotate command performs, then records.
        auto action = std::make_unique<CRotate_Page_Action>(true, index, args.rotation);
        action->Do(&document);
        history.Push(std::move(action));
    } else {
        PageElementSequence& elements = page->GetElements();
        if (args.element >= elements.Count()) {
            std::cerr << "error: no element " << args.element << " on page " << args.editPage << "\n";
            return kExitRefused;
        }
        // Saving keeps the content of a page not read whole as it was: the move would be lost.
        if (page->IsIncomplete()) {
            std::cerr << "error: the content of page " << args.editPage << " could not be read whole\n";
            return kExitRefused;
        }
        PageElement* element = elements.At(args.element);
        PageElementSequence* container = elements.FindContainer(element);
        // The z-order commands record, then perform, and mark the page changed.
        auto action = std::make_unique<PageLayoutAction>(args.edit == Arguments::PageEdit::Front, index, *element,
                                                         container, container->IndexOf(element));
        RollableAction& recorded = *action;
        history.Push(std::move(action));
        recorded.Do(&document);
        page->SetModified(true);
    }
    if (args.undo)
        history.Undo(&document);
    return SaveDocument(document, args.outPath);
}

// The output path of a page: every %d replaced by the page number.
std::string PagePath(const std::string& pattern, int32_t pageNumber)
{
    std::string path;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%d") == 0) {
            path += std::to_string(pageNumber);
            ++i;
        } else {
            path += pattern[i];
        }
    }
    return path;
}

// Draws one page (0-based) and writes it to the path unless it is null; false with the reason
// when it fails. What was drawn of an incomplete page is still written.
bool RenderPage(ZelkTool::PageRenderer& renderer, Document& document, int32_t index, const Arguments& args,
                const std::string* path, std::string& error)
{
    const auto result = renderer.Draw(document, index, args.dpi, error, args.annotations);
    if (result == ZelkTool::PageRenderer::Result::Failed)
        return false;
    std::string writeError;
    if (path && !ZelkTool::WritePng(*path, *renderer.GetImage(), writeError)) {
        error = writeError;
        return false;
    }
    if (result == ZelkTool::PageRenderer::Result::Incomplete) {
        if (path)
            error += " (" + *path + " holds what was drawn)";
        return false;
    }
    return true;
}

// The text of a page's text blocks: each line of each paragraph (by its line starts) on an output
// line of its own, the words' texts run together (each ends in one space) and the line's last
// space dropped; an empty line after each paragraph and one more after each block. A word
// hyphenated at a line's end is written whole on its first line, without the hyphen, and its
// rest is left off the next line. Control characters of the text are written as U+FFFD.
void AppendBlocksText(BasePage& page, std::u16string& text)
{
    for (const TextBlock& block : GetTextBlocks(page)) {
        for (const Paragraph& paragraph : block.GetParagraphs()) {
            std::vector<int32_t> starts = paragraph.GetLineStarts();
            // A paragraph never laid out is one line.
            if (starts.empty() && paragraph.GetWordCount() > 0)
                starts.push_back(0);
            int32_t joined = -1; // the word that ended the line before, when it took this one
            for (size_t line = 0; line < starts.size(); ++line) {
                const int32_t end = line + 1 < starts.size() ? starts[line + 1] : paragraph.GetWordCount();
                std::u16string words;
                for (int32_t word = starts[line]; word < end; ++word) {
                    if (word == joined + 1 && joined >= 0)
                        continue;
                    std::u16string wordText(paragraph.GetWord(word).GetText().View());
                    if (paragraph.IsHyphenatedAtLineEnd(word)) {
                        wordText.resize(wordText.size() - 2); // the hyphen and the space
                        wordText += paragraph.GetWord(word + 1).GetText().View();
                        joined = word;
                    }
                    words += wordText;
                }
                // A symbol whose font maps it to a control character (a form feed, a line feed)
                // would break the lines and pages apart.
                for (char16_t& c : words)
                    if (c < 0x20 || c == 0x7F)
                        c = 0xFFFD;
                if (!words.empty() && words.back() == u' ')
                    words.pop_back();
                text += words + u'\n';
            }
            text += u'\n';
        }
        text += u'\n';
    }
}

// One page's text: its own text blocks in order, then those of the header and footer blocks shown
// on it (all a person reads on the page), as AppendBlocksText writes them; a form feed after the
// page.
std::string PageText(Document& document, int32_t index, Page& page)
{
    std::u16string text;
    AppendBlocksText(page, text);
    if (auto* manager = dynamic_cast<ZelkColontitleMng*>(document.GetColontitleManager()))
        for (int32_t i = 0; i < manager->GetBlockCount(); ++i)
            if (Colontitle* block = manager->GetBlock(i); block && block->IsShownOnPage(index)) {
                BuildTextBlocks(block->GetPage());
                AppendBlocksText(block->GetPage(), text);
            }
    text += u'\f';
    // A lone surrogate is written as U+FFFD.
    return CUString(text).ToUtf8();
}

int PrintText(Document& document, const Arguments& args)
{
    const int32_t count = document.GetPageCount();
    if (!args.pages.empty() && args.pages.front() > count) {
        std::cerr << "error: page " << args.pages.front() << " does not exist (the file has " << count
                  << " pages)\n";
        return kExitRefused;
    }
    const int32_t first = args.pages.empty() ? 0 : args.pages.front() - 1;
    const int32_t last = args.pages.empty() ? count - 1 : first;
    for (int32_t index = first; index <= last; ++index) {
        Page* page = document.GetPage(index);
        if (!page) {
            std::cerr << "error: page " << index + 1 << " cannot be read\n";
            return kExitRefused;
        }
        std::cout << PageText(document, index, *page) << std::flush;
    }
    return 0;
}

// Draws the pages asked for, on as many threads as asked, each taking the next page not yet
// taken; the exit status. Errors are printed in the order of the pages.
int Render(Document& document, const Arguments& args)
{
    const int32_t count = document.GetPageCount();
    std::vector<int32_t> pages = args.pages;
    if (pages.empty())
        for (int32_t number = 1; number <= count; ++number)
            pages.push_back(number);
    if (pages.size() > 1 && !args.discard && args.outPath.find("%d") == std::string::npos) {
        std::cerr << "zelktool: several pages need %d in OUT\n" << kUsage;
        return kExitUsage;
    }
    const auto beyond = std::find_if(pages.begin(), pages.end(), [&](int32_t page) { return page > count; });
    if (pages.empty() || beyond != pages.end()) {
        std::cerr << "error: page " << (pages.empty() ? 1 : *beyond) << " does not exist (the file has "
                  << count << " pages)\n";
        return kExitRefused;
    }
    std::vector<std::string> errors(pages.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        ZelkTool::PageRenderer renderer;
        for (size_t at = next++; at < pages.size(); at = next++) {
            const std::string path = args.discard ? std::string() : PagePath(args.outPath, pages[at]);
            std::string error;
            try {
                if (!RenderPage(renderer, document, pages[at] - 1, args, args.discard ? nullptr : &path,
                                error))
                    errors[at] = error.empty() ? "page " + std::to_string(pages[at]) + " failed" : error;
            } catch (const CZelk_Exception& failure) {
                errors[at] = "page " + std::to_string(pages[at]) + ": " + ErrorLine(failure);
            } catch (const std::exception& failure) {
                errors[at] = "page " + std::to_string(pages[at]) + ": " + failure.what();
            } catch (...) {
                // Whatever else is raised ends this page, not the program.
                errors[at] = "page " + std::to_string(pages[at]) + ": an unknown failure";
            }
        }
    };
    ZelkTool::RunPageWorkers(args.jobs, pages.size(), work);
    int status = 0;
    for (const std::string& error : errors) {
        if (error.empty())
            continue;
        std::cerr << "error: " << error << "\n";
        status = kExitRefused;
    }
    return status;
}

// The engine started as the program starts it, for the tool's whole run: its errors land in
// the execution log of the data folder, its temporary files in its private folder.
class EngineSession
{
public:
    EngineSession() { PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")); }
    ~EngineSession() { PDFZelk::Shutdown(); }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
};

// Runs a command that reads its own command line, with the engine started; the exit status, 1 with
// the message for an error that ends it.
int RunOwnCommand(int (*run)(int, char**), int argc, char** argv)
{
    ::signal(SIGXFSZ, SIG_IGN);
    EngineSession engine;
    try {
        return run(argc, argv);
    } catch (const CZelk_Exception& error) {
        std::cerr << "error: " << ErrorLine(error) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "error: an unknown failure\n";
    }
    return kExitRefused;
}

} // namespace

int main(int argc, char** argv)
{
    // The commands that read their own command line.
    const std::pair<std::string_view, int (*)(int, char**)> ownParsers[] = {
        {"sign", ZelkTool::RunSign},
        {"annotate", ZelkTool::RunAnnotate},
        {"block-edit", ZelkTool::RunBlockEdit},
        {"select", ZelkTool::RunSelect},
        {"edit-text", ZelkTool::RunEditText},
        {"add-text", ZelkTool::RunAddText},
        {"restyle", ZelkTool::RunRestyle},
        {"make-header", ZelkTool::RunMakeHeader},
        {"fill", ZelkTool::RunFill},
        {"export-fdf", ZelkTool::RunExportFdf},
        {"find", ZelkTool::RunFind},
        {"export-word", ZelkTool::RunExportWord},
    };
    // The text command's copies read their own command line too.
    if (ZelkTool::IsTextCopy(argc, argv))
        return RunOwnCommand(ZelkTool::RunTextCopy, argc, argv);
    for (const auto& [name, run] : ownParsers)
        if (argc >= 2 && std::string_view(argv[1]) == name)
            return RunOwnCommand(run, argc, argv);
    Arguments args;
    if (!ParseArguments(argc, argv, args))
        return kExitUsage;
    // A limit on the size of files ends a write with an error, not the process.
    ::signal(SIGXFSZ, SIG_IGN);
    EngineSession engine;
    try {
        if (args.command == "info" || args.command == "render" || args.command == "fields" ||
            args.command == "page-edit" || args.command == "text" || args.command == "annots" ||
            args.command == "verify" || args.throughDocument) {
            ToolDocument document(args.password);
            // Saving, drawing and reading through the document go as in the program: header and
            // footer artifacts become blocks as pages load, drawn and read on every page of their
            // range and written back into each rewritten page.
            if (args.throughDocument || args.command == "render" || args.command == "text")
                document.SetColontitleManager(std::make_unique<ZelkColontitleMng>(document));
            if (!OpenDocument(document, args))
                return kExitRefused;
            if (args.command == "render")
                return Render(document, args);
            if (args.command == "page-edit")
                return EditPage(document, args);
            if (args.command == "text")
                return PrintText(document, args);
            if (args.command == "resave")
                return ResaveThroughDocument(document, args);
            if (args.command == "fields") {
                PrintFields(document);
                return 0;
            }
            if (args.command == "annots")
                return PrintAnnots(document, args);
            if (args.command == "verify")
                return PrintSignatures(document, ColumnText);
            PrintInfo(document);
            return 0;
        }
        CriticalSection lock;
        CPDF_File file(&lock);
        file.Load(CUString::FromUtf8(args.path));
        SettleFileSecurity(file, CAString(args.password));
        if (args.command == "resave")
            return Resave(file, args) ? 0 : kExitRefused;
        return PrintObject(file, args);
    } catch (const CZelk_Exception& error) {
        std::cerr << "error: " << ErrorLine(error) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "error: an unknown failure\n";
    }
    return kExitRefused;
}

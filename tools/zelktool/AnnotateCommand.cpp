// zelktool annotate IN OUT (--note PAGE X,Y TEXT | --highlight PAGE X0,Y0,X1,Y1 | --stamp PAGE NAME |
//                           --ink PAGE X,Y;X,Y;...) [--password PW]
//
// Adds one annotation to page PAGE (1-based) of IN, as the view adds it, and saves the document to
// OUT. Coordinates are reals in default user space. --note: a sticky note whose top-left corner is
// X,Y (18 by 18), Contents TEXT (UTF-8); --highlight: a yellow highlight whose text bounds and only
// quadrilateral are the rectangle, its corners put in order; --stamp: the standard stamp NAME
// (exact spelling), its top-left corner 36 units inside the crop box's top-left corner; --ink: one
// black stroke of width 1 through two points or more. Each gets NM a new GUID, T the login name
// and M now; it joins the page's annotations and its addition is recorded on the document's undo
// history. The page's content is not rewritten. Prints "SUBTYPE PAGE N G R", the annotation's
// reference in OUT. Exit status: 0 added; 1 "error: ..." (IN refused, no such page, the save
// failed: OUT is then as it was); 2 wrong arguments or an unknown stamp name.
#include "tools/zelktool/AnnotateCommand.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tools/zelktool/CommandDocument.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// The side of a new note's icon.
constexpr float kNoteSize = 18.0f;
// How far a new stamp sits inside the crop box's top-left corner.
constexpr float kStampInset = 36.0f;
// Packed RGB, red in the low byte.
constexpr uint32_t kYellow = 0x00FFFFu;
constexpr uint32_t kBlack = 0x000000u;

const char* const kAnnotateUsage =
    "usage: zelktool annotate IN OUT (--note PAGE X,Y TEXT | --highlight PAGE X0,Y0,X1,Y1 |\n"
    "                --stamp PAGE NAME | --ink PAGE X,Y;X,Y;...) [--password PW]\n"
    "       NAME: Approved Experimental NotApproved AsIs Expired NotForPublicRelease Confidential\n"
    "             Final Sold Departmental ForComment TopSecret Draft ForPublicRelease Completed\n"
    "             InformationOnly PreliminaryResults Void\n";

enum class Kind
{
    None,
    Note,
    Highlight,
    Stamp,
    Ink,
};

struct AnnotateArguments
{
    std::string in;
    std::string out;
    std::string password;
    Kind kind = Kind::None;
    int32_t page = 0;
    std::vector<Point> points; // the note's corner, the highlight's two corners, the stroke
    std::string text;          // the note's contents
    int32_t stamp = StampAnnotation::kNoStamp;
};

// A finite real written whole (no blanks, nothing after it).
std::optional<float> ParseReal(std::string_view text)
{
    const std::string item(text);
    char* end = nullptr;
    const float value = std::strtof(item.c_str(), &end);
    if (item.empty() || end != item.c_str() + item.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Points X,Y apart by the separator; false for anything else, or for fewer than least.
bool ParsePoints(std::string_view text, char separator, size_t least, std::vector<Point>& points)
{
    while (true) {
        const size_t end = text.find(separator);
        const std::string_view item = text.substr(0, end);
        const size_t comma = item.find(',');
        if (comma == std::string_view::npos)
            return false;
        const auto x = ParseReal(item.substr(0, comma));
        const auto y = ParseReal(item.substr(comma + 1));
        if (!x || !y)
            return false;
        points.push_back({*x, *y});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return points.size() >= least;
}

// X0,Y0,X1,Y1 as two points.
bool ParseCorners(std::string_view text, std::vector<Point>& points)
{
    const size_t middle = text.find(',', text.find(',') + 1);
    if (middle == std::string_view::npos)
        return false;
    return ParsePoints(text.substr(0, middle), ';', 1, points) &&
           ParsePoints(text.substr(middle + 1), ';', 1, points) && points.size() == 2;
}

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, AnnotateArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kAnnotateUsage;
        return false;
    };
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password" || arg.substr(0, 11) == "--password=") {
            if (arg == "--password" && i + 1 >= argc)
                return fail("--password needs a value");
            args.password = arg == "--password" ? argv[++i] : std::string(arg.substr(11));
            continue;
        }
        const Kind kind = arg == "--note"        ? Kind::Note
                          : arg == "--highlight" ? Kind::Highlight
                          : arg == "--stamp"     ? Kind::Stamp
                          : arg == "--ink"       ? Kind::Ink
                                                 : Kind::None;
        if (kind == Kind::None) {
            if (arg.size() > 1 && arg[0] == '-' && !ParseReal(arg))
                return fail("unknown option '" + std::string(arg) + "'");
            positional.emplace_back(arg);
            continue;
        }
        if (args.kind != Kind::None)
            return fail("annotate takes one of --note, --highlight, --stamp and --ink");
        args.kind = kind;
        const int needed = kind == Kind::Note ? 3 : 2;
        if (i + needed >= argc)
            return fail(std::string(arg) + " needs " + (kind == Kind::Note ? "PAGE X,Y TEXT" : "two values"));
        char* end = nullptr;
        const std::string page = argv[++i];
        const long number = std::strtol(page.c_str(), &end, 10);
        if (page.empty() || *end != '\0' || number < 1 || number > INT32_MAX)
            return fail("PAGE takes a page number from 1");
        args.page = static_cast<int32_t>(number);
        const std::string_view value = argv[++i];
        switch (kind) {
        case Kind::Note:
            if (!ParsePoints(value, ';', 1, args.points) || args.points.size() != 1)
                return fail("--note takes PAGE X,Y TEXT");
            args.text = argv[++i];
            break;
        case Kind::Highlight:
            if (!ParseCorners(value, args.points))
                return fail("--highlight takes PAGE X0,Y0,X1,Y1");
            break;
        case Kind::Stamp:
            args.stamp = StampAnnotation::FindStampIndex(CAString(std::string(value)));
            if (args.stamp == StampAnnotation::kNoStamp)
                return fail("unknown stamp name '" + std::string(value) + "'");
            break;
        case Kind::Ink:
            if (!ParsePoints(value, ';', 2, args.points))
                return fail("--ink takes PAGE X,Y;X,Y;... (two points or more)");
            break;
        case Kind::None:
            break;
        }
    }
    if (positional.size() != 2)
        return fail("annotate needs IN and OUT");
    if (args.kind == Kind::None)
        return fail("annotate needs one of --note, --highlight, --stamp and --ink");
    args.in = positional[0];
    args.out = positional[1];
    return true;
}

// The name of the account the tool runs as; empty when the system has none for it.
CUString LoginName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return CUString();
    return CUString::FromUtf8(found->pw_name);
}

// The new annotation, as the view makes it.
std::shared_ptr<MarkupAnnotation> MakeAnnotation(const AnnotateArguments& args, Document& document,
                                                 Page& page, const CUString& name, const CUString& author)
{
    PredefinedAppStreamsMan& predefined = document.GetPredefinedAppStreams();
    switch (args.kind) {
    case Kind::Note: {
        const Point corner = args.points[0];
        return std::make_shared<TextAnnotation>(
            Rectangle::ConstructFromValues(corner.x, corner.y, corner.x + kNoteSize, corner.y - kNoteSize),
            CUString::FromUtf8(args.text), name, PDFDate(), author, document, predefined);
    }
    case Kind::Highlight: {
        Rectangle bounds = Rectangle::ConstructFromValues(args.points[0].x, args.points[1].y,
                                                          args.points[1].x, args.points[0].y);
        bounds.Normalize();
        return std::make_shared<TextMarkupAnnotation>(bounds, CUString(), name, author, kYellow,
                                                      std::vector<Quadrangle>{Quadrangle(bounds)}, document);
    }
    case Kind::Stamp: {
        Rectangle crop = page.GetPageBox();
        crop.Normalize();
        return std::make_shared<StampAnnotation>(Point{crop.x1 + kStampInset, crop.y2 - kStampInset},
                                                 CUString(), name, author, document, args.stamp, predefined);
    }
    case Kind::Ink: {
        auto stroke = std::make_shared<InkAnnotation::Stroke>(args.points);
        auto ink =
            std::make_shared<InkAnnotation>(document, InkAnnotation::Strokes{stroke}, author, kBlack, 1.0f);
        ink->SetName(name);
        return ink;
    }
    case Kind::None:
        break;
    }
    return nullptr;
}

const char* SubtypeOf(Kind kind)
{
    switch (kind) {
    case Kind::Note:
        return "Text";
    case Kind::Highlight:
        return "Highlight";
    case Kind::Stamp:
        return "Stamp";
    default:
        return "Ink";
    }
}

} // namespace

int RunAnnotate(int argc, char** argv)
{
    AnnotateArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.in))
        return kExitRefused;
    Page* page = args.page <= document.GetPageCount() ? document.GetPage(args.page - 1) : nullptr;
    if (!page) {
        std::cerr << "error: no page " << args.page << "\n";
        return kExitRefused;
    }
    const std::shared_ptr<MarkupAnnotation> annotation =
        MakeAnnotation(args, document, *page, PDFZelk::NewGuidString(), LoginName());
    // As the view adds one: the annotation joins the page, then its addition is recorded.
    DocumentEditing editing(document);
    page->GetAnnotationsManager().AddMarkupAnnotation(annotation);
    editing.GetUndoHistory().Push(
        std::make_unique<CAdd_Annotation_Action>(false, args.page - 1, *annotation));
    if (!SaveDocument(document, args.out))
        return kExitRefused;
    const PDFObjectReference* reference = annotation->GetReference();
    if (!reference) {
        std::cerr << "error: the annotation was not written\n";
        return kExitRefused;
    }
    std::cout << SubtypeOf(args.kind) << " " << args.page << " " << reference->GetObjectNumber() << " "
              << reference->GetGeneration() << " R\n";
    return 0;
}

} // namespace ZelkTool

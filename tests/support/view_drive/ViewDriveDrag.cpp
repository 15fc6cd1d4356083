// view_drive: drives a transformer over one picture of a page as the view would, without a window,
// and saves the result, for the tests and for checking by hand.
//
//   view_drive drag IN OUT --page N --image K [--zoom Z] [--rotate R] [--crop] --press X,Y --to X,Y
//                          [--nudge right|down|left|up] [--undo] [--password PW]
//
// K counts the pictures of the page (inline or not) in content order from 1. Points are device
// pixels from the top-left corner of the page as shown at the zoom (100 = 96 dpi) and the view
// rotation. Prints "kind K", "cursor C" (at the press), "matrix a b c d e f" (the picture's matrix,
// or its crop matrix with --crop, after the release) and "recorded N" (the undoable actions), then
// saves. Exits 1 with "error: page N has no image K" (and on a file that cannot be read or
// written), 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/security/FileSecurity.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Arguments
{
    std::string in;
    std::string out;
    int32_t page = 0;
    int32_t image = 0;
    float zoom = 100.0f;
    float rotation = 0.0f;
    bool crop = false;
    std::optional<Point> press;
    std::optional<Point> to;
    int32_t nudge = -1;
    bool undo = false;
    std::string password;
};

class PasswordDocument final : public Document
{
public:
    explicit PasswordDocument(std::string password) : m_password(std::move(password)) {}
    bool RequestPassword() override
    {
        const CAString password(m_password);
        return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
    }

private:
    std::string m_password;
};

bool ParsePoint(const std::string& text, std::optional<Point>& point)
{
    float x = 0.0f, y = 0.0f;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%f,%f%c", &x, &y, &rest) != 2)
        return false;
    point = Point{x, y};
    return true;
}

bool ParseNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

bool Parse(int argc, char** argv, Arguments& args)
{
    if (argc < 4 || std::string(argv[1]) != "drag")
        return false;
    args.in = argv[2];
    args.out = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--crop") {
            args.crop = true;
            continue;
        }
        if (option == "--undo") {
            args.undo = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        float number = 0.0f;
        if (option == "--page" && ParseNumber(value, number))
            args.page = static_cast<int32_t>(number);
        else if (option == "--image" && ParseNumber(value, number))
            args.image = static_cast<int32_t>(number);
        else if (option == "--zoom" && ParseNumber(value, number) && number > 0.0f)
            args.zoom = number;
        else if (option == "--rotate" && ParseNumber(value, number))
            args.rotation = number;
        else if (option == "--press" && ParsePoint(value, args.press))
            continue;
        else if (option == "--to" && ParsePoint(value, args.to))
            continue;
        else if (option == "--password")
            args.password = value;
        else if (option == "--nudge") {
            static const char* kDirections[] = {"right", "down", "left", "up"};
            for (int32_t d = 0; d < 4; ++d)
                if (value == kDirections[d])
                    args.nudge = d;
            if (args.nudge < 0)
                return false;
        } else
            return false;
    }
    return args.page >= 1 && args.image >= 1 && args.press && args.to;
}

GraphicsObject* FindImage(Page& page, int32_t number)
{
    GraphicsObject* found = nullptr;
    int32_t count = 0;
    page.GetElements().ForEachLeaf([&](PageElement& element) {
        if (found || (element.GetKind() != kElementRasterImage && element.GetKind() != kElementInlineImage))
            return;
        if (++count == number)
            found = dynamic_cast<GraphicsObject*>(&element);
    });
    return found;
}

std::string MatrixLine(const Matrix& matrix)
{
    float v[6];
    matrix.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    char text[160];
    std::snprintf(text, sizeof text, "matrix %g %g %g %g %g %g", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

} // namespace

int RunDrag(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr << "usage: view_drive drag IN OUT --page N --image K [--zoom Z] [--rotate R] [--crop] "
                     "--press X,Y --to X,Y [--nudge right|down|left|up] [--undo] [--password PW]\n";
        return kExitUsage;
    }
    PasswordDocument document(args.password);
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng* colontitles = owned.get();
    document.SetColontitleManager(std::move(owned));
    if (!document.Load(CUString::FromUtf8(args.in), DocumentInfoDefaults{})) {
        std::cerr << "error: cannot open " << args.in << "\n";
        return kExitFailed;
    }
    DocumentEditing editing(document);
    Page* page = args.page <= document.GetPageCount() ? document.GetPage(args.page - 1) : nullptr;
    GraphicsObject* image = page ? FindImage(*page, args.image) : nullptr;
    if (!image) {
        std::cerr << "error: page " << args.page << " has no image " << args.image << "\n";
        return kExitFailed;
    }

    ZelkTest::FakePDFDocument application;
    application.engineDocument = &document;
    application.colontitles = colontitles;
    std::unique_ptr<Gui::GraphicObjectsTransformer> transformer;
    if (args.crop)
        transformer = std::make_unique<Gui::CropTransformer>(&application, args.page - 1, *image);
    else
        transformer = std::make_unique<Gui::GraphicObjectsTransformer>(&application, args.page - 1, *image);
    transformer->SetEditable(true);

    // The screen at 96 dpi: a canvas whose device says so gives the view's device matrix.
    CairoCanvas screen(Image::CreateBlank(1, 1));
    const Matrix device = page->DeviceMatrixOn(screen, args.zoom, args.rotation);
    transformer->SetDeviceMatrix(device);
    transformer->UpdateAnchors();
    Matrix inverse = device;
    inverse.Invert();
    auto toPage = [&](Point p) {
        inverse.TransformPoint(p);
        return p;
    };

    const Rectangle pageBox = page->GetPageBox();
    const Point press = toPage(*args.press);
    const Point to = toPage(*args.to);
    std::cout << "kind " << transformer->GetKind() << "\n";
    std::cout << "cursor " << transformer->HitTest(press) << "\n";
    transformer->OnMouseDown(press);
    transformer->OnMouseMove(to);
    transformer->OnMouseUp(to, pageBox);
    if (args.nudge >= 0)
        transformer->Nudge(args.nudge, pageBox);
    std::cout << MatrixLine(args.crop && image->GetCropClip() ? image->GetCropMatrix() : image->GetCtm()) << "\n";
    UndoHistory& history = editing.GetUndoHistory();
    std::cout << "recorded " << history.Count() << "\n";
    if (args.undo)
        while (history.CanUndo())
            history.Undo(&document);

    const int32_t saved = document.Save(CUString::FromUtf8(args.out), DocumentInfoDefaults{});
    if (saved != Document::kSaved) {
        std::cerr << "error: cannot write " << args.out << " (result " << (saved & 0x7fffffff) << ")\n";
        return kExitFailed;
    }
    return 0;
}

// view_drive click: drives the document view's pointer over a page as the window would: a press,
// moves to a second point and a release (a click when there is none), or a double click, in the
// interaction mode given, through the modes and their pointer handlers; notes, stamps and form
// fields are made for real, then the file is saved.
//
//   view_drive click IN OUT --page N (--press X,Y [--to X,Y] | --double X,Y) [--ctrl] [--mode M]
//
// X,Y are points from the top-left corner of the page as shown unturned at 72 dpi (as pdftotext
// -bbox gives them). M is the interaction mode number (0 select, 5 link, 6 stamp, 10 text field,
// ...), entered as its tool command enters it. Prints each cursor code ("cursor C"), what the
// handlers asked of the view in order ("field 0 0 [x1 y1 x2 y2]", "group 2234", ...; in the hand
// mode a link released on prints "link destination P", P the page shown from 1, or "link actions
// N" for the N actions of its chain handed to the view), then
// "mode M", "recorded N" (undoable entries) and "modified 0|1", and saves. Exits 1 with
// "error: ..." when the file cannot be read or written or has no such page; 2 for wrong arguments.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/UString.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/ViewPointerHost.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;
using Zelk::Gui::PointerEventKind;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage()
{
    std::cerr << "usage: view_drive click IN OUT --page N (--press X,Y [--to X,Y] | --double X,Y) [--ctrl] "
                 "[--mode M]\n";
    return kExitUsage;
}

// The modes a tool command enters (the others are switched to).
bool IsToolMode(int32_t mode)
{
    return mode == App::kModeHighlight || mode == App::kModeLink || mode == App::kModeStamp ||
           mode == App::kModeStickyNote || mode == App::kModePencil ||
           (mode >= App::kModeSignatureField && mode <= App::kModeComboBox);
}

int Click(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string in = argv[2];
    const std::string out = argv[3];
    int32_t pageNumber = 0;
    int32_t mode = App::kModeSelect;
    std::optional<Point> press;
    std::optional<Point> to;
    bool doubleClick = false;
    bool ctrl = false;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--ctrl") {
            ctrl = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        Point point;
        if (option == "--page" && ParseWholeNumber(value.c_str(), 1, pageNumber)) {
        } else if (option == "--mode" && ParseWholeNumber(value.c_str(), 0, mode) &&
                   mode <= App::kModeCropping) {
        } else if ((option == "--press" || option == "--double") && !press && ParsePoint(value, point)) {
            press = point;
            doubleClick = option == "--double";
        } else if (option == "--to" && !to && ParsePoint(value, point)) {
            to = point;
        } else {
            return Usage();
        }
    }
    if (pageNumber < 1 || !press || (doubleClick && to))
        return Usage();

    Document document;
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng* colontitles = owned.get();
    document.SetColontitleManager(std::move(owned));
    if (!document.Load(CUString::FromUtf8(in), DocumentInfoDefaults{})) {
        std::cerr << "error: cannot open " << in << "\n";
        return kExitFailed;
    }
    if (pageNumber > document.GetPageCount() || !document.GetPage(pageNumber - 1)) {
        std::cerr << "error: the file has no page " << pageNumber << "\n";
        return kExitFailed;
    }
    DocumentEditing editing(document);
    ZelkTest::FakePDFDocument application;
    application.engineDocument = &document;
    application.colontitles = colontitles;
    // At 75 % one point at 72 dpi is one pixel of the 96-dpi screen.
    ZelkTest::ViewPointerHost host(application, document, editing.GetCaret(), {1200, 1000}, 75.0f);
    host.makeForReal = true;
    host.view->GoToPage(pageNumber);
    const Gui::PagePlacement* placement = nullptr;
    for (const Gui::PagePlacement& placed : host.view->GetManager().GetPlacements())
        if (placed.pageIndex == pageNumber - 1)
            placement = &placed;
    if (!placement) {
        std::cerr << "error: page " << pageNumber << " is not shown\n";
        return kExitFailed;
    }
    const auto client = [&](const Point& point) {
        return Gui::ClientPoint{placement->pageRect.left + static_cast<int32_t>(point.x + 0.5f),
                                placement->pageRect.top + static_cast<int32_t>(point.y + 0.5f)};
    };

    if (IsToolMode(mode))
        host.modes.SetTool(true, mode);
    else
        host.modes.SetMode(mode);
    host.log.clear();
    const auto report = [](int32_t code) { std::cout << "cursor " << code << "\n"; };
    const Gui::ClientPoint from = client(*press);
    if (doubleClick) {
        for (const PointerEventKind kind :
             {PointerEventKind::LeftPress, PointerEventKind::LeftRelease, PointerEventKind::LeftPress,
              PointerEventKind::DoubleClick, PointerEventKind::LeftRelease})
            report(host.Send(kind, from, ctrl));
    } else {
        for (const int32_t code : host.Drag(from, to ? client(*to) : from, ctrl))
            report(code);
    }
    for (const std::string& entry : host.log)
        std::cout << entry << "\n";
    std::cout << "mode " << host.modes.GetMode() << "\n";
    std::cout << "recorded " << host.history.Count() + editing.GetUndoHistory().Count() << "\n";
    std::cout << "modified " << (application.modified ? 1 : 0) << "\n";
    return SaveOrTell(document, out);
}

} // namespace

bool ParsePoint(const std::string& text, Point& point)
{
    char rest = 0;
    return std::sscanf(text.c_str(), "%f,%f%c", &point.x, &point.y, &rest) == 2;
}

int SaveOrTell(Document& document, const std::string& out)
{
    const int32_t saved = document.Save(CUString::FromUtf8(out), DocumentInfoDefaults{});
    if (saved == Document::kSaved)
        return 0;
    std::cerr << "error: cannot write " << out << " (result " << (saved & 0x7fffffff) << ")\n";
    return kExitFailed;
}

int RunTellingErrors(int (*command)(int, char**), int argc, char** argv)
{
    try {
        return command(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return kExitFailed;
    }
}

int RunClick(int argc, char** argv)
{
    return RunTellingErrors(Click, argc, argv);
}

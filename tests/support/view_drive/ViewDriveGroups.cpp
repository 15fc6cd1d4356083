// view_drive clip and multi: the clipping mode on one picture, and the group frame of several
// pictures and text blocks, driven as the view drives them and saved for the peers to check.
//
//   view_drive clip IN OUT --page N --image K (--band X0,Y0:X1,Y1 | --press X,Y --to X,Y | --delete)
//                   [--zoom Z] [--undo]
//   view_drive multi IN OUT --page N [--image K]... [--block K]... --press X,Y --to X,Y [--delete]
//                    [--zoom Z] [--undo]
//
// Points are device pixels from the page's top-left corner at the zoom (100 = 96 dpi). clip: a band
// adds a clip to picture K, a press on a clip's box and a drag moves that clip, --delete removes the
// picture's first clip; prints "recorded N" and "clips" with the picture's clip boxes. multi: the
// pictures (from 1) and text blocks (from 0) are selected, then dragged (or, with --delete, removed);
// prints "recorded N" and "frame x0 y0 x1 y1". --undo undoes everything before the save. Exits 1
// with "error: ..." for a missing file, page, picture or block, 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view/core/ClippingMng.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/UString.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct GroupArguments
{
    std::string in;
    std::string out;
    int32_t page = 0;
    std::vector<int32_t> images;
    std::vector<int32_t> blocks;
    float zoom = 100.0f;
    std::optional<Gui::ClientPoint> press;
    std::optional<Gui::ClientPoint> to;
    bool band = false;
    bool remove = false;
    bool undo = false;
};

bool ClientPointOf(const std::string& text, std::optional<Gui::ClientPoint>& point)
{
    int x = 0, y = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &rest) != 2)
        return false;
    point = Gui::ClientPoint{x, y};
    return true;
}

bool ParseGroup(int argc, char** argv, GroupArguments& args)
{
    if (argc < 4)
        return false;
    args.in = argv[2];
    args.out = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--delete" || option == "--undo") {
            (option == "--delete" ? args.remove : args.undo) = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        int32_t number = 0;
        if (option == "--page" && ParseWholeNumber(value.c_str(), 1, number))
            args.page = number;
        else if (option == "--image" && ParseWholeNumber(value.c_str(), 1, number))
            args.images.push_back(number);
        else if (option == "--block" && ParseWholeNumber(value.c_str(), 0, number))
            args.blocks.push_back(number);
        else if (option == "--zoom" && ParseWholeNumber(value.c_str(), 1, number))
            args.zoom = static_cast<float>(number);
        else if (option == "--press" && ClientPointOf(value, args.press))
            continue;
        else if (option == "--to" && ClientPointOf(value, args.to))
            continue;
        else if (option == "--band") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !ClientPointOf(value.substr(0, colon), args.press) ||
                !ClientPointOf(value.substr(colon + 1), args.to))
                return false;
            args.band = true;
        } else
            return false;
    }
    return args.page >= 1;
}

// An opened document with its manager, history and the application's document around it.
struct DrivenDocument
{
    bool Open(const std::string& path)
    {
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        if (!document.Load(CUString::FromUtf8(path), DocumentInfoDefaults{})) {
            std::cerr << "error: cannot open " << path << "\n";
            return false;
        }
        editing = std::make_unique<DocumentEditing>(document);
        application.engineDocument = &document;
        application.colontitles = manager;
        return true;
    }
    int Finish(const std::string& out, bool undo)
    {
        UndoHistory& history = editing->GetUndoHistory();
        std::cout << "recorded " << history.Count() << "\n";
        if (undo)
            while (history.CanUndo())
                history.Undo(&document);
        const int32_t saved = document.Save(CUString::FromUtf8(out), DocumentInfoDefaults{});
        if (saved != Document::kSaved) {
            std::cerr << "error: cannot write " << out << " (result " << (saved & 0x7fffffff) << ")\n";
            return kExitFailed;
        }
        return 0;
    }

    Document document;
    ZelkColontitleMng* manager = nullptr;
    std::unique_ptr<DocumentEditing> editing;
    ZelkTest::FakePDFDocument application;
};

class DrivenView final : public Gui::ClippingView
{
public:
    DrivenView(App::PDFDocument& document, const Matrix& device) : m_document(document), m_device(device) {}
    App::PDFDocument* GetLoadedDocument() const override { return &m_document; }
    bool GetPageDeviceMatrix(int32_t, Matrix& matrix) const override
    {
        matrix = m_device;
        return true;
    }
    void SetTransformer(std::unique_ptr<Gui::Transformer>) override {}

private:
    App::PDFDocument& m_document;
    Matrix m_device;
};

std::string BoxText(const Rectangle& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", r.x1, r.y1, r.x2, r.y2);
    return text;
}

Matrix DeviceOf(Page& page, float zoom)
{
    CairoCanvas screen(Image::CreateBlank(1, 1));
    return page.DeviceMatrixOn(screen, zoom, 0.0f);
}

Point ToPage(const Matrix& device, const Gui::ClientPoint& point)
{
    Matrix inverse = device;
    inverse.Invert();
    Point p{static_cast<float>(point.x), static_cast<float>(point.y)};
    inverse.TransformPoint(p);
    return p;
}

} // namespace

int RunClip(int argc, char** argv)
{
    GroupArguments args;
    const bool parsed = ParseGroup(argc, argv, args) && args.images.size() == 1 && args.blocks.empty();
    const int ways =
        (args.band ? 1 : 0) + (!args.band && args.press && args.to ? 1 : 0) + (args.remove ? 1 : 0);
    if (!parsed || ways != 1) {
        std::cerr
            << "usage: view_drive clip IN OUT --page N --image K (--band X0,Y0:X1,Y1 | --press X,Y --to X,Y "
               "| --delete) [--zoom Z] [--undo]\n";
        return kExitUsage;
    }
    DrivenDocument driven;
    if (!driven.Open(args.in))
        return kExitFailed;
    const int32_t pageIndex = args.page - 1;
    Page* page = pageIndex < driven.document.GetPageCount() ? driven.document.GetPage(pageIndex) : nullptr;
    GraphicsObject* image = page ? FindImage(*page, args.images[0]) : nullptr;
    if (!image) {
        std::cerr << "error: page " << args.page << " has no image " << args.images[0] << "\n";
        return kExitFailed;
    }
    const Matrix device = DeviceOf(*page, args.zoom);
    DrivenView view(driven.application, device);
    const Gui::ClientSize client{1 << 20, 1 << 20};
    Gui::ClippingMng clipping;
    clipping.SetObject(image, pageIndex);
    if (args.remove) {
        // A click on the first clip's box selects it.
        const ClipList* clips = image->GetState().clipList.get();
        Rectangle bounds;
        for (int32_t i = 0; clips && i < clips->Count(); ++i)
            if (Gui::ClippingMng::GetClipBounds(*clips->At(i), bounds))
                break;
        const Point centre{(bounds.x1 + bounds.x2) / 2, (bounds.y1 + bounds.y2) / 2};
        Point at = centre;
        device.TransformPoint(at);
        const Gui::ClientPoint click{static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
        clipping.OnMouseDown(centre, click, &driven.application, pageIndex);
        clipping.OnMouseUp(centre, click, client, view);
        clipping.DeleteClip(&driven.application);
    } else {
        clipping.OnMouseDown(ToPage(device, *args.press), *args.press, &driven.application, pageIndex);
        clipping.UpdateDeviceMatrix(view);
        clipping.OnMouseMove(ToPage(device, *args.to), *args.to, client, true);
        clipping.OnMouseUp(ToPage(device, *args.to), *args.to, client, view);
    }
    std::cout << "clips";
    const ClipList* clips = image->GetState().clipList.get();
    for (int32_t i = 0; clips && i < clips->Count(); ++i) {
        Rectangle bounds;
        if (Gui::ClippingMng::GetClipBounds(*clips->At(i), bounds))
            std::cout << " [" << BoxText(bounds) << "]";
    }
    std::cout << "\n";
    return driven.Finish(args.out, args.undo);
}

int RunMulti(int argc, char** argv)
{
    GroupArguments args;
    if (!ParseGroup(argc, argv, args) || args.band || !args.press || !args.to ||
        (args.images.empty() && args.blocks.empty())) {
        std::cerr
            << "usage: view_drive multi IN OUT --page N [--image K]... [--block K]... --press X,Y --to X,Y "
               "[--delete] [--zoom Z] [--undo]\n";
        return kExitUsage;
    }
    DrivenDocument driven;
    if (!driven.Open(args.in))
        return kExitFailed;
    const int32_t pageIndex = args.page - 1;
    Page* page = pageIndex < driven.document.GetPageCount() ? driven.document.GetPage(pageIndex) : nullptr;
    if (!page) {
        std::cerr << "error: no page " << args.page << "\n";
        return kExitFailed;
    }
    Gui::MultiSelectionTransformer selection(&driven.application, driven.document.GetPageList(), pageIndex);
    selection.SetDeviceMatrix(DeviceOf(*page, args.zoom));
    for (const int32_t number : args.images) {
        GraphicsObject* image = FindImage(*page, number);
        if (!image) {
            std::cerr << "error: page " << args.page << " has no image " << number << "\n";
            return kExitFailed;
        }
        selection.ToggleObject(*image);
    }
    for (const int32_t block : args.blocks) {
        if (block >= GetTextBlocks(*page).Count()) {
            std::cerr << "error: page " << args.page << " has no block " << block << "\n";
            return kExitFailed;
        }
        selection.ToggleBlock(block);
    }
    const Matrix device = DeviceOf(*page, args.zoom);
    selection.OnMouseDown(ToPage(device, *args.press));
    selection.OnMouseMove(ToPage(device, *args.to));
    selection.OnMouseUp(ToPage(device, *args.to), page->GetPageBox());
    if (args.remove)
        selection.DeleteSelection();
    else
        std::cout << "frame " << BoxText(selection.GetBounds()) << "\n";
    // As the view does before a save: the selection lets its elements go.
    selection.Clear();
    return driven.Finish(args.out, args.undo);
}

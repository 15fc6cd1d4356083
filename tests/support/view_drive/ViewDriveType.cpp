// view_drive type: places the caret in a page's text as a click there does (a double click goes
// through the view's double click and selects the word), replays keys and characters through the view's keyboard handling, and saves.
//
//   view_drive type IN OUT --page N (--at X,Y | --double X,Y) --keys KEYS
//
// X,Y are points from the top-left corner of the page as shown unturned at 72 dpi (as pdftotext
// -bbox gives them). KEYS is typed as it stands, except for keys in braces: {Left}, {Right},
// {Up}, {Down}, {Home}, {End}, {PageUp}, {PageDown}, {BS}, {Del}, {Enter}, {Tab}, {Esc}, each
// optionally with "Shift+" and "Ctrl+" in front, and {Ctrl+A} style letters. Prints "typed N"
// (characters handed to the view), "recorded N" (undoable entries) and "modified 0|1", then saves.
// Exits 1 with "error: ..." when no text lies at the point, a character has no font that can show
// it (nothing is written then) or the file cannot be read or written; 2 for wrong arguments.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view/core/DoubleClick.h"
#include "app/view/core/KeyboardInput.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/UString.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/ViewInputHost.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;
using Zelk::Gui::KeyRecord;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage()
{
    std::cerr << "usage: view_drive type IN OUT --page N (--at X,Y | --double X,Y) --keys KEYS\n";
    return kExitUsage;
}

// One step of the replay: a key going down (and up again) or a character typed.
struct Stroke
{
    std::optional<KeyRecord> key;
    char32_t character = 0;
};

// The keys in braces; each that gives a character gives it after its key-down, as the window's
// key-down lets it through.
bool ParseKey(std::string name, Stroke& stroke)
{
    KeyRecord key;
    for (bool more = true; more;) {
        more = false;
        if (name.rfind("Shift+", 0) == 0) {
            key.shift = true;
            name.erase(0, 6);
            more = true;
        } else if (name.rfind("Ctrl+", 0) == 0) {
            key.ctrl = true;
            name.erase(0, 5);
            more = true;
        }
    }
    static const std::map<std::string, std::pair<int32_t, char32_t>> kKeys{
        {"Left", {Gui::kKeyLeft, 0}},     {"Right", {Gui::kKeyRight, 0}},       {"Up", {Gui::kKeyUp, 0}},
        {"Down", {Gui::kKeyDown, 0}},     {"Home", {Gui::kKeyHome, 0}},         {"End", {Gui::kKeyEnd, 0}},
        {"PageUp", {Gui::kKeyPageUp, 0}}, {"PageDown", {Gui::kKeyPageDown, 0}}, {"BS", {Gui::kKeyBack, 0}},
        {"Del", {Gui::kKeyDelete, 0}},    {"Enter", {Gui::kKeyEnter, 13}},      {"Tab", {Gui::kKeyTab, 9}},
        {"Esc", {Gui::kKeyEscape, 0}},
    };
    if (const auto found = kKeys.find(name); found != kKeys.end()) {
        key.key = found->second.first;
        stroke.character = key.ctrl ? 0 : found->second.second;
    } else if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) && key.ctrl) {
        key.key = std::toupper(static_cast<unsigned char>(name[0]));
    } else {
        return false;
    }
    stroke.key = key;
    return true;
}

bool ParseStrokes(const std::string& text, std::vector<Stroke>& strokes)
{
    const std::u16string units(CUString::FromUtf8(text).View());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (c != u'{') {
            strokes.push_back({std::nullopt, c});
            continue;
        }
        const size_t close = units.find(u'}', i);
        if (close == std::u16string::npos)
            return false;
        Stroke stroke;
        if (!ParseKey(CUString(units.substr(i + 1, close - i - 1)).ToUtf8(), stroke))
            return false;
        strokes.push_back(stroke);
        i = close;
    }
    return true;
}

int Type(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string in = argv[2];
    const std::string out = argv[3];
    int32_t pageNumber = 0;
    std::optional<Point> at;
    bool selectWord = false;
    std::optional<std::string> keys;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        Point point;
        if (option == "--page" && ParseWholeNumber(value.c_str(), 1, pageNumber)) {
        } else if ((option == "--at" || option == "--double") && !at && ParsePoint(value, point)) {
            at = point;
            selectWord = option == "--double";
        } else if (option == "--keys") {
            keys = value;
        } else {
            return Usage();
        }
    }
    std::vector<Stroke> strokes;
    if (pageNumber < 1 || !at || !keys || !ParseStrokes(*keys, strokes))
        return Usage();

    Document document;
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    ZelkColontitleMng* colontitles = owned.get();
    document.SetColontitleManager(std::move(owned));
    if (!document.Load(CUString::FromUtf8(in), DocumentInfoDefaults{})) {
        std::cerr << "error: cannot open " << in << "\n";
        return kExitFailed;
    }
    DocumentEditing editing(document);
    Page* page = pageNumber <= document.GetPageCount() ? document.GetPage(pageNumber - 1) : nullptr;
    if (!page) {
        std::cerr << "error: the file has no page " << pageNumber << "\n";
        return kExitFailed;
    }
    ZelkTest::FakePDFDocument application;
    application.engineDocument = &document;
    application.colontitles = colontitles;
    ZelkTest::ViewInputHost host(application, document, editing.GetCaret(), {1200, 1000});
    Gui::KeyboardInput keyboard(host);
    host.view->GoToPage(pageNumber);

    // Points at 72 dpi are the device pixels of the page shown at 75 % on the 96-dpi screen.
    CairoCanvas screen(Image::CreateBlank(1, 1));
    Matrix inverse = page->DeviceMatrixOn(screen, 75.0f, 0.0f);
    inverse.Invert();
    Point pagePoint = *at;
    inverse.TransformPoint(pagePoint);
    CCaret& caret = editing.GetCaret();
    if (selectWord) {
        // The view's own double click, at the point's pixel with the point scrolled into view.
        host.view->ScrollToPagePoint(pageNumber - 1, pagePoint, true);
        Gui::DoubleClickInput clicks(host);
        const Gui::ClientPoint pixel = host.view->PagePointToClientByIndex(pageNumber - 1, pagePoint);
        if (clicks.OnDoubleClick(pixel) != Gui::DoubleClickInput::Result::WordSelected)
            caret.Reset();
    } else {
        PageElement* hit = nullptr;
        int32_t stamp = 0;
        if (page->HitTest(pagePoint, hit, stamp) && hit && hit->GetKind() == kElementPhrase)
            caret.PlaceAt(document.GetPageList(), pageNumber - 1, static_cast<CPhrase*>(hit), pagePoint);
        if (caret.IsPlaced()) {
            host.CreateTextBlockTransformer(pageNumber - 1, true);
            host.UpdateCaret();
        }
    }
    if (!caret.IsPlaced()) {
        std::cerr << "error: no text at " << at->x << "," << at->y << " on page " << pageNumber << "\n";
        return kExitFailed;
    }

    int32_t typed = 0;
    for (const Stroke& stroke : strokes) {
        if (stroke.key) {
            KeyRecord shift;
            shift.key = Gui::kKeyShift;
            shift.shift = true;
            if (stroke.key->shift)
                keyboard.OnKeyDown(shift);
            keyboard.OnKeyDown(*stroke.key);
            keyboard.OnKeyUp(*stroke.key);
            if (stroke.key->shift)
                keyboard.OnKeyUp(shift);
        }
        if (stroke.character != 0) {
            keyboard.OnChar({stroke.character, false, false});
            ++typed;
        }
        if (host.Logged("warn")) {
            std::cerr << "error: no font can show the character U+" << std::hex
                      << static_cast<uint32_t>(stroke.character) << std::dec << "; nothing written\n";
            return kExitFailed;
        }
    }
    std::cout << "typed " << typed << "\n";
    std::cout << "recorded " << editing.GetUndoHistory().Count() << "\n";
    std::cout << "modified " << (application.modified ? 1 : 0) << "\n";
    const int32_t saved = document.Save(CUString::FromUtf8(out), DocumentInfoDefaults{});
    if (saved != Document::kSaved) {
        std::cerr << "error: cannot write " << out << " (result " << (saved & 0x7fffffff) << ")\n";
        return kExitFailed;
    }
    return 0;
}

} // namespace

int RunType(int argc, char** argv)
{
    try {
        return Type(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return kExitFailed;
    }
}

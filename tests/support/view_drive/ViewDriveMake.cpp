// view_drive make: opens a file, makes one annotation or form field on a page through the view's
// tools as the view does (one step of the edit record, the page and the document marked modified),
// saves, and prints the new object's reference.
//
//   view_drive make IN OUT --page N (--note X,Y | --stamp X0,Y0,X1,Y1 | --field KIND X0,Y0,X1,Y1 |
//                                    --highlight X0,Y0,X1,Y1)
//
// N counts from 1; coordinates are page units. KIND is text, button, check, radio, list or combo.
// The highlight covers the rectangle as one quadrilateral. Prints "made N G R". Exit 1 when the
// file, the page or the making fails, 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/InteractionModes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/FakeWrapperHost.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The request as Parse leaves it for Make; what decides how many numbers there are, and Make
// indexes them without checking again.
struct Arguments
{
    std::string in;
    std::string out;
    // Counted from 1; 0 means that --page was not given, which Parse refuses at its end.
    int32_t page = 0;
    // One of note, stamp, highlight or field; empty until an option sets it.
    std::string what;
    std::string kind;
    // Two values (x, y) for a note, four (two opposite corners) for everything else.
    std::vector<float> numbers;
};

// Splits at the commas and converts each part; false when a part is not wholly a number or the
// count differs. "10,20" with count 2 gives {10, 20}, while "10,20pt" fails because the conversion
// stops at the p.
bool ParseNumbers(const std::string& text, size_t count, std::vector<float>& numbers)
{
    std::istringstream in(text);
    std::string part;
    numbers.clear();
    while (std::getline(in, part, ',')) {
        char* end = nullptr;
        const float value = std::strtof(part.c_str(), &end);
        // The empty test is needed on its own: for an empty part, as in "1,,2", strtof stops at
        // the terminator and would pass as 0.
        if (part.empty() || *end != '\0')
            return false;
        numbers.push_back(value);
    }
    return numbers.size() == count;
}

bool Parse(int argc, char** argv, Arguments& args)
{
    // Skips the program name and the mode word, so argc must be at least 2; main calls this mode
    // only when argv[1] exists.
    const std::vector<std::string> list(argv + 2, argv + argc);
    if (list.size() < 4)
        return false;
    args.in = list[0];
    args.out = list[1];
    for (size_t i = 2; i < list.size(); ++i) {
        const std::string& option = list[i];
        const bool more = i + 1 < list.size();
        if (option == "--page" && more) {
            // Steps i onto the value, so the loop's own increment moves on to the next option.
            if (!ParseWholeNumber(list[++i].c_str(), 1, args.page))
                return false;
        } else if (option == "--note" && more && args.what.empty()) {
            args.what = "note";
            if (!ParseNumbers(list[++i], 2, args.numbers))
                return false;
        } else if ((option == "--stamp" || option == "--highlight") && more && args.what.empty()) {
            // Drops the two dashes, giving the "stamp" or "highlight" that Make compares with.
            args.what = option.substr(2);
            if (!ParseNumbers(list[++i], 4, args.numbers))
                return false;
        } else if (option == "--field" && i + 2 < list.size() && args.what.empty()) {
            args.what = "field";
            args.kind = list[++i];
            if (!ParseNumbers(list[++i], 4, args.numbers))
                return false;
        } else {
            return false;
        }
    }
    return args.page > 0 && !args.what.empty();
}

// The recording view's side of the field tool: nothing to draw or refresh here.
class QuietHost final : public Gui::InteractionHost
{
public:
    bool IsDocumentLoaded() const override { return true; }
    void RefreshCommand(uint32_t) override {}
    void RefreshGroup(uint32_t) override {}
    void SetCursor(int32_t) override {}
    void Invalidate() override {}
    void UpdateLayout() override {}
    Gui::Transformer* GetTransformer() const override { return nullptr; }
    void DeleteTransformer() override {}
    void DropWidgetFocus() override {}
    void StartNewRadioGroup() override {}
    void DeselectAnnotations() override {}
    void ForgetPressedLink() override {}
    bool ClearHeaderFooterSelection() override { return false; }
    void FinishClipping() override {}
    void ArmClipping(Gui::Transformer&) override {}
    void ResetCaret() override {}
    bool AreCommentsHidden() const override { return false; }
    bool RulersHitTest(const Gui::ClientPoint&, int32_t&) const override { return false; }
    int32_t RunHandler(Gui::PointerHandler, const Gui::PointerInput&) override { return -1; }
};

// Loads the file, lets one branch make the object and set made, then saves and prints its
// reference. Each failure returns before the next stage, so OUT is not written unless something
// was made.
int Make(const Arguments& args)
{
    static const std::map<std::string, Gui::FieldKind> kinds = {
        {"text", Gui::FieldKind::Text},      {"button", Gui::FieldKind::PushButton},
        {"check", Gui::FieldKind::CheckBox}, {"radio", Gui::FieldKind::RadioButton},
        {"list", Gui::FieldKind::ListBox},   {"combo", Gui::FieldKind::ComboBox},
    };
    // Tested before the file is opened, so a wrong kind counts as a usage error, and kinds.at
    // below always finds its entry.
    if (args.what == "field" && !kinds.contains(args.kind)) {
        std::cerr << "error: no field kind " << args.kind << "\n";
        return kExitUsage;
    }
    Document document;
    auto owned = std::make_unique<ZelkColontitleMng>(document);
    // Taken before the move, which leaves owned empty; the document owns the manager from then on.
    ZelkColontitleMng& manager = *owned;
    document.SetColontitleManager(std::move(owned));
    if (!document.Load(CUString::FromUtf8(args.in), DocumentInfoDefaults{})) {
        std::cerr << "error: cannot open " << args.in << "\n";
        return kExitFailed;
    }
    const int32_t pageIndex = args.page - 1;
    // Page 3 of a three-page file gives index 2 and passes; page 4 gives 3 and is refused. Parse
    // has already ruled out numbers below 1.
    if (pageIndex >= document.GetPageCount()) {
        std::cerr << "error: no page " << args.page << " (the file has " << document.GetPageCount() << ")\n";
        return kExitFailed;
    }
    // Locals are destroyed in reverse order, so this, the app and the views below go before the
    // document they are built on.
    DocumentEditing editing(document);
    ZelkTest::FakePDFDocument app;
    app.engineDocument = &document;
    app.colontitles = &manager;

    const std::vector<float>& n = args.numbers;
    Annotation* made = nullptr;
    ZelkTest::FakeWrapperHost view(app);
    view.LayOut({pageIndex});
    // A field also ends up with kTextMarkup, but its branch uses neither wrappers nor context.
    const int32_t type = args.what == "note"    ? Annotation::kText
                         : args.what == "stamp" ? Annotation::kStamp
                                                : Annotation::kTextMarkup;
    Gui::GUIMarkupAnnotationsManager wrappers(type, view);
    Gui::AnnotationCreation context(app, pageIndex, wrappers);
    context.makeAuthor = [] { return CUString(u"view_drive"); };
    ZelkTest::FakeWrapperHost fieldView(app);
    Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    if (args.what == "note") {
        // Only a bare pointer is kept, here and in the other branches: made owns nothing and is
        // read only while the document is alive.
        made = Gui::CreateNote(context, Point{n[0], n[1]}).get();
    } else if (args.what == "stamp") {
        made =
            Gui::CreateStampInRect(context, Rectangle::ConstructFromValues(n[0], n[1], n[2], n[3]), 0).get();
    } else if (args.what == "highlight") {
        Rectangle bounds = Rectangle::ConstructFromValues(n[0], n[1], n[2], n[3]);
        // Puts the corners in order before the quadrilateral is built from them, so the box and
        // the quadrilateral agree whichever opposite corners were given.
        bounds.Normalize();
        const std::vector<Quadrangle> quads = {Quadrangle(bounds)};
        made = Gui::CreateHighlight(context, bounds, quads, 0x00FFFF).get();
    } else {
        QuietHost host;
        Gui::CreateFormField(host, widgets, app, pageIndex, kinds.at(args.kind),
                             Rectangle::ConstructFromValues(n[0], n[1], n[2], n[3]));
        // The new field is picked up from the manager instead of a return value: a list that is
        // still empty means nothing was made, otherwise the last wrapper is taken.
        if (!widgets.GetWrappers().empty())
            made = widgets.GetWrappers().back()->GetAnnotation();
    }
    // An object alone is not enough: the making must also have marked the application's document
    // modified, or the run fails before the save.
    if (!made || !app.modified) {
        std::cerr << "error: nothing was made\n";
        return kExitFailed;
    }
    const int32_t saved = document.Save(CUString::FromUtf8(args.out), DocumentInfoDefaults{});
    if (saved != Document::kSaved) {
        // The mask clears the sign bit, so a result of 0x80000005 is shown as 5 and not as a large
        // negative number.
        std::cerr << "error: cannot write " << args.out << " (result " << (saved & 0x7fffffff) << ")\n";
        return kExitFailed;
    }
    // Read after the save, so on this failure OUT has already been written although the exit code
    // is 1.
    const PDFObjectReference* reference = made->GetReference();
    if (!reference) {
        std::cerr << "error: the new object was not written\n";
        return kExitFailed;
    }
    std::cout << "made " << reference->GetObjectNumber() << " " << reference->GetGeneration() << " R\n";
    return 0;
}

} // namespace

int RunMake(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr << "usage: view_drive make IN OUT --page N (--note X,Y | --stamp X0,Y0,X1,Y1 |"
                     " --field KIND X0,Y0,X1,Y1 | --highlight X0,Y0,X1,Y1)\n";
        return kExitUsage;
    }
    // Turns a standard exception thrown while loading, making or saving into the same error line
    // and exit code 1 as the failures Make reports itself.
    try {
        return Make(args);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return kExitFailed;
    }
}

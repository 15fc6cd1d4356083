// view_drive: drives a transformer over one picture, annotation or text block of a page as the view
// would, without a window, and saves the result, for the tests and for checking by hand.
//
//   view_drive drag IN OUT --page N (--image K | --annot K | --block K) [--zoom Z] [--rotate R] [--crop]
//                          --press X,Y --to X,Y [--nudge right|down|left|up] [--undo] [--password PW]
//
// --image K counts the pictures of the page (inline or not) in content order from 1; --annot K the
// entries of the page's /Annots from 1 (links, stamps, ink, fields and notes have transformers);
// --block K the page's text blocks from 0, built first. Points are device pixels from the top-left
// corner of the page as shown at the zoom (100 = 96 dpi) and the view rotation. Prints "kind K",
// "cursor C" (at the press), then after the release "matrix a b c d e f" (the picture's matrix, or
// its crop matrix with --crop), "rect x0 y0 x1 y1" (the annotation's Rect) or "zone Z" and
// "block left top width height", and "recorded N" (the undoable actions), then saves. Exits 1 with
// "error: page N has no image K" (annotation, block; and on a file that cannot be read or
// written), 2 for wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/GUIAnnotation.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/security/FileSecurity.h"
#include "tests/support/commands/FakeServices.h"
#include "tests/support/view/FakeWrapperHost.h"
#include "tests/support/view_drive/ViewDrive.h"

using namespace Zelk;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The defaults double as "not given" marks that Parse tests. Pictures and annotations count from
// 1, so 0 means none was named; blocks count from 0, so their mark is -1, as it is for the nudge
// direction.
struct Arguments
{
    std::string in;
    std::string out;
    int32_t page = 0;
    int32_t image = 0;
    int32_t annot = 0;
    int32_t block = -1;
    float zoom = 100.0f;
    float rotation = 0.0f;
    bool crop = false;
    std::optional<Point> press;
    std::optional<Point> to;
    int32_t nudge = -1;
    bool undo = false;
    std::string password;
};

// Answers the engine's password request from the command line, so an encrypted file opens without
// a dialog. RequestPassword succeeds when the text matches either the user or the owner password.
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

// Overload for the optional points of Arguments; the target is set only when the whole text
// parses, so a refused value leaves it as it was. The trailing %c catches leftovers: "10,20"
// converts two items and passes, "10,20x" converts three and is refused.
bool ParsePoint(const std::string& text, std::optional<Point>& point)
{
    float x = 0.0f, y = 0.0f;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%f,%f%c", &x, &y, &rest) != 2)
        return false;
    point = Point{x, y};
    return true;
}

// Accepts the text only if strtof consumes all of it: "12a" stops at the "a" and fails. Empty text
// needs its own test, because there the end pointer also rests on the terminating zero. The value
// is written even on failure, so callers must look at the result first.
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
        // All the options from here on take a value, so one standing last on the command line is a
        // usage error.
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        float number = 0.0f;
        // A value its option cannot read makes the condition false, and the chain then runs down
        // to the final else, which refuses the arguments. Whole numbers are read as floats and cut
        // toward zero, so "2.7" becomes 2.
        if (option == "--page" && ParseNumber(value, number))
            args.page = static_cast<int32_t>(number);
        else if (option == "--image" && ParseNumber(value, number))
            args.image = static_cast<int32_t>(number);
        else if (option == "--annot" && ParseNumber(value, number))
            args.annot = static_cast<int32_t>(number);
        else if (option == "--block" && ParseNumber(value, number))
            args.block = static_cast<int32_t>(number);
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
            // The position in this table is the direction code handed to Nudge: right 0, down 1,
            // left 2, up 3. Reordering the words would change which way the target moves.
            static const char* kDirections[] = {"right", "down", "left", "up"};
            for (int32_t d = 0; d < 4; ++d)
                if (value == kDirections[d])
                    args.nudge = d;
            if (args.nudge < 0)
                return false;
        } else
            return false;
    }
    // Each comparison adds 0 or 1, so the sum is the number of kinds of target named. "--image 2
    // --block 0" gives 2 and is refused, as is a line naming none, which gives 0. The branches of
    // RunDrag rely on exactly one being set.
    const int targets = (args.image >= 1) + (args.annot >= 1) + (args.block >= 0);
    return args.page >= 1 && targets == 1 && args.press && args.to;
}

// The annotation of the K-th entry of the page's /Annots (from 1); null when there is none.
std::shared_ptr<Annotation> FindAnnotation(Document& document, Page& page, int32_t number)
{
    const CPDF_Array* annots =
        page.GetPageDictionary() ? page.GetPageDictionary()->GetAnnotations() : nullptr;
    const std::shared_ptr<PDFObjectArray> array = annots ? annots->Get_Array(document.GetFile()) : nullptr;
    // The match is made through object numbers, so the entry has to be a reference; one that is
    // not gives null.
    const auto* entry = array ? ObjectCast<PDFObjectReference>(array->At(number - 1)) : nullptr;
    if (!entry)
        return nullptr;
    const AnnotationsManager& store = page.GetAnnotationsManager();
    // The page keeps links, widgets and markup annotations in separate stores. They are joined
    // here as base pointers so that one search covers them; their order does not matter, since the
    // object number decides.
    std::vector<std::shared_ptr<Annotation>> all(store.GetLinkAnnotations().begin(),
                                                 store.GetLinkAnnotations().end());
    all.insert(all.end(), store.GetWidgetAnnotations().begin(), store.GetWidgetAnnotations().end());
    all.insert(all.end(), store.GetMarkupAnnotations().begin(), store.GetMarkupAnnotations().end());
    for (const std::shared_ptr<Annotation>& annotation : all)
        if (annotation->GetReference() &&
            annotation->GetReference()->GetObjectNumber() == entry->GetObjectNumber())
            return annotation;
    return nullptr;
}

std::string MatrixLine(const Matrix& matrix)
{
    float v[6];
    matrix.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    char text[160];
    // %g prints six significant digits and drops trailing zeros, which keeps the line short and
    // easy to compare. A float takes at most 12 characters this way, so the longest line is 7 + 6
    // * 12 + 5 = 84 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "matrix %g %g %g %g %g %g", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

} // namespace

Zelk::GraphicsObject* FindImage(Zelk::Page& page, int32_t number)
{
    GraphicsObject* found = nullptr;
    int32_t count = 0;
    // The walk is not cut short: once the picture is found, the remaining leaves return at once.
    // Only the two picture kinds raise the count, so for number 2 a sequence of text, picture,
    // path, inline picture yields the last one. A number below 1 never matches and leaves null.
    page.GetElements().ForEachLeaf([&](PageElement& element) {
        if (found || (element.GetKind() != kElementRasterImage && element.GetKind() != kElementInlineImage))
            return;
        if (++count == number)
            found = dynamic_cast<GraphicsObject*>(&element);
    });
    return found;
}

int RunDrag(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr << "usage: view_drive drag IN OUT --page N (--image K | --annot K | --block K) [--zoom Z] "
                     "[--rotate R] [--crop] --press X,Y --to X,Y [--nudge right|down|left|up] [--undo] "
                     "[--password PW]\n";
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
    const int32_t pageIndex = args.page - 1;
    // A page past the end becomes null here and is not reported yet; each branch below turns it
    // into its own "has no ..." error.
    Page* page = args.page <= document.GetPageCount() ? document.GetPage(pageIndex) : nullptr;

    ZelkTest::FakePDFDocument application;
    application.engineDocument = &document;
    application.colontitles = colontitles;
    ZelkTest::FakeWrapperHost view{application};
    // The wrapper is declared before the transformer so that it outlives it: the annotation
    // transformers are built on a reference to the wrapper.
    std::unique_ptr<Gui::GUIAnnotation> wrapper;
    std::unique_ptr<Gui::Transformer> transformer;
    // Set by the branch that picks the target and called after the gesture, so it reads the values
    // as the edit left them.
    std::function<void()> report;
    if (args.image >= 1) {
        GraphicsObject* image = page ? FindImage(*page, args.image) : nullptr;
        if (!image) {
            std::cerr << "error: page " << args.page << " has no image " << args.image << "\n";
            return kExitFailed;
        }
        if (args.crop)
            transformer = std::make_unique<Gui::CropTransformer>(&application, pageIndex, *image);
        else
            transformer = std::make_unique<Gui::GraphicObjectsTransformer>(&application, pageIndex, *image);
        // Even with --crop the picture's own matrix is printed when it has no crop clip at that
        // moment.
        report = [&args, image] {
            std::cout << MatrixLine(args.crop && image->GetCropClip() ? image->GetCropMatrix()
                                                                      : image->GetCtm())
                      << "\n";
        };
    } else if (args.annot >= 1) {
        const std::shared_ptr<Annotation> annotation =
            page ? FindAnnotation(document, *page, args.annot) : nullptr;
        if (!annotation) {
            std::cerr << "error: page " << args.page << " has no annotation " << args.annot << "\n";
            return kExitFailed;
        }
        switch (annotation->GetType()) {
        case Annotation::kWidget: {
            // Built directly instead of through WrapAnnotation, because the widget transformer is
            // given the concrete GUIWidgetAnnotation. The cast rests on the type tested by the
            // switch.
            auto widget = std::make_unique<Gui::GUIWidgetAnnotation>(
                std::static_pointer_cast<WidgetAnnotation>(annotation), page, &view);
            transformer = std::make_unique<Gui::WidgetAnnotationsTransformer>(pageIndex, *widget);
            // Moving the unique_ptr hands over ownership but leaves the object where it is, so the
            // reference the transformer was given stays valid.
            wrapper = std::move(widget);
            break;
        }
        case Annotation::kText:
            wrapper = Gui::WrapAnnotation(annotation, page, &view);
            transformer = std::make_unique<Gui::TextAnnotationTransformer>(pageIndex, *wrapper);
            break;
        case Annotation::kLink:
            wrapper = Gui::WrapAnnotation(annotation, page, &view);
            transformer = std::make_unique<Gui::LinkAnnotationsTransformer>(pageIndex, *wrapper);
            break;
        case Annotation::kStamp:
            wrapper = Gui::WrapAnnotation(annotation, page, &view);
            transformer = std::make_unique<Gui::StampAnnotationsTransformer>(pageIndex, *wrapper);
            break;
        case Annotation::kInk:
            wrapper = Gui::WrapAnnotation(annotation, page, &view);
            transformer = std::make_unique<Gui::InkAnnotationsTransformer>(pageIndex, *wrapper);
            break;
        // Returning here also keeps the transformer from being null where it is used after the
        // branches.
        default:
            std::cerr << "error: annotation " << args.annot << " of page " << args.page
                      << " is of a kind no transformer moves\n";
            return kExitFailed;
        }
        // The shared pointer is captured by value, so the annotation lives at least as long as the
        // report.
        report = [annotation] {
            const Rectangle& r = annotation->GetRect();
            std::cout << "rect " << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2 << "\n";
        };
    } else {
        TextBlockVector* blocks = page ? &GetTextBlocks(*page) : nullptr;
        // Parse has already ensured the index is not negative, so only the upper end is tested:
        // with 3 blocks, 0 to 2 are accepted.
        if (!blocks || args.block >= blocks->Count()) {
            std::cerr << "error: page " << args.page << " has no block " << args.block << "\n";
            return kExitFailed;
        }
        auto frame = std::make_unique<Gui::TextBlockTransformer>(&application, document.GetPageList(),
                                                                 pageIndex, args.block);
        // The plain pointer is taken before the frame is moved into the transformer, which then
        // owns the same object; it keeps the concrete type for GetZone. The block is looked up
        // again when the report runs, so its origin and size are those after the drag.
        report = [frame = frame.get(), blocks, &args] {
            const TextBlock& block = blocks->At(args.block);
            std::cout << "zone " << frame->GetZone() << "\n";
            std::cout << "block " << block.GetOrigin().x << " " << block.GetOrigin().y << " "
                      << block.GetSize().width << " " << block.GetSize().height << "\n";
        };
        transformer = std::move(frame);
    }
    transformer->SetEditable(true);

    // The screen at 96 dpi: a canvas whose device says so gives the view's device matrix.
    CairoCanvas screen(Image::CreateBlank(1, 1));
    // The page cannot be null any more, as each branch above has returned in that case.
    const Matrix device = page->DeviceMatrixOn(screen, args.zoom, args.rotation);
    transformer->SetDeviceMatrix(device);
    // Done after the device matrix is set, and only for transformers that have anchors; the cast
    // gives null for others, which are skipped.
    if (auto* anchored = dynamic_cast<Gui::AnchoredObjectsTransformer*>(transformer.get()))
        anchored->UpdateAnchors();
    // The gesture is given in device pixels but the transformer is fed page points, so the points
    // go through the inverse. At zoom 100 a point is 96 / 72 pixels, so on an unturned page 400
    // pixels from the left edge are 300 points; at zoom 50 they are 600.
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
    // Asked before the press is sent, so the code is the cursor over the untouched target.
    std::cout << "cursor " << transformer->HitTest(press) << "\n";
    transformer->OnMouseDown(press);
    // One move goes straight to the end point, and the release happens at that same point, so no
    // intermediate positions are seen.
    transformer->OnMouseMove(to);
    transformer->OnMouseUp(to, pageBox);
    // The nudge follows the finished drag and precedes the report, so the printed figures include
    // both.
    if (args.nudge >= 0)
        transformer->Nudge(args.nudge, pageBox);
    report();
    UndoHistory& history = editing.GetUndoHistory();
    std::cout << "recorded " << history.Count() << "\n";
    // Runs after the printing: with --undo the output still shows the edited values and the full
    // count, while the saved file holds the state after undoing every action that can be undone.
    if (args.undo)
        while (history.CanUndo())
            history.Undo(&document);

    const int32_t saved = document.Save(CUString::FromUtf8(args.out), DocumentInfoDefaults{});
    if (saved != Document::kSaved) {
        // The mask clears the sign bit, so a result of 0x80000005 is printed as 5 and not as a
        // large negative number.
        std::cerr << "error: cannot write " << args.out << " (result " << (saved & 0x7fffffff) << ")\n";
        return kExitFailed;
    }
    return 0;
}

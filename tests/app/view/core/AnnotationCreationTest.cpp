// The annotations the view's tools make, on a page built for the test: where they go, what name
// and author they carry, their popup opened, the flags set, the one undoable step; what a failing
// name, author or wrapper leaves behind; the pencil's drawing, found at once; the Print flag of
// everything made; the saved file read back by qpdf.
#include "app/view/core/AnnotationCreation.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UndoRoundTrip.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

std::string Login()
{
    const passwd* entry = getpwuid(getuid());
    return entry ? entry->pw_name : "";
}

// The visible annotations of the page's store, with their rectangles.
std::string VisibleMarkup(Page& page)
{
    std::string text;
    for (const auto& annotation : page.GetAnnotationsManager().GetMarkupAnnotations()) {
        if (annotation->IsDeleted())
            continue;
        const Rectangle& r = annotation->GetRect();
        text += std::to_string(annotation->GetType()) + " " + std::to_string(r.x1) + " " +
                std::to_string(r.y1) + " " + std::to_string(r.x2) + " " + std::to_string(r.y2) + "\n";
    }
    return text;
}

// What qpdf reads of the saved file's markup annotations; with flags each line ends in its F.
std::string SavedMarkup(EditedDocument& edited, const std::filesystem::path& saved, bool flags = false)
{
    EXPECT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    std::vector<std::string> command{"python3", "-S",
                                     std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_markup.py"};
    if (flags)
        command.push_back("--flags");
    command.push_back(saved.string());
    const ProcessResult listed = RunProcess(command, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    return listed.output;
}

struct Tool
{
    explicit Tool(const std::filesystem::path& path) : edited(path)
    {
        view.recordInDocument = true;
        context.makeAuthor = [] { return CUString::FromUtf8(Login()); };
    }
    EditedDocument edited;
    FakeWrapperHost view{edited.app};
    // One manager for every kind: the tools' recipes do not depend on the kind it wraps.
    GUIMarkupAnnotationsManager manager{Annotation::kText, view};
    AnnotationCreation context{edited.app, 0, manager};
};

} // namespace

TEST(AnnotationCreation, ANoteGoesBelowRightOfThePointNamedAndSignedWithItsPopupOpen)
{
    ScratchFolder folder("annotation-creation");
    Tool tool(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(tool.edited.opened);

    const std::shared_ptr<Annotation> note = CreateNote(tool.context, {100, 700});
    ASSERT_TRUE(note);
    EXPECT_TRUE(tool.edited.app.modified);
    EXPECT_TRUE(tool.edited.GetPage().IsModified());
    EXPECT_EQ(tool.edited.History().Count(), 1);
    ASSERT_EQ(tool.manager.GetWrappers().size(), 1u);
    EXPECT_EQ(tool.manager.HitTest({118, 682}, 0), tool.manager.GetWrappers()[0].get());
    EXPECT_EQ(tool.manager.HitTest({118.5f, 682}, 0), nullptr);

    const std::string listed = SavedMarkup(tool.edited, folder.Path() / "note.pdf");
    const std::regex line("1\tText\t100\\.0 682\\.0 118\\.0 700\\.0\t([0-9A-Fa-f-]{36})\t" + Login() +
                          "\ttrue\n");
    EXPECT_TRUE(std::regex_match(listed, line)) << listed;

    // Made again on a fresh page, the note is one step of the history: undone it is gone from the
    // page, redone it is back.
    Tool again(BlankLetterPage(folder.Path()));
    ExpectUndoRoundTrips(&again.edited.document,
                         [&]() -> std::unique_ptr<RollableAction> {
                             auto history = FreshHistory(again.edited);
                             EXPECT_TRUE(CreateNote(again.context, {100, 700}));
                             return std::make_unique<RecordedEdit>(std::move(history));
                         },
                         {{"visible markup", [&] { return VisibleMarkup(again.edited.GetPage()); }}});
}

TEST(AnnotationCreation, FailingNamesAndWrappersForEachKind)
{
    enum class Kind
    {
        Note,
        StampInRect,
        StampAtPoint,
        Highlight,
    };
    enum class Fault
    {
        Name,
        Author,
        Wrapper,
    };
    struct Case
    {
        const char* name;
        Kind kind;
        Fault fault;
        const char* subtype;
    };
    const Case cases[] = {
        {"note without a GUID", Kind::Note, Fault::Name, "Text"},
        {"stamp without a user name", Kind::StampInRect, Fault::Author, "Stamp"},
        {"highlight without a GUID", Kind::Highlight, Fault::Name, "Highlight"},
        {"note whose wrapper fails", Kind::Note, Fault::Wrapper, nullptr},
        {"stamp at a point whose wrapper fails", Kind::StampAtPoint, Fault::Wrapper, nullptr},
        {"highlight whose wrapper fails", Kind::Highlight, Fault::Wrapper, nullptr},
    };
    ScratchFolder folder("annotation-creation-faults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool tool(BlankLetterPage(folder.Path()));
        ASSERT_TRUE(tool.edited.opened);
        switch (c.fault) {
        case Fault::Name:
            tool.context.makeName = [] { return CUString(); };
            break;
        case Fault::Author:
            tool.context.makeAuthor = [] { return CUString(); };
            break;
        case Fault::Wrapper:
            tool.context.makeWrapper = [](std::shared_ptr<Annotation>, BasePage*,
                                          const PagePlacement&) -> std::unique_ptr<GUIAnnotation> {
                throw CAnnotations_Exception(1, "no wrapper");
            };
            break;
        }
        const Rectangle band = Rectangle::ConstructFromValues(100, 500, 200, 400);
        std::shared_ptr<Annotation> made;
        switch (c.kind) {
        case Kind::Note:
            made = CreateNote(tool.context, {100, 700});
            break;
        case Kind::StampInRect:
            made = CreateStampInRect(tool.context, band, 0);
            break;
        case Kind::StampAtPoint:
            made = CreateStampAtPoint(tool.context, {100, 500}, 0);
            break;
        case Kind::Highlight:
            made = CreateHighlight(tool.context, band, {Quadrangle(band)}, 0x00FFFF);
            break;
        }
        if (!c.subtype) {
            EXPECT_FALSE(made);
            EXPECT_FALSE(tool.edited.app.modified);
            EXPECT_FALSE(tool.edited.GetPage().IsModified());
            EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()), "");
            EXPECT_EQ(tool.edited.History().Count(), 0);
            EXPECT_TRUE(tool.manager.GetWrappers().empty());
            continue;
        }
        ASSERT_TRUE(made);
        const std::string listed = SavedMarkup(tool.edited, folder.Path() / "faulted.pdf");
        // An empty name or author is written empty or left out; the other is there.
        const std::string name = c.fault == Fault::Name ? "(|-)" : "[0-9A-Fa-f-]{36}";
        const std::string author = c.fault == Fault::Author ? "(|-)" : Login();
        const std::regex line(std::string("1\t") + c.subtype + "\t[^\t]+\t" + name + "\t" + author +
                              "\t(true|-)\n");
        EXPECT_TRUE(std::regex_match(listed, line)) << listed;
    }
}

TEST(AnnotationCreation, AHighlightIsSelectedAndNothingIsMadeWithoutText)
{
    ScratchFolder folder("annotation-creation-highlight");
    Tool tool(BlankLetterPage(folder.Path()));
    const Rectangle band = Rectangle::ConstructFromValues(100, 500, 200, 480);
    EXPECT_FALSE(CreateHighlight(tool.context, band, {}, 0x00FFFF));
    EXPECT_FALSE(tool.edited.app.modified);

    ASSERT_TRUE(CreateNote(tool.context, {10, 20}));
    tool.manager.GetWrappers()[0]->SetSelected(true);
    ASSERT_TRUE(CreateHighlight(tool.context, band, {Quadrangle(band)}, 0x00FFFF));
    ASSERT_EQ(tool.manager.GetWrappers().size(), 2u);
    EXPECT_EQ(tool.manager.GetSelectedAnnotation(), tool.manager.GetWrappers()[1].get());

    // Deleting the selection hides the highlight (its Rect takes the markup's margin) undoably.
    const std::string both = VisibleMarkup(tool.edited.GetPage());
    ASSERT_NE(both.find("98.000000 478.000000 202.000000 502.000000"), std::string::npos) << both;
    EXPECT_TRUE(tool.manager.DeleteSelectedAnnotation());
    // The wrapper stays for undo, its annotation flagged deleted and found no more.
    EXPECT_EQ(tool.manager.GetWrappers().size(), 2u);
    EXPECT_EQ(tool.manager.GetSelectedAnnotation(), nullptr);
    EXPECT_EQ(tool.manager.HitTest({150, 490}, 0), nullptr);
    EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()).find("98.000000 478"), std::string::npos);
    tool.edited.History().Undo(&tool.edited.document);
    EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()), both);
}

// Three strokes and one without a point.
InkStrokes ThreeStrokes()
{
    InkStrokes strokes;
    for (int i = 0; i < 3; ++i)
        strokes.push_back(std::make_shared<std::vector<Point>>(
            std::vector<Point>{{50.0f + 20 * i, 100}, {60.0f + 20 * i, 150}, {70.0f + 20 * i, 120}}));
    strokes.push_back(std::make_shared<std::vector<Point>>());
    return strokes;
}

TEST(AnnotationCreation, APencilDrawingIsOneSelectedAnnotationFoundAtOnce)
{
    ScratchFolder folder("annotation-creation-ink");
    Tool tool(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(tool.edited.opened);
    ASSERT_TRUE(CreateNote(tool.context, {300, 300}));
    tool.manager.GetWrappers()[0]->SetSelected(true);

    const std::shared_ptr<Annotation> made = CreateInk(tool.context, ThreeStrokes(), 0x0000FFu, 2.0f);
    ASSERT_TRUE(made);
    EXPECT_TRUE(tool.edited.app.modified);
    EXPECT_TRUE(tool.edited.GetPage().IsModified());
    EXPECT_EQ(tool.edited.History().Count(), 2);
    // The drawing's wrapper is kept and selected: a press or a right press on a stroke finds it
    // without the page's annotations being wrapped again.
    ASSERT_EQ(tool.manager.GetWrappers().size(), 2u);
    GUIAnnotation* drawing = tool.manager.GetWrappers()[1].get();
    EXPECT_EQ(tool.manager.GetSelectedAnnotation(), drawing);
    EXPECT_EQ(tool.manager.HitTest({90, 150}, 0), drawing);
    const auto* ink = dynamic_cast<const InkAnnotation*>(made.get());
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->GetStrokes().size(), 3u);
    ASSERT_TRUE(ink->GetPopup());
    EXPECT_FALSE(ink->GetPopup()->IsOpen());

    const std::string listed = SavedMarkup(tool.edited, folder.Path() / "ink.pdf");
    EXPECT_NE(listed.find("1\tInk\t"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\t" + Login() + "\t"), std::string::npos) << listed;
    EditedDocument reread(folder.Path() / "ink.pdf");
    ASSERT_TRUE(reread.opened);
    std::vector<size_t> strokes;
    for (const auto& markup : reread.GetPage().GetAnnotationsManager().GetMarkupAnnotations())
        if (const auto* saved = dynamic_cast<const InkAnnotation*>(markup.get()))
            strokes.push_back(saved->GetStrokes().size());
    EXPECT_EQ(strokes, std::vector<size_t>{3});

    // Deleted as the drawing's menu and the Delete key delete it, and undone.
    const std::string before = VisibleMarkup(tool.edited.GetPage());
    ASSERT_TRUE(tool.manager.DeleteAnnotation(drawing));
    EXPECT_EQ(tool.manager.HitTest({90, 150}, 0), nullptr);
    tool.edited.History().Undo(&tool.edited.document);
    EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()), before);
    EXPECT_EQ(tool.manager.HitTest({90, 150}, 0), drawing) << "undone, the same wrapper is found again";

    // Nothing to draw, or no such page: nothing made, nothing recorded.
    Tool empty(BlankLetterPage(folder.Path()));
    EXPECT_FALSE(CreateInk(empty.context, {std::make_shared<std::vector<Point>>(), nullptr}, 0, 1.0f));
    empty.context.pageIndex = 4;
    EXPECT_FALSE(CreateInk(empty.context, ThreeStrokes(), 0, 1.0f));
    EXPECT_FALSE(empty.edited.app.modified);
    EXPECT_EQ(empty.edited.History().Count(), 0);
    EXPECT_TRUE(empty.manager.GetWrappers().empty());

    // Made on a fresh page, the drawing is one step of the history.
    Tool again(BlankLetterPage(folder.Path()));
    ExpectUndoRoundTrips(&again.edited.document,
                         [&]() -> std::unique_ptr<RollableAction> {
                             auto history = FreshHistory(again.edited);
                             EXPECT_TRUE(CreateInk(again.context, ThreeStrokes(), 0x00FF00u, 1.0f));
                             return std::make_unique<RecordedEdit>(std::move(history));
                         },
                         {{"visible markup", [&] { return VisibleMarkup(again.edited.GetPage()); }}});
}

// What the user puts on a page prints with it: every kind the tools make carries the Print flag
// (F bit 3, value 4) in the saved file, as qpdf reads it.
TEST(AnnotationCreation, EverythingTheToolsMakeIsPrinted)
{
    ScratchFolder folder("annotation-creation-print");
    Tool tool(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(tool.edited.opened);
    const Rectangle band = Rectangle::ConstructFromValues(100, 500, 200, 480);
    ASSERT_TRUE(CreateNote(tool.context, {100, 700}));
    ASSERT_TRUE(CreateStampInRect(tool.context, Rectangle::ConstructFromValues(300, 500, 400, 400), 0));
    ASSERT_TRUE(CreateStampAtPoint(tool.context, {300, 300}, 1));
    ASSERT_TRUE(CreateHighlight(tool.context, band, {Quadrangle(band)}, 0x00FFFF));
    ASSERT_TRUE(CreateInk(tool.context, ThreeStrokes(), 0x0000FFu, 1.0f));

    const std::string listed = SavedMarkup(tool.edited, folder.Path() / "printed.pdf", true);
    std::vector<std::string> subtypes;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        const std::string subtype = line.substr(2, line.find('\t', 2) - 2);
        subtypes.push_back(subtype);
        const int flags = std::stoi(line.substr(line.rfind('\t') + 1));
        EXPECT_EQ(flags & 4, 4) << line;
    }
    EXPECT_EQ(subtypes, (std::vector<std::string>{"Text", "Stamp", "Stamp", "Highlight", "Ink"})) << listed;
}

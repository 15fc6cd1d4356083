// The annotations the view's tools make, on a page built for the test: where they go, what name
// and author they carry, their popup opened, the flags set, the one undoable step; what a failing
// name, author or wrapper leaves behind; the saved file read back by qpdf.
#include "app/view/core/AnnotationCreation.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>

#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/UndoRoundTrip.h"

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

// What qpdf reads of the saved file's markup annotations.
std::string SavedMarkup(EditedDocument& edited, const std::filesystem::path& saved)
{
    EXPECT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult listed = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_markup.py", saved.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    return listed.output;
}

struct Tool
{
    explicit Tool(const std::filesystem::path& path) : edited(path)
    {
        context.makeAuthor = [] { return CUString::FromUtf8(Login()); };
    }
    EditedDocument edited;
    AnnotationWrappers manager;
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
    EXPECT_EQ(tool.manager.HitTest(&tool.edited.GetPage(), {118, 682}), tool.manager.GetWrappers()[0].get());
    EXPECT_EQ(tool.manager.HitTest(&tool.edited.GetPage(), {118.5f, 682}), nullptr);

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
            tool.context.makeWrapper = [](std::shared_ptr<Annotation>,
                                          BasePage*) -> std::unique_ptr<GUIAnnotation> {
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
    EXPECT_TRUE(tool.manager.DeleteSelected(&tool.edited.document, 0, &tool.edited.History()));
    EXPECT_EQ(tool.manager.GetWrappers().size(), 1u);
    EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()).find("98.000000 478"), std::string::npos);
    tool.edited.History().Undo(&tool.edited.document);
    EXPECT_EQ(VisibleMarkup(tool.edited.GetPage()), both);
}

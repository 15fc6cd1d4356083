// The links the view makes through the create-link dialog, on a page built for the test: a
// cancelled dialog leaves the page's links, its saved /Annots and the modified flags as they
// were; an accepted one adds the link with the dialog's choices as one undoable step; an edited
// link marks the page and the document modified only when the dialog is accepted.
#include "app/view/core/LinkCreation.h"

#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include <gtest/gtest.h>

#include <string>

#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/RecordingInteractionHost.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Answers the dialog as told; an accepted dialog sets the highlight mode it was given, as the
// dialog's choices would.
class AnsweringDialog final : public LinkDialogHost
{
public:
    explicit AnsweringDialog(bool accept) : m_accept(accept) {}
    bool RunLinkDialog(LinkAnnotation& link, bool newLink) override
    {
        shown.push_back(newLink ? "new" : "edit");
        if (m_accept)
            link.SetHighlightMode(2);
        return m_accept;
    }
    std::vector<std::string> shown;

private:
    bool m_accept;
};

// The page's /Annots of the file saved from the document, as qpdf reads them.
std::string SavedAnnots(EditedDocument& edited, const std::filesystem::path& saved)
{
    EXPECT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult listed = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py", saved.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::string rows;
    // Subtype and Rect of each entry; the object numbers are the writer's.
    for (size_t start = 0; start < listed.output.size();) {
        const size_t end = listed.output.find('\n', start);
        const std::string line = listed.output.substr(start, end - start);
        rows += line.substr(0, line.find('\t', line.find('\t', line.find('\t') + 1) + 1)) + "\n";
        start = end == std::string::npos ? listed.output.size() : end + 1;
    }
    return rows;
}

size_t VisibleLinks(Page& page)
{
    size_t count = 0;
    for (const auto& link : page.GetAnnotationsManager().GetLinkAnnotations())
        count += link->IsDeleted() ? 0 : 1;
    return count;
}

} // namespace

TEST(LinkCreation, ACancelledLinkChangesNothingAndAnAcceptedOneIsOneUndoableStep)
{
    const struct
    {
        const char* label;
        bool accept;
        bool undo;
        size_t links;
        const char* saved;
    } cases[] = {
        {"cancelled", false, false, 0, ""},
        {"accepted", true, false, 1, "1\tLink\t100.0 600.0 300.0 640.0\n"},
        {"accepted, then undone", true, true, 0, ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        ScratchFolder folder("link-creation");
        EditedDocument edited(BlankLetterPage(folder.Path()));
        ASSERT_TRUE(edited.opened);
        FakeWrapperHost view(edited.app);
        view.recordInDocument = true;
        Gui::GUILinkAnnotationManager links(view);
        AnnotationCreation context(edited.app, 0, links);
        AnsweringDialog dialog(one.accept);

        EXPECT_EQ(CreateLink(context, dialog, Rectangle::ConstructFromValues(100, 640, 300, 600)), 0);
        EXPECT_EQ(dialog.shown, std::vector<std::string>{"new"});
        EXPECT_EQ(VisibleLinks(edited.GetPage()), one.accept ? 1u : 0u);
        EXPECT_EQ(links.GetWrappers().size(), one.accept ? 1u : 0u);
        EXPECT_EQ(edited.app.modified, one.accept);
        EXPECT_EQ(edited.GetPage().IsModified(), one.accept);
        EXPECT_EQ(edited.History().Count(), one.accept ? 1 : 0);
        if (one.accept) {
            EXPECT_EQ(edited.GetPage().GetAnnotationsManager().GetLinkAnnotations()[0]->GetHighlightMode(),
                      2);
            // Undone, the link is gone from the page; redone, it is back.
            edited.History().Undo(&edited.document);
            EXPECT_EQ(VisibleLinks(edited.GetPage()), 0u);
            if (!one.undo) {
                edited.History().Redo(&edited.document);
                EXPECT_EQ(VisibleLinks(edited.GetPage()), 1u);
            }
        }
        EXPECT_EQ(VisibleLinks(edited.GetPage()), one.links);
        EXPECT_EQ(SavedAnnots(edited, folder.Path() / "saved.pdf"), one.saved);
    }
}

// One page with a link over (10, 10)-(60, 50).
std::filesystem::path LinkedPage(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [4 0 R] >>");
    pdf.SetObject(4, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 50] /Border [0 0 1] >>");
    const auto path = folder / "linked.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

TEST(LinkCreation, AnEditedLinkMarksThePageAndTheDocumentOnlyWhenAccepted)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        ScratchFolder folder("link-editing");
        EditedDocument edited(LinkedPage(folder.Path()));
        ASSERT_TRUE(edited.opened);
        Page& page = edited.GetPage();
        page.Load(edited.document.GetAcroForm());
        ASSERT_EQ(page.GetAnnotationsManager().GetLinkAnnotations().size(), 1u);
        ASSERT_FALSE(page.IsModified());
        FakeWrapperHost view(edited.app);
        Gui::GUILinkAnnotationManager links(view);
        AnnotationCreation context(edited.app, 0, links);
        LinkAnnotation& link = *page.GetAnnotationsManager().GetLinkAnnotations()[0];

        RecordingHost host;
        AnsweringDialog dialog(accept);
        EXPECT_EQ(EditLink(context, dialog, host, link), 0);
        EXPECT_EQ(dialog.shown, std::vector<std::string>{"edit"});
        EXPECT_EQ(edited.app.modified, accept);
        EXPECT_EQ(page.IsModified(), accept);
        EXPECT_EQ(host.log, accept ? std::vector<std::string>{"layout"} : std::vector<std::string>{});
        // The dialog changes the link itself: nothing is recorded for it.
        EXPECT_EQ(edited.History().Count(), 0);
    }
}

TEST(LinkCreation, NothingWithoutALoadedDocumentOrPage)
{
    ScratchFolder folder("link-nothing");
    EditedDocument edited(BlankLetterPage(folder.Path()));
    ASSERT_TRUE(edited.opened);
    FakeWrapperHost view(edited.app);
    Gui::GUILinkAnnotationManager links(view);
    AnsweringDialog dialog(true);
    AnnotationCreation noPage(edited.app, 3, links);
    EXPECT_EQ(CreateLink(noPage, dialog, Rectangle::ConstructFromValues(10, 50, 60, 10)), -1);
    edited.app.loaded = false;
    AnnotationCreation unloaded(edited.app, 0, links);
    EXPECT_EQ(CreateLink(unloaded, dialog, Rectangle::ConstructFromValues(10, 50, 60, 10)), -1);
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_FALSE(edited.app.modified);
}

// Every entry of the document view's context menus chosen on a page of two pictures and two
// lines of text: the right press selects what lies under the pointer, the chosen entry runs its
// command through the registry, and the document or the view changes as the entry's caption says.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/testing.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/view/DocumentView.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "tests/app/view/ShownPaper.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Two pictures at the bottom, two lines of text above them, empty space on the right.
const char* const kPage = "q 30 0 0 30 20 20 cm /Im1 Do Q q 30 0 0 30 60 20 cm /Im2 Do Q\n"
                          "BT /F1 10 Tf 1 0 0 1 20 170 Tm (Alpha) Tj ET\n"
                          "BT /F1 10 Tf 1 0 0 1 20 140 Tm (Beta) Tj ET\n";

constexpr Point kOnFirstPicture{35, 35};
constexpr Point kOnSecondPicture{75, 35};
constexpr Point kEmpty{150, 100};

// Cancels the create-link dialog; its check fails when the dialog never shows.
class LinkDialogCancelled : public wxExpectModalBase<Gui::CreateLinkDialog, LinkDialogCancelled>
{
protected:
    int OnInvoked(Gui::CreateLinkDialog*) const override { return wxID_CANCEL; }
};

fs::path MenuFile(const ScratchFolder& folder)
{
    return HeaderPagesPdf(folder / "menus.pdf", {kPage});
}

std::u16string ClipboardText()
{
    std::u16string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) {
            const std::wstring wide = data.GetText().ToStdWstring();
            for (const wchar_t character : wide)
                text.push_back(static_cast<char16_t>(character));
        }
        wxTheClipboard->Close();
    }
    return text;
}

size_t Occurrences(const std::u16string& text, const std::u16string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

class MenuPage
{
public:
    MenuPage() : m_folder("menu-entries"), m_paper(MenuFile(m_folder)) {}

    bool IsOpen() const { return m_paper.IsOpen(); }
    Gui::DocumentView& View() { return m_paper.View(); }
    Page& FirstPage() { return m_paper.FirstPage(); }
    std::vector<RasterImage*> Pictures() { return ElementsOf<RasterImage>(FirstPage(), kElementRasterImage); }
    std::u16string Text() { return m_paper.PageStart(200); }
    int32_t Blocks() { return GetTextBlocks(FirstPage()).Count(); }
    int32_t HeaderBlocks() { return View().GetDocument()->GetColontitleMng()->GetBlockCount(); }

    // A right press at the page point with the entry chosen from the menu shown (none for 0); the
    // control ids the menu offered.
    std::vector<uint32_t> Choose(const Point& at, uint32_t entry)
    {
        std::vector<uint32_t> offered;
        Gui::DocumentView::SetMenuChooser([&](const Gui::ContextMenu& menu) -> uint32_t {
            for (const Gui::MenuItem& item : menu.items)
                offered.push_back(item.controlId);
            return entry;
        });
        m_paper.Mouse(wxEVT_RIGHT_DOWN, m_paper.ClientOf(at));
        Gui::DocumentView::SetMenuChooser({});
        return offered;
    }

    // The word double-clicked, as a person selects it.
    void SelectWord(const std::u16string& word) { m_paper.Mouse(wxEVT_LEFT_DCLICK, m_paper.PointIn(word)); }
    // The caret's selection from the first word to the end of the second line: two blocks.
    void SelectBothLines()
    {
        CCaret& caret = m_paper.Caret();
        PageList& pages = View().GetDocument()->GetEngineDocument()->GetPageList();
        caret.SetPageList(&pages);
        caret.MoveTo(FindOnPage(pages, 0, u"Alpha"));
        caret.BeginSelecting();
        TextIterator end = FindOnPage(pages, 0, u"Beta");
        caret.MoveTo(end);
        caret.MoveWordRight();
        caret.EndSelecting();
        caret.MarkSelection(true);
    }
    Point OnWord(const std::u16string& word)
    {
        const Gui::ClientPoint at = m_paper.PointIn(word);
        return View().GetCore().ClientPointToPageByIndex(at, 0);
    }

private:
    ScratchFolder m_folder;
    ShownPaper m_paper;
};

} // namespace

// The entries that act at once: what each offered menu holds, then the change the chosen entry made
// and, where the view records it, the undo that takes it back.
TEST(ContextMenuEntries, EachEntryChangesTheDocumentOrTheViewAsItsCaptionSays)
{
    struct Case
    {
        const char* name;
        std::function<Point(MenuPage&)> select; // selects, and answers where to press
        uint32_t entry;
        std::function<void(MenuPage&)> expect;
        bool undone; // Undo brings the page back
    };
    // (Finding the word's point moves the caret: it comes before the selection.)
    const auto onAlpha = [](MenuPage& m) {
        const Point at = m.OnWord(u"Alpha");
        m.SelectWord(u"Alpha");
        return at;
    };
    const auto onFirstPicture = [](MenuPage&) { return kOnFirstPicture; };
    const Case cases[] = {
        {"text: Cut", onAlpha, 57635,
         [](MenuPage& m) {
             EXPECT_EQ(Occurrences(m.Text(), u"Alpha"), 0u);
             EXPECT_EQ(ClipboardText().substr(0, 5), u"Alpha");
         },
         true},
        {"text: Copy", onAlpha, 57634,
         [](MenuPage& m) {
             EXPECT_EQ(ClipboardText().substr(0, 5), u"Alpha");
             EXPECT_FALSE(m.View().GetDocument()->IsModified());
         },
         false},
        {"text: Copy as table", onAlpha, 2412,
         [](MenuPage& m) {
             EXPECT_NE(ClipboardText().find(u"Alpha"), std::u16string::npos);
             EXPECT_FALSE(m.View().GetDocument()->IsModified());
         },
         false},
        {"text: Merge",
         [](MenuPage& m) {
             const Point at = m.OnWord(u"Alpha");
             m.SelectBothLines();
             return at;
         },
         2584, [](MenuPage& m) { EXPECT_EQ(m.Blocks(), 1); }, false},
        {"text: Retain as Header", onAlpha, 2574, [](MenuPage& m) { EXPECT_EQ(m.HeaderBlocks(), 1); }, false},
        {"picture: Cut", onFirstPicture, 57635, [](MenuPage& m) { EXPECT_EQ(m.Pictures().size(), 1u); },
         true},
        {"picture: Copy original", onFirstPicture, 2402,
         [](MenuPage& m) {
             bool picture = false;
             if (wxTheClipboard->Open()) {
                 picture = wxTheClipboard->IsSupported(wxDF_BITMAP) || wxTheClipboard->IsSupported(wxDF_PNG);
                 wxTheClipboard->Close();
             }
             EXPECT_TRUE(picture);
             EXPECT_FALSE(m.View().GetDocument()->IsModified());
         },
         false},
        {"picture: Clip", onFirstPicture, 2570,
         [](MenuPage& m) { EXPECT_EQ(m.View().GetMode(), App::kModeClipping); }, false},
        {"picture: Bring to Front", onFirstPicture, 2405,
         [](MenuPage& m) {
             const auto pictures = m.Pictures();
             ASSERT_EQ(pictures.size(), 2u);
             // The picture pressed is drawn last now.
             EXPECT_GT(pictures[1]->GetBoundingRect().x1, 10.f);
             EXPECT_LT(pictures[1]->GetBoundingRect().x1, 30.f);
         },
         true},
        {"picture: Send to Back", [](MenuPage&) { return kOnSecondPicture; }, 2406,
         [](MenuPage& m) {
             const auto pictures = m.Pictures();
             ASSERT_EQ(pictures.size(), 2u);
             EXPECT_GT(pictures[0]->GetBoundingRect().x1, 50.f);
         },
         true},
        {"picture: Retain as Header", onFirstPicture, 2574,
         [](MenuPage& m) { EXPECT_EQ(m.HeaderBlocks(), 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPage m;
        if (!m.IsOpen())
            GTEST_SKIP() << "the program's window did not open";
        ASSERT_EQ(m.Pictures().size(), 2u);
        const std::u16string text = m.Text();
        const int32_t blocks = m.Blocks();
        const Point at = c.select(m);
        EXPECT_EQ(Occurrences(text, u"Alpha"), 1u);
        const std::vector<uint32_t> offered = m.Choose(at, c.entry);
        ASSERT_NE(std::find(offered.begin(), offered.end(), c.entry), offered.end()) << "not offered";
        c.expect(m);
        if (c.undone) {
            EXPECT_TRUE(m.View().GetDocument()->IsModified());
            EXPECT_TRUE(m.View().CanUndo());
            if (!m.View().CanUndo())
                continue;
            m.View().Undo();
            EXPECT_EQ(m.Text(), text);
            EXPECT_EQ(m.Blocks(), blocks);
            EXPECT_EQ(m.Pictures().size(), 2u);
        }
    }
}

// Paste at the pointer puts what Copy took where the right press was; the link entries of text and
// pictures show the create-link dialog, cancelled without a change.
TEST(ContextMenuEntries, PasteAtThePointerAndTheLinkEntries)
{
    MenuPage m;
    if (!m.IsOpen())
        GTEST_SKIP() << "the program's window did not open";
    m.Choose(kOnFirstPicture, 57634);
    EXPECT_EQ(m.Choose(kEmpty, 57637), std::vector<uint32_t>{57637});
    EXPECT_EQ(m.Pictures().size(), 3u);
    EXPECT_TRUE(m.View().GetDocument()->IsModified());
    m.View().Undo();
    EXPECT_EQ(m.Pictures().size(), 2u);

    m.View().GetDocument()->SetModifiedFlag(false);
    const Point alpha = m.OnWord(u"Alpha");
    wxTEST_DIALOG(m.Choose(kOnFirstPicture, 2414), LinkDialogCancelled());
    m.SelectWord(u"Alpha");
    wxTEST_DIALOG(m.Choose(alpha, 2415), LinkDialogCancelled());
    EXPECT_FALSE(m.View().GetDocument()->IsModified());
}

// The note, highlight and stamp entries: the popup opened by the first, the comment deleted by the
// second as an undoable step.
TEST(ContextMenuEntries, CommentEntriesOpenThePopupAndDelete)
{
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Annotation>(MenuPage&)> make;
        Point at;
        uint32_t popup;
        uint32_t remove;
    };
    const Case cases[] = {
        {"note",
         [](MenuPage& m) {
             return m.View().CreateNote(0, {150, 120});
         },
         {155, 115},
         2582,
         2583},
        {"stamp",
         [](MenuPage& m) {
             return m.View().CreateStampInRect(0, Rectangle::ConstructFromValues(120, 120, 190, 60));
         },
         {150, 90},
         2550,
         2551},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPage m;
        if (!m.IsOpen())
            GTEST_SKIP() << "the program's window did not open";
        const std::shared_ptr<Annotation> made = c.make(m);
        ASSERT_NE(made, nullptr);
        auto* markup = dynamic_cast<MarkupAnnotation*>(made.get());
        ASSERT_NE(markup, nullptr);
        ASSERT_NE(markup->GetPopup(), nullptr);
        const bool shown = markup->GetPopup()->IsOpen();
        EXPECT_EQ(m.Choose(c.at, c.popup), (std::vector<uint32_t>{c.popup, c.remove}));
        EXPECT_NE(markup->GetPopup()->IsOpen(), shown);
        m.Choose(c.at, c.remove);
        EXPECT_TRUE(made->IsDeleted());
        m.View().Undo();
        EXPECT_FALSE(made->IsDeleted());
    }

    // A highlight over the selected word adds its two entries to the text menu.
    MenuPage m;
    const Point alpha = m.OnWord(u"Alpha");
    m.SelectWord(u"Alpha");
    m.View().HighlightSelection();
    const auto markups = m.FirstPage().GetAnnotationsManager().GetMarkupAnnotations();
    ASSERT_EQ(markups.size(), 1u);
    ASSERT_NE(markups[0]->GetPopup(), nullptr);
    const bool shown = markups[0]->GetPopup()->IsOpen();
    const std::vector<uint32_t> offered = m.Choose(alpha, 2424);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), 2425u), 1);
    EXPECT_NE(markups[0]->GetPopup()->IsOpen(), shown);
    m.Choose(alpha, 2425);
    EXPECT_TRUE(markups[0]->IsDeleted());
}

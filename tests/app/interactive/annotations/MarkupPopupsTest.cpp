// The popups of markup annotations without a window: where a popup's Rect puts its window and how
// it is kept inside the view (tables of integer pixels), the screen rectangle stored back into the
// Rect, the caption's layout, and the pool of windows as the wrappers bind, free, record and undo
// them over recording windows.
#include "app/interactive/annotations/core/MarkupDialogStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"
#include "app/shell/core/UserIdentity.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "tests/app/interactive/annotations/AnnotationFixtures.h"

using namespace Zelk;
using namespace Zelk::Gui;
using ZelkTest::AnnotatedView;
using ZelkTest::FakePopupWindow;
using ZelkTest::FakeWrapperHost;
using ZelkTest::ScratchFolder;

namespace {

std::string Text(const WindowRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

bool Same(const WindowRect& a, const WindowRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A note at page (10 150 28 168) whose popup (120 120 180 190) the file saved open, and a
// highlight with Contents whose popup (100 10 160 50) is closed; pages of 200 by 200.
std::vector<std::vector<std::string>> NoteAndHighlight()
{
    return {{"<< /Type /Annot /Subtype /Text /Rect [10 150 28 168] /NM (note-1) /T (Ann) "
             "/M (D:20240102030405+00'00') /Contents (Hi) /C [1 0 0] /Popup 101 0 R >>",
             "<< /Type /Annot /Subtype /Popup /Rect [120 120 180 190] /Open true /Parent 100 0 R >>",
             "<< /Type /Annot /Subtype /Highlight /Rect [20 60 80 100] /NM (mark-1) /Contents (Marked) "
             "/QuadPoints [20 100 80 100 20 60 80 60] /Popup 103 0 R >>",
             "<< /Type /Annot /Subtype /Popup /Rect [100 10 160 50] /Parent 102 0 R >>"}};
}

struct PopupView
{
    explicit PopupView(const char* name) : folder(name), view(folder.Path(), NoteAndHighlight())
    {
        view.host.CreatePopups();
        for (GUIMarkupAnnotationsManager* manager : Managers()) {
            EXPECT_TRUE(manager->BuildWrappers());
            manager->UpdatePlacements();
        }
    }
    GUIMarkupAnnotation& Note() { return static_cast<GUIMarkupAnnotation&>(*notes.GetWrappers().at(0)); }
    GUIMarkupAnnotation& Highlight()
    {
        return static_cast<GUIMarkupAnnotation&>(*markups.GetWrappers().at(0));
    }
    FakeWrapperHost& Host() { return view.host; }
    std::vector<GUIMarkupAnnotationsManager*> Managers() { return {&notes, &markups}; }
    static FakePopupWindow* WindowOf(const GUIMarkupAnnotation& wrapper)
    {
        MarkupDialogStoreItem* item = wrapper.GetPopupItem();
        return item ? &FakeWrapperHost::WindowOf(*item->popup) : nullptr;
    }
    // As the view after an undo: the wrappers placed again.
    void PlaceAgain()
    {
        for (GUIMarkupAnnotationsManager* manager : Managers()) {
            manager->ResetWrappers(false);
            manager->UpdatePlacements();
        }
    }
    size_t FreeItems() const
    {
        size_t free = 0;
        for (const auto& item : view.host.popups.GetItems())
            free += item->free ? 1 : 0;
        return free;
    }

    ScratchFolder folder;
    AnnotatedView view;
    GUITextAnnotationsManager notes{view.host};
    GUITextMarkupAnnotationsManager markups{view.host};
};

} // namespace

TEST(MarkupPopups, APopupPastAnEdgeIsPushedMarginPixelsInsideOnlyWhenKeptInside)
{
    // A client area of 800 by 600 at screen (100, 50), margin 2.
    const WindowRect client{0, 0, 800, 600};
    const ClientPoint origin{100, 50};
    const struct
    {
        const char* label;
        WindowRect popup;
        bool keep;
        WindowRect screen;
        bool inside;
    } cases[] = {
        {"inside, untouched", {10, 20, 110, 80}, true, {110, 70, 210, 130}, true},
        {"past the right edge: ends 2 inside, same size",
         {750, 20, 850, 80},
         true,
         {798, 70, 898, 130},
         true},
        {"past the left edge: starts 2 inside", {-30, 20, 70, 80}, true, {102, 70, 202, 130}, true},
        {"past the bottom edge", {10, 580, 110, 640}, true, {110, 588, 210, 648}, true},
        {"past the top edge", {10, -5, 110, 55}, true, {110, 52, 210, 112}, true},
        {"wider than the view: clamped both ways", {-50, 20, 900, 80}, true, {102, 70, 898, 130}, true},
        {"not kept inside: unchanged and not inside", {750, 20, 850, 80}, false, {850, 70, 950, 130}, false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        const PopupScreenRect placed = ComputePopupRect(one.popup, client, origin, 2, one.keep);
        EXPECT_TRUE(Same(placed.screen, one.screen)) << Text(placed.screen);
        EXPECT_EQ(placed.inside, one.inside);
    }
    // Pushed back from the right, the left edge stays within the margin of the view's left.
    const PopupScreenRect pushed = ComputePopupRect({700, 20, 1200, 80}, {0, 0, 400, 600}, origin, 2, true);
    EXPECT_EQ(pushed.screen.right, 100 + 400 - 2);
    EXPECT_EQ(pushed.screen.left, 100 + 2);
}

TEST(MarkupPopups, AStoredScreenRectangleComesBackWhereItWas)
{
    const ClientPoint origin{37, 81};
    const WindowRect screen{237, 181, 337, 241};
    // Page space to view pixels: 100 % and 150 % on a page 800 points high, and turned a quarter.
    const struct
    {
        const char* label;
        Matrix toView;
    } cases[] = {
        {"zoom 100", Matrix(1, 0, 0, -1, 12, 800)},
        {"zoom 150", Matrix(1.5f, 0, 0, -1.5f, 12, 1200)},
        {"rotation 90", Matrix(0, 1.5f, 1.5f, 0, -20, 40)},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        const Rectangle onPage = PopupRectOnPage(one.toView, screen, origin);
        EXPECT_LE(onPage.x1, onPage.x2);
        EXPECT_LE(onPage.y1, onPage.y2);
        const PopupScreenRect back =
            ComputePopupRect(PopupRectInView(one.toView, onPage), {0, 0, 2000, 2000}, origin, 2, false);
        EXPECT_LE(std::abs(back.screen.left - screen.left), 1) << Text(back.screen);
        EXPECT_LE(std::abs(back.screen.top - screen.top), 1) << Text(back.screen);
        EXPECT_LE(std::abs(back.screen.right - screen.right), 1) << Text(back.screen);
        EXPECT_LE(std::abs(back.screen.bottom - screen.bottom), 1) << Text(back.screen);
    }
}

TEST(MarkupPopups, TheCaptionDropsTheDateWhenBothDoNotFit)
{
    // 100 pixels wide, margin 2: both fit below 100 - 4 - 20 = 76 pixels together.
    const CaptionLayout both = LayoutCaption(30, 40, 100, 2);
    EXPECT_TRUE(both.showDate);
    EXPECT_EQ(both.dateX, 100 - 108);
    EXPECT_FALSE(LayoutCaption(36, 40, 100, 2).showDate) << "76 is not below 76";
    EXPECT_FALSE(LayoutCaption(60, 80, 100, 2).showDate);
}

TEST(MarkupPopups, APopupSavedOpenGetsAWindowWhereItsRectMapsAndFollowsTheLayout)
{
    PopupView popups("popups-saved-open");
    FakeWrapperHost& host = popups.Host();
    ASSERT_EQ(host.popups.GetItems().size(), MarkupDialogStore::kInitialPopups);
    FakePopupWindow* window = PopupView::WindowOf(popups.Note());
    ASSERT_NE(window, nullptr);
    // Rect (120 120 180 190) on a page whose top is y 200: view (120, 10, 180, 80), then the origin.
    EXPECT_TRUE(Same(window->rect, {420, 210, 480, 280})) << Text(window->rect);
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(window->text, u"Hi");
    EXPECT_EQ(window->colour, 0x000000FFu) << "red, as 0x00BBGGRR";
    EXPECT_EQ(PopupView::WindowOf(popups.Highlight()), nullptr) << "closed: no window";
    EXPECT_EQ(popups.FreeItems(), 4u);
    const PopupCaption caption = host.popups.GetItems()[0]->popup->GetCaption();
    EXPECT_EQ(caption.title.Str(), u"Ann");
    EXPECT_EQ(caption.date, "2024.01.02 03:04");

    // Scrolled so that the Rect leaves the view: hidden, not moved inside; back: where it was.
    for (PagePlacement& placement : host.placements) {
        placement.pageRect.top -= 50;
        placement.pageRect.bottom -= 50;
    }
    popups.PlaceAgain();
    EXPECT_FALSE(window->shown);
    EXPECT_TRUE(host.popups.GetItems()[0]->popup->IsOutsideView());
    for (PagePlacement& placement : host.placements) {
        placement.pageRect.top += 50;
        placement.pageRect.bottom += 50;
    }
    popups.PlaceAgain();
    EXPECT_TRUE(window->shown);
    EXPECT_TRUE(Same(window->rect, {420, 210, 480, 280})) << Text(window->rect);

    // Its page leaves the layout: the window is given back; it comes back bound again.
    host.LayOut({});
    popups.notes.BuildWrappers();
    popups.notes.UpdatePlacements();
    EXPECT_EQ(PopupView::WindowOf(popups.Note()), nullptr);
    EXPECT_FALSE(window->shown);
    EXPECT_EQ(popups.FreeItems(), 5u);
    host.LayOut({0});
    popups.notes.BuildWrappers();
    popups.notes.UpdatePlacements();
    ASSERT_NE(PopupView::WindowOf(popups.Note()), nullptr);
    EXPECT_TRUE(PopupView::WindowOf(popups.Note())->shown);

    // Hidden while popups are not shown (another window is active) and while comments are hidden.
    popups.notes.SetPopupsShown(false);
    EXPECT_FALSE(PopupView::WindowOf(popups.Note())->shown);
    popups.notes.SetPopupsShown(true);
    EXPECT_TRUE(PopupView::WindowOf(popups.Note())->shown);
    host.commentsHidden = true;
    popups.PlaceAgain();
    EXPECT_FALSE(PopupView::WindowOf(popups.Note())->shown);
}

TEST(MarkupPopups, OpeningAndClosingAreStepsOfTheRecordAndUndoRebindsOrHidesTheWindow)
{
    PopupView popups("popups-toggle");
    FakeWrapperHost& host = popups.Host();
    Document& document = *popups.view.edited.app.engineDocument;
    GUIMarkupAnnotation& highlight = popups.Highlight();
    PopupAnnotation& popup = *highlight.GetPopup();

    // Double-clicked (OpenPopup on a closed popup): opened, bound, one step, the view repainted.
    const int32_t repaints = host.invalidated;
    highlight.OpenPopup();
    EXPECT_TRUE(popup.IsOpen());
    ASSERT_NE(PopupView::WindowOf(highlight), nullptr);
    EXPECT_TRUE(PopupView::WindowOf(highlight)->shown);
    EXPECT_EQ(PopupView::WindowOf(highlight)->text, u"Marked");
    EXPECT_EQ(PopupView::WindowOf(highlight)->colour, kDefaultPopupColor) << "no C";
    EXPECT_EQ(host.record.Count(), 1);
    EXPECT_GT(host.invalidated, repaints);
    EXPECT_TRUE(popups.view.edited.app.modified);
    // Open already: its window comes forward, nothing recorded.
    highlight.OpenPopup();
    EXPECT_EQ(PopupView::WindowOf(highlight)->raised, 1);
    EXPECT_EQ(host.record.Count(), 1);

    // Undone: closed, and the window hides and goes back at the next placement.
    FakePopupWindow* window = PopupView::WindowOf(highlight);
    host.record.Undo(&document);
    EXPECT_FALSE(popup.IsOpen());
    popups.PlaceAgain();
    EXPECT_EQ(PopupView::WindowOf(highlight), nullptr);
    EXPECT_FALSE(window->shown);
    // Redone: bound again.
    host.record.Redo(&document);
    popups.PlaceAgain();
    ASSERT_NE(PopupView::WindowOf(highlight), nullptr);
    EXPECT_TRUE(PopupView::WindowOf(highlight)->shown);

    // Closed by its close button: a step, the window hidden and free.
    popups.view.host.popups.GetItems()[1]->popup->OnClose();
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(host.record.Count(), 2);
    EXPECT_EQ(PopupView::WindowOf(highlight), nullptr);
    EXPECT_EQ(popups.FreeItems(), 4u);

    // A popup open without a window closes without a step.
    GUIMarkupAnnotation& note = popups.Note();
    note.ReleasePopup();
    note.SetPopupOpen(false);
    EXPECT_FALSE(note.GetPopup()->IsOpen());
    EXPECT_EQ(host.record.Count(), 2);
}

TEST(MarkupPopups, ASixthPopupMakesASixthWindowAndDeletedAnnotationsGetNone)
{
    ScratchFolder folder("popups-pool");
    std::vector<std::string> annots;
    for (int i = 0; i < 7; ++i) {
        const int popup = 101 + 2 * i;
        annots.push_back("<< /Type /Annot /Subtype /Text /Rect [" + std::to_string(10 + 20 * i) + " 10 " +
                         std::to_string(28 + 20 * i) + " 28] /Popup " + std::to_string(popup) + " 0 R >>");
        annots.push_back("<< /Type /Annot /Subtype /Popup /Rect [10 100 60 150] /Parent " +
                         std::to_string(popup - 1) + " 0 R >>");
    }
    AnnotatedView view(folder.Path(), {annots});
    view.host.CreatePopups();
    GUITextAnnotationsManager notes(view.host);
    ASSERT_TRUE(notes.BuildWrappers());
    ASSERT_EQ(notes.GetWrappers().size(), 7u);
    const auto wrapper = [&](size_t i) {
        return static_cast<GUIMarkupAnnotation*>(notes.GetWrappers()[i].get());
    };
    for (size_t i = 0; i < 6; ++i)
        wrapper(i)->TogglePopup();
    EXPECT_EQ(view.host.popups.GetItems().size(), 6u);
    EXPECT_NE(wrapper(5)->GetPopupItem(), nullptr);
    wrapper(2)->TogglePopup();
    EXPECT_EQ(view.host.popups.GetItems().size(), 6u);
    EXPECT_TRUE(view.host.popups.GetItems()[2]->free);
    // The next one reuses the freed item: the pool does not grow, and it never shrinks.
    wrapper(6)->TogglePopup();
    EXPECT_EQ(wrapper(6)->GetPopupItem(), view.host.popups.GetItems()[2].get());
    wrapper(6)->TogglePopup();
    EXPECT_EQ(view.host.popups.GetItems().size(), 6u);
    EXPECT_TRUE(notes.DeleteAnnotation(wrapper(6)));
    wrapper(6)->TogglePopup();
    EXPECT_TRUE(wrapper(6)->GetPopup()->IsOpen());
    EXPECT_EQ(wrapper(6)->GetPopupItem(), nullptr) << "deleted: no window";
    // Deleting one whose window shows gives the window back, hidden.
    FakePopupWindow& shown = FakeWrapperHost::WindowOf(*wrapper(0)->GetPopupItem()->popup);
    EXPECT_TRUE(notes.DeleteAnnotation(wrapper(0)));
    EXPECT_EQ(wrapper(0)->GetPopupItem(), nullptr);
    EXPECT_FALSE(shown.shown);
    EXPECT_EQ(view.host.popups.GetItems().size(), 6u);
}

TEST(MarkupPopups, TypingStoresTheTextAtOnceWithTheDateAndTheUser)
{
    PopupView popups("popups-text");
    MarkupPopup& popup = *popups.Note().GetPopupItem()->popup;
    auto& markup = *popups.Note().GetMarkupAnnotation();
    const std::string before = markup.GetModificationDate()->ToPDFString().Str();
    popups.view.edited.app.modified = false;

    popup.OnTextChanged(u"abc");
    EXPECT_EQ(markup.GetContents().Str(), u"abc");
    EXPECT_EQ(markup.GetTitle().Str(), App::GetCurrentUserName().Str());
    EXPECT_GT(markup.GetModificationDate()->ToPDFString().Str(), before);
    EXPECT_TRUE(popups.view.edited.app.modified);
    EXPECT_TRUE(popups.Note().GetPage()->IsModified());
    EXPECT_EQ(popups.Host().record.Count(), 0) << "text edits are no steps";

    // The same text again changes nothing.
    popups.view.edited.app.modified = false;
    popup.OnTextChanged(u"abc");
    EXPECT_FALSE(popups.view.edited.app.modified);
}

TEST(MarkupPopups, DraggingPastTheRightEdgeStaysInsideAndUndoesInOneStep)
{
    PopupView popups("popups-drag");
    FakeWrapperHost& host = popups.Host();
    host.client = {0, 0, 300, 400};
    GUIMarkupAnnotation& note = popups.Note();
    MarkupPopup& popup = *note.GetPopupItem()->popup;
    FakePopupWindow& window = FakeWrapperHost::WindowOf(popup);
    const Rectangle start = note.GetPopup()->GetRect();

    ASSERT_TRUE(popup.BeginMove());
    EXPECT_TRUE(note.IsSelected()) << "a dragged popup selects its annotation";
    popup.MoveTo({500, 230, 560, 300});
    popup.MoveTo({700, 230, 760, 300});
    popup.EndMove();
    // The view's right edge is at screen 600: the window ends 2 pixels inside, the Rect with it.
    EXPECT_TRUE(Same(window.rect, {538, 230, 598, 300})) << Text(window.rect);
    EXPECT_TRUE(window.shown);
    const Rectangle moved = note.GetPopup()->GetRect();
    EXPECT_FLOAT_EQ(moved.x2, 298.0f);
    EXPECT_FLOAT_EQ(moved.x1, 238.0f);
    ASSERT_EQ(host.record.Count(), 1);

    host.record.Undo(popups.view.edited.app.engineDocument);
    EXPECT_TRUE(note.GetPopup()->GetRect() == start);
    popups.PlaceAgain();
    EXPECT_TRUE(Same(window.rect, {420, 210, 480, 280})) << Text(window.rect);

    // A press without moving records nothing; sizing stores the Rect without a step.
    ASSERT_TRUE(popup.BeginMove());
    popup.EndMove();
    ASSERT_TRUE(popup.BeginResize());
    popup.ResizeTo({420, 210, 500, 300});
    popup.EndMove();
    EXPECT_EQ(host.record.Count(), 1);
    EXPECT_FLOAT_EQ(note.GetPopup()->GetRect().x2, 200.0f);

    // Refused changes: told, no drag, the text read-only.
    host.annotationsAllowed = false;
    EXPECT_FALSE(popup.BeginMove());
    EXPECT_EQ(host.refusalsTold, 1);
    popup.OnClose();
    EXPECT_TRUE(note.GetPopup()->IsOpen()) << "the close button does nothing either";
    popup.AttachAnnotation(note);
    EXPECT_TRUE(window.readOnly);
}

TEST(MarkupPopups, ActivationSelectsAndATextMarkupIsSelectedByHover)
{
    PopupView popups("popups-activate");
    GUIMarkupAnnotation& note = popups.Note();
    MarkupPopup& popup = *note.GetPopupItem()->popup;
    popup.OnActivate(true);
    EXPECT_TRUE(note.IsSelected());
    EXPECT_FALSE(FakeWrapperHost::WindowOf(popup).translucent);
    popup.OnActivate(false);
    EXPECT_FALSE(note.IsSelected());
    EXPECT_TRUE(FakeWrapperHost::WindowOf(popup).translucent);
    popup.OnPointerOver();
    EXPECT_FALSE(note.IsSelected()) << "only a text markup is selected by hovering";

    GUIMarkupAnnotation& highlight = popups.Highlight();
    highlight.TogglePopup();
    MarkupPopup& marked = *highlight.GetPopupItem()->popup;
    marked.OnPointerOver();
    EXPECT_TRUE(highlight.IsSelected());
    highlight.SetSelected(false);
    marked.OnPointerOver();
    EXPECT_FALSE(highlight.IsSelected()) << "once while the pointer stays";
    marked.OnPointerLeft();
    marked.OnPointerOver();
    EXPECT_TRUE(highlight.IsSelected());
}

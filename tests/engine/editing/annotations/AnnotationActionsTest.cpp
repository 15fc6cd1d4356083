// The annotation actions through the shared undo round trip: each switches its annotation between
// the state before and after the edit, and says where the view should go.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFDate.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using ZelkTest::AnnotatedFile;

namespace {

// The corners are given top-left first, so y runs from 700 down to 650. The engine orders them on
// loading, which is why tests below read the rectangle as 100 650 300 700, with its centre at
// (200, 675).
const char* const kNote = "<< /Type /Annot /Subtype /Text /Rect [100 700 300 650] /Popup 6 0 R >>";
const char* const kPopup = "<< /Type /Annot /Subtype /Popup /Rect [10 20 110 120] /Parent 5 0 R >>";
const char* const kLink = "<< /Type /Annot /Subtype /Link /Rect [10 10 20 20] >>";

// One page of 800 by 800 with a note (object 5), the popup it owns (6) and a link (7). The numbers
// matter: SavedArray takes any reference above 7 for an object made during the test.
struct NotePage
{
    NotePage() : file({{5, kNote}, {6, kPopup}, {7, kLink}}, "[5 0 R 6 0 R 7 0 R]", "[0 0 800 800]")
    {
        EXPECT_TRUE(file.opened);
        store = &file.document.GetPage(0)->GetAnnotationsManager();
        // The popup is not counted as a markup annotation of its own: it is reached through its
        // note. Note() relies on this single entry when it takes index 0.
        EXPECT_EQ(store->GetMarkupAnnotations().size(), 1u);
    }
    MarkupAnnotation& Note() { return *store->GetMarkupAnnotations()[0]; }
    // The references the page's /Annots lists after a save, by object number; new ones as "new".
    std::string SavedArray()
    {
        // Each call really saves the annotations, so it also gives new ones their object numbers
        // and clears modified flags. Calling it is a step of the test, not just a look at the
        // state.
        const std::unique_ptr<PDFObject> saved = store->SaveAnnotations(file.document.GetFile());
        PDFObjectArray* array = file.Saved(saved);
        if (!array)
            return "no array";
        std::string text;
        for (const auto& element : *array) {
            const auto* reference = ObjectCast<PDFObjectReference>(element.get());
            // An element that is not a reference counts as 0 and shows up as "0" in the text, so a
            // directly written annotation would fail the comparison. Untouched, the page gives "6
            // 5 7": the popup before its note, then the link.
            const uint32_t number = reference ? reference->GetObjectNumber() : 0;
            text += (text.empty() ? "" : " ") + (number <= 7 ? std::to_string(number) : std::string("new"));
        }
        return text;
    }

    AnnotatedFile file;
    // Lent by the page inside file, so it is usable only while this NotePage lives.
    AnnotationsManager* store = nullptr;
};

// One character for each annotation, "D" when deleted and "-" when shown, markup annotations first
// and links after them. A NotePage starts as "--" and reads "-D" once its link is deleted.
std::string Flags(const AnnotationsManager& store)
{
    std::string text;
    for (const auto& markup : store.GetMarkupAnnotations())
        text += markup->IsDeleted() ? "D" : "-";
    for (const auto& link : store.GetLinkAnnotations())
        text += link->IsDeleted() ? "D" : "-";
    return text;
}

// The corners in the order x1 y1 x2 y2, with " modified" added when the annotation would be
// rewritten, as in "400 60 420 100 modified". One comparison can then check both the place and the
// flag.
std::string RectText(const Annotation& annotation)
{
    const Rectangle& r = annotation.GetRect();
    return ZelkTest::ShortNumber(r.x1) + " " + ZelkTest::ShortNumber(r.y1) + " " +
           ZelkTest::ShortNumber(r.x2) + " " + ZelkTest::ShortNumber(r.y2) +
           (annotation.IsModified() ? " modified" : "");
}

// An action reports the page and the middle of the annotation's rectangle, which is where the view
// should go after the undo or redo.
void ExpectCentre(const ActionLocation& location, int32_t page, float x, float y)
{
    EXPECT_EQ(location.page, page);
    EXPECT_FLOAT_EQ(location.point.x, x);
    EXPECT_FLOAT_EQ(location.point.y, y);
}

} // namespace

TEST(AnnotationActions, AddIsUndoneByHidingTheAnnotation)
{
    NotePage page;
    Document& document = page.file.document;
    const auto locations = ZelkTest::ExpectUndoRoundTrips(
        &document,
        [&]() -> std::unique_ptr<RollableAction> {
            // As the note tool adds a note: made live, added, then recorded.
            auto note = std::make_shared<TextAnnotation>(
                Rectangle::ConstructFromValues(100.0f, 700.0f, 300.0f, 650.0f), CUString(u"added"),
                CUString(), PDFDate(), CUString(u"me"), document, document.GetPredefinedAppStreams());
            // The action takes a reference, so the note must outlive it. The store shares
            // ownership and keeps the note even while it is hidden.
            Annotation& added = *note;
            page.store->AddMarkupAnnotation(note);
            return std::make_unique<CAdd_Annotation_Action>(false, 0, added);
        },
        {{"markup annotations shown", [&] {
              // The page's link is counted along with the notes, so the first addition takes the
              // number from 2 to 3.
              const std::string flags = Flags(*page.store);
              return std::to_string(std::count(flags.begin(), flags.end(), '-'));
          }}});
    // The centre of Rect (100, 700, 300, 650).
    ExpectCentre(locations.afterUndo, 0, 200.0f, 675.0f);
    // Undoing an addition only hides the note and does not move it, so both directions point at
    // the same centre.
    ExpectCentre(locations.afterRedo, 0, 200.0f, 675.0f);
    // The page's own note and two added ones: the round trip makes its edit twice, and an undone
    // note stays in the list with its deleted flag set.
    EXPECT_EQ(page.store->GetMarkupAnnotations().size(), 3u);

    // Undone, the added note is written nowhere; done again, it is listed after the page's own.
    page.store->GetMarkupAnnotations()[2]->SetDeleted(true);
    // The note at index 1 is already hidden by the round trip, so with index 2 hidden as well only
    // the page's own three objects are listed.
    EXPECT_EQ(page.SavedArray(), "6 5 7");
    CAdd_Annotation_Action(false, 0, *page.store->GetMarkupAnnotations()[2]).Do(&document);
    EXPECT_EQ(page.SavedArray(), "6 5 new new 7");
}

TEST(AnnotationActions, DeleteIsUndoneByShowingTheAnnotation)
{
    NotePage page;
    Document& document = page.file.document;
    // The reference stays valid through the whole test because deleting through the store only
    // flags the link and leaves the object in the list.
    LinkAnnotation& link = *page.store->GetLinkAnnotations()[0];
    const auto locations =
        ZelkTest::ExpectUndoRoundTrips(&document,
                                       [&]() -> std::unique_ptr<RollableAction> {
                                           // As the annotation manager deletes: recorded, then deleted
                                           // through the store.
                                           auto action =
                                               std::make_unique<CDelete_Annotation_Action>(false, 0, link);
                                           page.store->DeleteLinkAnnotation(&link);
                                           return action;
                                       },
                                       {{"deleted flags", [&] { return Flags(*page.store); }}});
    // The middle of Rect (10, 10, 20, 20), the same both ways since the link never moves.
    ExpectCentre(locations.afterUndo, 0, 15.0f, 15.0f);
    ExpectCentre(locations.afterRedo, 0, 15.0f, 15.0f);
    // The round trip ends with the edit done, so link 7 is missing here while the note and its
    // popup stay.
    EXPECT_EQ(page.SavedArray(), "6 5");
    // Deleted and brought back, the link is written again.
    CDelete_Annotation_Action(false, 0, link).Undo(&document);
    // The link comes back under its own number 7, not as a new object.
    EXPECT_EQ(page.SavedArray(), "6 5 7");
}

TEST(AnnotationActions, PopupOpensAndClosesAndMarksItselfModified)
{
    NotePage page;
    Document& document = page.file.document;
    PopupAnnotation& popup = *page.Note().GetPopup();
    const auto locations = ZelkTest::ExpectUndoRoundTrips(
        &document,
        [&]() -> std::unique_ptr<RollableAction> {
            const bool before = popup.IsOpen();
            popup.SetOpen(!before);
            // The popup is already switched when the action is made, so the action is handed the
            // earlier state. Undo and redo then exchange the stored state with the popup's.
            return std::make_unique<COpen_Popup_Annotation_Action>(false, 0, popup, before);
        },
        {{"open", [&] { return std::string(popup.IsOpen() ? "open" : "closed"); }}});
    // The middle of the popup's own Rect (10, 20, 110, 120), not that of the note it belongs to.
    ExpectCentre(locations.afterUndo, 0, 60.0f, 70.0f);
    ExpectCentre(locations.afterRedo, 0, 60.0f, 70.0f);
    EXPECT_TRUE(popup.IsModified());
    // Rewritten over its own object on the next save, open.
    page.store->SaveAnnotations(document.GetFile());
    const auto written = page.file.Dictionary(6);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(ZelkTest::Written(*written->Get("Open")), "true");

    // Recorded with the state the popup has: nothing changes either way.
    COpen_Popup_Annotation_Action same(false, 0, popup, popup.IsOpen());
    same.Undo(&document);
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_FALSE(popup.IsModified());
    same.Do(&document);
    EXPECT_FALSE(popup.IsModified());
}

TEST(AnnotationActions, MoveSwitchesTheRectangle)
{
    NotePage page;
    Document& document = page.file.document;
    MarkupAnnotation& note = page.Note();
    // Again the larger y comes first; ordered, this is (400, 60, 420, 100) with its centre at
    // (410, 80).
    const Rectangle moved = Rectangle::ConstructFromValues(400.0f, 100.0f, 420.0f, 60.0f);
    const auto locations = ZelkTest::ExpectUndoRoundTrips(
        &document,
        [&]() -> std::unique_ptr<RollableAction> {
            // A copy taken before SetRect, since the action needs the old rectangle after the note
            // has the new one. The probe below cuts off " modified", because undoing restores the
            // place but not that flag.
            const Rectangle before = note.GetRect();
            note.SetRect(moved);
            return std::make_unique<CMove_Annotation_Action>(false, 0, note, before);
        },
        {{"rect", [&] { return RectText(note).substr(0, RectText(note).find(" modified")); }}});
    // Loaded ordered: (100, 650, 300, 700).
    ExpectCentre(locations.afterUndo, 0, 200.0f, 675.0f);
    ExpectCentre(locations.afterRedo, 0, 410.0f, 80.0f);

    // Equal rectangles: no change, not even the modified flag, and still a place to show.
    page.store->SaveAnnotations(document.GetFile());
    // The save must have cleared the flag first, or the check below could not tell whether the
    // action set it again.
    ASSERT_FALSE(note.IsModified());
    CMove_Annotation_Action still(false, 0, note, note.GetRect());
    still.Undo(&document);
    still.Do(&document);
    EXPECT_EQ(RectText(note), "400 60 420 100");
    ExpectCentre(still.GetLocationAfterUndo(), 0, 410.0f, 80.0f);
}

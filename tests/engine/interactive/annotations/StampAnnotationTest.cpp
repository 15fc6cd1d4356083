/*
 * Tests stamps from their index outwards: the index decides the name, the colour, the artwork's
 * box and the form shown, and a Name in a file is turned back into an index. The first test pins
 * that table, and the later ones build on its order, so 0 is Approved, 12 is Draft and 17 is Void.
 * Artwork comes from the manager held by each file's document and is compared by identity, so
 * stamp and manager must belong to the same document. The last test saves through the engine and
 * has qpdf read the result, a check independent of the engine's own reader.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/engine/interactive/annotations/PathAppearanceFixtures.h"
#include "tests/support/FileChecks.h"

// Stamps: the 18 standard names with their boxes and colours, a new stamp placed at a point with
// its popup and built-in artwork, what a loaded stamp reads (Subtype, Name) and shows, and a
// non-standard Name kept when the stamp is rewritten.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Takes the bytes from the lowest up as red, green and blue: 0x007EFF gives "255 126 0", the
// orange below. Bits above the third byte are dropped.
std::string Colour(uint32_t packed)
{
    return std::to_string(packed & 0xFF) + " " + std::to_string((packed >> 8) & 0xFF) + " " +
           std::to_string((packed >> 16) & 0xFF);
}

} // namespace

TEST(StampAnnotation, TheStandardNamesHaveTheirBoxesAndColours)
{
    const std::string green = "112 159 131", orange = "255 126 0", blue = "108 140 199";
    // A row's position is the stamp's index, so reordering rows breaks the test even when every
    // name, width and colour is right.
    const struct
    {
        const char* name;
        float width;
        std::string colour;
    } table[] = {{"Approved", 182, green},
                 {"Experimental", 232, blue},
                 {"NotApproved", 232, orange},
                 {"AsIs", 142, blue},
                 {"Expired", 142, orange},
                 {"NotForPublicRelease", 322, blue},
                 {"Confidential", 232, blue},
                 {"Final", 142, blue},
                 {"Sold", 142, blue},
                 {"Departmental", 232, blue},
                 {"ForComment", 232, blue},
                 {"TopSecret", 232, orange},
                 {"Draft", 142, blue},
                 {"ForPublicRelease", 322, blue},
                 {"Completed", 182, green},
                 {"InformationOnly", 322, blue},
                 {"PreliminaryResults", 322, blue},
                 {"Void", 142, orange}};
    // Has to stop the test on a mismatch: the loop runs to kStampCount and would read past the
    // table if it were shorter.
    ASSERT_EQ(std::size(table), static_cast<size_t>(StampAnnotation::kStampCount));
    for (int32_t index = 0; index < StampAnnotation::kStampCount; ++index) {
        SCOPED_TRACE(table[index].name);
        EXPECT_STREQ(StampAnnotation::GetStampName(index), table[index].name);
        EXPECT_EQ(StampAnnotation::FindStampIndex(CAString(table[index].name)), index);
        EXPECT_EQ(Colour(StampAnnotation::GetStampColor(index)), table[index].colour);
        const Rectangle box = PredefinedAppStreamsMan::GetStampStreamBBox(index);
        // Only the width varies; every box starts at the origin and is 52 high, so Approved gives
        // "0 0 182 52".
        EXPECT_EQ(BoxText(box), "0 0 " + ShortNumber(table[index].width) + " 52");
    }
    // Names are spelled exactly; any other name, and any other index, is no stamp (coloured blue).
    for (const char* other : {"approved", "Approved ", "", "Unknown"})
        EXPECT_EQ(StampAnnotation::FindStampIndex(CAString(other)), StampAnnotation::kNoStamp) << other;
    EXPECT_EQ(StampAnnotation::GetStampName(-1), nullptr);
    // The last valid index is 17, so 18 is the first one past the end.
    EXPECT_EQ(StampAnnotation::GetStampName(18), nullptr);
    EXPECT_EQ(Colour(StampAnnotation::GetStampColor(-1)), blue);
}

// At a point, the artwork's box hangs below and right of it; the popup opens beside; the stamp
// shows the manager's shared form. In a rectangle, the rectangle is the stamp's.
TEST(StampAnnotation, ANewStampIsPlacedWithItsPopupArtworkAndSubject)
{
    AnnotatedFile file({}, "[]", "[0 0 600 800]");
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& predefined = file.document.GetPredefinedAppStreams();
    // With a point, y is the top edge: Approved at (100, 700) is 182 by 52, hence 100 648 282 700.
    // The popup is 180 by 120, starting 50 right of the stamp's right edge and 50 below its
    // bottom: 282 + 50 = 332 and 648 - 50 = 598. It isn't kept within the page, as the last two
    // rows show with a bottom of -150. Colours are the packed bytes over 255, so 112 becomes
    // 0.439216.
    const struct
    {
        int32_t index;
        bool atPoint;
        std::string rect;
        std::string popup;
        std::string colour;
        std::string subject;
    } cases[] = {
        {0, true, "100 648 282 700", "332 478 512 598", "0.439216 0.623529 0.513726", "Approved"},
        {7, true, "100 648 242 700", "292 478 472 598", "0.423529 0.54902 0.780392", "Final"},
        {17, false, "10 20 110 40", "160 -150 340 -30", "1 0.494118 0", "Void"},
        {-1, false, "10 20 110 40", "160 -150 340 -30", "0.423529 0.54902 0.780392", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const CUString contents(u"ok"), name(u"n-1"), author(u"me");
        // The rectangle is given as left, top, right, bottom, while BoxText prints the lower y
        // first, so 10, 40, 110, 20 reads back as "10 20 110 40".
        const auto made =
            c.atPoint
                ? std::make_unique<StampAnnotation>(Point{100, 700}, contents, name, author, file.document,
                                                    c.index, predefined)
                : std::make_unique<StampAnnotation>(Rectangle::ConstructFromValues(10, 40, 110, 20), contents,
                                                    name, author, file.document, c.index, predefined);
        const StampAnnotation& stamp = *made;
        EXPECT_EQ(stamp.GetStampIndex(), c.index);
        EXPECT_TRUE(stamp.IsModified());
        EXPECT_EQ(BoxText(stamp.GetRect()), c.rect);
        EXPECT_EQ(BoxText(stamp.GetPopup()->GetRect()), c.popup);
        std::string colour, popupColour;
        for (float component : stamp.GetColor()->GetComponents())
            colour += (colour.empty() ? "" : " ") + ShortNumber(component);
        // The popup takes the stamp's colour, so both texts are held against the same expected
        // value.
        for (float component : stamp.GetPopup()->GetColor()->GetComponents())
            popupColour += (popupColour.empty() ? "" : " ") + ShortNumber(component);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(popupColour, c.colour);
        EXPECT_EQ(stamp.GetSubject().ToUtf8(), c.subject);
        EXPECT_EQ(stamp.GetContents().ToUtf8(), "ok");
        EXPECT_EQ(stamp.GetName().ToUtf8(), "n-1");
        EXPECT_EQ(stamp.GetTitle().ToUtf8(), "me");
        EXPECT_NE(stamp.GetModificationDate(), nullptr);
        EXPECT_EQ(stamp.GetAppearanceStream(), predefined.GetStampForm(c.index));
        EXPECT_EQ(stamp.GetAppearances().GetDefaultNormal(), predefined.GetStampForm(c.index));
    }
}

// Subtype must be Stamp when it is a name; Name chooses the artwork shown when the file gives no
// appearance of its own; a Name of no standard stamp shows nothing built in.
TEST(StampAnnotation, ALoadedStampShowsItsOwnAppearanceOrItsNamesArtwork)
{
    const struct
    {
        const char* name;
        std::string entries;
        bool loads;
        int32_t index;
        int shown; // -1 none, 0 the file's form, else the built-in artwork of index
    } cases[] = {
        {"Draft without AP", "/Subtype /Stamp /Name /Draft", true, 12, 1},
        {"Draft with AP", "/Subtype /Stamp /Name /Draft /AP << /N 10 0 R >>", true, 12, 0},
        {"no Name", "/Subtype /Stamp", true, -1, -1},
        {"a name of its own", "/Subtype /Stamp /Name /MyOwn", true, -1, -1},
        {"Name of another kind", "/Subtype /Stamp /Name (Draft)", true, -1, -1},
        {"Subtype by reference", "/Subtype 30 0 R /Name /Void", true, 17, 1},
        {"Subtype of another kind", "/Subtype (Stamp) /Name /Void", true, 17, 1},
        {"another Subtype", "/Subtype /Square /Name /Void", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 10 serves only the row with an AP and object 30 only the row whose Subtype is a
        // reference; the other rows leave them unused.
        AnnotatedFile file({{10, kEmptyForm}, {20, "<< /Rect [0 0 50 20] " + c.entries + " >>"}, {30, "/Stamp"}});
        ASSERT_TRUE(file.opened);
        PredefinedAppStreamsMan& predefined = file.document.GetPredefinedAppStreams();
        StampAnnotation stamp(file.document, predefined);
        EXPECT_EQ(stamp.Load(*file.Dictionary(20), nullptr), c.loads);
        // A refused load ends the row here, so the index and shown values of the Square row are
        // never compared.
        if (!c.loads)
            continue;
        // Taking built-in artwork while loading must not count as a change, or merely opening a
        // file would cause its stamps to be rewritten.
        EXPECT_FALSE(stamp.IsModified());
        EXPECT_EQ(stamp.GetStampIndex(), c.index);
        if (c.shown == -1)
            EXPECT_EQ(stamp.GetAppearanceStream(), nullptr);
        else if (c.shown == 0)
            EXPECT_EQ(FormNumber(*stamp.GetAppearanceStream()), 10u);
        else
            EXPECT_EQ(stamp.GetAppearanceStream(), predefined.GetStampForm(c.index));
    }
}

// Rewritten after a change, a stamp writes the standard name of its index, and a Name of its own
// as the file gave it; Subj stays as read. A new stamp is written with its name and popup.
TEST(StampAnnotation, ARewrittenStampKeepsItsName)
{
    AnnotatedFile file(
        {{20, "<< /Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /Draft /Subj (Mine) >>"},
         {21, "<< /Type /Annot /Subtype /Stamp /Rect [0 30 50 50] /Name /MyOwn >>"}},
        "[20 0 R 21 0 R]", "[0 0 600 800]");
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& predefined = file.document.GetPredefinedAppStreams();
    std::vector<std::string> popups;
    for (uint32_t number : {20u, 21u}) {
        StampAnnotation stamp(file.document, predefined);
        const PDFObjectReference reference(number, 0);
        ASSERT_TRUE(stamp.Load(*file.Dictionary(number), &reference));
        // Marks the stamp as changed so that it is rewritten. With red in the lowest byte this is
        // pure blue, which qpdf reports as 0 0 1.
        stamp.SetColor(0xFF0000u);
        PDFObjectArray annots;
        stamp.SaveSubtype(&annots, nullptr);
        // Neither stamp has a Popup in the file, yet two entries are listed: the popup made for
        // it, then the stamp under its old number.
        ASSERT_EQ(annots.Count(), 2);
        EXPECT_TRUE(annots.At(1)->IsEqual(&reference));
        popups.push_back(std::to_string(stamp.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R");
    }
    StampAnnotation added(Point{100, 700}, CUString(), CUString(), CUString(), file.document, 4, predefined);
    const auto reference = added.SaveSubtype(file.Annots(), nullptr);
    ASSERT_NE(added.GetReference(), nullptr);
    // The new stamp and its popup were added to the Annots array in place, so object 4 is marked
    // as changed for the save to write it.
    file.document.GetFile().MarkChanged(4);

    const auto saved = file.folder / "stamps.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const std::string own = std::to_string(added.GetReference()->GetObjectNumber()) + " 0 R";
    const std::string ownPopup = std::to_string(added.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R";
    // Draft and Expired are both 142 wide, hence the same BBox. MyOwn has no standard artwork and
    // gets no AP, shown as "-". The first stamp keeps Subj Mine and the second gains none, while
    // the new one takes its standard name as its subject.
    EXPECT_EQ(QpdfMarkups(saved),
              "1\t20 0 R\tStamp\t-\t-\tDraft\tMine\t0 0 1\t" + popups[0] + " (parent ok)\tBBox 0 0 142 52\n" +
                  "1\t21 0 R\tStamp\t-\t-\tMyOwn\t-\t0 0 1\t" + popups[1] + " (parent ok)\t-\n" + "1\t" +
                  own + "\tStamp\t-\t-\tExpired\tExpired\t1 0.494118 0\t" + ownPopup +
                  " (parent ok)\tBBox 0 0 142 52\n");
}

// The galleries' item sets without a window: the colour arithmetic and the colour, stamp, width
// and size lists as the main frame makes them, a combo's drop-down handing the chosen item's value
// (not its caption) to the combo's command, the rows a gallery lays them out in, the document
// fonts section following the active document, the stamp gallery's click over a fake view, and
// the font commands showing the style at the caret (over a catalogue of DejaVu files).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/FontStyleSync.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/controls/Galleries.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/shell/core/FontsManager.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/UString.h"
#include "tests/app/commands/FontFixtures.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// Converts through CUString so that captions, which are UTF-16, compare with plain string literals
// and print readably when an expectation fails.
std::string Utf8(const std::u16string& text)
{
    return Zelk::CUString(text).ToUtf8();
}

// The frame's sets over the fixture catalogue.
class GalleriesTest : public ::testing::Test
{
protected:
    // CreateGalleries runs in the body, once both members exist. A test that needs a different
    // set-up calls CreateGalleries again on the same object.
    GalleriesTest() : catalogue(ZelkTest::DejaVuFixtureFonts()) { galleries.CreateGalleries(catalogue); }

    // Declared before the galleries so that it is built first and destroyed last; the galleries
    // are made over it and must not outlive it.
    FontsManager catalogue;
    FrameGalleries galleries;
};

} // namespace

TEST(GalleryColours, TintAndShadeWorkOnEachByteAndClearTheTopByte)
{
    // The percentage is the share of the colour that is kept; the rest is white for a tint and
    // black for a shade.
    struct Case
    {
        bool tint;
        uint32_t colour;
        int32_t percent;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, 0x000000, 50, 0x7F7F7F},    // 127.5 truncated
        {false, 0xFFFFFF, 90, 0xE5E5E5},   // 229.5 truncated
        {true, 0xBD814F, 20, 0xF1E5DB},    // each byte on its own
        {true, 0xBD814F, 100, 0xBD814F},   // 100 keeps the colour
        {true, 0x123456, 0, 0xFFFFFF},     // 0 gives white
        {false, 0x123456, 0, 0x000000},    // and black
        {false, 0xFF808080, 50, 0x404040}, // the top byte goes
        {true, 0xFF000000, 100, 0x000000},
    };
    for (const Case& c : cases) {
        // std::hex stays in force on a stream, so std::dec has to come back before the percentage
        // is written.
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " " << std::dec << c.percent);
        // Worked for 0xBD814F tinted at 20: the byte 0xBD is 189, and 189 * 0.2 + 255 * 0.8 =
        // 241.8, cut to 241, which is 0xF1. The bytes 0x81 and 0x4F give 229.8 and 219.8 the same
        // way, hence 0xE5 and 0xDB. Rounding instead of truncating would fail here and in the
        // first two cases.
        EXPECT_EQ(c.tint ? TintColor(c.colour, c.percent) : ShadeColor(c.colour, c.percent), c.expected);
    }
}

TEST_F(GalleriesTest, TheColourSetIsTheThemeGridAndTheStandardColoursInRowsOfTen)
{
    GalleryItems& colours = galleries.GetColorGalleryItems();
    EXPECT_EQ(colours.GetId(), 2395);
    // A label, six theme rows of ten, a label and one standard row make 72 items. The fixed
    // indices below (61 for the second label, 62 to 71 for the standard colours) rest on this
    // count, so it is an ASSERT.
    ASSERT_EQ(colours.GetCount(), 1u + 60u + 1u + 10u);
    EXPECT_TRUE(colours.GetAt(0).IsLabel());
    EXPECT_EQ(Utf8(colours.GetAt(0).GetCaption()), "Theme Colors");
    EXPECT_TRUE(colours.GetAt(61).IsLabel());
    EXPECT_EQ(Utf8(colours.GetAt(61).GetCaption()), "Standard Colors");

    // Maps a place in the theme grid to an item index, the 1 skipping the first label: row 1,
    // column 4 is item 15. The cast is to a reference, so an item of another type throws
    // std::bad_cast and fails the test instead of being read wrongly.
    const auto swatch = [&colours](size_t row, size_t column) -> const CGallery_Item_Font_Color& {
        return dynamic_cast<const CGallery_Item_Font_Color&>(colours.GetAt(1 + row * 10 + column));
    };
    // Row 0: white, black and the eight base colours.
    const uint32_t firstRow[] = {0xFFFFFF, 0x000000, 0x7D491F, 0xE1ECEE, 0xBD814F,
                                 0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7};
    for (size_t column = 0; column < 10; ++column)
        EXPECT_EQ(swatch(0, column).GetColor(), firstRow[column]) << column;
    // Down a column: the rows' tints and shades.
    const uint32_t white[] = {0xFFFFFF, 0xE5E5E5, 0xCCCCCC, 0xB2B2B2, 0x999999, 0x7F7F7F};
    // White and black have percentages of their own. White is shaded at 90, 80, 70, 60 and 50;
    // black is tinted at 50, 60, 70, 80 and 90, so its column jumps to mid grey and darkens again.
    // For example, 255 * 0.4 = 102 gives the 0x66 of row 2.
    const uint32_t black[] = {0x000000, 0x7F7F7F, 0x666666, 0x4C4C4C, 0x333333, 0x191919};
    // The column under the base colour 0xBD814F: three tints keeping 20, 40 and 60 percent, then
    // two shades keeping 75 and 50, so it runs from light to dark below the base.
    const uint32_t third[] = {0xBD814F,
                              TintColor(0xBD814F, 20),
                              TintColor(0xBD814F, 40),
                              TintColor(0xBD814F, 60),
                              ShadeColor(0xBD814F, 75),
                              ShadeColor(0xBD814F, 50)};
    for (size_t row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(swatch(row, 0).GetColor(), white[row]);
        EXPECT_EQ(swatch(row, 1).GetColor(), black[row]);
        EXPECT_EQ(swatch(row, 4).GetColor(), third[row]);
        // Row 0 stands alone and has both edges. Rows 1 to 5 are drawn as one joined block, so
        // only row 1 has a top edge and only row 5 a bottom one.
        EXPECT_EQ(swatch(row, 4).HasTopEdge(), row <= 1);
        EXPECT_EQ(swatch(row, 4).HasBottomEdge(), row == 0 || row == 5);
        EXPECT_TRUE(swatch(row, 4).GetCaption().empty());
    }
    // Row 1 of this column was compared with TintColor's own result above; the literal ties it to
    // a fixed value, so that a mistake in TintColor cannot satisfy both sides.
    EXPECT_EQ(swatch(1, 4).GetColor(), 0xF1E5DBu);

    // Laid out ten to a row: the label, rows 17, 15, 13, 13, 13, 15 high, the label, one row of 17.
    const GalleryLayout layout = LayoutGallery(colours, 10 * 17);
    // The rectangles run parallel to the items, labels included, so one index serves both. The
    // indexing below needs the sizes to be equal.
    ASSERT_EQ(layout.items.size(), colours.GetCount());
    // Each edge adds 2 to a swatch of 13: both edges give 17, one gives 15, none gives 13. The
    // heights therefore follow from the edges checked above.
    const int32_t rowHeights[] = {17, 15, 13, 13, 13, 15};
    // Running top of the current row, starting under the first label. After the six rows it has
    // grown by 17 + 15 + 13 + 13 + 13 + 15 = 86.
    int32_t top = kGalleryLabelHeight;
    for (size_t row = 0; row < 6; ++row) {
        for (size_t column = 0; column < 10; ++column) {
            const GalleryRect& rect = layout.items[1 + row * 10 + column];
            EXPECT_EQ(rect.y, top) << row;
            EXPECT_EQ(rect.x, static_cast<int32_t>(column) * 17);
            EXPECT_EQ(rect.height, rowHeights[row]);
            // The coloured part of a cell is the same 13 by 13 square in each row, whatever edges
            // the cell has; only the cell's height changes.
            const GalleryRect fill = swatch(row, column).SwatchRect(rect);
            EXPECT_EQ(fill.width, 13);
            EXPECT_EQ(fill.height, 13) << row;
        }
        top += rowHeights[row];
    }
    // Item 61 is the second label and starts where the theme rows end. The standard row follows
    // it, its last swatch, item 71, in column 9, and the total height is two labels plus 86 plus
    // 17.
    EXPECT_EQ(layout.items[61].y, top);
    EXPECT_EQ(layout.items[62].y, top + kGalleryLabelHeight);
    EXPECT_EQ(layout.items[71].x, 9 * 17);
    EXPECT_EQ(layout.height, top + kGalleryLabelHeight + 17);
}

TEST_F(GalleriesTest, TheStandardColoursAreTheTenNamedOnes)
{
    // The low byte of a colour is red and the third byte blue: Red is 0x0000FF, and Dark Blue,
    // 0x602000, has its largest byte on top.
    const struct
    {
        const char* name;
        uint32_t colour;
    } expected[] = {
        {"Dark Red", 0x0000C0},    {"Red", 0x0000FF},    {"Orange", 0x00C0FF},     {"Yellow", 0x00FFFF},
        {"Light Green", 0x50D092}, {"Green", 0x50B000},  {"Light Blue", 0xF0B000}, {"Blue", 0xC07000},
        {"Dark Blue", 0x602000},   {"Purple", 0xA03070},
    };
    GalleryItems& colours = galleries.GetColorGalleryItems();
    for (size_t index = 0; index < 10; ++index) {
        // The ten follow the second label, which is item 61.
        const auto& item = dynamic_cast<const CGallery_Item_Font_Color&>(colours.GetAt(62 + index));
        EXPECT_EQ(Utf8(item.GetCaption()), expected[index].name);
        EXPECT_EQ(Utf8(item.GetToolTip()), expected[index].name);
        EXPECT_EQ(item.GetColor(), expected[index].colour) << expected[index].name;
        // The standard colours are a single row with nothing joined above or below, so each swatch
        // carries both edges.
        EXPECT_TRUE(item.HasTopEdge() && item.HasBottomEdge());
    }
}

TEST_F(GalleriesTest, TheFixedListsHoldTheStampsWidthsAndSizesInOrder)
{
    // The list is in alphabetical order, while the index is the stamp's own number and becomes the
    // item's id. Position and id therefore differ: position 3 is "Confidential" with id 6. Code
    // that handles a choice has to go from the position through the item to its id.
    const struct
    {
        const char* name;
        int32_t index;
    } stamps[] = {{"Approved", 0},
                  {"As Is", 3},
                  {"Completed", 14},
                  {"Confidential", 6},
                  {"Departmental", 9},
                  {"Draft", 12},
                  {"Experimental", 1},
                  {"Expired", 4},
                  {"Final", 7},
                  {"For Comment", 10},
                  {"For Public Release", 13},
                  {"Information Only", 15},
                  {"Not Approved", 2},
                  {"Not For Public Release", 5},
                  {"Preliminary Results", 16},
                  {"Sold", 8},
                  {"Top Secret", 11},
                  {"Void", 17}};
    GalleryItems& stampSet = galleries.GetStampGalleryItems();
    EXPECT_EQ(stampSet.GetItemSize().width, 192);
    EXPECT_EQ(stampSet.GetItemSize().height, 56);
    ASSERT_EQ(stampSet.GetCount(), 18u);
    for (size_t index = 0; index < 18; ++index) {
        // The concrete type matters as well as the caption, so a plain gallery item in the stamp
        // set fails here.
        EXPECT_NE(dynamic_cast<const GalleryItemStamp*>(&stampSet.GetAt(index)), nullptr);
        EXPECT_EQ(Utf8(stampSet.GetAt(index).GetCaption()), stamps[index].name);
        EXPECT_EQ(stampSet.GetAt(index).GetId(), stamps[index].index);
    }

    GalleryItems& widths = galleries.GetPenWidthGalleryItems();
    ASSERT_EQ(widths.GetCount(), 12u);
    for (size_t index = 0; index < 12; ++index) {
        const auto& pen = dynamic_cast<const GalleryItemPencilWidth&>(widths.GetAt(index));
        EXPECT_EQ(pen.GetWidth(), static_cast<int32_t>(index + 1));
        EXPECT_EQ(Utf8(pen.GetCaption()), std::to_string(index + 1));
        EXPECT_EQ(pen.GetColor(), 0x0000FFu) << "red at first";
    }

    GalleryItems& sizes = galleries.GetFontSizeGalleryItems();
    // Joined into one string so that a failure shows the whole list. A missing, extra or misplaced
    // size changes it, which makes a separate count unnecessary; each size is followed by a space,
    // including the last.
    std::string captions;
    for (size_t index = 0; index < sizes.GetCount(); ++index)
        captions += Utf8(sizes.GetAt(index).GetCaption()) + " ";
    EXPECT_EQ(captions, "8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72 ");

    // The sets by id, for the galleries created with it.
    for (const int32_t id : {2395, 2397, 2398, 2416, 2420})
        ASSERT_NE(galleries.FindGalleryItems(id), nullptr) << id;
    // 2417 is the command that the stamp gallery runs, not the id of a set; the stamp set itself
    // is 2416. An unknown id gives null.
    EXPECT_EQ(galleries.FindGalleryItems(2417), nullptr);
}

TEST_F(GalleriesTest, AChoiceInAComboDropDownHandsTheItemsValueToTheCommand)
{
    ZelkTest::Journal journal;
    // The calls of commands 2331 (face) and 2332 (size) are written to the journal as lines such
    // as "2332:Execute text '12'", which the cases below compare.
    ZelkTest::SwappedCommands spies(journal, {2331, 2332});
    XTPActionCombo size(2332u);
    XTPActionCombo face(2331u);
    GalleryItems& sizes = galleries.GetFontSizeGalleryItems();
    GalleryItems& faces = galleries.GetFontFaceGalleryItems();
    // A caption that says more than the number: the size command still gets the number.
    sizes.GetAt(4).SetCaption(u"12 pt");
    // The first system face, after the two section labels.
    const auto* firstFace = dynamic_cast<const CGallery_Item_Font_Face*>(&faces.GetAt(2));
    // The index 2 holds only while the document fonts section is empty, with both labels standing
    // next to each other. The ASSERT stops the test before the pointer is used if that is not so.
    ASSERT_NE(firstFace, nullptr);
    const std::string faceName = Utf8(firstFace->GetCaption());

    // An empty executed string marks a choice that must do nothing. It sets three expectations at
    // once: ChooseComboGalleryItem returns false, the journal stays empty and the combo keeps
    // "before". The combos and sets are held by reference, so the cases work on the objects above.
    const struct
    {
        const char* name;
        XTPActionCombo& combo;
        GalleryItems& items;
        size_t index;
        std::string executed; // the journal's line; empty for none
        std::string text;     // the combo's text afterwards
    } cases[] = {
        {"a size whose caption says more", size, sizes, 4, "2332:Execute text '12'", "12"},
        {"the last size", size, sizes, 15, "2332:Execute text '72'", "72"},
        {"past the sizes", size, sizes, 16, "", "before"},
        {"a system face", face, faces, 2, "2331:Execute text '" + faceName + "'", faceName},
        {"a section label", face, faces, 0, "", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the text is set, so the expected journal also shows that SetText by
        // itself runs no command. Resetting the text to "before" makes an untouched combo
        // recognisable.
        journal.clear();
        c.combo.SetText(u"before");
        // With sixteen sizes, index 16 is the first one past the end and must be refused like a
        // label, not read.
        EXPECT_EQ(ChooseComboGalleryItem(c.combo, c.items, c.index), !c.executed.empty());
        EXPECT_EQ(journal, c.executed.empty() ? ZelkTest::Journal{} : ZelkTest::Journal{c.executed});
        EXPECT_EQ(Utf8(c.combo.GetText()), c.text);
    }

    // The item drawn checked is the one whose value the combo's text is.
    EXPECT_EQ(ComboGalleryItemOf(sizes, u"11"), std::optional<size_t>(3));
    // Item 4 now has the caption "12 pt", yet it is found by its value "12", and the caption text
    // finds nothing. The lookup thus agrees with what a choice puts into the combo.
    EXPECT_EQ(ComboGalleryItemOf(sizes, u"12"), std::optional<size_t>(4));
    EXPECT_EQ(ComboGalleryItemOf(sizes, u"12 pt"), std::nullopt);
    EXPECT_EQ(ComboGalleryItemOf(sizes, u""), std::nullopt);
    EXPECT_EQ(ComboGalleryItemOf(faces, u"System Fonts"), std::nullopt) << "a label is never checked";
    EXPECT_EQ(ComboGalleryItemOf(faces, firstFace->GetCaption()), std::optional<size_t>(2));
}

TEST_F(GalleriesTest, TheAnnotationColourRecoloursEveryPenWidthItem)
{
    // Reaches items that already exist: the pen widths were made red by the fixture, and each one
    // has to take the new colour.
    galleries.SetAnnotationColor(0x00FF00);
    GalleryItems& widths = galleries.GetPenWidthGalleryItems();
    for (size_t index = 0; index < widths.GetCount(); ++index)
        EXPECT_EQ(dynamic_cast<const GalleryItemPencilWidth&>(widths.GetAt(index)).GetColor(), 0x00FF00u);
    // A set made anew keeps the colour in force.
    galleries.CreateGalleries(catalogue);
    // The widths reference was taken before CreateGalleries ran again, so this also relies on the
    // set being refilled in place; replacing the set object would leave the reference dangling.
    EXPECT_EQ(dynamic_cast<const GalleryItemPencilWidth&>(widths.GetAt(11)).GetColor(), 0x00FF00u);
}

TEST(GalleryLayout, ItemsWrapAndOnlyItemsCanBeHit)
{
    // Items are 40 by 20 unless they have a size of their own. In a width of 100 two of them take
    // 80, and a third would need 120, so it starts the next row.
    GalleryItems items(1, GallerySize{40, 20});
    items.AddLabel(u"Heading");
    for (int32_t id = 1; id <= 5; ++id)
        items.AddItem(id, u"x");
    auto& wide = items.AddItem(9, u"wide");
    // A width of 0 stands for the full width of the layout, as the last expected rectangle, 100
    // wide, shows. The item cannot share a row, so it starts a new one although the fifth item
    // leaves room beside it.
    wide.SetSize({0, 30});
    // 100 wide: two items to a row, then the full-width one alone.
    const GalleryLayout layout = LayoutGallery(items, 100);
    const GalleryRect expected[] = {{0, 0, 100, 20},  {0, 20, 40, 20}, {40, 20, 40, 20}, {0, 40, 40, 20},
                                    {40, 40, 40, 20}, {0, 60, 40, 20}, {0, 80, 100, 30}};
    ASSERT_EQ(layout.items.size(), 7u);
    for (size_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(layout.items[index].x, expected[index].x);
        EXPECT_EQ(layout.items[index].y, expected[index].y);
        EXPECT_EQ(layout.items[index].width, expected[index].width);
        EXPECT_EQ(layout.items[index].height, expected[index].height);
    }
    // The last item begins at 80 and is 30 high.
    EXPECT_EQ(layout.height, 110);

    // Rectangles include their left and top edges and exclude the right and bottom ones. Item 2
    // covers x 40 to 79 and y 20 to 39, so 79,39 still hits it, while y 110 lies just below the
    // last item. A hit is the index in the set, with labels counted, so the first real item is 1.
    const struct
    {
        int32_t x, y;
        std::optional<size_t> hit;
    } points[] = {
        {50, 5, std::nullopt}, // the label
        {10, 25, 1},
        {79, 39, 2},
        {85, 25, std::nullopt}, // right of the row's last item
        {5, 65, 5},
        {60, 65, std::nullopt},
        {99, 109, 6},
        {5, 110, std::nullopt},
        {-1, 25, std::nullopt},
    };
    for (const auto& point : points)
        EXPECT_EQ(GalleryItemAt(layout, items, point.x, point.y), point.hit) << point.x << "," << point.y;
}

TEST_F(GalleriesTest, TheDocumentFontSectionKeepsOneItemPerFaceAndChangesOnlyWhenTheFontsDo)
{
    GalleryItems& faces = galleries.GetFontFaceGalleryItems();
    // The labels, then the catalogue's faces as system fonts.
    ASSERT_EQ(faces.GetCount(), 2u + 4u);
    EXPECT_EQ(Utf8(faces.GetAt(0).GetCaption()), "Document Fonts");
    EXPECT_EQ(Utf8(faces.GetAt(1).GetCaption()), "System Fonts");
    // Looks the item up anew on each call, so it stays usable after the section has been changed;
    // a stored reference might not.
    const auto face = [&faces](size_t index) -> const CGallery_Item_Font_Face& {
        return dynamic_cast<const CGallery_Item_Font_Face&>(faces.GetAt(index));
    };
    EXPECT_EQ(Utf8(face(2).GetCaption()), "Deja Vu Sans");
    EXPECT_EQ(face(2).GetKind(), kSystemFontKind);
    // System faces carry a preview face, while the document fonts checked below have an empty one.
    EXPECT_EQ(Utf8(face(2).GetPreviewFace()), "Deja Vu Sans");
    EXPECT_EQ(face(2).GetFontName().Str(), "Deja Vu Sans");
    EXPECT_FALSE(face(2).HasOverlay());

    const auto record = [](const char* name, int32_t kind, bool overlay = false) {
        return DocumentFontRecord{Zelk::CAString(std::string(name)), kind, overlay};
    };
    // Reads the document section alone: from the item after the first label up to the next label.
    // Each entry is the caption and the full font name, so the text shows both the shortened face
    // and the name it came from.
    const auto section = [&]() {
        std::string names;
        for (size_t index = 1; index < faces.GetCount() && !faces.GetAt(index).IsLabel(); ++index)
            names += Utf8(faces.GetAt(index).GetCaption()) + "|" + face(index).GetFontName().Str() + ";";
        return names;
    };

    // Three records give two items, because "Arial,Bold" without its style is the face Arial,
    // which is already listed. The first record of a face wins: its kind 0x22 and its overlay mark
    // stay, not the 0x11 and the cleared mark of the bold one.
    UpdateDocumentFontItems({record("Arial", 0x22, true), record("Arial,Bold", 0x11), record("Times", 0x41)},
                            faces);
    EXPECT_EQ(section(), "Arial|Arial;Times|Times;");
    // A free function, so the count belongs to the program and not to one set of items. It counts
    // faces, not records: 2 here for three records.
    EXPECT_EQ(GetDocumentFontCount(), 2u);
    EXPECT_EQ(face(1).GetKind(), 0x22) << "the first record's kind";
    EXPECT_TRUE(face(1).HasOverlay());
    EXPECT_TRUE(face(1).GetPreviewFace().empty());
    EXPECT_EQ(face(2).GetKind(), 0x41);
    EXPECT_EQ(Utf8(faces.GetAt(3).GetCaption()), "System Fonts");

    // The same fonts again: the very same items stay.
    const GalleryItem* arial = &faces.GetAt(1);
    // The addresses are kept to tell an untouched item from an equal one made anew; comparing
    // captions could not show the difference.
    const GalleryItem* times = &faces.GetAt(2);
    UpdateDocumentFontItems({record("Arial", 0x22, true), record("Arial,Bold", 0x11), record("Times", 0x41)},
                            faces);
    EXPECT_EQ(&faces.GetAt(1), arial);
    EXPECT_EQ(&faces.GetAt(2), times);

    // The steps run in order on the same set, each starting from the section the one before it
    // left, so reordering them changes what is tested.
    struct Step
    {
        const char* what;
        std::vector<DocumentFontRecord> records;
        const char* section;
        size_t count;
    };
    // The first two steps keep the count at 2 while the names change, so comparing counts is not
    // enough to notice new fonts. "Courier" and "courier" stay apart because faces are compared
    // with regard to case. The last step empties the section, which brings the two labels together
    // again.
    const Step steps[] = {
        {"as many faces, other names: replaced",
         {record("Courier", 0x11), record("Symbol Bold", 0x211)},
         "Courier|Courier;Symbol|Symbol Bold;",
         2},
        {"style suffixes compare exactly: two faces",
         {record("Courier", 0x11), record("courier", 0x11)},
         "Courier|Courier;courier|courier;",
         2},
        {"fewer: the rest removed",
         {record("Helvetica,BoldItalic", 0x211)},
         "Helvetica|Helvetica,BoldItalic;",
         1},
        {"more", {record("A", 0x11), record("B", 0x11), record("C Italic", 0x11)}, "A|A;B|B;C|C Italic;", 3},
        {"none", {}, "", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        UpdateDocumentFontItems(step.records, faces);
        EXPECT_EQ(section(), step.section);
        EXPECT_EQ(GetDocumentFontCount(), step.count);
        // The two labels and the four system faces have to survive each step; only the document
        // section grows or shrinks.
        EXPECT_EQ(faces.GetCount(), 2u + 4u + step.count);
        // The second label closes the section, so its index is the number of document faces plus
        // one.
        EXPECT_EQ(Utf8(faces.GetAt(1 + step.count).GetCaption()), "System Fonts");
    }
}

TEST_F(GalleriesTest, ASetMadeAnewWhileTheCountStandsKeepsItsSystemFaces)
{
    const auto record = [](const char* name) {
        return DocumentFontRecord{Zelk::CAString(std::string(name)), 0x11, false};
    };
    // Sets the program's count to 2 by way of the fixture's own set, before the second set exists.
    UpdateDocumentFontItems({record("Arial"), record("Times")}, galleries.GetFontFaceGalleryItems());
    ASSERT_EQ(GetDocumentFontCount(), 2u);
    // Another set of the same kind, its section empty, the program's count still 2.
    GalleryItems fresh(kFontFaceGallery, {0, 26});
    AddFontFaceItems(fresh, catalogue);
    // Taken while the document section is still empty, so only the two labels have to be
    // subtracted.
    const size_t systemFaces = fresh.GetCount() - 2;
    // The records are the same as before, but this set does not show them yet, so they must be
    // added. If the standing count of 2 were taken as the number of old items to remove, the two
    // items after the first label would go: the "System Fonts" label and the first system face.
    UpdateDocumentFontItems({record("Arial"), record("Times")}, fresh);
    ASSERT_EQ(fresh.GetCount(), 2u + 2u + systemFaces);
    EXPECT_EQ(Utf8(fresh.GetAt(1).GetCaption()), "Arial");
    EXPECT_EQ(Utf8(fresh.GetAt(2).GetCaption()), "Times");
    EXPECT_EQ(Utf8(fresh.GetAt(3).GetCaption()), "System Fonts");
    EXPECT_EQ(Utf8(fresh.GetAt(4).GetCaption()), "Deja Vu Sans");
}

TEST(GalleryFonts, EachKindHasItsIcon)
{
    // Several kinds share an icon: 0x22 and 0x112 give 2515, while 0x21, 0x12 and 0 give 2514.
    const struct
    {
        int32_t kind;
        uint32_t icon;
    } cases[] = {{0x11, 2516},  {0x22, 2515},  {0x112, 2515}, {0x41, 2519}, {0x111, 2512},
                 {0x211, 2520}, {0x212, 2518}, {0x21, 2514},  {0x12, 2514}, {0, 2514}};
    for (const auto& c : cases)
        EXPECT_EQ(FontKindIconId(c.kind), c.icon) << std::hex << c.kind;
}

namespace {

// The stamp gallery on a frame whose active view is a fake with a gate, the frame's galleries
// registered, the stamp command spied.
class StampGalleryTest : public GalleriesTest
{
protected:
    StampGalleryTest()
    {
        // Registers the fixture's galleries globally; the destructor has to take them back, since
        // they end with the fixture.
        SetFrameGalleries(&galleries);
        gallery.SetId(2416);
        gallery.SetItems(&galleries.GetStampGalleryItems());
        tool->AddObserver(&stampSpy);
    }
    ~StampGalleryTest() override
    {
        // The action belongs to the shared ActionStore and outlives the test, so the spy must be
        // detached before it is destroyed. The galleries are a member of the base class and still
        // exist at this point, so the global pointer is cleared in time.
        tool->RemoveObserver(&stampSpy);
        SetFrameGalleries(nullptr);
    }

    // Comes first because the three references below point into it.
    ZelkTest::FakeActiveView active;
    ZelkTest::FakeCommandHost& host = active.host;
    ZelkTest::FakeDocumentView& view = active.view;
    ZelkTest::FakePermissionPrompt& prompt = active.prompt;
    std::shared_ptr<Action> tool = ActionStore::Instance().Get(2417);
    // Declared before the spy, which writes to it by reference.
    ZelkTest::Journal journal;
    ZelkTest::SpyControl stampSpy{"2417", journal};
    // Bound to command 2417, while the constructor gives the control its own id, 2416, which is
    // also the id of the set. The two must not be mixed up: the action is found by the first, the
    // items by the second.
    GalleryStamps gallery{2417u};
    // The answers of OnStampGalleryExecute in the order of the clicks, filled only by a test that
    // installs the frame's callback.
    std::vector<bool> handled;
};

} // namespace

TEST_F(StampGalleryTest, AClickOnAnItemChoosesItsStampAndReadiesTheTool)
{
    ASSERT_EQ(gallery.GetAction(), tool);
    EXPECT_EQ(gallery.GetSelectedIndex(), -1);
    // What the frame makes of the gallery's notification.
    host.frame.onGalleryExecute = [this](BarControl& control) {
        // The click arrives here as a notification from the control, and the galleries turn the
        // control's selected index into a stamp. The next test does not install this callback and
        // calls OnStampGalleryExecute itself.
        handled.push_back(galleries.OnStampGalleryExecute(control));
    };
    gallery.OnLButtonUp(3);
    EXPECT_EQ(gallery.GetSelectedIndex(), 3);
    ASSERT_EQ(handled, std::vector<bool>{true});
    // Position 3 was clicked, but the stamp chosen is the item's id, 6. The gallery's checked id
    // has to follow the same number, not the position.
    EXPECT_EQ(galleries.GetSelectedStamp(), 6u) << "Confidential";
    EXPECT_EQ(gallery.GetCheckedId(), 6);
    EXPECT_TRUE(view.Called("SetTool(true,6)"));
    EXPECT_EQ(view.mode, kModeStamp);
    // The stamp command: refreshed (its controls told) after the click executed it.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "2417:Update"), journal.end());

    // A click beside the items: nothing chosen, nothing else happens, and the frame is done with it.
    view.calls.clear();
    // No value means that the button was released where there is no item. This resets the selected
    // index to -1 but does not undo the stamp chosen before.
    gallery.OnLButtonUp(std::nullopt);
    EXPECT_EQ(gallery.GetSelectedIndex(), -1);
    // True means that the notification has been dealt with, not that a stamp was chosen: here
    // nothing changed and the answer is still true. A refusal, in the next test, answers false.
    EXPECT_EQ(handled.back(), true);
    EXPECT_EQ(galleries.GetSelectedStamp(), 6u);
    EXPECT_FALSE(view.Called("SetTool(true,6)"));
    // An index past the items counts as none.
    gallery.OnLButtonUp(18);
    // There are eighteen stamps, so 18 is the first index past the end and is turned into -1
    // rather than stored.
    EXPECT_EQ(gallery.GetSelectedIndex(), -1);
    // Only a stamp gallery is answered.
    BarControl other(ControlKind::Button);
    EXPECT_FALSE(galleries.OnStampGalleryExecute(other));
}

TEST_F(StampGalleryTest, ARefusedStampLeavesTheToolAndTheNotificationUnhandled)
{
    // Set before the click, so that the refusal is already in force when the stamp is asked for.
    view.gate.Init(0, false); // no annotation rights: stamps are refused
    prompt.showAgain = true;
    gallery.OnLButtonUp(0);
    // Called directly because no frame callback is installed in this test. The gallery already
    // holds the selected index from the click.
    EXPECT_FALSE(galleries.OnStampGalleryExecute(gallery));
    EXPECT_FALSE(view.Called("SetTool(true,6)"));
    EXPECT_NE(view.mode, kModeStamp);
    EXPECT_EQ(gallery.GetCheckedId(), 0);
    // Without a view there is nobody to ask: the stamp is chosen.
    host.Activate(nullptr);
    // Position 5 is "Draft", whose id is 12. The gate that refused the first click belongs to the
    // view, so it has no say once no view is active.
    gallery.OnLButtonUp(5);
    EXPECT_TRUE(galleries.OnStampGalleryExecute(gallery));
    EXPECT_EQ(galleries.GetSelectedStamp(), 12u) << "Draft";
}

TEST_F(StampGalleryTest, CloneAndCopyShareTheActionButNotTheSelection)
{
    // Values that differ from the defaults, so that a checked id that was copied can be told from
    // one that was merely initialised, and a selection that was reset from one that was carried
    // over.
    gallery.SetCheckedId(9);
    gallery.OnLButtonUp(2);
    std::unique_ptr<BarControl> clone = gallery.Clone();
    // A plain pointer into the clone, which keeps ownership; it stays valid as long as the clone
    // does.
    auto* copy = dynamic_cast<GalleryStamps*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAction(), tool);
    // The same set by pointer, not a copy of it, so a change to the items shows in both controls.
    EXPECT_EQ(copy->GetItems(), gallery.GetItems());
    EXPECT_EQ(copy->GetCheckedId(), 9);
    // The index describes one click on one control, so the clone starts with none although the
    // original holds 2.
    EXPECT_EQ(copy->GetSelectedIndex(), -1);
    EXPECT_EQ(copy->GetId(), 2416);
    // Both follow the command's state.
    tool->Disable();
    EXPECT_FALSE(gallery.IsEnabled());
    EXPECT_FALSE(copy->IsEnabled());
    // The action is shared through the store and lives on after this test, so each change of state
    // made here is reversed: Enable, SetVisible(true) and Uncheck.
    tool->Enable();
    tool->SetVisible(false);
    EXPECT_FALSE(copy->IsVisible());
    tool->SetVisible(true);
    EXPECT_TRUE(copy->IsVisible());
    tool->Check();
    EXPECT_TRUE(copy->IsChecked());
    tool->Uncheck();

    // Dynamic creation binds nothing until a copy.
    std::unique_ptr<BarControl> empty = gallery.CreateOfRuntimeClass();
    // Without a command id there is no action, so Execute has to cope with a null one. Copy then
    // brings the action over from the source control.
    EXPECT_EQ(dynamic_cast<GalleryStamps&>(*empty).GetAction(), nullptr);
    dynamic_cast<GalleryStamps&>(*empty).Execute(); // nothing to run
    empty->Copy(gallery);
    EXPECT_EQ(dynamic_cast<GalleryStamps&>(*empty).GetAction(), tool);
}

namespace {

class FontStyleSyncTest : public GalleriesTest
{
protected:
    // Registers the catalogue globally for the font commands. The destructor clears it while the
    // catalogue, a member of the base class, still exists.
    FontStyleSyncTest() { SetFontCatalogue(&catalogue); }
    ~FontStyleSyncTest() override { SetFontCatalogue(nullptr); }

    // The shared pointer returned by Get is a temporary; the reference stays valid because the
    // store keeps the action alive.
    Action& Command(uint32_t id) { return *ActionStore::Instance().Get(id); }

    ZelkTest::FakeActiveView active;
};

Zelk::TextAttributes Attributes(const char* name, float size, uint32_t colour)
{
    Zelk::TextAttributes attributes;
    attributes.fontName = Zelk::CAString(std::string(name));
    attributes.size = size;
    attributes.color = colour;
    return attributes;
}

} // namespace

TEST_F(FontStyleSyncTest, TheStyleAtTheCaretShowsInTheFontCommands)
{
    ZelkTest::Journal journal;
    // Observes the face (2331), size (2332) and colour (2333) commands in the shared store; what
    // they show their controls is read back from the journal.
    ZelkTest::CommandSpies spies(ActionStore::Instance(), journal, {2331, 2332, 2333});
    // The last value the command showed its controls.
    const auto shown = [&journal](const std::string& id) {
        // Searches from the end, since the journal is not cleared between cases and only the
        // newest update counts. ":Update" is seven characters, so the text after the id and those
        // seven is what the controls were given. For "2332:Update text 12" this is " text 12",
        // with its leading space, which the expectations below add in front.
        for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry)
            if (entry->rfind(id + ":Update", 0) == 0)
                return entry->substr(id.size() + 7);
        return std::string("(none)");
    };
    // Enabled says whether the catalogue has the style for the face; checked says whether the name
    // at the caret asks for it. The two are independent.
    struct Case
    {
        const char* what;
        const char* name;
        float size;
        uint32_t colour; // ARGB
        const char* face;
        bool boldEnabled, boldChecked, italicEnabled, italicChecked;
        const char* sizeText;
        const char* shownColour; // the controls' order
    };
    // Sizes are shown as whole numbers, 10.6 as 11 and 72.4 as 72, and sizes of 0 and -1 as empty
    // text. Colours swap their red and blue bytes and lose the top one: 0xFF112233 becomes
    // 0x332211. Opaque black is the exception and is shown as 0xff000000, while 0x00000000 is
    // shown as 0x0. In the third case bold is checked but disabled, since the name asks for it and
    // the catalogue has the regular file alone.
    const Case cases[] = {
        {"bold italic of a face with all four", "Deja Vu Serif,BoldItalic", 12.0f, 0xFF112233,
         "Deja Vu Serif", true, true, true, true, "12", "colour 0x332211"},
        {"a face without bold", "Deja Vu Sans Italic", 10.6f, 0xFF000000, "Deja Vu Sans", false, false, true,
         true, "11", "colour 0xff000000"},
        {"regular only, bold named", "Deja Vu Serif Condensed Bold", 0.0f, 0x00000000,
         "Deja Vu Serif Condensed", false, true, false, false, "", "colour 0x0"},
        {"unknown face, mixed size", "Nowhere", -1.0f, 0x80FF0000, "Nowhere", false, false, false, false, "",
         "colour 0xff"},
        {"bold of all four", "Deja Vu Serif Bold", 72.4f, 0xFF0000FF, "Deja Vu Serif", true, true, true,
         false, "72", "colour 0xff0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFontActionsFromStyle(Attributes(c.name, c.size, c.colour));
        EXPECT_EQ(shown("2331"), std::string(" text ") + c.face);
        // 2339 is the bold command and 2340 the italic one.
        EXPECT_EQ(Command(2339).IsEnabled(), c.boldEnabled);
        EXPECT_EQ(Command(2339).IsChecked(), c.boldChecked);
        EXPECT_EQ(Command(2340).IsEnabled(), c.italicEnabled);
        EXPECT_EQ(Command(2340).IsChecked(), c.italicChecked);
        EXPECT_EQ(shown("2332"), std::string(" text ") + c.sizeText);
        EXPECT_EQ(shown("2333"), std::string(" ") + c.shownColour);
    }
}

TEST_F(FontStyleSyncTest, NewTextTakesTheCatalogueFileOfTheChosenFaceInTheCheckedStyle)
{
    // The face chosen in the face box, the style at the caret, a size and a colour applied.
    for (const uint32_t id : {2331u, 2332u, 2333u})
        Command(id).Refresh(DefaultParams());
    Command(2331).Execute(TextParams(u"Deja Vu Serif"));
    // Given in the controls' order, with red in the low byte; it comes back as 0xFF0000 in the
    // attributes' order.
    Command(2333).Execute(Params<unsigned long>(0x0000FF));
    Command(2332).Execute(TextParams(u"18"));
    // Puts the bold and italic commands into the checked state, which GetStyleFromFontActions then
    // reads together with the face to pick the file.
    UpdateFontActionsFromStyle(Attributes("Deja Vu Serif,BoldItalic", 18.0f, 0xFFFF0000));
    Zelk::TextAttributes attributes = GetStyleFromFontActions();
    // For a face in the catalogue, the path of the file goes into secondName and fontName stays
    // empty. For an unknown face, at the end of the test, it is the other way round.
    EXPECT_EQ(attributes.secondName.Str(), (ZelkTest::kDejaVu / "DejaVuSerif-BoldItalic.ttf").string());
    // The last term follows the checked styles: 3 for bold italic here, 2 for italic alone further
    // down.
    EXPECT_EQ(attributes.style, 13 + 3);
    EXPECT_TRUE(attributes.fontName.IsEmpty());
    EXPECT_FLOAT_EQ(attributes.size, 18.0f);
    EXPECT_EQ(attributes.color, 0xFF0000u) << "the last colour, in the attributes' order";

    // The caret moves to 9 point italic text. The size must become 9 although 18 was applied
    // before, so the latest style replaces the earlier command value.
    UpdateFontActionsFromStyle(Attributes("Deja Vu Serif Italic", 9.0f, 0));
    attributes = GetStyleFromFontActions();
    EXPECT_EQ(attributes.secondName.Str(), (ZelkTest::kDejaVu / "DejaVuSerif-Italic.ttf").string());
    EXPECT_EQ(attributes.style, 13 + 2);
    EXPECT_FLOAT_EQ(attributes.size, 9.0f) << "the size at the caret is kept";

    // A face the catalogue lacks: its name alone.
    Command(2331).Execute(TextParams(u"Nowhere Sans"));
    attributes = GetStyleFromFontActions();
    EXPECT_EQ(attributes.fontName.Str(), "Nowhere Sans");
    EXPECT_TRUE(attributes.secondName.IsEmpty());
    // With no file found there is no style to report, so the field is 0.
    EXPECT_EQ(attributes.style, 0);
}

// The fonts of a real document's first page, against pdffonts as a second reader: one record per
// font, ordered by name, the overlay mark exactly on the fonts the file does not embed, the
// composite font of kind Type 0; in the gallery, one document font per face.
TEST_F(GalleriesTest, ADocumentsFontRecordsAreTheFontsItsPagesUse)
{
    // A standard font beside an embedded TrueType one; a standard font beside a composite font
    // whose CID font the file does not carry.
    for (const char* name :
         {"py-pdf_sample-files/reportlab-overlay.pdf", "mozilla_pdf.js/90ms_rksj_h_sample.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = ZelkTest::CorpusFolder() + "/" + name;
        // GTEST_SKIP leaves the test function at once, so a missing file also ends the loop for
        // the names after it.
        if (!fs::exists(path))
            GTEST_SKIP() << "no corpus";
        Zelk::Document document;
        ASSERT_TRUE(document.Load(ZelkTest::WidePath(path), Zelk::DocumentInfoDefaults{}));
        ASSERT_NE(document.GetPage(0), nullptr);
        // The first page is loaded before the records are taken, and pdffonts is held to the same
        // page by -f 1 -l 1, so both readers look at the same fonts.
        document.GetPage(0)->Load(nullptr);

        const ZelkTest::ProcessResult peer =
            ZelkTest::RunProcess({"pdffonts", "-f", "1", "-l", "1", path}, 60);
        // An ASSERT, because the counts below mean nothing without the output of pdffonts; the
        // test needs that program to be installed.
        ASSERT_EQ(peer.exitCode, 0) << peer.errorOutput;
        std::istringstream lines(peer.output);
        std::string line;
        int fonts = 0;
        int embedded = 0;
        int composite = 0;
        for (int number = 0; std::getline(lines, line); ++number) {
            // The first two lines of the output are the column titles and a row of dashes.
            if (number < 2 || line.empty())
                continue;
            ++fonts;
            // The columns from the end: object number, generation, uni, sub, emb.
            std::istringstream words(line);
            // Counted from the end because a type such as "CID TrueType" contains spaces and
            // shifts the columns from the left. The last five words are emb, sub, uni, object
            // number and generation, so emb is at size - 5; the check for six words keeps that
            // index in range.
            const std::vector<std::string> columns{std::istream_iterator<std::string>(words), {}};
            ASSERT_GE(columns.size(), 6u) << line;
            embedded += columns[columns.size() - 5] == "yes" ? 1 : 0;
            // The type column of a composite font begins with "CID ", and each such line has to
            // match one record of kind 0x22.
            composite += line.find("CID ") != std::string::npos ? 1 : 0;
        }
        // Without this, output that was empty or not understood would let the comparisons below
        // pass with zero on both sides.
        ASSERT_GT(fonts, 0);

        const std::vector<DocumentFontRecord> records = DocumentFontRecordsOf(document);
        ASSERT_EQ(static_cast<int>(records.size()), fonts);
        // The overlay mark is the opposite of embedded, so the records without it must number the
        // same as the fonts with "yes" under emb.
        EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return !r.overlay; }),
                  embedded);
        EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.kind == 0x22; }),
                  composite);
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.fontName.View() < b.fontName.View();
        }));

        GalleryItems& faces = galleries.GetFontFaceGalleryItems();
        // The galleries live through both documents, so on the second round this replaces the
        // first document's section.
        UpdateDocumentFontItems(records, faces);
        EXPECT_EQ(GetDocumentFontCount(), records.size()) << "no two of these fonts share a face";
        EXPECT_EQ(Utf8(faces.GetAt(1 + records.size()).GetCaption()), "System Fonts");
        // Items and records can be compared index by index because both are in name order and each
        // record has a face of its own here; a shared face would shift the items after it.
        for (size_t index = 0; index < records.size(); ++index)
            EXPECT_EQ(dynamic_cast<const CGallery_Item_Font_Face&>(faces.GetAt(1 + index)).GetKind(),
                      records[index].kind);
    }
}

TEST(FrameGalleriesFaces, TheCatalogueIsAskedForOnlyWhenTheFacesAre)
{
    // The lambda below captures the catalogue and the counter by reference, so both are declared
    // before the galleries that hold it.
    FontsManager catalogue(ZelkTest::DejaVuFixtureFonts());
    int asked = 0;
    FrameGalleries galleries;
    // This form takes a function that supplies the catalogue in place of the catalogue itself, so
    // the catalogue need not be touched until the face list is first wanted. The counter records
    // each request.
    galleries.CreateGalleries([&]() -> FontsManager& {
        ++asked;
        return catalogue;
    });
    // The other sets, and the document fonts' news, leave the catalogue alone.
    for (const int32_t id : {kColorGallery, kFontSizeGallery, kStampGallery, kPenWidthGallery})
        ASSERT_NE(galleries.FindGalleryItems(id), nullptr);
    // Called while the faces are still unmade; bringing the document fonts up to date must not be
    // what makes them.
    galleries.UpdateDocumentFonts();
    EXPECT_EQ(asked, 0);
    // The faces, asked for either way, ask once and list the catalogue's four faces.
    GalleryItems* faces = galleries.FindGalleryItems(kFontFaceGallery);
    ASSERT_NE(faces, nullptr);
    // Both ways of asking lead to the same set, and the second finds it already filled, so the
    // count stays at 1.
    EXPECT_EQ(&galleries.GetFontFaceGalleryItems(), faces);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(faces->GetCount(), 2u + 4u);
    // Made anew, the faces wait again.
    galleries.CreateGalleries(catalogue);
    // Two labels and four faces again, not twice as many: making the sets anew drops the old items
    // before the faces are listed.
    EXPECT_EQ(galleries.GetFontFaceGalleryItems().GetCount(), 2u + 4u);
}

// The galleries' windows in the test's own process: items drawn into pictures (a stamp from the
// built-in forms of a real document, pen widths in the annotation colour), the colour set's
// drop-down read back from the screen (the font set's laid out again when the set changes under
// it), and the line-width combo's drop-down clicked as a person would.
#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/commands/bars/CommandToolBar.h"
#include "app/commands/bars/GalleryWindow.h"
#include "app/commands/bars/LineWidthCombo.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/controls/Galleries.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/shell/core/FontsManager.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::Journal;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

const wxColour kWhite(255, 255, 255);

// The item drawn alone on white, in its normal state.
wxImage DrawItem(const App::GalleryItem& item, const wxSize& size, Zelk::Document* document)
{
    // The inner scope destroys the memory DC, which releases the bitmap, before the pixels are
    // converted to an image.
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        Gui::DrawGalleryItem(dc, item, wxRect(wxPoint(0, 0), size), Gui::GalleryItemState(), document);
    }
    return bitmap.ConvertToImage();
}

// The bounding box of the pixels that are not white; empty for none.
wxRect InkBox(const wxImage& image)
{
    // The box starts inside out, so the first coloured pixel sets all four sides, and right stays
    // -1 when there is none. The rectangle made from two corners includes both, so a single pixel
    // gives a width of 1.
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (ZelkTest::At(image, x, y) != kWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

// A copy of a drawn picture in ZELK_SCREENSHOT_FOLDER when it is set, to be looked at.
void Keep(const wxImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("ZELK_SCREENSHOT_FOLDER")) {
        // Saving needs a PNG handler, and wxImage keeps its handlers for the whole process, so one
        // is added only when none is registered.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        image.SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
}

bool IsNear(const wxColour& colour, int red, int green, int blue)
{
    // The tolerance of under 40 per channel lets smoothed edges and small rendering differences
    // pass while clearly different colours still fail.
    return std::abs(colour.Red() - red) < 40 && std::abs(colour.Green() - green) < 40 &&
           std::abs(colour.Blue() - blue) < 40;
}

// A plain document of the corpus, for its built-in stamp forms.
std::unique_ptr<Zelk::Document> LoadDocument()
{
    // A matching file that does not load is passed over for the next match; null means that none
    // could be loaded, which the caller asserts on.
    for (const ZelkTest::CorpusFile& entry : ZelkTest::CorpusFiles()) {
        if (entry.file.find("normal.pdf") == std::string::npos)
            continue;
        auto document = std::make_unique<Zelk::Document>();
        if (document->Load(ZelkTest::WidePath(ZelkTest::CorpusPath(entry)), Zelk::DocumentInfoDefaults{}))
            return document;
    }
    return nullptr;
}

} // namespace

TEST(GalleryDrawing, AStampItemShowsItsFormCentredInsideTheMarginAndNothingWithoutADocument)
{
    // The item size matches the bitmap size below, so the numbers in the checks are pixels of the
    // whole item.
    App::GalleryItems stamps(App::kStampGallery, {192, 56});
    App::AddStampItems(stamps);
    const wxSize size(192, 56);
    std::unique_ptr<Zelk::Document> document = LoadDocument();
    ASSERT_NE(document, nullptr) << "the corpus's normal.pdf";

    for (const size_t index : {size_t(0), size_t(10)}) { // "Approved", "For Public Release"
        const App::GalleryItem& item = stamps.GetAt(index);
        SCOPED_TRACE(index);
        const wxImage drawn = DrawItem(item, size, document.get());
        const wxRect ink = InkBox(drawn);
        ASSERT_FALSE(ink.IsEmpty()) << "the stamp is drawn";
        // Inside the item less 10 pixels.
        EXPECT_GE(ink.x, 10);
        EXPECT_GE(ink.y, 10);
        // The last column inside the margin is 192 - 10 - 1 = 181, and one more is allowed for a
        // smoothed edge. The same sum for the height gives 45, with 46 allowed.
        EXPECT_LE(ink.GetRight(), 192 - 10 - 1 + 1);
        EXPECT_LE(ink.GetBottom(), 56 - 10 - 1 + 1);
        // Centred within 2 pixels.
        EXPECT_NEAR(ink.x + ink.width / 2.0, 96.0, 2.0);
        EXPECT_NEAR(ink.y + ink.height / 2.0, 28.0, 2.0);
        // Scaled to fill the room on one axis, keeping the form's proportions.
        Rectangle box =
            document->GetPredefinedAppStreams().GetStampForm(item.GetId())->GetXObject()->GetBBox();
        // A form's box may name its corners in either order; normalizing makes width and height
        // positive before they are divided by.
        box.Normalize();
        // The room is 192 - 20 = 172 by 56 - 20 = 36, and the tighter axis decides. A box of 172
        // by 72 would get min(1, 0.5) = 0.5 and be drawn 86 by 36.
        const double scale = std::min(172.0 / box.Width(), 36.0 / box.Height());
        EXPECT_NEAR(ink.width, box.Width() * scale, 3.0);
        EXPECT_NEAR(ink.height, box.Height() * scale, 3.0);
        Keep(drawn, "gallery-stamp-" + std::to_string(index));
    }

    // No document, or a stamp index without a built-in form: the background alone.
    EXPECT_TRUE(InkBox(DrawItem(stamps.GetAt(0), size, nullptr)).IsEmpty());
    const App::GalleryItemStamp unknown(App::kStampGallery, u"None");
    EXPECT_TRUE(InkBox(DrawItem(unknown, size, document.get())).IsEmpty());
}

TEST(GalleryDrawing, PenWidthItemsDrawABandOfTheirWidthInTheAnnotationColour)
{
    App::FrameGalleries galleries;
    App::GalleryItems& widths = galleries.GetPenWidthGalleryItems();
    App::AddPenWidthItems(widths);
    const wxSize size(120, 26); // middle row 13
    // Counts the rows of one pixel column that show the colour, which is the band's thickness
    // there.
    const auto bandRows = [](const wxImage& image, int x, int red, int green, int blue) {
        int rows = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            rows += IsNear(ZelkTest::At(image, x, y), red, green, blue) ? 1 : 0;
        return rows;
    };
    struct Case
    {
        uint32_t colour; // Windows order
        int red, green, blue;
    };
    // Red is in the low byte, so 0x0000FF is red. Two colours are tried with the same items to
    // show that the colour is taken from the galleries at drawing time and is not kept from the
    // first drawing.
    for (const Case c : {Case{0x0000FF, 255, 0, 0}, Case{0x00FF00, 0, 255, 0}}) {
        SCOPED_TRACE(c.colour);
        galleries.SetAnnotationColor(c.colour);
        // Item n holds width n + 1, so index 4 is the width 5. One row either way is allowed for
        // smoothing.
        const wxImage five = DrawItem(widths.GetAt(4), size, nullptr);
        EXPECT_TRUE(IsNear(ZelkTest::At(five, 60, 13), c.red, c.green, c.blue));
        EXPECT_TRUE(IsNear(ZelkTest::At(five, 1, 13), c.red, c.green, c.blue)) << "from the left edge";
        EXPECT_TRUE(IsNear(ZelkTest::At(five, 118, 13), c.red, c.green, c.blue)) << "to the right edge";
        EXPECT_GE(bandRows(five, 60, c.red, c.green, c.blue), 4);
        EXPECT_LE(bandRows(five, 60, c.red, c.green, c.blue), 6);
        // A band 5 thick around row 13 covers about rows 11 to 15, so rows 9 and 17 must still be
        // background.
        EXPECT_EQ(ZelkTest::At(five, 60, 9), kWhite);
        EXPECT_EQ(ZelkTest::At(five, 60, 17), kWhite);
        const wxImage twelve = DrawItem(widths.GetAt(11), size, nullptr);
        EXPECT_GE(bandRows(twelve, 60, c.red, c.green, c.blue), 11);
        EXPECT_LE(bandRows(twelve, 60, c.red, c.green, c.blue), 13);
    }
}

TEST(GalleryPopupWindow, TheColourSetDropsDownWithItsSwatchesInRows)
{
    App::FrameGalleries galleries;
    // The font catalogue is left empty because this test looks at the colour set alone.
    App::FontsManager catalogue(std::span<const App::RegisteredFont>{});
    galleries.CreateGalleries(catalogue);
    App::GalleryItems& colours = galleries.GetColorGalleryItems();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "gallery", wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    // The popup is placed by screen coordinates, so the frame has to be on the screen before its
    // client position is converted.
    ASSERT_TRUE(PumpUntil([frame] { return frame->IsShownOnScreen(); }));
    std::optional<size_t> clicked;
    // The width of 10 * 17 makes rows of ten swatches, each 17 pixels wide, and the last value is
    // the index of the item shown as checked.
    Gui::GalleryPopup* popup = Gui::GalleryPopup::Open(
        frame, wxRect(frame->ClientToScreen(wxPoint(20, 20)), wxSize(80, 22)), colours,
        [&clicked](size_t index) { clicked = index; }, {10 * 17, 420, colours.IndexOfId(0x0000FF)});
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(PumpUntil([popup] { return popup->IsShownOnScreen(); }));
    // Being shown does not mean being painted, so further events are handled before the screen is
    // read.
    Pump(15);

    // The swatches begin at item 1, and the picture starts at that item's corner. Column c
    // therefore has its centre at x = 17c + 8, for instance 59 for column 3.
    const wxRect first = popup->GetItemScreenRect(1);
    const wxRect last = popup->GetItemScreenRect(colours.GetCount() - 1);
    const wxRect shot(first.x, first.y, 10 * 17, last.GetBottom() - first.y + 1);
    const wxImage image = ZelkTest::ShootScreen(shot, "gallery-colours");
    ASSERT_TRUE(image.IsOk());
    // The first row: white, black and the theme's eight colours at the swatches' centres.
    const uint32_t firstRow[] = {0xFFFFFF, 0x000000, 0x7D491F, 0xE1ECEE, 0xBD814F,
                                 0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7};
    for (int column = 0; column < 10; ++column) {
        const wxColour seen = ZelkTest::At(image, column * 17 + 8, 8);
        const uint32_t colour = firstRow[column];
        // The values carry red in the low byte: 0x7D491F is red 0x1F, green 0x49 and blue 0x7D.
        EXPECT_TRUE(IsNear(seen, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF))
            << column << ": " << seen.GetAsString(wxC2S_HTML_SYNTAX);
        // The grey line down the swatch's left side.
        EXPECT_TRUE(IsNear(ZelkTest::At(image, column * 17 + 2, 8), 0xC5, 0xC5, 0xC5)) << column;
    }
    // The checked standard red is framed in the checked colours.
    const wxRect red = popup->GetItemScreenRect(*colours.IndexOfId(0x0000FF));
    // Screen positions are made relative to the picture by subtracting the first swatch's corner.
    // The offset of 2 from the left is the column that is grey on the unchecked swatches above.
    const wxColour frameSeen = ZelkTest::At(image, red.x - first.x + 2, red.y - first.y + 2 + 8);
    EXPECT_TRUE(IsNear(frameSeen, 0xEF, 0x48, 0x10)) << frameSeen.GetAsString(wxC2S_HTML_SYNTAX);

    // The swatch under the pointer is framed in the lit colours, outside in, and says its name.
    wxUIActionSimulator simulator;
    // Item 61 is a label, so this block's swatches start at 62 and the seventh is item 68.
    const wxRect lit = popup->GetItemScreenRect(62 + 6); // "Light Blue"
    simulator.MouseMove(lit.GetPosition() + wxPoint(lit.width / 2, lit.height / 2));
    // The pointer's move arrives through the event queue, so the hot item is waited for before the
    // picture is taken.
    ASSERT_TRUE(PumpUntil([popup] { return popup->GetList().GetHotIndex() == std::optional<size_t>(68); }));
    Pump(5);
    const wxImage hot = ZelkTest::ShootScreen(lit, "gallery-colour-hot");
    ASSERT_TRUE(hot.IsOk());
    // This picture holds the one swatch alone, so x = 2 and x = 3 are its two neighbouring frame
    // lines, the outer one first.
    const wxColour outer = ZelkTest::At(hot, 2, 8);
    const wxColour inner = ZelkTest::At(hot, 3, 8);
    EXPECT_TRUE(IsNear(outer, 0xF2, 0x94, 0x36)) << outer.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_TRUE(IsNear(inner, 0xFF, 0xE2, 0x94)) << inner.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ(popup->GetList().GetToolTipText(), "Light Blue");

    // A click on a label chooses nothing; on a swatch, that one, and the popup goes.
    const wxRect label = popup->GetItemScreenRect(61);
    simulator.MouseMove(label.GetPosition() + wxPoint(30, label.height / 2));
    Pump(3);
    simulator.MouseClick();
    Pump(5);
    // The popup must survive this click, because the next lines ask it for another item's place.
    EXPECT_FALSE(clicked.has_value());
    // One label, a full row of ten and four more swatches lead to item 15, the fifth swatch of the
    // second row.
    const wxRect swatch = popup->GetItemScreenRect(1 + 10 + 4);
    simulator.MouseMove(swatch.GetPosition() + wxPoint(swatch.width / 2, swatch.height / 2));
    Pump(3);
    simulator.MouseClick();
    EXPECT_TRUE(PumpUntil([&clicked] { return clicked.has_value(); }));
    EXPECT_EQ(clicked, std::optional<size_t>(15));
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));
    // wxWidgets deletes a top-level window later, from its event handling, so events are pumped
    // once more to let that happen within this test.
    frame->Destroy();
    Pump(5);
}

TEST(GalleryPopupWindow, TheLineWidthComboDropsDownThePenWidthsAndExecutesTheOneClicked)
{
    // Declared before the spies that write to it, so that it is destroyed after them.
    Journal journal;
    ZelkTest::SwappedCommands spies(journal, {2419});
    App::FrameGalleries galleries;
    App::FontsManager catalogue(std::span<const App::RegisteredFont>{});
    galleries.CreateGalleries(catalogue);
    galleries.SetAnnotationColor(0x00FF00);
    // The combo finds its widths through this global pointer, which refers to a local object and
    // is cleared at the end of the test.
    App::SetFrameGalleries(&galleries);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "line width", wxPoint(0, 0), wxSize(500, 300));
    wxAuiManager manager(frame);
    auto bar = std::make_unique<App::CommandBar>();
    // The reference stays good after the bar is moved into the toolbar: the move hands over the
    // pointer, not the object. It is used below to find the field and to read the width.
    auto& combo = bar->AddNew<App::LineWidthComboBox>(2419);
    combo.SetId(2419);
    combo.SetWidth(140);
    auto* toolbar = new Gui::CommandToolBar(frame, std::move(bar), wxAUI_TB_DEFAULT_STYLE);
    manager.AddPane(toolbar, wxAuiPaneInfo().ToolbarPane().Top());
    manager.AddPane(new wxWindow(frame, wxID_ANY), wxAuiPaneInfo().CenterPane());
    manager.Update();
    frame->Show();
    ASSERT_TRUE(PumpUntil([frame] { return frame->IsShownOnScreen(); }));
    Pump(10);
    wxWindow* field = toolbar->GetWindowOf(combo);
    ASSERT_NE(field, nullptr);

    // The drop-down button at the field's right end.
    const wxRect fieldRect = field->GetScreenRect();
    wxUIActionSimulator simulator;
    // Six pixels in from the right edge lands on the drop-down button instead of the text part of
    // the field.
    simulator.MouseMove(wxPoint(fieldRect.GetRight() - 6, fieldRect.y + fieldRect.height / 2));
    Pump(3);
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil(
        [] { return Gui::GalleryPopup::GetOpen() && Gui::GalleryPopup::GetOpen()->IsShownOnScreen(); }));
    Gui::GalleryPopup* popup = Gui::GalleryPopup::GetOpen();
    Pump(10);
    ASSERT_EQ(popup->GetList().GetLayout().items.size(), 12u);
    const wxRect firstItem = popup->GetItemScreenRect(0);
    const wxRect fifth = popup->GetItemScreenRect(4);
    EXPECT_GE(firstItem.y, fieldRect.GetBottom()) << "under the field";
    // Twelve rows of 26 pixels, starting at the first item, so item n fills picture rows 26n to
    // 26n + 25.
    const wxRect shot(firstItem.x, firstItem.y, firstItem.width, 12 * 26);
    const wxImage image = ZelkTest::ShootScreen(shot, "gallery-line-widths");
    ASSERT_TRUE(image.IsOk());
    // Twelve lines in the annotation colour, each as thick as its width (the first is checked).
    for (int index = 1; index < 12; ++index) {
        // Item n is the width n + 1, and one row either way is allowed: for index 4, width 5,
        // between 4 and 6 rows must match. Item 0 is left out because its checked look differs.
        int rows = 0;
        for (int y = index * 26; y < (index + 1) * 26; ++y)
            rows += IsNear(ZelkTest::At(image, firstItem.width / 2, y), 0, 255, 0) ? 1 : 0;
        EXPECT_GE(rows, index) << "width " << index + 1;
        EXPECT_LE(rows, index + 2) << "width " << index + 1;
    }

    // Four pixels below the item's top is clear of the line, which is drawn around the middle, so
    // this also shows that the whole row takes the click.
    simulator.MouseMove(wxPoint(fifth.x + fifth.width / 2, fifth.y + 4));
    Pump(3);
    simulator.MouseClick();
    EXPECT_TRUE(PumpUntil([&journal] { return !journal.empty(); }));
    // The command must run once with the width itself, not the item's index: index 4 sends 5.0,
    // and the combo takes the same value.
    EXPECT_EQ(journal, Journal{"2419:Execute float 5.0"});
    EXPECT_FLOAT_EQ(combo.GetWidth(), 5.0f);
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));

    // From the keyboard: down twice from the checked width, Enter; and Escape, which chooses nothing.
    journal.clear();
    // Used twice below. The earlier popup must be gone first, or the wait would be satisfied by
    // the old one.
    const auto open = [&] {
        simulator.MouseMove(wxPoint(fieldRect.GetRight() - 6, fieldRect.y + fieldRect.height / 2));
        Pump(3);
        simulator.MouseClick();
        return PumpUntil(
            [] { return Gui::GalleryPopup::GetOpen() && Gui::GalleryPopup::GetOpen()->IsShownOnScreen(); });
    };
    ASSERT_TRUE(open());
    Pump(5);
    // The checked item is index 4, set by the click on width 5, so two steps down reach index 6,
    // the width 7.
    simulator.Char(WXK_DOWN);
    simulator.Char(WXK_DOWN);
    Pump(3);
    EXPECT_EQ(Gui::GalleryPopup::GetOpen()->GetList().GetHotIndex(), std::optional<size_t>(6));
    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&journal] { return !journal.empty(); }));
    EXPECT_EQ(journal, Journal{"2419:Execute float 7.0"});
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));
    // Emptied again so that any entry found after Escape can only come from the second keyboard
    // round.
    journal.clear();
    ASSERT_TRUE(open());
    Pump(5);
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));
    // An empty journal proves something only once a late command has had time to arrive, so events
    // are handled before it is checked.
    Pump(5);
    EXPECT_TRUE(journal.empty());

    // The global pointer is cleared while the galleries still exist, so that later tests do not
    // find a destroyed object.
    App::SetFrameGalleries(nullptr);
    // The manager has hooked its event handling into the frame and must let go before the frame is
    // destroyed.
    manager.UnInit();
    frame->Destroy();
    Pump(5);
}

TEST(GalleryDrawing, AFontItemShowsItsKindIconItsMarkAndItsNameInItsFace)
{
    const wxSize size(220, 26);
    // GetRight and GetBottom name the last pixel inside the area, hence the comparisons with <=.
    const auto count = [](const wxImage& image, const wxRect& area, auto test) {
        int found = 0;
        for (int y = area.y; y <= area.GetBottom(); ++y)
            for (int x = area.x; x <= area.GetRight(); ++x)
                found += test(ZelkTest::At(image, x, y)) ? 1 : 0;
        return found;
    };
    // The mark and the overlay are recognized by colour ranges instead of exact values, as
    // smoothing mixes their edge pixels with what lies behind.
    const auto orange = [](const wxColour& c) {
        return c.Red() > 200 && c.Green() > 100 && c.Green() < 180 && c.Blue() < 80;
    };
    const auto green = [](const wxColour& c) { return c.Green() > 120 && c.Red() < 100 && c.Blue() < 100; };
    const auto ink = [](const wxColour& c) { return c != kWhite; };
    // The mark's square lies in the lower left of the icon's, and the caption begins at x = 26.
    // Columns 24 and 25 are a gap that must stay empty.
    const wxRect icon(0, 0, 24, 24);
    const wxRect mark(1, 13, 10, 10);
    const wxRect caption(26, 0, 220 - 26, 26);

    struct Case
    {
        const char* what;
        std::unique_ptr<App::CGallery_Item_Font_Face> item;
        bool orangeMark, overlay;
    };
    // Only the first record is expected to show both marks; the other two check that neither
    // appears where it does not belong.
    Case cases[] = {
        {"a standard font the document does not carry",
         App::CGallery_Item_Font_Face::FromRecord({CAString(std::string("Helvetica,Bold")), 0x211, true}),
         true, true},
        {"an embedded TrueType font",
         App::CGallery_Item_Font_Face::FromRecord({CAString(std::string("Roboto")), 0x21, false}), false,
         false},
        {"a system face", App::CGallery_Item_Font_Face::FromSystemFace(u"DejaVu Serif"), false, false},
    };
    // Taken by reference because the item is a unique_ptr and cannot be copied, and because the
    // index in the picture's name is worked out from the element's address in the array.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxImage drawn = DrawItem(*c.item, size, nullptr);
        Keep(drawn, std::string("gallery-font-") + std::to_string(&c - cases));
        EXPECT_GT(count(drawn, icon, ink), 20) << "the kind icon";
        // Comparing the test's outcome with the flag checks both ways: the colour must be present
        // when it is expected and all but absent when it is not.
        EXPECT_EQ(count(drawn, icon, orange) > 3, c.orangeMark);
        EXPECT_EQ(count(drawn, mark, green) > 10, c.overlay);
        EXPECT_GT(count(drawn, caption, ink), 40) << "the name";
        EXPECT_EQ(count(drawn, wxRect(24, 0, 2, 26), ink), 0) << "the name starts 26 pixels in";
    }
    // A name too long for the item ends within it.
    auto longName =
        App::CGallery_Item_Font_Face::FromSystemFace(u"A Face Whose Name Is Far Too Long For Any Item");
    // The caption has 120 - 26 = 94 pixels here. Ink in the last 20 columns shows that the text is
    // not cut off early.
    const wxImage narrow = DrawItem(*longName, wxSize(120, 26), nullptr);
    Keep(narrow, "gallery-font-long");
    EXPECT_GT(count(narrow, wxRect(100, 0, 20, 26), ink), 0) << "the text runs to the end";
}

TEST(GalleryPopupWindow, AStampGalleryShownInPlaceHandsTheClickToItsControl)
{
    Journal journal;
    ZelkTest::SwappedCommands spies(journal, {2417});
    App::GalleryItems stamps(App::kStampGallery, {192, 56});
    App::AddStampItems(stamps);
    App::GalleryStamps control(2417u);
    control.SetItems(&stamps);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "stamps", wxPoint(0, 0), wxSize(420, 260));
    // The width of two items makes the window lay out two columns, whatever wider size it is given
    // below.
    Gui::GalleryListWindow* window = Gui::CreateGalleryWindow(frame, control, 2 * 192);
    ASSERT_NE(window, nullptr);
    window->SetSize(frame->GetClientSize());
    frame->Show();
    ASSERT_TRUE(PumpUntil([frame] { return frame->IsShownOnScreen(); }));
    Pump(10);

    // Two to a row: item 3 is the second of the second row.
    const wxRect third = window->GetItemRect(3);
    // Item 3 is in column 3 % 2 = 1 and row 3 / 2 = 1, which puts its corner at x = 192, y = 56.
    EXPECT_EQ(third.GetPosition(), wxPoint(192, 56));
    wxUIActionSimulator simulator;
    simulator.MouseMove(window->ClientToScreen(third.GetPosition() + wxPoint(90, 28)));
    Pump(3);
    simulator.MouseClick();
    EXPECT_TRUE(PumpUntil([&journal] { return !journal.empty(); }));
    EXPECT_EQ(journal, Journal{"2417:Execute"});
    EXPECT_EQ(control.GetSelectedIndex(), 3);

    // Beside the items: the command still runs, with no item chosen.
    journal.clear();
    // The click goes to x = 2 * 192 + 5 = 389, so the window must reach past the two columns or
    // the click would miss it.
    ASSERT_GT(window->GetClientSize().x, 2 * 192 + 10);
    simulator.MouseMove(window->ClientToScreen(wxPoint(2 * 192 + 5, 20)));
    Pump(3);
    simulator.MouseClick();
    EXPECT_TRUE(PumpUntil([&journal] { return !journal.empty(); }));
    // The previous choice of 3 must be dropped, so the command cannot run with a stale stamp.
    EXPECT_EQ(control.GetSelectedIndex(), -1);
    frame->Destroy();
    Pump(5);
}

TEST(GalleryPopupWindow, TheFontSetListsTheDocumentsFontsAboveTheSystemFacesEachInItsOwnFace)
{
    App::FrameGalleries galleries;
    App::FontsManager catalogue(std::vector<App::RegisteredFont>{
        {u"DejaVu Sans (TrueType)", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
        {u"DejaVu Serif (TrueType)", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0},
        {u"DejaVu Sans Mono (TrueType)", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0}});
    galleries.CreateGalleries(catalogue);
    App::GalleryItems& faces = galleries.GetFontFaceGalleryItems();
    App::UpdateDocumentFontItems({{CAString(std::string("Helvetica,Bold")), 0x211, true},
                                  {CAString(std::string("Roboto")), 0x21, false}},
                                 faces);
    // Two labels, two document fonts and three system faces, seven items in all.
    ASSERT_EQ(faces.GetCount(), 2u + 2u + 3u);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "fonts", wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    ASSERT_TRUE(PumpUntil([frame] { return frame->IsShownOnScreen(); }));
    // The callback is left empty because nothing is clicked in this test.
    Gui::GalleryPopup* popup = Gui::GalleryPopup::Open(
        frame, wxRect(frame->ClientToScreen(wxPoint(20, 20)), wxSize(240, 22)), faces, {});
    ASSERT_TRUE(PumpUntil([popup] { return popup->IsShownOnScreen(); }));
    Pump(15);
    const wxRect first = popup->GetItemScreenRect(0);
    const wxRect last = popup->GetItemScreenRect(faces.GetCount() - 1);
    const wxImage image =
        ZelkTest::ShootScreen(wxRect(first.x, first.y, 240, last.GetBottom() - first.y + 1), "gallery-fonts");
    ASSERT_TRUE(image.IsOk());
    // Rows: label 20, two document fonts of 26, label 20, three faces of 26.
    const int tops[] = {0, 20, 46, 72, 92, 118, 144};
    for (size_t index = 0; index < faces.GetCount(); ++index)
        EXPECT_EQ(popup->GetItemScreenRect(index).y - first.y, tops[index]) << index;
    // The labels are bands across the full width; every font row shows its kind icon and its name.
    for (const int label : {0, 72}) {
        // Near the right edge and three pixels down, the point is clear of the label's text and
        // shows the band's own colour.
        EXPECT_EQ(ZelkTest::At(image, 235, label + 3), wxColour(0xDD, 0xE2, 0xEA)) << label;
    }
    for (const int row : {20, 46, 92, 118, 144}) {
        // Columns 0 to 23 hold the icon and those from 26 on the name, so each part is proved to
        // be drawn by itself.
        int icon = 0, name = 0;
        for (int y = row; y < row + 26; ++y) {
            for (int x = 0; x < 24; ++x)
                icon += ZelkTest::At(image, x, y) != kWhite ? 1 : 0;
            for (int x = 26; x < 240; ++x)
                name += ZelkTest::At(image, x, y) != kWhite ? 1 : 0;
        }
        EXPECT_GT(icon, 20) << row;
        EXPECT_GT(name, 40) << row;
    }
    // A system face is shown in itself: the same name drawn as a document font (in the default
    // face) looks different.
    const wxSize size(240, 26);
    // Both items have the same name, so the letters are the same and a difference in the caption
    // can only come from the face. Counting starts at x = 26 to leave out the icons, which depend
    // on the kind of font.
    const wxImage own =
        DrawItem(*App::CGallery_Item_Font_Face::FromSystemFace(u"DejaVu Serif"), size, nullptr);
    const wxImage plain = DrawItem(
        *App::CGallery_Item_Font_Face::FromRecord({CAString(std::string("DejaVu Serif")), 0x21, false}), size,
        nullptr);
    int differing = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 26; x < size.x; ++x)
            differing += ZelkTest::At(own, x, y) != ZelkTest::At(plain, x, y) ? 1 : 0;
    EXPECT_GT(differing, 50);

    // The active document changes under the open drop-down: one document font now. The list lays
    // the set out again before it draws or is clicked, so that no row stands where it stood.
    App::UpdateDocumentFontItems({{CAString(std::string("Roboto")), 0x21, false}}, faces);
    ASSERT_EQ(faces.GetCount(), 2u + 1u + 3u);
    // Refresh marks the list as needing paint and Update paints it at once, which brings on the
    // new layout that is checked next.
    popup->GetList().Refresh();
    popup->GetList().Update();
    Pump(5);
    ASSERT_EQ(popup->GetList().GetLayout().items.size(), faces.GetCount());
    // With one document font the second label moves up from 72 to 20 + 26 = 46, and the faces
    // follow at 66, 92 and 118. The offsets still count from the old first row, so they also show
    // that the list's top has not moved.
    const int following[] = {0, 20, 46, 66, 92, 118};
    for (size_t index = 0; index < faces.GetCount(); ++index)
        EXPECT_EQ(popup->GetItemScreenRect(index).y - first.y, following[index]) << index;

    // Closed by hand, as no choice was made that would close it, and waited for so that the popup
    // is gone before its parent frame.
    popup->CloseGallery();
    EXPECT_TRUE(PumpUntil([] { return Gui::GalleryPopup::GetOpen() == nullptr; }));
    frame->Destroy();
    Pump(5);
}

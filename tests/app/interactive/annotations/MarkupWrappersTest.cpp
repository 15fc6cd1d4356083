// The markup wrappers: where a popup's connector starts and which popup edge it reaches (tables of
// integer client pixels), the connector's fill colour, the paint of a text markup without
// appearance (pixels read back), the ink drawing's width and appearance, and a markup annotation
// whose file gives no popup.
#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "tests/app/interactive/annotations/AnnotationFixtures.h"
#include "tests/app/view/core/PictureCanvas.h"

using namespace Zelk;
using namespace Zelk::Gui;
using Zelk::Gui::GUIInkAnnotationsManager;
using Zelk::Gui::GUIStampAnnotationsManager;
using Zelk::Gui::GUITextAnnotationsManager;
using Zelk::Gui::GUITextMarkupAnnotationsManager;
using ZelkTest::AnnotatedView;
using ZelkTest::PictureCanvas;
using ZelkTest::ScratchFolder;

namespace {

bool Same(const ClientPoint& a, const ClientPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

std::string Text(const ClientPoint& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

} // namespace

TEST(MarkupWrappers, TheAnchorIsTheNotesCentreOrTheRectanglePointNearestThePopup)
{
    // The annotation covers x 100..200, y 100..150; each popup is 40 by 20.
    const WindowRect annotation{100, 100, 200, 150};
    const auto popupAt = [](int32_t x, int32_t y) { return WindowRect{x - 20, y - 10, x + 20, y + 10}; };
    const struct
    {
        const char* label;
        PopupAnchorRule rule;
        WindowRect popup;
        ClientPoint anchor;
    } cases[] = {
        {"note: the centre", PopupAnchorRule::Centre, popupAt(500, 500), {150, 125}},
        {"straight above", PopupAnchorRule::NearestPoint, popupAt(150, 20), {150, 100}},
        {"straight below", PopupAnchorRule::NearestPoint, popupAt(150, 300), {150, 150}},
        {"straight left", PopupAnchorRule::NearestPoint, popupAt(10, 125), {100, 125}},
        {"straight right", PopupAnchorRule::NearestPoint, popupAt(300, 125), {200, 125}},
        {"above left", PopupAnchorRule::NearestPoint, popupAt(20, 20), {100, 100}},
        {"below right", PopupAnchorRule::NearestPoint, popupAt(300, 300), {200, 150}},
        {"below left", PopupAnchorRule::NearestPoint, popupAt(20, 300), {100, 150}},
        {"above right", PopupAnchorRule::NearestPoint, popupAt(300, 20), {200, 100}},
        // A popup centred on the annotation is 25 from the top and the bottom middles alike: the
        // earlier, the top middle, stays.
        {"a tie keeps the earlier", PopupAnchorRule::NearestPoint, popupAt(150, 125), {150, 100}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        const ClientPoint anchor = PopupAnchor(one.rule, annotation, one.popup);
        EXPECT_TRUE(Same(anchor, one.anchor)) << Text(anchor);
    }
}

TEST(MarkupWrappers, TheConnectorReachesThePopupEdgeFacingTheAnchor)
{
    // Mostly a popup over x 100..200, y 100..140.
    const WindowRect popup{100, 100, 200, 140};
    const ClientPoint topLeft{100, 100}, topRight{200, 100}, bottomLeft{100, 140}, bottomRight{200, 140};
    const struct
    {
        const char* label;
        WindowRect popup;
        ClientPoint anchor;
        bool drawn;
        ClientPoint corner1;
        ClientPoint corner2;
    } cases[] = {
        {"straight below the middle: the bottom edge", popup, {150, 300}, true, bottomLeft, bottomRight},
        {"straight above the middle: the top edge", popup, {150, 10}, true, topLeft, topRight},
        {"straight left: the left edge", popup, {10, 120}, true, bottomLeft, topLeft},
        {"straight right: the right edge", popup, {290, 120}, true, topRight, bottomRight},
        // Just below right of a tall thin popup its far left edge subtends the largest angle;
        // it counts nothing there: the right edge.
        {"below right, never the left edge", {100, 100, 110, 300}, {111, 301}, true, {110, 100}, {110, 300}},
        // Just above left of a wide flat popup the far bottom edge would win: the top edge.
        {"above left, never the bottom edge", {100, 100, 300, 110}, {99, 99}, true, {100, 100}, {300, 100}},
        {"on a corner: nothing", popup, {200, 140}, false, {}, {}},
        // Along a square popup's diagonal the bottom and right edges subtend the same angle.
        {"a tie goes to the earlier edge", {0, 0, 100, 100}, {200, 200}, true, {0, 100}, {100, 100}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        const std::optional<Connector> connector = ConnectorTo(one.anchor, one.popup);
        ASSERT_EQ(connector.has_value(), one.drawn);
        if (!one.drawn)
            continue;
        EXPECT_TRUE(Same(connector->anchor, one.anchor));
        EXPECT_TRUE(Same(connector->corner1, one.corner1)) << Text(connector->corner1);
        EXPECT_TRUE(Same(connector->corner2, one.corner2)) << Text(connector->corner2);
    }
}

TEST(MarkupWrappers, EachKindIsWrappedAsItselfAndItsConnectorFillFollowsItsColour)
{
    ScratchFolder folder("markup-kinds");
    AnnotatedView view(folder.Path(),
                       {{"<< /Type /Annot /Subtype /Text /Rect [10 150 28 168] /C [1 0 0] /Popup 101 0 R >>",
                         "<< /Type /Annot /Subtype /Popup /Rect [100 150 180 190] /Parent 100 0 R >>",
                         "<< /Type /Annot /Subtype /Highlight /Rect [20 60 80 100] "
                         "/QuadPoints [20 100 80 100 20 60 80 60] >>",
                         "<< /Type /Annot /Subtype /Stamp /Rect [100 10 150 40] /Name /Approved >>",
                         "<< /Type /Annot /Subtype /Ink /Rect [10 10 60 50] /C [0 0 1] "
                         "/InkList [[10 10 60 50]] >>"}});
    GUITextAnnotationsManager notes(view.host);
    GUITextMarkupAnnotationsManager markups(view.host);
    GUIStampAnnotationsManager stamps(view.host);
    GUIInkAnnotationsManager inks(view.host);
    for (GUIAnnotationsManager* manager :
         std::initializer_list<GUIAnnotationsManager*>{&notes, &markups, &stamps, &inks}) {
        ASSERT_TRUE(manager->BuildWrappers());
        ASSERT_EQ(manager->GetWrappers().size(), 1u);
    }
    auto* note = dynamic_cast<GUITextAnnotation*>(notes.GetWrappers()[0].get());
    auto* highlight = dynamic_cast<GUITextMarkupAnnotation*>(markups.GetWrappers()[0].get());
    ASSERT_NE(note, nullptr);
    ASSERT_NE(highlight, nullptr);
    EXPECT_NE(dynamic_cast<GUIStampAnnotation*>(stamps.GetWrappers()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<GUIInkAnnotation*>(inks.GetWrappers()[0].get()), nullptr);
    EXPECT_TRUE(note->ArePopupsShown());

    // The fill: the default until set; C at alpha 0.5 from UpdateFillBrush; a colour set through
    // the wrapper at alpha 0x68.
    EXPECT_EQ(note->GetFillBrush(), GUIMarkupAnnotation::kDefaultFill);
    note->UpdateFillBrush();
    EXPECT_EQ(note->GetFillBrush(), 0x7FFF0000u);
    highlight->UpdateFillBrush();
    EXPECT_EQ(highlight->GetFillBrush(), 0xB2FFC768u) << "no C";
    highlight->SetColor(0x0000FFu);
    EXPECT_EQ(highlight->GetFillBrush(), 0x68FF0000u);
    EXPECT_EQ(highlight->GetColor(), 0x0000FFu);

    // The note's connector: from its centre (view 19, 41) to the popup's left edge
    // (view x 100, y 10..50).
    const std::optional<Connector> connector = note->ComputeConnector();
    ASSERT_TRUE(connector.has_value());
    EXPECT_TRUE(Same(connector->anchor, {19, 41})) << Text(connector->anchor);
    EXPECT_TRUE(Same(connector->corner1, {100, 50}) && Same(connector->corner2, {100, 10}))
        << Text(connector->corner1) << " " << Text(connector->corner2);
}

TEST(MarkupWrappers, AMarkupWithoutPopupTogglesNothingAndHasNoConnector)
{
    ScratchFolder folder("markup-no-popup");
    AnnotatedView view(folder.Path(), {{}});
    Document& document = *view.edited.app.engineDocument;
    // The engine gives every markup it reads a popup; one not read from a file may have none.
    GUITextMarkupAnnotation highlight(std::make_shared<TextMarkupAnnotation>(document), document.GetPage(0),
                                      view.host.placements[0], &view.host);
    ASSERT_EQ(highlight.GetPopup(), nullptr);
    highlight.TogglePopup();
    EXPECT_FALSE(document.GetPage(0)->IsModified());
    EXPECT_EQ(view.host.record.Count(), 0);
    EXPECT_FALSE(highlight.ComputeConnector().has_value());
    PictureCanvas canvas(200, 200, 0xFFFFFFFFu);
    highlight.SetSelected(true);
    highlight.Paint(canvas.Canvas());
    EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(200 * 200, 0xFFFFFFFFu));
}

TEST(MarkupWrappers, ATextMarkupIsOutlinedWhileSelectedAndFilledWithoutAppearance)
{
    ScratchFolder folder("markup-paint");
    // One page; each highlight covers page x 20..80, y 60..100: view x 20..80, y 100..140.
    AnnotatedView view(folder.Path(), {{"<< /Type /Annot /Subtype /Underline /Rect [20 60 80 100] "
                                        "/QuadPoints [20 100 80 100 20 60 80 60] >>",
                                        "<< /Type /Annot /Subtype /Underline /Rect [20 60 80 100] /C [1 0 0] "
                                        "/QuadPoints [20 100 80 100 20 60 80 60] >>"}});
    GUITextMarkupAnnotationsManager markups(view.host);
    ASSERT_TRUE(markups.BuildWrappers());
    ASSERT_EQ(markups.GetWrappers().size(), 2u);
    Document& document = *view.edited.app.engineDocument;
    const Rectangle bounds = Rectangle::ConstructFromValues(20, 60, 80, 100);
    // Made here without text lines: red (0x0000FF as the commands carry it), no appearance.
    GUITextMarkupAnnotation made(std::make_shared<TextMarkupAnnotation>(bounds, CUString(), CUString(u"n"),
                                                                        CUString(u"t"), 0x0000FFu,
                                                                        std::vector<Quadrangle>{}, document),
                                 document.GetPage(0), view.host.placements[0], &view.host);
    struct Row
    {
        const char* label;
        GUIAnnotation* wrapper;
        bool selected;
    };
    const auto paint = [](GUIAnnotation& wrapper, bool paintIt) {
        auto canvas = std::make_unique<PictureCanvas>(200, 200, 0xFFFFFFFFu);
        if (paintIt)
            wrapper.Paint(canvas->Canvas());
        else
            wrapper.Draw(canvas->Canvas());
        return canvas;
    };
    GUIAnnotation& plain = *markups.GetWrappers()[0];
    GUIAnnotation& red = *markups.GetWrappers()[1];

    // Without C and without appearance nothing is drawn, selected or not.
    for (const bool selected : {false, true}) {
        plain.SetSelected(selected);
        EXPECT_EQ(paint(plain, true)->Pixels(), std::vector<uint32_t>(200 * 200, 0xFFFFFFFFu)) << selected;
    }
    // Its appearance (the engine's, from C and QuadPoints) alone while not selected; selected,
    // a 1-pixel outline of C at alpha 0.75 along the view rectangle's edge too.
    red.SetSelected(false);
    EXPECT_EQ(paint(red, true)->Pixels(), paint(red, false)->Pixels());
    red.SetSelected(true);
    const auto outlined = paint(red, true);
    const auto appearance = paint(red, false);
    EXPECT_NE(outlined->Pixel(20, 120), appearance->Pixel(20, 120));
    EXPECT_EQ(outlined->Pixel(20, 120) & 0x00FF0000u, 0x00FF0000u) << std::hex << outlined->Pixel(20, 120);
    EXPECT_EQ(outlined->Pixel(50, 120), appearance->Pixel(50, 120)) << "the inside is the appearance's";

    // Without appearance: the rectangle filled in C at alpha 0.75 (red over white), and selected
    // the 2-pixel outline in opaque C shows at the edge.
    ASSERT_FALSE(made.Draw(paint(made, false)->Canvas()));
    made.SetSelected(false);
    const auto filled = paint(made, true);
    EXPECT_EQ(filled->Pixel(50, 120), 0xFFFF4040u) << std::hex << filled->Pixel(50, 120);
    EXPECT_EQ(filled->Pixel(10, 120), 0xFFFFFFFFu);
    EXPECT_EQ(filled->Pixel(50, 98), 0xFFFFFFFFu);
    made.SetSelected(true);
    const auto framed = paint(made, true);
    EXPECT_EQ(framed->Pixel(50, 120), 0xFFFF4040u);
    EXPECT_EQ(framed->Pixel(50, 99), 0xFFFF0000u) << std::hex << framed->Pixel(50, 99);
}

TEST(MarkupWrappers, AnInkDrawingTakesANewWidthAndRebuildsItsAppearance)
{
    ScratchFolder folder("markup-ink");
    AnnotatedView view(folder.Path(),
                       {{"<< /Type /Annot /Subtype /Ink /Rect [10 10 110 110] /C [0 0 1] /Border [0 0 1] "
                         "/InkList [[20 20 100 100]] >>"}});
    GUIInkAnnotationsManager inks(view.host);
    ASSERT_TRUE(inks.BuildWrappers());
    auto& ink = static_cast<GUIInkAnnotation&>(*inks.GetWrappers()[0]);
    const auto paint = [&] {
        PictureCanvas canvas(200, 200, 0xFFFFFFFFu);
        ink.Paint(canvas.Canvas());
        int32_t blue = 0;
        for (uint32_t pixel : canvas.Pixels())
            blue += (pixel & 0x00FFFFFFu) != 0x00FFFFFFu ? 1 : 0;
        return blue;
    };
    ASSERT_TRUE(ink.RebuildAppearance());
    const int32_t thin = paint();
    EXPECT_GT(thin, 0);
    ink.SetLineWidth(6.0f);
    EXPECT_EQ(ink.GetAnnotation()->GetBorderWidth(), 6.0f);
    EXPECT_EQ(paint(), thin) << "the width alone leaves the appearance as it was";
    ASSERT_TRUE(ink.RebuildAppearance());
    EXPECT_GT(paint(), 3 * thin);
}

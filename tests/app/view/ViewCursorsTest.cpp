// The page views' cursors: the stock ones by code, our own pictures with their points where the
// hand, the finger, the cross hairs and the pencil's tip are, and the current code.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "app/shell/core/Resources.h"
#include "app/view/ViewCursors.h"

using Zelk::Gui::ViewCursors;

TEST(ViewCursors, OwnCursorsHaveTheirPointsAndTheCurrentCodeFollowsSet)
{
    const struct
    {
        int32_t code;
        uint16_t picture;
        wxPoint hotSpot;
        // Whether the point is on the figure (the cross hairs leave their centre open).
        bool onFigure;
    } own[] = {
        {ViewCursors::kOpenHand, 311, {11, 5}, true}, {ViewCursors::kGrabHand, 310, {16, 16}, true},
        {ViewCursors::kPointHand, 312, {10, 4}, true}, {ViewCursors::kTarget, 313, {16, 16}, false},
        {ViewCursors::kPencil, 314, {4, 28}, true},
    };
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    for (const auto& c : own) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(ViewCursors::Get(c.code).IsOk());
        // The picture among the program's resources: 32 x 32 with transparency, its point drawn.
        const auto bytes = Zelk::App::FindResource(nullptr, Zelk::App::ResourceName::FromId(c.picture), "PNG");
        ASSERT_TRUE(bytes.has_value());
        wxMemoryInputStream stream(bytes->data(), bytes->size());
        wxImage image;
        ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(image.GetSize(), wxSize(32, 32));
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 0);
        EXPECT_EQ(image.GetAlpha(c.hotSpot.x, c.hotSpot.y) > 0, c.onFigure);
    }
    for (int32_t code = 0; code < 8; ++code)
        EXPECT_TRUE(ViewCursors::Get(code).IsOk()) << code;

    ViewCursors::Set(ViewCursors::kPencil);
    EXPECT_EQ(ViewCursors::Current(), ViewCursors::kPencil);
    // Codes outside the table (a handler's "no change") leave the current one.
    ViewCursors::Set(-1);
    ViewCursors::Set(ViewCursors::kCount);
    EXPECT_EQ(ViewCursors::Current(), ViewCursors::kPencil);
    ViewCursors::Set(ViewCursors::kArrow);
    EXPECT_EQ(ViewCursors::Current(), ViewCursors::kArrow);
}

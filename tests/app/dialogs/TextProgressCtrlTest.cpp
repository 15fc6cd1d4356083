#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "app/shell/dialogs/TextProgressCtrl.h"
#include "tests/app/dialogs/DialogTestSupport.h"

using namespace Zelk::App;
using ZelkTest::At;

namespace {

// The bar's ten colours from top to bottom.
const wxColour kBand[] = {wxColour(0xDD, 0xF0, 0x73), wxColour(0xD2, 0xEB, 0x4A), wxColour(0xAA, 0xC0, 0x34),
                          wxColour(0xA3, 0xB8, 0x32), wxColour(0x96, 0xA8, 0x2E), wxColour(0x89, 0x9A, 0x2A),
                          wxColour(0x7B, 0x8A, 0x26), wxColour(0x68, 0x75, 0x20), wxColour(0x58, 0x63, 0x1B),
                          wxColour(0x3C, 0x44, 0x13)};
const wxColour kUntouched(255, 0, 255);

// A bar of 204 × 25 pixels: 200 pixels inside its edge, from x = 2.
class BarPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "bar");
        m_bar = new CTextProgressCtrl(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(204, 25));
        m_bar->SetClientSize(204, 25);
    }
    void TearDown() override { m_frame->Destroy(); }

    wxImage Paint()
    {
        wxBitmap bitmap(204, 25, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(kUntouched));
            dc.Clear();
            m_bar->PaintTo(dc);
        }
        return bitmap.ConvertToImage();
    }

    wxFrame* m_frame = nullptr; // owns the bar
    CTextProgressCtrl* m_bar = nullptr;
};

} // namespace

TEST_F(BarPicture, StripsFormTheBandOverTheFilledPart)
{
    m_bar->SetShowPercent(false); // no text in the way
    m_bar->SetPos(25);
    const wxImage image = Paint();
    // Down one column of the bar: the ten colours in order, the band 21 pixels high from y = 1.
    std::vector<wxColour> seen;
    for (int y = 1; y < 22; ++y) {
        if (seen.empty() || seen.back() != At(image, 30, y))
            seen.push_back(At(image, 30, y));
    }
    ASSERT_EQ(seen.size(), std::size(kBand));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], kBand[i]) << i;
    // The strips at x = 2 … 51 reach from column 1 to column 52 (each is three wide, one left of x).
    EXPECT_EQ(At(image, 51, 3), kBand[0]);
    EXPECT_EQ(At(image, 52, 3), kBand[0]);
    EXPECT_NE(At(image, 54, 3), kBand[0]);
    EXPECT_NE(At(image, 54, 12), kUntouched); // the empty part is painted too
}

TEST_F(BarPicture, TextChangesColourAtTheBarsEnd)
{
    const wxColour onBar(255, 0, 0);
    const wxColour beside(0, 0, 255);
    m_bar->SetTextColour(beside.GetRGB());
    m_bar->SetTextBkColour(onBar.GetRGB());
    EXPECT_EQ(m_bar->GetTextColour(), beside.GetRGB());
    m_bar->SetPos(50); // the bar ends at x = 102, in the middle of the centred "50%"
    const wxImage image = Paint();
    int onBarLeft = 0, onBarRight = 0, besideLeft = 0, besideRight = 0;
    for (int y = 2; y < 23; ++y) {
        for (int x = 2; x < 202; ++x) {
            const wxColour c = At(image, x, y);
            const bool red = c.Red() > 200 && c.Green() < 80 && c.Blue() < 80;
            const bool blue = c.Blue() > 200 && c.Red() < 80 && c.Green() < 80;
            if (red)
                ++(x < 102 ? onBarLeft : onBarRight);
            else if (blue)
                ++(x < 102 ? besideLeft : besideRight);
        }
    }
    EXPECT_GT(onBarLeft, 10);
    EXPECT_EQ(onBarRight, 0);
    EXPECT_GT(besideRight, 10);
    EXPECT_EQ(besideLeft, 0);
}

TEST_F(BarPicture, AnEmptyRangePaintsNothing)
{
    m_bar->SetRange32(5, 5);
    m_bar->SetPos(5);
    const wxImage image = Paint();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ASSERT_EQ(At(image, x, y), kUntouched) << x << "," << y;
}

TEST_F(BarPicture, RequestsAndTheirAnswers)
{
    // Colours answer the system's until set; setters answer the stored value.
    EXPECT_EQ(m_bar->GetBarColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT).GetRGB());
    EXPECT_EQ(m_bar->GetBkColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).GetRGB());
    EXPECT_EQ(m_bar->GetTextBkColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).GetRGB());
    EXPECT_EQ(m_bar->SetBarColour(0x123456), kUnsetColour);
    EXPECT_EQ(m_bar->GetBarColour(), 0x123456u);
    EXPECT_EQ(m_bar->SetBkColour(0x654321), kUnsetColour);
    EXPECT_EQ(m_bar->GetBkColour(), 0x654321u);

    EXPECT_EQ(m_bar->SetPos(95), 0);
    EXPECT_EQ(m_bar->StepIt(), 95);
    EXPECT_EQ(m_bar->GetPos(), 5);
    EXPECT_EQ(m_bar->SetTextAlign(2), 1);
    EXPECT_TRUE(m_bar->SetShowPercent(false));

    // The marquee: on sets the style and its timer, off removes both; the percentage goes.
    m_bar->SetShowPercent(true);
    EXPECT_TRUE(m_bar->SetMarquee(true, 30));
    EXPECT_TRUE(m_bar->GetState().IsMarquee());
    EXPECT_FALSE(m_bar->GetState().GetShowPercent());
    m_bar->SetPos(1000);
    EXPECT_EQ(m_bar->GetPos(), 120);
    EXPECT_FALSE(m_bar->SetMarquee(false, 0));
    EXPECT_FALSE(m_bar->GetState().IsMarquee());
}

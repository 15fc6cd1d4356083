// The tree control in a frame on a virtual screen, used as a person would: its pixels as the
// screen shows them, clicks on expanders and texts, renaming with F2, dragging rows, and the tip
// of a row cut at the right edge.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>

#include "app/panes/TreeTipWindow.h"
#include "app/panes/TreeView.h"
#include "app/panes/core/DefaultTreeController.h"
#include "app/shell/dialogs/WxText.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/panes/core/TreeFixture.h"

using namespace Zelk;
using namespace Zelk::App;
using namespace ZelkTest;

namespace {

// The action list's row picture, 16 pixels wide.
constexpr uint16_t kRowIcon = 7261;
// At 260 pixels the tree is narrower than this text, so the row is cut at the right edge and a tip
// has something to show.
const std::u16string kLongText = u"A row whose text is far too long for the narrow window it is shown in";

// Alpha { Alpha one { Leaf a, Leaf b }, Alpha two }, Beta, Gamma { Gamma one }, and a long row.
class TreeWindow : public ::testing::Test
{
protected:
    // Builds the data first, then the frame with the tree and a button below it, and binds the
    // controller once the control's core exists. The tests read pixels and send real input, so
    // set-up ends only when the tree is on the screen and the first events are handled.
    void SetUp() override
    {
        // Adds a row and files its handle under its text. The texts must differ, as a second row
        // with the same text would replace the first one's entry in m_nodes.
        auto add = [&](const std::u16string& text, TreeDataTree::Node* parent) {
            TreeDataTree::Node* node =
                TreeDataTree::AppendChild(std::make_shared<TextNode>(text, kRowIcon), parent);
            m_nodes[text] = ToTreeNode(node);
            return node;
        };
        auto* alpha = add(u"Alpha", m_data.Root());
        auto* alphaOne = add(u"Alpha one", alpha);
        add(u"Leaf a", alphaOne);
        add(u"Leaf b", alphaOne);
        add(u"Alpha two", alpha);
        add(u"Beta", m_data.Root());
        // The inner call runs first, since its node is the parent of the outer one.
        add(u"Gamma one", add(u"Gamma", m_data.Root()));
        add(kLongText, m_data.Root());

        m_frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(100, 100), wxSize(320, 360));
        m_tree = new Gui::TreeView(m_frame, 4600, wxPoint(0, 0), wxSize(260, 300));
        // Lies below the tree, which ends at y 300, and gives a test somewhere else to put the
        // keyboard focus.
        m_other = new wxButton(m_frame, wxID_ANY, "other", wxPoint(0, 310), wxSize(100, 30));
        m_controller.Init(&m_data, &m_tree->GetCore());
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_tree->IsShownOnScreen(); }));
        Pump(5);
    }
    void TearDown() override
    {
        // The controller is a member of the fixture, while the window belongs to wxWidgets, so the
        // tree lets go of it before the window is torn down. Destroy only schedules the deletion
        // of a top-level window; the pumping after it lets the deletion happen before the next
        // test.
        m_tree->SetController(nullptr);
        m_frame->Destroy();
        Pump(3);
    }

    // An unknown text throws from at(), so a misspelt row can't pass as a null node.
    TreeNode Node(const std::u16string& text) const { return m_nodes.at(text); }
    TreeViewCore& Core() { return m_tree->GetCore(); }
    int RowHeight() { return Core().GetMetrics().rowHeight; }
    // Counts the rows from the first visible one down to the node. With all roots collapsed, Beta
    // is 1 and the long row 3. A node under a collapsed parent is never met, and the result is
    // then the number of rows walked, so expand its parents first.
    int RowOf(TreeNode node)
    {
        int row = 0;
        for (TreeNode current = Core().GetFirstVisible(); current && current != node;
             current = m_controller.GetNextVisible(current))
            ++row;
        return row;
    }
    // A point on the node's text, or at the horizontal offset from its item, in screen pixels.
    wxPoint OnText(TreeNode node, int lowerHalf = 0)
    {
        // Three pixels into the text, past the row picture. With rows 20 high, row 2 gives y 50
        // for the middle and 57 for the lower half. The result is in screen pixels because the
        // simulator moves the real pointer.
        const int x = Core().GetItemX(node) + Core().GetIconWidth(node) + 3;
        const int y = RowOf(node) * RowHeight() + (lowerHalf ? RowHeight() - 3 : RowHeight() / 2);
        return m_tree->ClientToScreen(wxPoint(x, y));
    }
    wxPoint OnExpander(TreeNode node, bool lowerHalf = false)
    {
        // Half an indent to the left of the item, which is the column of the expander and also a
        // place beside the text.
        const int x = Core().GetItemX(node) - Core().GetMetrics().indent / 2;
        const int y = RowOf(node) * RowHeight() + (lowerHalf ? RowHeight() - 3 : RowHeight() / 2);
        return m_tree->ClientToScreen(wxPoint(x, y));
    }
    void Focus()
    {
        // The focus arrives through events, so this waits until the core itself reports it.
        // Simulated keys go to whichever window has the focus.
        m_tree->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return Core().HasFocus(); }, std::chrono::seconds(5)));
        Pump(3);
    }
    void Click(const wxPoint& point)
    {
        // The move is handled before the button goes down, so the tree has seen the pointer at
        // this point when the click comes.
        m_mouse.MouseMove(point);
        Pump(3);
        m_mouse.MouseClick();
        Pump(5);
    }
    void Key(int code)
    {
        m_mouse.Char(code);
        Pump(5);
    }

    // Declared before the controller, which keeps its address, and so destroyed after it.
    TreeDataTree m_data;
    RecordingController m_controller;
    std::map<std::u16string, TreeNode> m_nodes;
    // The frame owns the tree and the button and deletes them with itself; these pointers own
    // nothing.
    wxFrame* m_frame = nullptr;
    Gui::TreeView* m_tree = nullptr;
    wxButton* m_other = nullptr;
    wxUIActionSimulator m_mouse;
};

// Colours as "#RRGGBB", so that a failure shows them.
std::string Colour(uint32_t argb)
{
    // Takes red, green and blue from their bytes and drops the alpha: 0xFF3399FF becomes
    // "#3399FF".
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)
        .GetAsString(wxC2S_HTML_SYNTAX)
        .utf8_string();
}

std::string Pixel(const wxImage& image, int x, int y)
{
    return At(image, x, y).GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

} // namespace

// Takes one picture with the focus and one without, and compares the same points in both. The
// core's coordinates are used directly as picture coordinates, which holds while the client area
// starts at the control's top left corner.
TEST_F(TreeWindow, ExpandersSelectionAndFocusFrameAsTheScreenShowsThem)
{
    m_controller.Expand(Node(u"Alpha"));
    Focus();
    m_tree->Select(Node(u"Beta"));
    Pump(5);
    const wxRect area = m_tree->GetScreenRect();
    const wxImage focused = ShootScreen(area, "tree-focused");
    ASSERT_TRUE(focused.IsOk());
    // Half of the smaller of row height and indent, after rounding that down to an even number: 19
    // and 21 give 18, then 9. The centre of the box lies this far from the left and the top of its
    // cell.
    const int a = (std::min(RowHeight(), Core().GetMetrics().indent) & ~1) / 2;
    const std::string background = Colour(Core().GetBackgroundColour());
    const std::string grey = "#808080";
    const std::string black = "#000000";
    auto expander = [&](TreeNode node) {
        return wxPoint(Core().GetItemX(node) - Core().GetMetrics().indent + a, RowOf(node) * RowHeight() + a);
    };
    // Alpha, expanded: a grey box with a black minus and no vertical stroke.
    const wxPoint alpha = expander(Node(u"Alpha"));
    EXPECT_EQ(Pixel(focused, alpha.x - 4, alpha.y), grey);
    EXPECT_EQ(Pixel(focused, alpha.x + 4, alpha.y + 1), grey);
    EXPECT_EQ(Pixel(focused, alpha.x, alpha.y), black);
    EXPECT_EQ(Pixel(focused, alpha.x + 2, alpha.y), black);
    // A plus would have its vertical stroke here, two pixels above the centre.
    EXPECT_EQ(Pixel(focused, alpha.x, alpha.y - 2), background);
    // Gamma, collapsed: a plus.
    const wxPoint gamma = expander(Node(u"Gamma"));
    EXPECT_EQ(Pixel(focused, gamma.x, gamma.y - 2), black);
    EXPECT_EQ(Pixel(focused, gamma.x, gamma.y + 2), black);

    // Beta's text cell is filled while the tree has the focus, its frame dotted grey.
    const TreeNode beta = Node(u"Beta");
    const int textX = Core().GetItemX(beta) + Core().GetIconWidth(beta);
    const int top = RowOf(beta) * RowHeight();
    // Near the right end of the text cell, where the point should meet the fill and not a letter.
    const int inside = textX + Core().GetTextWidth(beta) - 2;
    EXPECT_EQ(Pixel(focused, inside, top + RowHeight() / 2), Colour(Core().GetSelectionBackgroundColour()));
    // The dots alternate pixel by pixel, and which one comes first is left open: of two neighbours
    // one must be grey and the other background.
    const std::string first = Pixel(focused, textX + 4, top);
    const std::string second = Pixel(focused, textX + 5, top);
    EXPECT_TRUE((first == grey && second == background) || (first == background && second == grey))
        << first << " " << second;

    m_other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !Core().HasFocus(); }, std::chrono::seconds(5)));
    Pump(5);
    const wxImage unfocused = ShootScreen(area, "tree-unfocused");
    ASSERT_TRUE(unfocused.IsOk());
    // Beta is still selected, but without the focus neither the fill nor the dotted frame is
    // drawn.
    EXPECT_EQ(Pixel(unfocused, inside, top + RowHeight() / 2), background);
    EXPECT_EQ(Pixel(unfocused, textX + 4, top), background);
    EXPECT_EQ(Pixel(unfocused, textX + 5, top), background);
}

TEST_F(TreeWindow, ClicksToggleOnTheExpanderAndSelectAndClickOnTheText)
{
    Focus();
    m_tree->Select(Node(u"Beta"));
    // Beta is selected beforehand so that a click on the expander can be seen to leave the
    // selection alone and to report no click.
    Click(OnExpander(Node(u"Gamma")));
    EXPECT_TRUE(m_controller.IsExpanded(Node(u"Gamma")));
    EXPECT_EQ(m_tree->GetSelected(), Node(u"Beta"));
    EXPECT_TRUE(m_controller.clicks.empty());

    // This row, number 3, exists only because the expander click opened Gamma.
    Click(OnText(Node(u"Gamma one")));
    EXPECT_EQ(m_tree->GetSelected(), Node(u"Gamma one"));
    ASSERT_EQ(m_controller.clicks.size(), 1u);
    EXPECT_EQ(m_controller.clicks[0], Node(u"Gamma one"));
    // Keys move on from there.
    Key(WXK_UP);
    EXPECT_EQ(m_tree->GetSelected(), Node(u"Gamma"));
    Key(WXK_LEFT);
    EXPECT_FALSE(m_controller.IsExpanded(Node(u"Gamma")));
    // Moving the selection by key reports no click, so the one from the mouse is still alone.
    EXPECT_EQ(m_controller.clicks.size(), 1u);
}

TEST_F(TreeWindow, F2TypingAndReturnRenameOnceAndEscapeRenamesNothing)
{
    Focus();
    m_tree->Select(Node(u"Beta"));
    Key(WXK_F2);
    ASSERT_NE(m_tree->GetEdit(), nullptr);
    EXPECT_EQ(m_tree->GetEdit()->GetId(), Gui::TreeView::kEditId);
    EXPECT_EQ(m_tree->GetEdit()->GetValue(), "Beta");
    // The result is "Delta" and not "BetaDelta", so typing must replace the text the edit opens
    // with.
    m_mouse.Text("Delta");
    Pump(5);
    Key(WXK_RETURN);
    EXPECT_EQ(m_tree->GetEdit(), nullptr);
    // Exactly one: a second rename, for instance from the edit losing the focus as it closes,
    // would show here.
    ASSERT_EQ(m_controller.renames.size(), 1u);
    EXPECT_EQ(m_controller.renames[0], std::make_pair(Node(u"Beta"), std::u16string(u"Delta")));
    // The next F2 needs the focus back on the tree.
    EXPECT_TRUE(Core().HasFocus());

    Key(WXK_F2);
    ASSERT_NE(m_tree->GetEdit(), nullptr);
    m_mouse.Text("Other");
    Pump(5);
    Key(WXK_ESCAPE);
    EXPECT_EQ(m_tree->GetEdit(), nullptr);
    // Gives a late rename the time to arrive before the count is checked.
    Pump(5);
    EXPECT_EQ(m_controller.renames.size(), 1u);
}

TEST_F(TreeWindow, ADragMovesAfterTheLowerHalfAndRefusesADescendant)
{
    m_tree->SetDragMode(2);
    m_controller.Expand(Node(u"Alpha"));
    Focus();
    // Gamma onto the lower half of Beta's row, beside its text: after Beta.
    m_mouse.MouseMove(OnText(Node(u"Gamma")));
    Pump(3);
    m_mouse.MouseDown();
    Pump(3);
    for (int step = 1; step <= 4; ++step) {
        // Comes up from Gamma's row into Beta's: the offsets are 7, 4, 1 and 0, so the pointer is
        // 4 and 1 pixels below the border between the rows, then 2 and 3 above it. Each step is a
        // different point and thus a real motion.
        m_mouse.MouseMove(OnExpander(Node(u"Beta"), true) + wxPoint(0, step == 4 ? 0 : 10 - step * 3));
        Pump(3);
    }
    // Target and pointer are read while the button is still down, as the release ends the drag.
    EXPECT_TRUE(Core().IsDragging());
    EXPECT_EQ(Core().GetMoveTarget(), Node(u"Beta"));
    EXPECT_EQ(m_tree->GetShownCursor(), TreeCursor::Arrow);
    m_mouse.MouseUp();
    Pump(5);
    ASSERT_EQ(m_controller.moves.size(), 1u);
    EXPECT_EQ(m_controller.moves[0].target, Node(u"Beta"));
    EXPECT_EQ(m_controller.moves[0].dragged, Node(u"Gamma"));
    EXPECT_EQ(m_controller.moves[0].position, TreeDropPosition::After);

    // Alpha over its own child: the no-entry pointer, and nothing moves.
    m_mouse.MouseMove(OnText(Node(u"Alpha")));
    Pump(3);
    m_mouse.MouseDown();
    Pump(3);
    for (int step = 1; step <= 3; ++step) {
        // Shifts by a pixel each time, so that the tree gets further motions while the pointer
        // stays on the child.
        m_mouse.MouseMove(OnText(Node(u"Alpha one")) + wxPoint(step, 0));
        Pump(3);
    }
    EXPECT_TRUE(Core().IsDragging());
    EXPECT_EQ(Core().GetMoveTarget(), nullptr);
    EXPECT_EQ(m_tree->GetShownCursor(), TreeCursor::NoEntry);
    m_mouse.MouseUp();
    Pump(5);
    EXPECT_EQ(m_controller.moves.size(), 1u);
    EXPECT_EQ(m_tree->GetShownCursor(), TreeCursor::Arrow);
}

TEST_F(TreeWindow, ACutRowShowsItsWholeTextInATipThatGoesAfterFiveSeconds)
{
    // In from outside the tree, as a hand would come.
    for (int step = 3; step >= 0; --step) {
        // The offsets are 90, 60, 30 and 0 pixels below the text, so the last move ends on the
        // row.
        m_mouse.MouseMove(OnText(Node(kLongText)) + wxPoint(0, step * 30));
        Pump(3);
    }
    EXPECT_EQ(App::ToWxString(Core().GetTipText()), App::ToWxString(kLongText));
    // Taken before the tip is seen, so the time measured includes the wait for it to appear. The
    // lower bound of 4.5 seconds leaves some slack for timers.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        PumpUntil([&] { return m_tree->GetTip() && m_tree->GetTip()->IsShown(); }, std::chrono::seconds(1)));
    // The reference is still used after the tip has gone, so the tree must hide the window and
    // keep the object.
    Gui::TreeTipWindow& tip = *m_tree->GetTip();
    EXPECT_EQ(tip.GetText(), App::ToWxString(kLongText));
    // At the row, and wider than the tree.
    const wxRect row(m_tree->ClientToScreen(wxPoint(0, RowOf(Node(kLongText)) * RowHeight())),
                     wxSize(m_tree->GetClientSize().x, RowHeight()));
    EXPECT_NEAR(tip.GetScreenRect().y, row.y, 4);
    EXPECT_GT(tip.GetScreenRect().GetRight(), m_tree->GetScreenRect().GetRight());
    ASSERT_TRUE(PumpUntil([&] { return !tip.IsShown(); }, std::chrono::seconds(8)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
}

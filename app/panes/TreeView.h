#pragma once

// TreeView: the owner-drawn tree control of the side panes and the action list. Its logic lives
// in TreeViewCore; this window feeds it the toolkit's events, draws its paint list, and lends it
// the scroll bars, the capture, the cursor, text measuring, the in-place edit (a text box with
// the id 1000) and the tip. The font is the UI face of the current language and follows a
// language switch. The controller is borrowed (the core's SetController).
#include <wx/bitmap.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/core/TreeViewCore.h"

namespace Zelk::Gui {

class TreeTipWindow;

class TreeView final : public wxWindow, private App::TreeViewHost
{
public:
    static constexpr int kEditId = 1000;

    TreeView(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~TreeView() override;

    App::TreeViewCore& GetCore() { return m_core; }
    void SetController(App::TreeViewController* controller) { m_core.SetController(controller); }
    App::TreeViewController* GetController() const { return m_core.GetController(); }
    void Select(App::TreeNode node) { m_core.Select(node); }
    App::TreeNode GetSelected() const { return m_core.GetSelected(); }
    void SetFirstVisible(App::TreeNode node) { m_core.SetFirstVisible(node); }
    App::TreeNode GetFirstVisible() const { return m_core.GetFirstVisible(); }
    void InvalidateTree() { m_core.Invalidate(); }
    void EnsureVisible(App::TreeNode node) { m_core.EnsureVisible(node); }
    App::TreeHit HitTest(const wxPoint& point) { return m_core.HitTest({point.x, point.y}); }
    void BeginEdit(App::TreeNode node) { m_core.BeginEdit(node); }
    void EndDrag() { m_core.EndDrag(); }
    void SetDragMode(int mode) { m_core.SetDragMode(mode); }
    void SetMarkup(bool markup) { m_core.SetMarkup(markup); }
    void SetSelectedTextColour(uint32_t argb) { m_core.SetSelectedTextColour(argb); }

    // The row font: the base font with the weight and slant the controller asks for.
    const wxFont& GetRowFont(App::TreeRowFont font);
    // The language's UI face at the toolkit's normal size; the layout is measured again.
    void UpdateFont();
    // The in-place edit while it is open, else null.
    wxTextCtrl* GetEdit() const { return m_edit; }
    TreeTipWindow* GetTip() const { return m_tip; }
    // The pointer the control last asked for.
    App::TreeCursor GetShownCursor() const { return m_cursor; }
    bool AcceptsFocus() const override { return true; }
    // The drawn rows as the ready file lists them: "row ID I X Y W H S TEXT" in screen pixels.
    std::string DescribeRows(uint32_t id);

private:
    // TreeViewHost
    App::TreeSize GetClientArea() override;
    void ShowScrollBar(App::TreeScrollBar bar, bool show) override;
    void SetScrollBar(App::TreeScrollBar bar, int maximum, int page, int position) override;
    void Repaint() override { Refresh(false); }
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void SetCursor(App::TreeCursor cursor) override;
    void TakeFocus() override;
    int MeasureText(std::u16string_view text, App::TreeRowFont font) override;
    int GetIconWidth(const App::TreeIcon& icon) override;
    int GetMaxCharWidth(App::TreeRowFont font) override;
    void OpenEdit(const App::TreeRect& rect, const std::u16string& text, App::TreeRowFont font) override;
    void MoveEdit(const App::TreeRect& rect) override;
    std::u16string GetEditText() override;
    void CloseEdit() override;
    void ShowTip(const std::u16string& text, App::TreePoint point) override;
    void HideTip() override;

    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnWheel(wxMouseEvent& event);
    void DrawRow(wxDC& dc, const App::TreePaintRow& row, const wxSize& client);
    void DrawItem(wxDC& dc, const App::TreePaintRow& row, int x, int y, bool plain);
    void DrawDotted(wxDC& dc, int x, int y, int width, int height);
    const wxBitmap& IconBitmap(const App::TreeIcon& icon);
    App::TreeViewMetrics MakeMetrics();

    struct DrawnRow
    {
        int index;
        wxRect rect;
        bool selected;
        std::string text;
    };

    App::TreeViewCore m_core;
    std::vector<DrawnRow> m_drawnRows;
    App::TreeCursor m_cursor = App::TreeCursor::Arrow;
    bool m_vertical = false;
    bool m_horizontal = false;
    std::map<std::pair<int, bool>, wxFont> m_rowFonts;
    std::map<std::pair<std::string, uint16_t>, wxBitmap> m_icons;
    wxBitmap m_checker;
    wxTextCtrl* m_edit = nullptr;
    TreeTipWindow* m_tip = nullptr;
};

} // namespace Zelk::Gui

// The tree control's work per frame over a 10,000-row outline (1,000 top-level rows of 9 children
// each, all open), through a window of 600 pixels with a measurer that costs what a text layout
// would: a scroll step with its paint list must stay far below a 16 ms frame, and so must an
// expand, which lays every row out again from widths measured once.
#include <benchmark/benchmark.h>

#include <string>

#include "app/panes/core/DefaultTreeController.h"
#include "app/panes/core/TreeViewCore.h"

using namespace Zelk::App;

namespace {

class Window final : public TreeViewHost
{
public:
    TreeSize GetClientArea() override { return {300, 600}; }
    void ShowScrollBar(TreeScrollBar, bool) override {}
    void SetScrollBar(TreeScrollBar, int, int, int) override {}
    void Repaint() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    void SetCursor(TreeCursor) override {}
    void TakeFocus() override {}
    int MeasureText(std::u16string_view text, TreeRowFont) override
    {
        // About what shaping a short title costs.
        int width = 0;
        for (char16_t c : text)
            width += 5 + (c * 7) % 5;
        benchmark::DoNotOptimize(width);
        return width;
    }
    int GetIconWidth(const TreeIcon&) override { return 16; }
    int GetMaxCharWidth(TreeRowFont) override { return 9; }
    void OpenEdit(const TreeRect&, const std::u16string&, TreeRowFont) override {}
    void MoveEdit(const TreeRect&) override {}
    std::u16string GetEditText() override { return {}; }
    void CloseEdit() override {}
    void ShowTip(const std::u16string&, TreePoint) override {}
    void HideTip() override {}
};

class Title final : public TreeNodeData
{
public:
    explicit Title(std::u16string text) : m_text(std::move(text)) { Expand(); }
    TreeIcon GetIcon() override { return {"PNG", 4605}; }
    std::u16string GetText() override { return m_text; }

private:
    std::u16string m_text;
};

struct Outline
{
    Outline()
    {
        for (int i = 0; i < 1000; ++i) {
            std::u16string chapter = u"Chapter ";
            for (char c : std::to_string(i))
                chapter += static_cast<char16_t>(c);
            auto* parent = TreeDataTree::AppendChild(std::make_shared<Title>(chapter), tree.Root());
            for (int j = 0; j < 9; ++j)
                TreeDataTree::AppendChild(
                    std::make_shared<Title>(chapter + u" section " + char16_t(u'1' + j)), parent);
        }
        controller.Init(&tree, &core);
        core.Paint();
    }

    Window window;
    TreeViewCore core{window, TreeViewMetrics{}};
    TreeDataTree tree;
    DefaultTreeController controller;
};

void ScrollStep(benchmark::State& state)
{
    Outline outline;
    int direction = 1;
    for (auto _ : state) {
        outline.core.OnScroll(TreeScrollBar::Vertical,
                              direction > 0 ? TreeScrollCode::LineDown : TreeScrollCode::LineUp);
        benchmark::DoNotOptimize(outline.core.Paint());
        if (outline.core.GetFirstVisibleIndex() == 0 || outline.core.GetFirstVisibleIndex() > 9000)
            direction = -direction;
    }
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMicrosecond);

void ExpandAndLayOut(benchmark::State& state)
{
    Outline outline;
    const TreeNode chapter = outline.controller.GetFirst();
    for (auto _ : state) {
        outline.controller.Toggle(chapter);
        benchmark::DoNotOptimize(outline.core.Paint());
    }
}
BENCHMARK(ExpandAndLayOut)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

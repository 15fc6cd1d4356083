#pragma once

// A pages view with the real page manager over a fake window and a list of page sizes (page
// units, laid out at zoom 100 as that many pixels), whose shown flags, rendered areas and
// released images the tests read and set.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/view/core/PageManager.h"
#include "app/view/core/PageSource.h"
#include "tests/app/view/core/FakePagesView.h"

namespace ZelkTest {

class FakePageSource final : public Zelk::Gui::PageSource
{
public:
    explicit FakePageSource(std::vector<Zelk::Extent> sizes) : sizes(std::move(sizes)) {}

    std::vector<Zelk::Extent> sizes;
    bool hasDocument = true;
    std::set<int32_t> shown;
    std::map<int32_t, uint32_t> renderedAreas;
    std::vector<int32_t> released;

    bool HasDocument() const override { return hasDocument; }
    int32_t GetPageCount() const override { return static_cast<int32_t>(sizes.size()); }
    Zelk::Extent GetPageSize(int32_t index) const override
    {
        return index >= 0 && index < GetPageCount() ? sizes[static_cast<size_t>(index)] : Zelk::Extent{};
    }
    void SetPageShown(int32_t index, bool isShown) override
    {
        if (isShown)
            shown.insert(index);
        else
            shown.erase(index);
    }
    uint32_t GetRenderedArea(int32_t index) const override
    {
        const auto found = renderedAreas.find(index);
        return found == renderedAreas.end() ? 0 : found->second;
    }
    void ReleaseRendering(int32_t index) override
    {
        released.push_back(index);
        renderedAreas.erase(index);
    }
};

// The view of a document window (actual size by default) in a client area of the size, with
// its rulers hidden unless asked for.
struct LaidOutView
{
    LaidOutView(std::vector<Zelk::Extent> sizes, ClientSize client, int32_t layoutMode = 1,
                bool rulers = false, int32_t zoomMode = 1)
    {
        view = std::make_unique<FakePagesView>(zoomMode, layoutMode, [&](Zelk::Gui::PagesView& owner) {
            auto source = std::make_unique<FakePageSource>(std::move(sizes));
            pages = source.get();
            return std::make_unique<Zelk::Gui::PageManager>(owner, std::move(source));
        });
        view->client = client;
        // Scroll bars are there: fits take the whole client width.
        view->verticalBar = true;
        if (!rulers) {
            view->GetRulers().BeginDrag({5, 5});
            view->GetRulers().EndDrag({5, 5});
        }
    }

    Zelk::Gui::PageManager& Manager()
    {
        return static_cast<Zelk::Gui::PageManager&>(view->GetLayoutManager());
    }
    Zelk::Gui::LayoutState& State() { return Manager().GetState(); }

    std::unique_ptr<FakePagesView> view;
    FakePageSource* pages = nullptr;
};

inline std::vector<Zelk::Extent> Heights(std::initializer_list<float> heights, float width = 612.0f)
{
    std::vector<Zelk::Extent> sizes;
    for (float height : heights)
        sizes.push_back({width, height});
    return sizes;
}

} // namespace ZelkTest

/*
 * Stands in for the two sides a pages view talks to: the window, answered from public fields a
 * test sets beforehand, and the page manager, whose commands become lines of text. A test sets the
 * fields, calls the view, then compares the logs and counters with what it expects. The manager
 * keeps a reference back to its view, which it uses to read the current page and to change it.
 * Nothing is drawn or scrolled, so a position or range given to the window is logged but not kept.
 */
#pragma once

// A pages view over a fake window: a client size the test sets, scroll bars 17 pixels thick,
// the scroll calls and repaints recorded; and a page manager that records what the view asks of
// it and lays out the placements the test gives.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/view/core/PagesView.h"

namespace ZelkTest {

using Zelk::Gui::ClientPoint;
using Zelk::Gui::ClientSize;
using Zelk::Gui::PagePlacement;

// Commands and zoom requests are logged in call order; the first/last page queries and the
// placement walk leave no line, so a test can't count those through the log.
class FakeLayoutManager final : public Zelk::Gui::PageManagerInterface
{
public:
    // Only binds the reference and calls nothing on the view. The view must outlive this object.
    explicit FakeLayoutManager(Zelk::Gui::PagesView& view) : m_view(view) {}

    // What the view asked, one line per call.
    std::vector<std::string> calls;
    // The walk hands out pointers into this vector, so adding or removing entries during a walk
    // can leave the caller with a dangling one.
    std::vector<PagePlacement> placements;
    // What OnZoomChanged answers, and the zoom ComputeZoom gives.
    int32_t pageAfterZoom = 1;
    float computedZoom = 100.0f;

    bool IsAtFirstPage() const override { return false; }
    bool IsAtLastPage() const override { return false; }
    void Update() override { calls.push_back("Update"); }
    // Answers with the page the view already has, so computing a zoom by itself never moves to
    // another page. Rotation is overwritten with 0 whatever the caller passed in.
    int32_t ComputeZoom(float& zoom, uint16_t& rotation) override
    {
        calls.push_back("ComputeZoom");
        zoom = computedZoom;
        rotation = 0;
        return m_view.GetCurrentPage();
    }
    int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) override
    {
        calls.push_back("OnZoomChanged " + Number(newZoom) + " " + Number(oldZoom));
        return pageAfterZoom;
    }
    void OnRotationChanged(uint16_t oldRotation, uint16_t newRotation) override
    {
        calls.push_back("OnRotationChanged " + std::to_string(oldRotation) + " " +
                        std::to_string(newRotation));
    }
    void SetLayoutMode(int32_t mode, int32_t pageIndex, const Zelk::Point& point) override
    {
        calls.push_back("SetLayoutMode " + std::to_string(mode) + " " + std::to_string(pageIndex) + " " +
                        Number(point.x) + " " + Number(point.y));
    }
    void GoToNextPage() override { calls.push_back("GoToNextPage"); }
    void GoToPreviousPage() override { calls.push_back("GoToPreviousPage"); }
    // Makes the page current, as the layouts do.
    bool GoToPage(int32_t pageNumber) override
    {
        calls.push_back("GoToPage " + std::to_string(pageNumber));
        // There is no range check: any number is passed on to the view and reported as reached.
        m_view.SetCurrentPage(pageNumber);
        return true;
    }
    // Unlike GoToPage, this leaves the view's current page alone. Halves round away from zero, so
    // 10.5 is logged as 11 and -10.5 as -11.
    void GoToPagePoint(int32_t pageNumber, const Zelk::Point& point, bool centre) override
    {
        // To whole pixels: what the layouts make of it.
        calls.push_back("GoToPagePoint " + std::to_string(pageNumber) + " " +
                        std::to_string(std::lround(point.x)) + " " + std::to_string(std::lround(point.y)) +
                        (centre ? " centre" : ""));
    }
    const PagePlacement* GetFirstPlacement() override
    {
        m_cursor = 0;
        return GetNextPlacement();
    }
    const PagePlacement* GetNextPlacement() override
    {
        // Past the end the cursor stays put, so repeated calls keep returning null until
        // GetFirstPlacement rewinds it.
        return m_cursor < placements.size() ? &placements[m_cursor++] : nullptr;
    }
    const PagePlacement* GetLastPlacement() override
    {
        // Moves the cursor past the end, so a GetNextPlacement after this one returns null.
        m_cursor = placements.size();
        return placements.empty() ? nullptr : &placements.back();
    }

    // Drops the zeros std::to_string pads to six decimals, then a point left bare: 62.5 goes from
    // "62.500000" to "62.5", and 100 from "100.000000" through "100." to "100".
    static std::string Number(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

private:
    Zelk::Gui::PagesView& m_view;
    size_t m_cursor = 0;
};

class FakePagesView : public Zelk::Gui::PagesView
{
public:
    static constexpr int32_t kBarThickness = 17;

    // The document window's view with a recording page manager.
    explicit FakePagesView(int32_t zoomMode = 1, int32_t layoutMode = 1)
        : PagesView(zoomMode, layoutMode,
                    [](PagesView& view) { return std::make_unique<FakeLayoutManager>(view); })
    {
    }
    // A view with the page manager the factory makes.
    FakePagesView(int32_t zoomMode, int32_t layoutMode, const PageManagerFactory& makeManager)
        : PagesView(zoomMode, layoutMode, makeManager)
    {
    }

    // The cast is unchecked: call this only when the view's manager is a FakeLayoutManager, as the
    // constructor without a factory makes it.
    FakeLayoutManager& Fake() { return static_cast<FakeLayoutManager&>(GetLayoutManager()); }

    Zelk::Document* document = nullptr;
    ClientSize client{400, 300};
    // The vertical bar's width, the horizontal bar's height.
    ClientSize barSizes{kBarThickness, kBarThickness};
    // Both flags work two ways: a test can preset them for CheckScrollBars, and the view's own
    // show calls overwrite them. Neither changes the client size, which stays as the test set it.
    bool horizontalBar = false;
    bool verticalBar = false;
    int32_t focusPage = 4;
    Zelk::Point focusPoint{5.0f, 6.0f};
    ClientPoint cursor{-1, -1};
    // The window calls, one line each.
    std::vector<std::string> windowCalls;
    int32_t invalidations = 0;
    int32_t pageChanges = 0;

    Zelk::Document* GetDocument() const override { return document; }
    ClientSize GetClientSize() const override { return client; }
    ClientSize GetScrollBarSizes() const override { return barSizes; }
    Zelk::WindowRect GetClientRect() const override { return {0, 0, client.width, client.height}; }
    void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override
    {
        hasHorizontal = horizontalBar;
        hasVertical = verticalBar;
    }
    void Invalidate() override { ++invalidations; }
    void GetFocusPoint(int32_t& pageIndex, Zelk::Point& point) const override
    {
        pageIndex = focusPage;
        point = focusPoint;
    }
    void OnCurrentPageChanged() override { ++pageChanges; }
    void SetScrollPos(int32_t bar, int32_t position) override
    {
        windowCalls.push_back("SetScrollPos " + std::to_string(bar) + " " + std::to_string(position));
    }
    void SetScrollRanges(const ClientSize& size) override
    {
        windowCalls.push_back("SetScrollRanges " + std::to_string(size.width) + " " +
                              std::to_string(size.height));
    }
    void SetScrollSizes(const ClientSize& size) override
    {
        windowCalls.push_back("SetScrollSizes " + std::to_string(size.width) + " " +
                              std::to_string(size.height));
    }
    // Showing or hiding a bar adds no line to windowCalls; check the flag instead.
    void ShowHorzScrollBar(bool show) override { horizontalBar = show; }
    void ShowVertScrollBar(bool show) override { verticalBar = show; }
    ClientPoint GetCursorPos() const override { return cursor; }
};

} // namespace ZelkTest

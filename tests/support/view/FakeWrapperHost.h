#pragma once

// The view as the annotation wrappers see it, over a real document: every page laid out one above
// the other at 1 pixel a point (72 dpi, no rotation), each page's top-left corner where its
// placement says; the calls that reach the view are counted.
#include <string>
#include <vector>

#include "app/interactive/annotations/core/MarkupDialogStore.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/support/commands/FakeServices.h"

namespace ZelkTest {

// A popup window as a record: where it was placed, whether it shows, its text and colour.
class FakePopupWindow final : public Zelk::Gui::MarkupPopupWindow
{
public:
    void Place(const Zelk::WindowRect& screen) override { rect = screen; }
    void Show(bool show) override { shown = show; }
    bool IsShown() const override { return shown; }
    Zelk::WindowRect GetScreenRect() const override { return rect; }
    void Raise() override { ++raised; }
    void LoadText(const std::u16string& loaded) override { text = loaded; }
    void SetColour(uint32_t colorRef) override { colour = colorRef; }
    void SetReadOnly(bool value) override { readOnly = value; }
    void SetTranslucent(bool value) override { translucent = value; }

    Zelk::WindowRect rect;
    bool shown = false;
    int32_t raised = 0;
    std::u16string text;
    uint32_t colour = 0;
    bool readOnly = false;
    bool translucent = false;
};

// Base: the host interface answered (WrapperHost, or one that extends it).
template <class Base> class FakeWrapperHostOf : public Base
{
public:
    struct Tip
    {
        Zelk::WindowRect rect;
        Zelk::Gui::ClientPoint point;
        std::u16string title;
        std::u16string text;
    };

    explicit FakeWrapperHostOf(FakePDFDocument& document) : m_document(document) {}

    // Lays out the pages of the indices one below the other, 10 pixels apart.
    void LayOut(const std::vector<int32_t>& pages)
    {
        placements.clear();
        int32_t top = 0;
        for (int32_t index : pages) {
            Zelk::PageRendering* page = m_document.engineDocument->GetPage(index);
            const Zelk::Rectangle box = page->GetPageBox();
            const auto height = static_cast<int32_t>(box.Height());
            Zelk::Gui::PagePlacement placement;
            placement.pageIndex = index;
            placement.pageRect = {0, top, static_cast<int32_t>(box.Width()), top + height};
            placement.visibleRect = placement.pageRect;
            placements.push_back(placement);
            top += height + 10;
        }
    }

    Zelk::App::PDFDocument* GetDocument() const override { return &m_document; }
    std::vector<Zelk::Gui::PagePlacement> GetPlacements() const override { return placements; }
    bool GetPageDeviceMatrix(int32_t pageIndex, Zelk::Matrix& matrix) const override
    {
        Zelk::Document* engine = m_document.engineDocument;
        if (!engine || pageIndex < 0 || pageIndex >= engine->GetPageCount())
            return false;
        const Zelk::Rectangle box = engine->GetPage(pageIndex)->GetPageBox();
        matrix.SetValues(1.0f, 0.0f, 0.0f, -1.0f, 0.0f, std::max(box.y1, box.y2));
        return true;
    }
    int32_t GetMode() const override { return mode; }
    bool AreCommentsHidden() const override { return commentsHidden; }
    Zelk::WindowRect GetClientRect() const override { return client; }
    void Invalidate() override { ++invalidated; }
    void InvalidateRect(const Zelk::WindowRect& rect) override { invalidatedRects.push_back(rect); }
    void Update() override { ++updated; }
    bool IsToolTipVisible() const override { return !tips.empty(); }
    void ShowToolTip(const Zelk::WindowRect& rect, const Zelk::Gui::ClientPoint& point,
                     const std::u16string& title, const std::u16string& text) override
    {
        tips.push_back({rect, point, title, text});
    }
    Zelk::Gui::ClientPoint PagePointToClient(const Zelk::Point& point,
                                             const Zelk::Gui::PagePlacement& placement) const override
    {
        Zelk::Matrix matrix;
        GetPageDeviceMatrix(placement.pageIndex, matrix);
        Zelk::Point mapped = point;
        matrix.TransformPoint(mapped);
        return {placement.pageRect.left + static_cast<int32_t>(mapped.x),
                placement.pageRect.top + static_cast<int32_t>(mapped.y)};
    }
    void ExecuteAction(const Zelk::PDFActionTree&, bool userInitiated) override
    {
        actionsRun.push_back(userInitiated);
    }
    void GoToDestination(const Zelk::CPDF_Destination&) override { ++destinationsShown; }
    void DeleteTransformer() override { ++transformersDeleted; }
    int32_t EditLink(const Zelk::Gui::PagePlacement&, Zelk::LinkAnnotation&) override
    {
        ++linksEdited;
        return 0;
    }
    // The document's own record (the one the header/footer manager keeps) when asked for.
    Zelk::UndoHistory* GetEditRecord() override
    {
        if (recordInDocument && m_document.colontitles)
            return m_document.colontitles->GetUndoHistory();
        return &record;
    }

    Zelk::Gui::ClientPoint GetScreenOrigin() const override { return origin; }
    bool MayChangeAnnotations(bool tellRefusal) override
    {
        if (!annotationsAllowed && tellRefusal)
            ++refusalsTold;
        return annotationsAllowed;
    }
    Zelk::Gui::MarkupDialogStore* GetPopupStore() override { return &popups; }
    // The pool made with recording windows, as the view makes it at its first update.
    void CreatePopups()
    {
        popups.Create(*this, [](Zelk::Gui::MarkupPopup&) { return std::make_unique<FakePopupWindow>(); });
    }
    static FakePopupWindow& WindowOf(Zelk::Gui::MarkupPopup& popup)
    {
        return static_cast<FakePopupWindow&>(popup.GetWindow());
    }

    std::vector<Zelk::Gui::PagePlacement> placements;
    int32_t mode = 1;
    // The client area's top-left corner on the screen.
    Zelk::Gui::ClientPoint origin{300, 200};
    bool annotationsAllowed = true;
    int32_t refusalsTold = 0;
    bool commentsHidden = false;
    Zelk::WindowRect client{0, 0, 1000, 1000};
    int32_t invalidated = 0;
    std::vector<Zelk::WindowRect> invalidatedRects;
    int32_t updated = 0;
    std::vector<Tip> tips;
    std::vector<bool> actionsRun;
    int32_t destinationsShown = 0;
    int32_t transformersDeleted = 0;
    int32_t linksEdited = 0;
    Zelk::UndoHistory record;
    bool recordInDocument = false;
    // The pool of popup windows, empty until CreatePopups.
    Zelk::Gui::MarkupDialogStore popups;

private:
    FakePDFDocument& m_document;
};

using FakeWrapperHost = FakeWrapperHostOf<Zelk::Gui::WrapperHost>;

} // namespace ZelkTest

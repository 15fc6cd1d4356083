#pragma once

// PageSource: the pages a page manager lays out, as it sees them: whether there is a document,
// how many pages, each page's displayed size (page units, the page's own rotation applied), the
// shown flag of each page, and the rendered image it may release. DocumentPages answers from the
// engine document the window shows; tests answer from a list of sizes.
#include <cstdint>

#include "engine/objects/geometry/Point.h"

namespace Zelk {
class Document;
}

namespace Zelk::Gui {

class PagesWindow;

class PageSource
{
public:
    virtual ~PageSource() = default;

    virtual bool HasDocument() const = 0;
    virtual int32_t GetPageCount() const = 0;
    // (0, 0) outside the document.
    virtual Extent GetPageSize(int32_t index) const = 0;
    // Marks a page shown while it is laid out (a shown page is not unloaded).
    virtual void SetPageShown(int32_t index, bool shown) = 0;
    // The pixels of the page's rendered image; 0 without one.
    virtual uint32_t GetRenderedArea(int32_t index) const = 0;
    // Drops the page's rendered image.
    virtual void ReleaseRendering(int32_t index) = 0;
};

// The pages of the engine document the window shows now (none while it shows none).
class DocumentPages final : public PageSource
{
public:
    explicit DocumentPages(const PagesWindow& window) : m_window(window) {}

    bool HasDocument() const override;
    int32_t GetPageCount() const override;
    Extent GetPageSize(int32_t index) const override;
    void SetPageShown(int32_t index, bool shown) override;
    uint32_t GetRenderedArea(int32_t index) const override;
    void ReleaseRendering(int32_t index) override;

private:
    Document* GetDocument() const;

    const PagesWindow& m_window;
};

} // namespace Zelk::Gui

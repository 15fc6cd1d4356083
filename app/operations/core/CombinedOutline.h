#pragma once

// CombinedOutline: the bookmarks of a combined file. Each source file gets one top item named by
// the file, leading to its first page in the result, and holds the source's own outline, whose
// items lead to the same pages in the result. The sources' outlines are read while they are open
// (their documents go once their pages are copied) and written into the result before it is
// saved.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {

class CombinedOutline
{
public:
    // Items read from one source, at most this many: an outline is read whole, and this bounds
    // what a broken or hostile one can add.
    static constexpr size_t kMaxItemsPerSource = 100000;

    // Takes the source's outline for its pages [firstPage, firstPage + count) (0-based), which
    // the result holds from resultStart on. An item leading to a page left out keeps its place
    // and title without a target. title names the source's top item.
    void AddSource(const CUString& title, Document& source, int32_t firstPage, int32_t count,
                   int32_t resultStart);

    // Replaces the result's outline with the items taken; nothing when no source was added.
    void WriteTo(Document& result) const;

    bool IsEmpty() const { return m_top.empty(); }

    // One item as taken from a source.
    struct Item
    {
        CUString title;
        bool hasColour = false;
        uint32_t colour = 0; // 0xRRGGBB
        int32_t flags = 0;
        bool open = false;
        int32_t resultPage = -1; // no target below 0
        // How the target shows its page, as the source's destination gives it (its fit's name and
        // values, the page left out); none for a file's own item, which shows the top of the page.
        std::shared_ptr<const PDFObjectArray> view;
        std::vector<Item> children;
    };

private:
    std::vector<Item> m_top;
};

} // namespace Zelk::App

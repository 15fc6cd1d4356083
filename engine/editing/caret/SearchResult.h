#pragma once

// SearchResult: one occurrence found by the document search, shared between the caret's marked
// results and the search's receiver. SearchTextProgress: the receiver's interface; the search
// calls it on its own thread, so a receiver that touches windows hands the calls over to the UI
// thread itself.
#include <cstdint>
#include <memory>

#include "engine/editing/text/TextIterator.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class SearchResult
{
public:
    // On the page of the start's list where the start stands.
    SearchResult(const TextIterator& start, const TextIterator& end)
        : start(start), end(end), page(start.GetPageIndex())
    {
    }

    // The occurrence with a word or so around it, as an RTF fragment with the match in bold; the
    // document's text in it is escaped, so it holds no control word or group of the document's.
    CUString context;
    // The first matched symbol and the position just after the last one, in the document's page
    // list, or in a header or footer block's own list for a hit in such a block.
    TextIterator start;
    TextIterator end;
    // The document page the hit shows on (a block's hit is found once for each page it shows on).
    int32_t page = 0;
    // Set when the result is made; cleared when the caret's marks are.
    uint8_t marked = 0;
};

class SearchTextProgress
{
public:
    virtual ~SearchTextProgress() = default;
    // The first thing a run does.
    virtual void Begun() = 0;
    // The search moved onto a page other than the one last reported (page 0 is never reported).
    virtual void PageReached(int32_t page) = 0;
    // After the occurrence has been stored with the caret's marked results.
    virtual void ResultFound(std::shared_ptr<SearchResult> result) = 0;
    // Once, when the run ends, at the end of the text or stopped.
    virtual void Finished() = 0;
};

} // namespace Zelk

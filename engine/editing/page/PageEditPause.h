#pragma once

// PageEditPause: keeps the document's render thread off one page while an undoable action
// changes what that page draws. Undo and redo may act on a page the view does not show, so an
// action cannot count on the view having stopped the rendering of its page; the pause (which
// nests) holds the rendering off for the length of one step. Actions run on elements alone (no
// document) pause nothing. The document and its pages are borrowed.
#include <cstdint>
#include <optional>

#include "engine/document/document/RenderThread.h"

namespace Zelk {

class Document;
class Page;

class PageEditPause
{
public:
    // A rendering of the page is stopped and waited for, and none starts until the pause ends;
    // a page index that names no page holds every page off.
    PageEditPause(Document* document, int32_t pageIndex);
    PageEditPause(const PageEditPause&) = delete;
    PageEditPause& operator=(const PageEditPause&) = delete;

private:
    std::optional<RenderPauseGuard> m_pause;
};

// The page at the index as it is (neither loaded nor bound); null without a document or for an
// index that names no page.
Page* PageAtIndex(Document* document, int32_t pageIndex);

// The page at the index, loaded first. Raises the page list's ZelkListException without a
// document or for an index that names no page (pages are not removed without recording the
// removal in the same history, so this is a stale action).
Page& LoadedPageAt(Document* document, int32_t pageIndex);

} // namespace Zelk

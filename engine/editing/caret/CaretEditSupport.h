#pragma once

// What the caret's edits share (typing, the text block commands, restyling): the pages an edit may
// reach built before it starts, the rendering pause and document lock it holds meanwhile, and the
// performing of one step into a composite.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/document/document/RenderThread.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/objects/base/CriticalSection.h"

namespace Zelk {

class Document;
class PageList;

// Loads the pages first to last of the list (clamped to its pages) and builds their text blocks.
// Building takes the rendering pause, the page's lock and the document's lock itself, so it
// comes before an edit takes them.
void BuildEditPages(PageList& pages, int32_t first, int32_t last);

// No page is drawn while an edit changes its runs and no other thread edits meanwhile: the
// document's rendering pause, then its lock (a drawing may need the lock to finish), for the
// guard's scope; nothing without a document.
class CaretEditLock
{
public:
    explicit CaretEditLock(Document* document);

private:
    std::optional<RenderPauseGuard> m_pause;
    std::optional<Locker> m_lock;
};

// Performs the action and hands it to the composite.
inline void Perform(MultipleAction& composite, std::unique_ptr<RollableAction> action, Document* document)
{
    action->Do(document);
    composite.Add(std::move(action));
}

} // namespace Zelk

#pragma once

// What the caret's edits share (typing, the text block commands, restyling): the pages an edit may
// reach built before it starts, the rendering pause, font state locks and document lock it holds
// meanwhile, and the performing of one step into a composite.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/document/document/RenderThread.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/resources/Resource.h"

namespace Zelk {

class Document;
class FontResource;
class PageList;

// The pages an edit reaches, first to last of the list (clamped to its pages), loaded with their
// text blocks built, then held for the edit: no page is drawn while the edit changes its runs and
// no other thread edits meanwhile. Building takes the rendering pause, the page's lock and the
// document's lock itself, so it comes first. Then the guard takes the document's rendering pause,
// the state lock of every font the runs of those pages use, and the document's lock (a drawing
// may need the lock to finish), for its scope: the edit measures its runs under the document's
// lock, and a font's state lock comes before the document's (a font loads again, and a Type 3
// glyph draws, under its state lock and reads objects through the file), so the fonts are loaded
// and held first and the measuring only enters locks the thread already holds. The fonts the edit
// brings to its pages (a new block's, a restyling's) are found before and held with them. Nothing
// without a document; no fonts and no pages without a list.
class CaretEditLock
{
public:
    CaretEditLock(Document* document, PageList* pages, int32_t first, int32_t last,
                  const std::vector<std::shared_ptr<FontResource>>& bringsIn = {});
    CaretEditLock(const CaretEditLock&) = delete;
    CaretEditLock& operator=(const CaretEditLock&) = delete;

private:
    // The fonts' locks and the document's, released in the reverse order of their taking.
    void Release();

    std::optional<RenderPauseGuard> m_pause;
    std::vector<std::shared_ptr<FontResource>> m_fonts;
    std::vector<ResourceStateLock> m_fontLocks;
    std::optional<Locker> m_lock;
};

// Performs the action and hands it to the composite.
inline void Perform(MultipleAction& composite, std::unique_ptr<RollableAction> action, Document* document)
{
    action->Do(document);
    composite.Add(std::move(action));
}

} // namespace Zelk

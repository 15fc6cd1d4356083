#include "engine/editing/text/TextBlockVector.h"

#include <optional>
#include <vector>

#include "engine/document/document/RenderThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/CriticalSection.h"

namespace Zelk {

void BuildTextBlocks(BasePage& page, const TextBuildProgress& progress, bool force)
{
    if (!force && page.AreTextBlocksBuilt())
        return;
    // The render thread must not draw the runs while they are split and moved; it is held off
    // before any lock is taken, since a drawing it waits for may need them. The runs are split
    // and measured under the page's lock (which also keeps a second builder, saving and unloading
    // away), never under the document's: measuring takes the fonts' state locks, which come
    // before the document's lock (a font loads, and a Type 3 glyph draws, under its state lock
    // and reads objects through the file). Only the blocks are published under the document's
    // lock, where the editors change them.
    Document* document = page.GetAnnotationsManager().GetDocument();
    Page* listed = document ? dynamic_cast<Page*>(&page) : nullptr;
    std::optional<RenderPauseGuard> pause;
    std::optional<Locker> pageLock;
    if (listed) {
        pause.emplace(document->GetRenderThread(), listed);
        pageLock.emplace(listed->GetPageLock());
        // Another thread may have built the page meanwhile.
        if (!force && page.AreTextBlocksBuilt())
            return;
    }
    std::vector<TextBlock> built;
    BuildTextBlocksOf(
        page.GetElements(), [&](TextBlock block) { built.push_back(std::move(block)); }, progress);
    std::optional<Locker> publishing;
    if (listed)
        publishing.emplace(document->GetLock());
    auto* blocks = static_cast<TextBlockVector*>(page.GetTextSlot());
    if (!blocks) {
        auto fresh = std::make_unique<TextBlockVector>();
        blocks = fresh.get();
        page.SetTextSlot(std::move(fresh));
    }
    for (TextBlock& block : built)
        blocks->Add(std::move(block));
    page.SetTextBlocksBuilt(true);
}

TextBlockVector& GetTextBlocks(BasePage& page)
{
    BuildTextBlocks(page);
    // Only this layer fills the slot, always with a block vector.
    return static_cast<TextBlockVector&>(*page.GetTextSlot());
}

TextBlock& GetTextBlock(BasePage& page, int32_t index)
{
    return GetTextBlocks(page).At(index);
}

void InsertTextBlock(BasePage& page, int32_t index, const TextBlock& block)
{
    GetTextBlocks(page).InsertAt(index, block);
}

} // namespace Zelk

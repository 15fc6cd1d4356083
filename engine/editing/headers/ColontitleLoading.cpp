// The header/footer manager's loader: the artifacts of a freshly loaded page regrouped into
// blocks after a comparison with the document's other pages.
#include <algorithm>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/HeaderArtifact.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

// An artifact of the page that started a pass: whether every page checked so far has an equal
// one, and the block mode it earned (0 none).
struct ZelkColontitleMng::Reference
{
    std::unique_ptr<HeaderArtifact> artifact;
    bool matched = true;
    int32_t mode = 0;
};

namespace {

// Clears the flag of a running pass however the pass ends.
class PassFlag
{
public:
    explicit PassFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~PassFlag() { m_flag = false; }
    PassFlag(const PassFlag&) = delete;
    PassFlag& operator=(const PassFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

void ZelkColontitleMng::LoadBlocksFromPage(BasePage& base)
{
    auto* page = dynamic_cast<Page*>(&base);
    if (!page)
        return;
    const std::lock_guard<std::recursive_mutex> lock(m_loadLock);
    // A page the running pass loads is examined by the pass, and taken once the pass is over.
    if (m_passActive)
        return;
    try {
        TakeArtifacts(*page, m_document.IndexOfPage(page));
    } catch (...) {
        // The artifacts not taken stay page content: shown and written as they were read.
        page->ClearColontitlesPending();
    }
}

void ZelkColontitleMng::TakeArtifacts(Page& page, int32_t index)
{
    if (index < 0) {
        page.ClearColontitlesPending();
        return;
    }
    std::vector<Reference> references;
    {
        PageEditPause pause(&m_document, index);
        Locker pageLock(page.GetPageLock());
        if (!page.IsColontitlesPending() || !page.IsLoaded())
            return;
        std::vector<std::unique_ptr<HeaderArtifact>> candidates = HeaderArtifact::FindOnPage(page);
        // Empty blocks disappear on load.
        std::erase_if(candidates, [&](const std::unique_ptr<HeaderArtifact>& candidate) {
            if (!candidate->IsEmpty())
                return false;
            page.GetElements().Remove(&candidate->GetElement());
            return true;
        });
        // The page's share of blocks the manager has already: of those that apply to the page only,
        // or a page of the other parity would lose an artifact no block draws there.
        for (Colontitle* block : Blocks()) {
            if (!block->IsShownOnPage(index))
                continue;
            const auto shown = std::find_if(candidates.begin(), candidates.end(),
                                            [&](const std::unique_ptr<HeaderArtifact>& candidate) {
                                                return block->MatchesArtifact(*candidate);
                                            });
            if (shown != candidates.end()) {
                page.GetElements().Remove(&(*shown)->GetElement());
                candidates.erase(shown);
            }
        }
        for (std::unique_ptr<HeaderArtifact>& candidate : candidates)
            references.push_back({std::move(candidate)});
        if (references.empty()) {
            page.ClearColontitlesPending();
            page.Invalidate();
            return;
        }
    }

    // The pass: on every page of this page's parity, then on every page of the other.
    {
        const PassFlag pass(m_passActive);
        if (CheckPages(references, index % 2, index)) {
            for (Reference& reference : references)
                if (reference.matched)
                    reference.mode =
                        index % 2 != 0 ? Colontitle::kEvenNumberedPages : Colontitle::kOddNumberedPages;
            CheckPages(references, 1 - index % 2, index);
            for (Reference& reference : references)
                if (reference.mode != 0 && reference.matched)
                    reference.mode = Colontitle::kAllPages;
        }
    }
    std::erase_if(references, [](const Reference& reference) { return reference.mode == 0; });
    if (references.empty()) {
        // Nothing repeats: the artifacts stay the page's content.
        page.ClearColontitlesPending();
        return;
    }

    // No loaded page of a block's range keeps the block's artifact beside the block.
    PageList& pages = m_document.GetPageList();
    for (int32_t i = 0; i < pages.Count(); ++i)
        if (i != index && pages.PageAt(i)->IsLoaded())
            DropBlockArtifacts(*pages.PageAt(i), i, references);

    std::vector<std::unique_ptr<Colontitle>> built;
    CPDF_File* file = page.GetResourceDictionary().GetRepository()->GetFile();
    for (Reference& reference : references) {
        auto block = std::make_unique<Colontitle>(reference.mode, m_document);
        std::unique_ptr<HeaderArtifact> stored;
        {
            Locker pageLock(page.GetPageLock());
            stored = HeaderArtifact::Read(reference.artifact->GetElement(), file);
        }
        if (stored) {
            stored->Forget();
            block->SetStoredArtifact(std::move(stored));
        }
        reference.artifact->MoveInto(*block);
        if (block->GetRunCount() > 0)
            block->RebuildTextBlocks();
        built.push_back(std::move(block));
    }
    {
        PageEditPause pause(&m_document, index);
        Locker pageLock(page.GetPageLock());
        for (Reference& reference : references)
            page.GetElements().Remove(&reference.artifact->GetElement());
        for (std::unique_ptr<Colontitle>& block : built)
            InsertBlock(std::move(block), -1);
        page.ClearColontitlesPending();
        page.Invalidate();
    }

    // Pages that loaded meanwhile and stay loaded take their artifacts now, the new blocks known.
    for (int32_t i = 0; i < pages.Count(); ++i) {
        Page* other = pages.PageAt(i);
        if (i != index && other->IsLoaded() && other->IsColontitlesPending())
            TakeArtifacts(*other, i);
    }
}

bool ZelkColontitleMng::CheckPages(std::vector<Reference>& references, int32_t start, int32_t passPage)
{
    PageList& pages = m_document.GetPageList();
    for (int32_t i = start; i < pages.Count(); i += 2) {
        if (i == passPage)
            continue;
        Page& page = *pages.PageAt(i);
        const bool wasLoaded = page.IsLoaded();
        // A loaded page is examined as it is: it may lack an artifact that its content has.
        pages.Prepare(page);
        {
            Locker pageLock(page.GetPageLock());
            if (page.IsLoaded()) {
                MatchPage(page, references);
            } else {
                // Unloaded again by another thread: unseen, it cannot vouch for any.
                for (Reference& reference : references)
                    reference.matched = false;
            }
        }
        if (!wasLoaded)
            m_document.UnloadPageIfUnused(i);
        if (std::none_of(references.begin(), references.end(),
                         [](const Reference& reference) { return reference.matched; }))
            return false;
    }
    return true;
}

void ZelkColontitleMng::MatchPage(Page& page, std::vector<Reference>& references)
{
    std::vector<std::unique_ptr<HeaderArtifact>> candidates = HeaderArtifact::FindOnPage(page);
    for (Reference& reference : references) {
        if (!reference.matched)
            continue;
        const auto equal = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const std::unique_ptr<HeaderArtifact>& candidate) {
                                            return reference.artifact->Equals(*candidate);
                                        });
        reference.matched = equal != candidates.end();
        if (reference.matched)
            candidates.erase(equal);
    }
}

void ZelkColontitleMng::DropBlockArtifacts(Page& page, int32_t index, std::vector<Reference>& references)
{
    PageEditPause pause(&m_document, index);
    Locker pageLock(page.GetPageLock());
    if (!page.IsLoaded())
        return;
    std::vector<std::unique_ptr<HeaderArtifact>> candidates = HeaderArtifact::FindOnPage(page);
    bool dropped = false;
    for (Reference& reference : references) {
        if (reference.mode != Colontitle::kAllPages && reference.mode != Colontitle::ParityCodeOf(index))
            continue;
        const auto equal = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const std::unique_ptr<HeaderArtifact>& candidate) {
                                            return reference.artifact->Equals(*candidate);
                                        });
        if (equal == candidates.end())
            continue;
        page.GetElements().Remove(&(*equal)->GetElement());
        candidates.erase(equal);
        dropped = true;
    }
    if (dropped)
        page.Invalidate();
}

} // namespace Zelk

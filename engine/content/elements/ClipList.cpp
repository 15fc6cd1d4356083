/*
 * Keeps the clips in force as a chain of links, each with its own clips and a shared pointer to
 * the list it continues. Copy extends a chain and CopyWhole flattens one for editing; reading,
 * drawing and writing go from the oldest link to the newest. Each clip's use count follows the
 * lists that hold it directly, so whatever puts a clip into a list or takes it out must adjust the
 * count as well.
 */
#include "engine/content/elements/ClipList.h"

#include <algorithm>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"

namespace Zelk {

// The parent link is shared as it is, so only the clips of this link gain a use; those further
// back are still held by the same lists.
ClipList::ClipList(const ClipList& other)
    : std::enable_shared_from_this<ClipList>(), m_parent(other.m_parent), m_parentCount(other.m_parentCount),
      m_clips(other.m_clips)
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        ++clip->m_useCount;
}

ClipList::~ClipList()
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        --clip->m_useCount;
    // Links held by nothing else go one at a time: a chain of a hundred thousand clips would
    // otherwise be released by as many nested destructor calls.
    std::shared_ptr<const ClipList> parent = std::move(m_parent);
    // A use count of 1 means that only this local pointer holds the link, so its parent can be
    // taken from it. The link then dies with no parent to release, and the loop ends at the first
    // link held elsewhere.
    while (parent && parent.use_count() == 1) {
        std::shared_ptr<const ClipList> next = std::move(parent->m_parent);
        parent = std::move(next);
    }
}

std::shared_ptr<ClipList> ClipList::Copy(const ClipList* list)
{
    if (!list)
        return std::make_shared<ClipList>();
    // Null when no shared pointer owns the list, for instance one on the stack; a link could not
    // keep such a list alive, so it is copied instead.
    std::shared_ptr<const ClipList> held = list->weak_from_this().lock();
    if (!held)
        return std::make_shared<ClipList>(*list);
    // An empty list is not worth a link; one without clips of its own is skipped for its parent.
    if (held->m_clips.IsEmpty())
        held = held->m_parent;
    auto continued = std::make_shared<ClipList>();
    if (held) {
        // Taken before held is moved from, and stored so that Count need not walk the chain. A
        // clip added to the parent later would leave this number stale and shift the indexes At
        // works out.
        continued->m_parentCount = held->Count();
        continued->m_parent = std::move(held);
    }
    return continued;
}

std::shared_ptr<ClipList> ClipList::CopyWhole(const ClipList* list)
{
    auto whole = std::make_shared<ClipList>();
    if (list)
        for (const ClipList* link : list->Links())
            for (const std::shared_ptr<CClip_Object>& clip : link->m_clips)
                whole->Add(clip);
    return whole;
}

std::vector<const ClipList*> ClipList::Links() const
{
    std::vector<const ClipList*> links;
    for (const ClipList* link = this; link; link = link->m_parent.get())
        links.push_back(link);
    std::reverse(links.begin(), links.end());
    return links;
}

const std::shared_ptr<CClip_Object>& ClipList::At(int32_t index) const
{
    const ClipList* link = this;
    // Goes back until the index falls among a link's own clips. With links of 2, 3 and 1 clips,
    // index 3 is below 5 but not below 2, so it is entry 1 of the middle link. An index outside
    // the list stays out of range for the final At, which raises.
    while (link->m_parent && index >= 0 && index < link->m_parentCount)
        link = link->m_parent.get();
    return link->m_clips.At(index - link->m_parentCount);
}

void ClipList::Add(std::shared_ptr<CClip_Object> clip)
{
    if (!clip)
        return;
    ++clip->m_useCount;
    m_clips.Add(std::move(clip));
}

int32_t ClipList::IndexOf(const CClip_Object* clip) const
{
    for (int32_t i = 0; i < m_clips.Count(); ++i)
        if (m_clips[i].get() == clip)
            return i;
    return -1;
}

bool ClipList::Remove(const CClip_Object* clip)
{
    const int32_t index = IndexOf(clip);
    if (index < 0)
        return false;
    // Holding the clip here keeps it alive until its count is lowered, even if the list was its
    // last owner.
    const std::shared_ptr<CClip_Object> removed = m_clips.RemoveAt(index);
    --removed->m_useCount;
    return true;
}

bool ClipList::Replace(const CClip_Object* clip, std::shared_ptr<CClip_Object> other)
{
    const int32_t index = IndexOf(clip);
    if (index < 0 || !other)
        return false;
    // The counts change before the assignment, which may release the old clip. Replacing a clip
    // with itself leaves its count as it was.
    --m_clips[index]->m_useCount;
    ++other->m_useCount;
    m_clips[index] = std::move(other);
    return true;
}

void ClipList::Apply(const DrawContext& context) const
{
    Canvas* canvas = context.canvas;
    if (!canvas)
        return;
    // Back from this link to the nearest one whose result the canvas remembers for this start
    // (the list an element before this one was drawn with, which this one is or continues):
    // only the clips after it are combined, and the result is remembered for the next element.
    const Canvas::ClipStart start = canvas->GetClipStart();
    std::vector<const ClipList*> pending;
    for (const ClipList* link = this; link && !canvas->RecallClip(link, start); link = link->m_parent.get())
        pending.push_back(link);
    if (pending.empty())
        return;
    // pending runs from newest to oldest, hence the reverse walk. If the canvas recalls A in a
    // chain A, B, C, pending holds C, B, and B is applied before C.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        for (const std::shared_ptr<CClip_Object>& clip : (*it)->m_clips) {
            // Leaving here also skips RememberClip, so a combination cut short at this point is
            // not recalled for later elements.
            if (context.IsStopped())
                return;
            clip->Apply(context);
        }
    }
    // The canvas is handed a shared pointer, so the result for a list that none owns is not
    // remembered.
    if (std::shared_ptr<const ClipList> self = weak_from_this().lock())
        canvas->RememberClip(std::move(self), start);
}

void ClipList::Highlight(const DrawContext& context) const
{
    for (const ClipList* link : Links())
        for (const std::shared_ptr<CClip_Object>& clip : link->m_clips)
            clip->Highlight(context);
}

bool ClipList::IsEqual(const ClipList* first, const ClipList* second)
{
    const int32_t count = first ? first->Count() : 0;
    if (count != (second ? second->Count() : 0))
        return false;
    if (count == 0 || first == second)
        return true;
    // Compared flat because equal clips may be split differently over links: one link of three
    // matches a link of two continued by one. Both pointers are non-null here, since the count is
    // above 0.
    std::vector<const CClip_Object*> firstClips = first->Flattened();
    std::vector<const CClip_Object*> secondClips = second->Flattened();
    for (int32_t i = 0; i < count; ++i) {
        const auto* a = dynamic_cast<const CVector_Clip_Object*>(firstClips[i]);
        const auto* b = dynamic_cast<const CVector_Clip_Object*>(secondClips[i]);
        if (!a || !b) {
            if (a || b)
                return false;
            continue;
        }
        // The same path object, or no path on either side, counts as equal; a path on one side
        // only does not. Contents are compared last.
        if (a->GetClipPath() != b->GetClipPath() &&
            (!a->GetClipPath() || !b->GetClipPath() || !a->GetClipPath()->IsEqual(*b->GetClipPath())))
            return false;
    }
    return true;
}

void ClipList::WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                            std::unique_ptr<CText_Params>& textState) const
{
    // Each clip gets the same textState in turn, so the state one clip leaves is the one the next
    // starts from.
    for (const ClipList* link : Links())
        for (const std::shared_ptr<CClip_Object>& clip : link->m_clips)
            clip->WriteContent(operators, resources, file, textState);
}

// The pointers are borrowed: they last only as long as the links go on holding their clips.
std::vector<const CClip_Object*> ClipList::Flattened() const
{
    std::vector<const CClip_Object*> clips;
    clips.reserve(static_cast<size_t>(Count()));
    for (const ClipList* link : Links())
        for (const std::shared_ptr<CClip_Object>& clip : link->m_clips)
            clips.push_back(clip.get());
    return clips;
}

} // namespace Zelk

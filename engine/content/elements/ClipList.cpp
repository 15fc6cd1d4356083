#include "engine/content/elements/ClipList.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/VectorClip.h"
#include "engine/content/elements/Vector_Image.h"

namespace Zelk {

ClipList::ClipList(const ClipList& other) : m_clips(other.m_clips)
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        ++clip->m_useCount;
}

ClipList::~ClipList()
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        --clip->m_useCount;
}

std::shared_ptr<ClipList> ClipList::Copy(const ClipList* list)
{
    return list ? std::make_shared<ClipList>(*list) : std::make_shared<ClipList>();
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
    const std::shared_ptr<CClip_Object> removed = m_clips.RemoveAt(index);
    --removed->m_useCount;
    return true;
}

bool ClipList::Replace(const CClip_Object* clip, std::shared_ptr<CClip_Object> other)
{
    const int32_t index = IndexOf(clip);
    if (index < 0 || !other)
        return false;
    --m_clips[index]->m_useCount;
    ++other->m_useCount;
    m_clips[index] = std::move(other);
    return true;
}

void ClipList::Apply(const DrawContext& context) const
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips) {
        if (context.IsStopped())
            return;
        clip->Apply(context);
    }
}

void ClipList::Highlight(const DrawContext& context) const
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        clip->Highlight(context);
}

bool ClipList::IsEqual(const ClipList* first, const ClipList* second)
{
    const int32_t count = first ? first->Count() : 0;
    if (count != (second ? second->Count() : 0))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const auto* a = dynamic_cast<const CVector_Clip_Object*>(first->m_clips[i].get());
        const auto* b = dynamic_cast<const CVector_Clip_Object*>(second->m_clips[i].get());
        if (!a || !b) {
            if (a || b)
                return false;
            continue;
        }
        if (a->GetClipPath() != b->GetClipPath() &&
            (!a->GetClipPath() || !b->GetClipPath() || !a->GetClipPath()->IsEqual(*b->GetClipPath())))
            return false;
    }
    return true;
}

void ClipList::WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                            std::unique_ptr<CText_Params>& textState) const
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        clip->WriteContent(operators, resources, file, textState);
}

} // namespace Zelk

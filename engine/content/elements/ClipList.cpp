#include "engine/content/elements/ClipList.h"

#include "engine/content/canvas/DrawContext.h"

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

void ClipList::WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file) const
{
    for (const std::shared_ptr<CClip_Object>& clip : m_clips)
        clip->WriteContent(operators, resources, file);
}

} // namespace Zelk

#include "engine/editing/page/ClippingAction.h"

#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

ClipList& OwnClipList(GraphicsObject& element)
{
    std::shared_ptr<ClipList>& list = element.GetState().clipList;
    // A list shared with other elements, or one that holds clips only through the list it
    // continues, is replaced by a whole copy of the element's own.
    if (!list || list.use_count() > 1 || list->ContinuesAnother())
        list = ClipList::CopyWhole(list.get());
    return *list;
}

ClippingAction::ClippingAction(bool add, int32_t pageIndex, GraphicsObject& element,
                               std::shared_ptr<CClip_Object> clip, const Rectangle& bounds)
    : RollableAction(add, pageIndex), m_element(element), m_clip(std::move(clip)), m_bounds(bounds)
{
}

ClippingAction::~ClippingAction() = default;

void ClippingAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    if (forward)
        Add();
    else
        Remove();
}

void ClippingAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    if (forward)
        Remove();
    else
        Add();
}

void ClippingAction::Add()
{
    OwnClipList(m_element).Add(m_clip);
}

void ClippingAction::Remove()
{
    // Looked for before the list is made private: a clip the object does not hold changes
    // nothing at all.
    const ClipList* list = m_element.GetState().clipList.get();
    if (!list || list->IndexOf(m_clip.get()) < 0)
        return;
    // The removal lowers the clip's count, as the adding raised it, so that the count stays the
    // number of lists holding the clip.
    OwnClipList(m_element).Remove(m_clip.get());
}

ActionLocation ClippingAction::Location() const
{
    return {
        pageIndex,
        {m_bounds.x1 + (m_bounds.x2 - m_bounds.x1) / 2.0f, m_bounds.y1 + (m_bounds.y2 - m_bounds.y1) / 2.0f}};
}

ClippingReplaceAction::ClippingReplaceAction(int32_t pageIndex, GraphicsObject& element,
                                             std::shared_ptr<CClip_Object> putIn,
                                             std::shared_ptr<CClip_Object> inNow)
    : RollableAction(true, pageIndex), m_element(element), m_putIn(std::move(putIn)),
      m_inNow(std::move(inNow))
{
}

ClippingReplaceAction::~ClippingReplaceAction() = default;

void ClippingReplaceAction::Do(Document* document)
{
    Exchange(document);
}

void ClippingReplaceAction::Undo(Document* document)
{
    Exchange(document);
}

void ClippingReplaceAction::Exchange(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    const ClipList* list = m_element.GetState().clipList.get();
    if (list && m_putIn && list->IndexOf(m_inNow.get()) >= 0)
        OwnClipList(m_element).Replace(m_inNow.get(), m_putIn);
    std::swap(m_putIn, m_inNow);
}

} // namespace Zelk

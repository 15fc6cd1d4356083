/*
 * Do walks the element step by step to one end of the page's painting order, while Undo lifts it
 * out and inserts it at the recorded place, so no steps are counted or replayed. Each run looks
 * the page up before pausing it, so a stale index throws with nothing changed.
 */
#include "engine/editing/page/PageLayoutAction.h"

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

PageLayoutAction::PageLayoutAction(bool toFront, int32_t pageIndex, PageElement& element,
                                   PageElementSequence* container, int32_t position)
    : RollableAction(toFront, pageIndex), m_element(element), m_container(container), m_position(position)
{
}

PageLayoutAction::~PageLayoutAction() = default;

void PageLayoutAction::Do(Document* document)
{
    if (forward)
        BringToFront(document);
    else
        SendToBack(document);
}

template <class Step> void PageLayoutAction::MoveToEnd(Document* document, Step step)
{
    Page& page = LoadedPageAt(document, pageIndex);
    {
        const PageEditPause pause(document, pageIndex);
        PageElementSequence& elements = page.GetElements();
        // The step in the condition does the moving and its false result ends the loop, hence the
        // empty body.
        if (elements.Contains(&m_element))
            while (step(elements)) {
            }
    }
    // The pause ended with the block above, so a new rendering is free to start.
    page.Invalidate();
}

void PageLayoutAction::BringToFront(Document* document)
{
    MoveToEnd(document, [this](PageElementSequence& elements) { return elements.MoveForward(&m_element); });
}

void PageLayoutAction::SendToBack(Document* document)
{
    MoveToEnd(document, [this](PageElementSequence& elements) { return elements.MoveBackward(&m_element); });
}

void PageLayoutAction::Undo(Document* document)
{
    Page& page = LoadedPageAt(document, pageIndex);
    const PageEditPause pause(document, pageIndex);
    std::unique_ptr<PageElement> element = page.GetElements().Remove(&m_element);
    if (!element)
        return;
    // The element must stay alive either way, because m_element still refers to it. Once it is
    // kept in m_taken, a later Do finds it gone from the page and only redraws.
    if (m_container)
        m_container->Insert(std::move(element), m_position);
    else
        m_taken = std::move(element);
}

ActionLocation PageLayoutAction::GetObjectCentre() const
{
    Point centre = ActionLocation::UnsetPoint;
    // An element of another kind keeps the unset point.
    if (const auto* object = dynamic_cast<const GraphicsObject*>(&m_element)) {
        centre = {0.5f, 0.5f};
        object->GetState().ctm.TransformPoint(centre);
    }
    return {pageIndex, centre};
}

} // namespace Zelk

/*
 * Passes an element back and forth between a page's sequence and the action, with insertion and
 * removal as mirror images. The constructor chosen sets the forward flag, and Do and Undo use it
 * to pick Insert or Remove. Both work at the index fixed at construction, so the sequence has to
 * be in the matching state when they run.
 */
#include "engine/editing/images/ImageAction.h"

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

// Members are initialised in the order they are declared, so m_element takes the raw pointer
// before the move into m_owned empties the parameter.
ImageAction::ImageAction(int32_t pageIndex, PageElementSequence& sequence,
                         std::unique_ptr<PageElement> element)
    : RollableAction(true, pageIndex), m_sequence(sequence), m_element(element.get()),
      m_index(sequence.Count()), m_owned(std::move(element))
{
}

ImageAction::ImageAction(int32_t pageIndex, PageElementSequence& sequence, PageElement& element)
    : RollableAction(false, pageIndex), m_sequence(sequence), m_element(&element),
      m_index(sequence.IndexOf(&element))
{
}

ImageAction::~ImageAction() = default;

void ImageAction::Do(Document* document)
{
    if (forward)
        Insert(document);
    else
        Remove(document);
}

void ImageAction::Undo(Document* document)
{
    if (forward)
        Remove(document);
    else
        Insert(document);
}

void ImageAction::Insert(Document* document)
{
    // Nothing held means the element is already in the sequence, so a second Insert does nothing.
    if (!m_owned)
        return;
    {
        // The inner block ends the pause before the page is invalidated.
        const PageEditPause pause(document, pageIndex);
        m_sequence.InsertAt(m_index, m_owned);
    }
    InvalidatePage(document);
}

void ImageAction::Remove(Document* document)
{
    {
        const PageEditPause pause(document, pageIndex);
        std::unique_ptr<PageElement> removed = m_sequence.RemoveAt(m_index);
        if (removed.get() != m_element) {
            // Another element stands there: it goes back, and the action owns nothing it did
            // not take out.
            m_sequence.InsertAt(m_index, removed);
            throw PageElementSequence::ZelkListException{};
        }
        m_owned = std::move(removed);
    }
    InvalidatePage(document);
}

ActionLocation ImageAction::GetObjectCentre() const
{
    // An element that is not a GraphicsObject has no matrix to apply, and the point is returned as
    // it stands.
    Point centre{0.5f, 0.5f};
    if (const auto* object = dynamic_cast<const GraphicsObject*>(m_element))
        object->GetState().ctm.TransformPoint(centre);
    return {pageIndex, centre};
}

void ImageAction::InvalidatePage(Document* document) const
{
    if (Page* page = PageAtIndex(document, pageIndex))
        page->Invalidate();
}

} // namespace Zelk

/*
 * Actions that switch an annotation between two states and back: its deleted flag, a popup's open
 * state, or its rectangle. Do and Undo each pick a state and hand it to one private setter, which
 * makes the change through Apply so that the page is paused and then invalidated in the same way
 * for all.
 */
#include "engine/editing/annotations/AnnotationActions.h"

#include <cstring>

#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"

namespace Zelk {

ActionLocation AnnotationActionBase::CentreOf(const Rectangle& rect) const
{
    // The midpoint does not depend on which corner comes first: x from 100 to 300 and y from 200
    // to 260 give (200, 230).
    return {pageIndex, Point{(rect.x1 + rect.x2) * 0.5f, (rect.y1 + rect.y2) * 0.5f}};
}

template <class Change> void AnnotationActionBase::Apply(Document* document, Change&& change)
{
    {
        // The inner block ends the pause before the page is looked up and invalidated.
        PageEditPause pause(document, pageIndex);
        change();
    }
    // With no page at the index the change still stands; only the invalidation is skipped.
    if (Page* page = PageAtIndex(document, pageIndex))
        page->Invalidate();
}

// Only the later state is stored and Undo applies its opposite, so the action suits a change that
// really flips the flag.
DeletedFlagAction::DeletedFlagAction(bool flag, int32_t pageIndex, Annotation& annotation, bool deletedAfter)
    : AnnotationActionBase(flag, pageIndex), m_annotation(annotation), m_deletedAfter(deletedAfter)
{
}

void DeletedFlagAction::SetDeleted(Document* document, bool deleted)
{
    Apply(document, [&] { m_annotation.SetDeleted(deleted); });
}

void DeletedFlagAction::Do(Document* document)
{
    SetDeleted(document, m_deletedAfter);
}

void DeletedFlagAction::Undo(Document* document)
{
    SetDeleted(document, !m_deletedAfter);
}

ActionLocation DeletedFlagAction::GetLocationAfterUndo() const
{
    // Taken from the current rectangle when asked, not from one saved with the action.
    return CentreOf(m_annotation.GetRect());
}

ActionLocation DeletedFlagAction::GetLocationAfterRedo() const
{
    return CentreOf(m_annotation.GetRect());
}

// Construct it after the popup has been switched, since the later state is read from the popup:
// openBefore false with the popup now open makes Do open it and Undo close it.
COpen_Popup_Annotation_Action::COpen_Popup_Annotation_Action(bool flag, int32_t pageIndex,
                                                             PopupAnnotation& popup, bool openBefore)
    : AnnotationActionBase(flag, pageIndex), m_before(openBefore), m_after(popup.IsOpen()), m_popup(popup)
{
}

void COpen_Popup_Annotation_Action::SetOpen(Document* document, bool open)
{
    // Equal states make both directions do nothing, without a pause or an invalidation.
    if (m_before == m_after)
        return;
    Apply(document, [&] { m_popup.SetOpen(open); });
}

void COpen_Popup_Annotation_Action::Do(Document* document)
{
    SetOpen(document, m_after);
}

void COpen_Popup_Annotation_Action::Undo(Document* document)
{
    SetOpen(document, m_before);
}

ActionLocation COpen_Popup_Annotation_Action::GetLocationAfterUndo() const
{
    return CentreOf(m_popup.GetRect());
}

ActionLocation COpen_Popup_Annotation_Action::GetLocationAfterRedo() const
{
    return CentreOf(m_popup.GetRect());
}

// Expects the annotation to be at its new place already; the old rectangle comes from the caller.
CMove_Annotation_Action::CMove_Annotation_Action(bool flag, int32_t pageIndex, Annotation& annotation,
                                                 const Rectangle& before)
    : AnnotationActionBase(flag, pageIndex), m_before(before), m_after(annotation.GetRect()),
      m_annotation(annotation)
{
}

void CMove_Annotation_Action::SetRect(Document* document, const Rectangle& rect)
{
    // Compared as stored: a move back onto the same coordinates is no change.
    const float before[] = {m_before.x1, m_before.y1, m_before.x2, m_before.y2};
    const float after[] = {m_after.x1, m_after.y1, m_after.x2, m_after.y2};
    // The test is on bits, so 0.0 against -0.0 counts as a move. It compares the two stored
    // rectangles, not rect, so Do and Undo are skipped together.
    if (std::memcmp(before, after, sizeof before) == 0)
        return;
    Apply(document, [&] { m_annotation.SetRect(rect); });
}

void CMove_Annotation_Action::Do(Document* document)
{
    SetRect(document, m_after);
}

void CMove_Annotation_Action::Undo(Document* document)
{
    SetRect(document, m_before);
}

} // namespace Zelk

#pragma once

// The undoable edits of annotations: adding one, deleting one, opening or closing a note's popup,
// and moving or resizing one. Deleting is soft (the annotation stays in its page's store with its
// deleted flag set, and is then neither drawn nor written), so adding and deleting are undone by
// switching that flag. Each is recorded after the change was made. The annotations are borrowed:
// the page's store (and the GUI) hold them for as long as the history may act on them. Every step
// holds the render thread off the page and has the page drawn again.
#include <cstdint>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Annotation;
class PopupAnnotation;

// Shared by the four: the page, and the centre of a rectangle as the place to show.
class AnnotationActionBase : public RollableAction
{
public:
    AnnotationActionBase(bool flag, int32_t pageIndex) : RollableAction(flag, pageIndex) {}

protected:
    ActionLocation CentreOf(const Rectangle& rect) const;
    // Runs the change with the render thread held off the page, then has the page drawn again.
    template <class Change> void Apply(Document* document, Change&& change);
};

// Switches an annotation's deleted flag: Do to the state after the edit, Undo back. The place to
// show is the centre of the annotation's rectangle as it is then.
class DeletedFlagAction : public AnnotationActionBase
{
public:
    DeletedFlagAction(bool flag, int32_t pageIndex, Annotation& annotation, bool deletedAfter);
    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

private:
    void SetDeleted(Document* document, bool deleted);

    Annotation& m_annotation;
    bool m_deletedAfter;
};

// Do shows the annotation again (clears its deleted flag); Undo hides it.
class CAdd_Annotation_Action : public DeletedFlagAction
{
public:
    CAdd_Annotation_Action(bool flag, int32_t pageIndex, Annotation& annotation)
        : DeletedFlagAction(flag, pageIndex, annotation, false)
    {
    }
};

// Do hides the annotation (sets its deleted flag); Undo shows it again.
class CDelete_Annotation_Action : public DeletedFlagAction
{
public:
    CDelete_Annotation_Action(bool flag, int32_t pageIndex, Annotation& annotation)
        : DeletedFlagAction(flag, pageIndex, annotation, true)
    {
    }
};

// Opens or closes a popup: the state after is the popup's Open flag at construction. Setting a
// state marks the popup modified; nothing changes when the two states are equal.
class COpen_Popup_Annotation_Action : public AnnotationActionBase
{
public:
    COpen_Popup_Annotation_Action(bool flag, int32_t pageIndex, PopupAnnotation& popup, bool openBefore);
    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

private:
    void SetOpen(Document* document, bool open);

    bool m_before;
    bool m_after;
    PopupAnnotation& m_popup;
};

// Moves or resizes an annotation: the rectangle after is the annotation's Rect at construction.
// Nothing changes when the two rectangles are the same.
class CMove_Annotation_Action : public AnnotationActionBase
{
public:
    CMove_Annotation_Action(bool flag, int32_t pageIndex, Annotation& annotation, const Rectangle& before);
    void Do(Document* document) override;
    void Undo(Document* document) override;
    // The centre of the rectangle before, and of the rectangle after.
    ActionLocation GetLocationAfterUndo() const override { return CentreOf(m_before); }
    ActionLocation GetLocationAfterRedo() const override { return CentreOf(m_after); }

private:
    void SetRect(Document* document, const Rectangle& rect);

    Rectangle m_before;
    Rectangle m_after;
    Annotation& m_annotation;
};

} // namespace Zelk

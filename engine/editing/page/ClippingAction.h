#pragma once

// The undoable changes of a page object's clip list: ClippingAction adds a clip to the object or
// removes it, ClippingReplaceAction puts another clip (a private copy) in place of one the
// object shares with others. Each use of a clip by a list is counted on the clip, and the
// actions keep that count equal to the number of lists holding it, in both directions. A list
// that other objects share is copied before it changes, so that only this object's clipping
// changes. The actions hold their clips for their whole life; the object is borrowed.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CClip_Object;
class ClipList;
class GraphicsObject;

class ClippingAction : public RollableAction
{
public:
    // add: Do adds the clip and Undo removes it; otherwise the other way round. The rectangle
    // bounds the clip's path, for the locations only.
    ClippingAction(bool add, int32_t pageIndex, GraphicsObject& element, std::shared_ptr<CClip_Object> clip,
                   const Rectangle& bounds);
    ~ClippingAction() override;

    // Adding appends the clip to the object's list (made when the object has none); removing
    // takes out the first entry holding it, and nothing when none does.
    void Do(Document* document) override;
    void Undo(Document* document) override;
    // Both: the page and the rectangle's centre.
    ActionLocation GetLocationAfterUndo() const override { return Location(); }
    ActionLocation GetLocationAfterRedo() const override { return Location(); }

private:
    void Add();
    void Remove();
    ActionLocation Location() const;

    GraphicsObject& m_element;
    std::shared_ptr<CClip_Object> m_clip;
    Rectangle m_bounds;
};

class ClippingReplaceAction : public RollableAction
{
public:
    // Do puts the clip to put in where the object's list holds the clip in now.
    ClippingReplaceAction(int32_t pageIndex, GraphicsObject& element, std::shared_ptr<CClip_Object> putIn,
                          std::shared_ptr<CClip_Object> inNow);
    ~ClippingReplaceAction() override;

    // Both exchange: the first entry holding the clip in now takes the other clip (nothing when
    // none holds it), and the two stored clips change roles.
    void Do(Document* document) override;
    void Undo(Document* document) override;

    const std::shared_ptr<CClip_Object>& GetClipToPutIn() const { return m_putIn; }
    const std::shared_ptr<CClip_Object>& GetClipInNow() const { return m_inNow; }

private:
    void Exchange(Document* document);

    GraphicsObject& m_element;
    std::shared_ptr<CClip_Object> m_putIn;
    std::shared_ptr<CClip_Object> m_inNow;
};

// The object's clip list, ready to change: made when the object has none, and copied first when
// other states share it, so that the change reaches this object alone.
ClipList& OwnClipList(GraphicsObject& element);

} // namespace Zelk

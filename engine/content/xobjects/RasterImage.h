#pragma once

// RasterImage: the page element of one Do operator. It places an image or form XObject on the
// unit square under the graphics state in force at the Do, draws it, hits and highlights that
// square, and writes itself back as Do of the name the resource dictionary gives the XObject,
// bracketed by q, cm and Q when its CTM is not the identity. The XObject is shared with the
// resource cache; the tree may drop it (UnbindXObject) and take it again by name (BindXObject).
#include <memory>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class CText_Params;
class XObject;

class RasterImage : public OwnStateObject
{
public:
    // The name copied, the XObject shared (may be empty), a copy of the state; not selected.
    RasterImage(const CAString& name, std::shared_ptr<XObject> xobject, const GraphicsState& state);
    ~RasterImage() override;

    const CAString& GetName() const { return m_name; }
    const std::shared_ptr<XObject>& GetXObject() const { return m_xobject; }

    // Counts a hit test; a hit when the point, mapped through the inverse of the CTM, lies in the
    // closed unit square.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // The state's operators, then q and cm of the CTM (unless it is the identity), Do of the
    // XObject's name in the resources (which becomes the element's name; without an XObject the
    // name it has, its entry kept as read), and Q.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    // While selected: the placed unit square inverted.
    void DrawHighlight(const DrawContext& context) override;
    // The XObject's box (all zero without one) mapped through the CTM.
    Rectangle GetBoundingRect() const override;
    // The XObject drawn with the element's state; nothing without one.
    void DrawInternal(const DrawContext& context) override;

    // The text state in force at the Do (font, spacing, scaling, rise, render mode): a form
    // placed here shows its text in it where it sets none of its own. Shared, never changed.
    void SetTextState(std::shared_ptr<const CText_Params> textState) { m_textState = std::move(textState); }

    // An XObject whose optional content the document's configuration hides: the element stays
    // (and is written back) but draws and hits nothing.
    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }

    // 1 while the element belongs to the view's multi-selection, 0 otherwise.
    void SetState(int32_t selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected != 0; }

    // Takes the XObject of the element's name from the resources again (empty when the name
    // names none), counting a use.
    void BindXObject(PageRepository& resources);
    // Gives back the use of the name's XObject to the document's resources and drops the element's
    // own hold of it.
    void UnbindXObject(PageRepository& resources);

private:
    CAString m_name;
    std::shared_ptr<XObject> m_xobject;
    std::shared_ptr<const CText_Params> m_textState;
    int32_t m_selected = 0;
    bool m_hidden = false;
};

} // namespace Zelk

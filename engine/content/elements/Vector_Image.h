#pragma once

// VectorImage: a painted path of a content stream (kind 7): its construction steps, the painting
// operator that ended it, the clipping operator before that, and the graphics state at painting
// time. It draws itself with the pen and brush of its state, writes itself back, and is the
// geometry of path clips and crop clips. The drawing path is built from the steps and, once the
// path is drawn again, kept for every later draw until the steps change; callers that want a path
// of their own to change get a copy (BuildPath).
#include <array>
#include <memory>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Path_Element.h"

namespace Zelk {

class Path;

class VectorImage : public OwnStateObject
{
public:
    // A copy of the state; no steps, painted with n, no clipping operator.
    explicit VectorImage(const GraphicsState& state);
    ~VectorImage() override;

    // Counts one hit test and never hits.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // The state, then q and cm when the CTM is not the identity, the steps, the painting operator
    // (f for F, n for any code that paints nothing) and the Q.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    void DrawHighlight(const DrawContext&) override {}
    // The box of the steps' end points mapped through the CTM; the empty rectangle without any.
    Rectangle GetBoundingRect() const override;
    // Strokes and fills by the painting code with the state's colours, line parameters and
    // dashes, antialiased. Raises COperation_Exception 58 for a code that is no painting operator.
    void DrawInternal(const DrawContext& context) override;

    // The step of a path construction operator; COperation_Exception 58 for any other operator.
    void AddElement(const PDFOperator& op);
    // Appends a step (the path is made on first use); nothing once the path is closed.
    void AddSubpathElement(std::unique_ptr<CPath_Element> element);
    // W sets a pending clip by the winding rule, W* by the even-odd rule; anything else (or null)
    // clears it.
    void SetClipOperator(const PDFOperator* op);
    // A copy of the state and of the steps, the codes and flags; no crop clip.
    std::unique_ptr<VectorImage> Clone() const;
    // The same painting code, clipping flags and steps (two images without steps have equal
    // paths); states and crop clips are not compared.
    bool IsEqual(const VectorImage& other) const;
    // A new path of the steps (fill mode left at its default), for the caller to keep or change.
    std::shared_ptr<Path> BuildPath() const;
    // The path of the steps for drawing, with the fill mode and, when closeLast is set, the last
    // figure closed; built for the first use and kept from the second on, until the steps change.
    // Shared and never changed: callers must not transform it.
    std::shared_ptr<const Path> GetDrawingPath(int32_t fillMode, bool closeLast) const;

    const CPE_Subpath* GetPath() const { return m_path.get(); }
    int32_t GetPaintCode() const { return m_paintCode; }
    void SetPaintCode(int32_t code) { m_paintCode = code; }
    bool IsClipPending() const { return m_clipPending; }
    bool IsEvenOddClip() const { return m_evenOddClip; }

private:
    void Changed();

    bool m_clipPending = false;
    bool m_evenOddClip = false;
    std::unique_ptr<CPE_Subpath> m_path;
    int32_t m_paintCode = EPOP_n;
    // Whether the drawing path was built once already (guarded as m_cache is).
    mutable bool m_usedOnce = false;

    // The drawing paths by fill mode and closing, kept from the path's second use on: a page drawn
    // once (exported, printed) holds its paths' steps and no second copy of them. A page may be
    // drawn on two threads at once, so they and m_usedOnce are guarded by ElementCacheLock.
    using DrawingPaths = std::array<std::shared_ptr<const Path>, 4>;
    mutable std::unique_ptr<DrawingPaths> m_cache;
};

} // namespace Zelk

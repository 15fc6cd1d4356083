#pragma once

// CVector_Clip_Object: a clip by a path, made from a W or W* path (or a crop rectangle). The
// path element it shares gives the steps, the CTM they were given under and the rule (W or W*).
#include <memory>

#include "engine/content/elements/ClipList.h"

namespace Zelk {

class GraphicsObject;
class Matrix;
class Repository;
class VectorImage;

class CVector_Clip_Object : public CClip_Object
{
public:
    explicit CVector_Clip_Object(std::shared_ptr<VectorImage> clipPath);
    ~CVector_Clip_Object() override;

    // Intersects the canvas's clip with the path under its CTM, by its rule.
    void Apply(const DrawContext& context) override;
    // Fills the clip's path in translucent red over the canvas.
    void Highlight(const DrawContext& context) override;
    // The steps with their points mapped through the CTM, the clipping operator when one was
    // given and n: no cm before or after, so that a CTM without an inverse cannot spoil the rest
    // of the stream and no rounding of an inverse is left behind.
    void WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                      std::unique_ptr<CText_Params>& textState) override;

    const std::shared_ptr<VectorImage>& GetClipPath() const { return m_clipPath; }

    // The colour the clipped area is highlighted in.
    static constexpr uint32_t kHighlightColor = 0x33A00A0Au;

private:
    std::shared_ptr<VectorImage> m_clipPath;
};

// Crops the element to the unit square mapped through the matrix: a path clip of that square
// (painted with n, under a default state of the repository) replaces the element's crop clip,
// and the matrix becomes its crop matrix.
void SetElementCropClip(GraphicsObject& element, const Matrix& matrix, Repository& repository);

} // namespace Zelk

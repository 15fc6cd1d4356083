#pragma once

// Brush: what fills paint with: a solid ARGB colour, or, over a cairo pattern, a texture (an image
// surface repeated in both directions), a linear or radial gradient of colour stops, or a mesh of
// Coons and tensor-product patches. A brush owns a Matrix bound to itself that places the
// texture, gradient or mesh in the user space it is drawn in; a texture brush shares its image,
// which stays alive as long as the brush. Held by shared pointer, but for a solid brush, which
// is a colour and nothing else (no cairo object), and is cheap to make where it is drawn.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/images/Image.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

// A colour of a gradient at a place along it, from 0 (start) to 1 (end).
struct GradientStop
{
    float offset = 0.0f;
    uint32_t argb = 0;
};

class Brush final : public ITransformer
{
public:
    enum class Kind
    {
        Solid,
        Texture,
        LinearGradient,
        RadialGradient,
        Mesh,
    };

    // A solid fill of the colour (straight alpha).
    explicit Brush(uint32_t argb) : m_kind(Kind::Solid), m_argb(argb) {}
    // A texture of the image, repeated in both directions; the image's pixel (0, 0) lies at the
    // origin of the brush's matrix. A null image or one without a bitmap gives a brush that
    // paints nothing.
    static std::shared_ptr<Brush> BrushFromImage(std::shared_ptr<const Image> image);
    // A gradient along the line from start to end (an axial shading), or between the circle
    // (startCentre, startRadius) and the circle (endCentre, endRadius) (a radial shading). Beyond
    // each end the end colour goes on when that end is extended, else nothing is painted. The
    // stops are taken in order of their offsets, clamped to 0..1.
    static std::shared_ptr<Brush> LinearGradient(const Point& start, const Point& end,
                                                 std::span<const GradientStop> stops, bool extendStart,
                                                 bool extendEnd);
    static std::shared_ptr<Brush> RadialGradient(const Point& startCentre, float startRadius,
                                                 const Point& endCentre, float endRadius,
                                                 std::span<const GradientStop> stops, bool extendStart,
                                                 bool extendEnd);
    // An empty mesh; patches are added with AddCoonsPatch and AddTensorPatch.
    static std::shared_ptr<Brush> Mesh();

    ~Brush() = default;
    // The matrix is bound to this object: a brush never moves or copies.
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    // Places the pattern of a texture, gradient or mesh by the bound matrix (brush space to user
    // space). A matrix without an inverse leaves the pattern where it was.
    void MatrixChanged() override;

    // A patch of a mesh brush (nothing for other brushes): the boundary as four cubic curves, in
    // twelve points walked from corner 0 (points 0, 3, 6 and 9 are the corners, the others
    // control points), and the colours of the four corners. A tensor patch adds its four inner
    // control points, each the one nearest corner 0, 1, 2 and 3 in that order; a Coons patch
    // takes them from the boundary.
    void AddCoonsPatch(std::span<const Point, 12> boundary, const std::array<uint32_t, 4>& cornerColours);
    void AddTensorPatch(std::span<const Point, 12> boundary, std::span<const Point, 4> inner,
                        const std::array<uint32_t, 4>& cornerColours);

    Kind GetKind() const { return m_kind; }
    // The colour of a solid brush; opaque black for the other kinds.
    uint32_t GetColor() const { return m_kind == Kind::Solid ? m_argb : 0xFF000000u; }
    Matrix& GetMatrix() { return m_matrix; }
    const Matrix& GetMatrix() const { return m_matrix; }
    // The texture's image; null for other kinds.
    const std::shared_ptr<const Image>& GetTexture() const { return m_texture; }
    // The cairo pattern of a texture, gradient or mesh, borrowed: the brush keeps it. Null for a
    // solid brush, which sets its colour itself.
    cairo_pattern_t* GetPattern() const { return m_pattern.get(); }

    // Makes the brush the context's source, placed in the context's current user space.
    void SetSource(cairo_t* context) const;

    // Made only by the factories above.
    class Key
    {
        friend class Brush;
        Key() = default;
    };
    Brush(Key, Kind kind, CairoPattern pattern);

private:
    static std::shared_ptr<Brush> Gradient(Kind kind, CairoPattern pattern,
                                           std::span<const GradientStop> stops, bool extendStart,
                                           bool extendEnd);
    void AddPatch(std::span<const Point, 12> boundary, const Point* inner,
                  const std::array<uint32_t, 4>& colours);

    Kind m_kind;
    uint32_t m_argb = 0;
    Matrix m_matrix{this};
    CairoPattern m_pattern;
    std::shared_ptr<const Image> m_texture;
};

} // namespace Zelk

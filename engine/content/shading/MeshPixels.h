#pragma once

// MeshPixels: patches of a mesh shading painted by our own scan conversion, for the meshes whose
// patches span far more pixels than they cover. cairo draws a patch as curves a fraction of a
// pixel apart along both of its directions, so that its cost follows the product of the patch's
// side lengths: a patch folded onto a thin band across the page costs as much as one covering the
// page, and a few hundred thousand of them cost hours. Here each patch is cut into a fixed grid of
// cells, each two triangles of linearly interpolated colour (as peers paint meshes), whose cost
// follows the pixels they cover. The triangles go into one bitmap of the device area they fall
// on, reduced when all of them together cover more than kBudgetMeshPixels, and the bitmap is
// drawn in one step. Two passes over the same patches: Measure, then Paint. The triangles of a
// triangle mesh, however few, always go the same way, each painted as it is.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Canvas;
class Image;
class ImageBitsLock;

class MeshPixels
{
public:
    // A patch as a tensor-product net in device pixels: net[i][j] is p_ij, i along u (p00 to
    // p30), j along v (p00 to p03).
    using Net = std::array<std::array<Point, 4>, 4>;
    // The straight ARGB colour at (u, v) of the patch, each from 0 to 1.
    using ColourAt = std::function<uint32_t(float u, float v)>;

    // A triangle in device pixels, and the straight ARGB colours of its corners, which it
    // interpolates linearly.
    using Triangle = std::array<Point, 3>;
    using TriangleColours = std::array<uint32_t, 3>;

    // Cells along each side of a patch.
    static constexpr int32_t kCells = 8;

    // On a device area of the size, in pixels.
    MeshPixels(float width, float height);
    ~MeshPixels();
    MeshPixels(const MeshPixels&) = delete;
    MeshPixels& operator=(const MeshPixels&) = delete;

    // First pass: counts the pixels the patch's triangles cover on the device area.
    void Measure(const Net& net);
    void MeasureTriangle(const Triangle& corners);
    // Makes the bitmap of the area the measured triangles fall on, reduced to kBudgetMeshPixels
    // (or what a test lowered it to) when they cover more, and to kBudgetImagePixels when the
    // area holds more; false when none falls on the area or no bitmap can be made.
    bool Begin();
    // Second pass, in the order the mesh paints: the patch's triangles into the bitmap, each over
    // what is there.
    void Paint(const Net& net, const ColourAt& colourAt);
    void PaintTriangle(const Triangle& corners, const TriangleColours& colours);
    // The bitmap onto the canvas, whose current transform must map to device pixels as the nets
    // were given, at the canvas's fill opacity. The canvas's transform is left changed.
    void DrawOn(Canvas& canvas);

    // The scale of the bitmap to device pixels (1 unless reduced); for tests.
    double GetScale() const { return m_scale; }
    // How many meshes the process has drawn this way; for tests.
    static int64_t GetDrawnCount();

private:
    struct Vertex
    {
        float x = 0.0f;
        float y = 0.0f;
        std::array<float, 4> argb{};
    };
    // The (kCells + 1)² points of the net's grid, row by row along v.
    void Grid(const Net& net, std::array<Point, (kCells + 1) * (kCells + 1)>& points) const;
    // Counts a shape of the points (in device pixels) covering that many pixels, when it falls
    // on the area.
    void Note(std::initializer_list<Point> points, double covered);
    Vertex VertexAt(const Point& point, uint32_t argb) const;
    void FillTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

    float m_width;
    float m_height;
    // What Measure found: covered pixels, and the bounds of the triangles on the area.
    double m_covered = 0.0;
    float m_left, m_top, m_right, m_bottom;
    // The bitmap, its origin on the device and its scale.
    std::shared_ptr<Image> m_image;
    std::unique_ptr<ImageBitsLock> m_bits;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    double m_scale = 1.0;
};

// The budget of pixels a mesh painted by MeshPixels writes: kBudgetMeshPixels unless a test
// lowered it (SetMeshPixelBudget(0) restores it). Process-wide.
void SetMeshPixelBudget(size_t pixels);

} // namespace Zelk

#pragma once

// The triangle meshes: ShadingFreeGouraud (ShadingType 4) decodes its stream of flagged vertices,
// ShadingLatticeGouraud (ShadingType 5) its rows of VerticesPerRow vertices, into one list of
// vertices and the triangles over them when it is loaded. Each triangle is painted with the
// colours of its corners interpolated across it (Gouraud shading). The shading owns its vertices;
// unloading drops them.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/shading/Shading.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Repository;

class ShadingTriangleMesh : public Shading
{
public:
    // What decoding keeps at most, in numbers (two coordinates and the colour components of each
    // vertex): far beyond what a page shows, and the bound keeps a stream of tiny fields from
    // filling memory.
    static constexpr size_t kMaxValues = size_t{1} << 22;

    // One triangle: its corners and their colours, n components each (n being 1, the parametric
    // value, with a function, and the space's component count without).
    struct Triangle
    {
        std::array<Point, 3> points;
        std::vector<float> colours;
    };

    int32_t GetBitsPerCoordinate() const;
    int32_t GetBitsPerComponent() const;
    std::vector<float> GetDecode() const;
    int32_t GetTriangleCount() const;
    // A copy of the triangles, in the order they are painted.
    std::vector<Triangle> GetTriangles() const;

protected:
    explicit ShadingTriangleMesh(int32_t shadingType) : Shading(shadingType) {}

    // Reads the keys and decodes the stream. Damage ends the mesh at the last whole triangle:
    // data that ends inside a vertex, a flag that continues no triangle or is above 2, widths
    // outside 1 to 32 bits, a Decode without the coordinate ranges (no triangles at all).
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DoUnload() override;
    void DrawShading(const DrawContext& context) override;

    // The type's own keys, read after the common ones.
    virtual void LoadLayout(PDFObject& object, Repository& repository) = 0;
    // Decodes the data into vertices and triangles through ReadVertex and AddTriangle.
    virtual void DecodeTriangles(std::span<const uint8_t> data) = 0;

    // Reads the vertex whose data starts at the bit position into the vertex list; false (and
    // nothing read) when the data ends inside it or the bound on values is reached. On success
    // the position is that of the next vertex: every vertex starts on a byte boundary, the bits
    // after its last field being padding.
    bool ReadVertex(std::span<const uint8_t> data, uint64_t& bitPosition);
    // Forgets the vertices after the first count (a triangle the data ended inside).
    void DropVertices(size_t count);
    size_t VertexCount() const { return m_points.size(); }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { m_triangles.push_back({a, b, c}); }
    // The corners of the last triangle added; null before the first.
    const std::array<uint32_t, 3>* LastTriangle() const
    {
        return m_triangles.empty() ? nullptr : &m_triangles.back();
    }
    // Whether a shading of this type has what decoding needs: widths of 1 to 32 bits and the
    // coordinate ranges.
    bool CanDecode() const;

    int32_t m_bitsPerCoordinate = 0;
    int32_t m_bitsPerComponent = 0;

private:
    std::vector<float> m_decode;
    // Components per vertex, fixed when the data is decoded.
    size_t m_components = 0;
    std::vector<Point> m_points;
    std::vector<float> m_colours;
    std::vector<std::array<uint32_t, 3>> m_triangles;
};

// Free-form: each vertex has a flag. 0 starts a triangle with the next two vertices (whose flags
// are not looked at); 1 makes a triangle of the last two corners of the previous triangle and
// the new vertex, 2 one of its first and last corners and the new vertex.
class ShadingFreeGouraud : public ShadingTriangleMesh
{
public:
    ShadingFreeGouraud() : ShadingTriangleMesh(4) {}
    int32_t GetBitsPerFlag() const;

protected:
    void LoadLayout(PDFObject& object, Repository& repository) override;
    void DecodeTriangles(std::span<const uint8_t> data) override;

private:
    int32_t m_bitsPerFlag = 0;
};

// Lattice-form: rows of VerticesPerRow vertices; each pair of neighbouring rows makes two
// triangles of every quadrilateral between them. Fewer than two vertices per row give no
// triangles.
class ShadingLatticeGouraud : public ShadingTriangleMesh
{
public:
    ShadingLatticeGouraud() : ShadingTriangleMesh(5) {}
    int32_t GetVerticesPerRow() const;

protected:
    void LoadLayout(PDFObject& object, Repository& repository) override;
    void DecodeTriangles(std::span<const uint8_t> data) override;

private:
    int32_t m_verticesPerRow = 0;
};

} // namespace Zelk

#pragma once

// The patch meshes: ShadingCoonsPatch (ShadingType 6) decodes its stream into patch records when
// it is loaded, twelve boundary points and four corner colours each; ShadingTensorPatch
// (ShadingType 7) adds the four inner points of a tensor-product patch. The shading owns its
// records; unloading drops them. Both paint each patch as a patch of a cairo mesh.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/shading/Shading.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class ShadingCoonsPatch : public Shading
{
public:
    // What decoding keeps at most (the patches past it are dropped): a mesh this large is far
    // beyond what a page shows, and the bound keeps a stream of tiny fields from filling memory
    // and from costing minutes to draw.
    static constexpr size_t kMaxPatches = kBudgetMeshPatches;

    // One patch: the points in the order of the stream (p00 p01 p02 p03 p13 p23 p33 p32 p31 p30
    // p20 p10, then for a tensor patch p11 p12 p22 p21) and the corner colours c0 (at p00), c1
    // (p03), c2 (p33), c3 (p30) of n components each, n being 1 with a function and the space's
    // component count without.
    struct Patch
    {
        std::vector<Point> points;
        std::vector<float> colours;
    };

    ShadingCoonsPatch() : ShadingCoonsPatch(6) {}

    int32_t GetBitsPerCoordinate() const;
    int32_t GetBitsPerComponent() const;
    int32_t GetBitsPerFlag() const;
    std::vector<float> GetDecode() const;
    // A copy of the records.
    std::vector<Patch> GetPatches() const;
    int32_t GetPatchCount() const;
    // The colour of the function at t (with a function).
    std::shared_ptr<Color> ColorAt(float t) const;
    // The point (u, v) of patch k as a Coons surface: (0, 0) is p00, (1, 0) p30, (0, 1) p03 and
    // (1, 1) p33. Raises ZelkList<float>::ZelkListException for a patch that is not there.
    Point SurfacePoint(int32_t k, float u, float v) const;

    // Field index of the given width, counted from a bit position of the data, high-order bit
    // first; false when it runs past the end.
    static bool ReadBits(std::span<const uint8_t> data, uint64_t bitPosition, int32_t width, uint32_t& value);

protected:
    explicit ShadingCoonsPatch(int32_t shadingType) : Shading(shadingType) {}

    // Reads the keys and decodes the stream. A first patch that continues a previous one raises
    // ZelkList<float>::ZelkListException; a truncated last patch or a flag above 3 ends the mesh
    // at the last complete patch; widths outside 1 to 32 bits or a Decode without the coordinate
    // ranges give no patches.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DoUnload() override;
    void DrawShading(const DrawContext& context) override;

    // 12 for Coons patches, 16 for tensor patches.
    virtual size_t PointsPerPatch() const { return 12; }

private:
    // Decodes the patches of the data into m_patches.
    void Decode(std::span<const uint8_t> data);

    int32_t m_bitsPerCoordinate = 0;
    int32_t m_bitsPerComponent = 0;
    int32_t m_bitsPerFlag = 0;
    std::vector<float> m_decode;
    std::vector<Patch> m_patches;
};

class ShadingTensorPatch : public ShadingCoonsPatch
{
public:
    ShadingTensorPatch() : ShadingCoonsPatch(7) {}

protected:
    size_t PointsPerPatch() const override { return 16; }
};

} // namespace Zelk

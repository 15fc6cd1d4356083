#pragma once

// SoftMask: the soft mask of an ExtGState (its SMask dictionary), as the graphics states painted
// under it carry it. What was loaded (the dictionary, the reference it came through, whether it
// masks by luminosity or by alpha) is shared by every copy; each copy has its own matrix, the
// CTM in force where the ExtGState was applied, so that elements drawn under different CTMs keep
// their own placement of the mask. The group form is drawn into its cache bitmap for the scale
// drawn at, and the mask computed from it is kept per group bitmap, so that redrawing at one
// scale computes nothing again. Held by shared pointer.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/content/canvas/KeptBitmaps.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class Color;
class CPDF_File;
class CPDF_Function;
class GraphicsObject;
class Image;
class Repository;
class XObjectForm;
struct DrawContext;

class SoftMask
{
public:
    // A mask from an SMask dictionary or a reference to one (resolved through the repository's
    // file), with the identity matrix; null for anything else. S Luminosity masks by
    // luminosity, any other S by alpha. G becomes the group form, BC the backdrop colour a
    // luminosity mask composes the group over, TR the transfer function (a dictionary or stream; Identity or anything else
    // gives none).
    static std::shared_ptr<SoftMask> Load(const PDFObject& object, Repository& repository);

    // A copy sharing what was loaded, with the given matrix.
    std::shared_ptr<SoftMask> WithMatrix(const Matrix& matrix) const;

    bool IsLuminosity() const { return m_source->luminosity; }
    // The dictionary as loaded (lent; it lives as long as any copy of the mask).
    const PDFObjectDictionary& GetDictionary() const { return *m_source->dictionary; }
    Matrix& GetMatrix() { return m_matrix; }
    const Matrix& GetMatrix() const { return m_matrix; }
    const std::shared_ptr<XObjectForm>& GetGroup() const { return m_source->group; }
    const std::shared_ptr<Color>& GetBackdrop() const { return m_source->backdrop; }
    bool HasTransfer() const { return m_source->transfer != nullptr; }

    // The mask for the canvas's transform (which maps the parent space of the mask's matrix to
    // the device): one byte per pixel of the group's cache bitmap, the luminosity of the group
    // composed over its backdrop colour (black without one), or its alpha, then the transfer
    // function clamped to 0 to 1. Empty
    // without a group or when the group cannot be cached.
    struct Mask
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> samples;
        // The bitmap the mask was made from (not kept alive by the mask: a mask is found again
        // only while the group's cache still holds its bitmap), and where its top-left corner
        // lies relative to the device image of the group space's origin.
        std::weak_ptr<Image> groupImage;
        float originX = 0.0f;
        float originY = 0.0f;
        // The mask beyond the bitmap, where the group paints nothing: the backdrop colour's
        // luminosity (black without one) or an alpha of 0, through the transfer function.
        uint8_t beyond = 0;
    };
    std::shared_ptr<const Mask> Prepare(const DrawContext& context) const;
    // Draws the element (whose opacities and blend mode the canvas already holds, its CTM not yet
    // applied) through the mask: offscreen in the group's bitmap geometry, each pixel's opacity
    // multiplied by the mask's, then composited onto the canvas; beyond the bitmap, straight onto
    // the canvas at the opacity of the mask's value there. Nothing without a mask.
    void Draw(const DrawContext& context, GraphicsObject& element) const;

    // Whether both are copies of one loaded mask (the same SMask entry applied under any CTM).
    bool IsSameMask(const SoftMask& other) const { return m_source == other.m_source; }

    // What an ExtGState writes for its SMask: a copy of the reference the mask was loaded
    // through; else the dictionary added to the file as a new object (once for all copies) and
    // a reference to it.
    std::unique_ptr<PDFObject> Save(CPDF_File& file) const;

private:
    static constexpr size_t kMaskEntries = 4;

    struct Source
    {
        std::unique_ptr<PDFObjectDictionary> dictionary;
        // The reference loaded through, or the object the dictionary was added as.
        std::unique_ptr<PDFObjectReference> reference;
        bool luminosity = false;
        std::mutex saveMutex;
        std::shared_ptr<XObjectForm> group;
        std::shared_ptr<Color> backdrop;
        std::shared_ptr<const CPDF_Function> transfer;
        // The masks made lately, most recent first, one per group bitmap, their bytes counted
        // with every kept bitmap's.
        KeptBitmaps<const Mask> masks{kMaskEntries};
    };

    std::shared_ptr<const Mask> MakeMask(const std::shared_ptr<Image>& groupImage, float originX,
                                         float originY) const;
    // Draws the element beyond the mask's bitmap, whose top-left corner lies at (left, top) on the
    // device, at the mask's value there.
    void DrawBeyond(const DrawContext& context, GraphicsObject& element, const Mask& mask, float left,
                    float top) const;

    explicit SoftMask(std::shared_ptr<Source> source) : m_source(std::move(source)) {}

    std::shared_ptr<Source> m_source;
    Matrix m_matrix;
};

} // namespace Zelk

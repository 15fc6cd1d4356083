#pragma once

// The shading resources, one class per ShadingType 1 to 7: function-based, axial and radial
// shadings come from dictionaries, the mesh shadings from streams. Built with no arguments and
// loaded by the shading factory of the document's Repository, which shares them by pointer. A
// shading owns its functions (and a mesh its decoded patches or triangles) and shares its colour
// space. The meshes are declared in ShadingCoonsPatch.h and ShadingGouraud.h.
// Queries and drawing hold the resource's state lock, so threads may draw one shading at once.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/resources/Resource.h"

namespace Zelk {

class Color;
class ColorSpace;
struct DrawContext;
class Repository;

class Shading : public Resource
{
public:
    // The box GetBBox gives a shading of types 2 to 7 without a BBox of its own.
    static constexpr float kDefaultBBoxSize = 1000.0f;

    int32_t GetShadingType() const { return m_shadingType; }
    std::shared_ptr<ColorSpace> GetColorSpace() const;
    // The BBox entry as read (empty when there is none).
    Rectangle GetBBoxEntry() const;
    bool GetAntiAlias() const;
    // The colour of the Background entry in the shading's space; null without one.
    std::shared_ptr<Color> GetBackground() const;
    // The rectangle the shading covers: the BBox, or (0, 0)-(1000, 1000) when it is empty.
    virtual Rectangle GetBBox() const;

    // Paints the shading onto the context's canvas, in the canvas's current user space, inside
    // the BBox (when the shading has one) and the canvas's clip; the canvas's state is as it was
    // afterwards. step is the caller's smoothness tolerance: colours are sampled at least one
    // 8-bit level fine whatever it is, so a step of 0 costs no more than any other. Returns
    // early once the context's stop flag is set. Raises ZelkList<float>::ZelkListException when
    // a function of a list gives no output.
    void Draw(const DrawContext& context, float step);

protected:
    explicit Shading(int32_t shadingType);

    // The common part: ColorSpace, BBox, AntiAlias and Background; the types add their keys.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference the shading was loaded through; else a copy of the object it was read from.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Drops the functions and whatever the type read.
    void DoUnload() override;

    // The type's own painting, with the state lock held, the canvas state saved, antialiasing and
    // the BBox clip set and the stop flag clear; nothing by default.
    virtual void DrawShading(const DrawContext& context);

    // Reads a Function entry (a function, or an array of them filling the list); elements that
    // are neither dictionary nor stream are skipped.
    void LoadFunctions(const PDFObject* entry, Repository& repository);
    bool HasFunction() const { return m_function || !m_functions.empty(); }
    // The outputs of the one function, or the first output of each function of the list, for the
    // inputs (at most ColorSpace::kMaxComponents). Raises ZelkListException for a list function
    // without output.
    void EvaluateFunctions(std::span<const float> inputs, std::vector<float>& outputs) const;
    // The colour of the function outputs at the inputs, in the shading's space; null without a
    // space.
    std::shared_ptr<Color> ColorOfInputs(std::span<const float> inputs) const;
    // The colour of components in the shading's space; null without a space.
    std::shared_ptr<Color> ColorOfComponents(std::span<const float> components) const;

    // The entry of the dictionary (or stream dictionary) with a reference followed; holder keeps
    // what a reference gave alive.
    static const PDFObject* Entry(const PDFObject& object, const char* key, Repository& repository,
                                  std::shared_ptr<PDFObject>& holder);
    // The numbers of an array entry, up to the first element that is no number; false when the
    // entry is no array.
    static bool ReadNumbers(const PDFObject& object, const char* key, Repository& repository,
                            std::vector<float>& values);

private:
    friend class ShadingSampler;

    int32_t m_shadingType;
    std::shared_ptr<ColorSpace> m_colorSpace;
    Rectangle m_bbox;
    bool m_antiAlias = false;
    std::shared_ptr<Color> m_background;
    std::unique_ptr<CPDF_Function> m_function;
    std::vector<std::unique_ptr<CPDF_Function>> m_functions;
    // A shading read from a direct object writes that object back.
    std::unique_ptr<PDFObject> m_directObject;
};

// ShadingType 1: colours of a function of (x, y) over its Domain, placed by its Matrix.
class ShadingFunction : public Shading
{
public:
    ShadingFunction() : Shading(1) {}
    // The bounding box of the BBox's corners mapped through Matrix.
    Rectangle GetBBox() const override;
    // x0 x1 y0 y1.
    std::array<float, 4> GetDomain() const;
    Matrix GetMatrix() const;
    std::shared_ptr<Color> ColorAt(float x, float y) const;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DrawShading(const DrawContext& context) override;

private:
    std::array<float, 4> m_domain{0.0f, 1.0f, 0.0f, 1.0f};
    Matrix m_matrix;
};

// ShadingType 2 and 3: colours of a function of t along an axis or between two circles.
class ShadingGradient : public Shading
{
public:
    std::array<float, 2> GetDomain() const;
    // x0 y0 x1 y1 (axial) or x0 y0 r0 x1 y1 r1 (radial).
    std::vector<float> GetCoords() const;
    std::array<bool, 2> GetExtend() const;
    std::shared_ptr<Color> ColorAt(float t) const;

protected:
    ShadingGradient(int32_t shadingType, size_t coordCount) : Shading(shadingType), m_coords(coordCount) {}
    // The common part and the gradient's keys; false without Coords of enough numbers or
    // without a function (the types then raise CObjects_Exception 21).
    bool LoadGradient(PDFObject& object, Repository& repository);
    void DrawShading(const DrawContext& context) override;

private:
    std::array<float, 2> m_domain{0.0f, 1.0f};
    std::vector<float> m_coords;
    std::array<bool, 2> m_extend{false, false};
};

class ShadingAxial : public ShadingGradient
{
public:
    ShadingAxial() : ShadingGradient(2, 4) {}

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
};

class ShadingRadial : public ShadingGradient
{
public:
    ShadingRadial() : ShadingGradient(3, 6) {}

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
};

} // namespace Zelk

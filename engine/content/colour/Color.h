#pragma once

// The colour values: one colour in one colour space (ColorSpace.h), as the graphics state's fill
// and stroke colours, shadings and annotations hold them. A value turns itself into ARGB and into
// the canvas's brushes and pens, writes itself back as content operators and as a PDF array,
// compares itself with another value and takes a packed RGB colour chosen by the user. Values
// are held by shared pointer and share their space (and the base, alternate or underlying colour
// and the pattern they are made of). A colour made by an ICCBased space is of its alternate
// space's class, bound to the ICCBased space.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class Brush;
class ColorSpace;
class CPattern;
class Pen;
class PDFObject;
class PDFObjectArray;
class Repository;

class Color
{
public:
    virtual ~Color();
    Color(const Color&) = delete;
    Color& operator=(const Color&) = delete;

    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_space; }
    // Binds the value to another space (an ICCBased space rebinding its alternate's colour).
    void SetColorSpace(std::shared_ptr<ColorSpace> space) { m_space = std::move(space); }

    // Appends the operator that sets this colour in its own space: sc or SC of the components.
    virtual void WriteOperators(OperatorList& list, bool stroke) const;
    // A new array of the components as reals; the caller owns it.
    virtual std::unique_ptr<PDFObjectArray> ToPDFArray() const;
    // The same colour: the other value's space is this value's space object, it is of the same
    // class, and its components are exactly equal.
    virtual bool IsEqual(const std::shared_ptr<Color>& other) const;
    // Appends the short device operator where the class has one (g, rg, k and their stroking
    // forms), else what WriteOperators appends.
    virtual void WriteDeviceOperators(OperatorList& list, bool stroke) const;
    // A << 24 | R << 16 | G << 8 | B, each channel its value in 0 ... 1 (clamped) times 255,
    // truncated; A from the alpha.
    virtual uint32_t ToARGB(float alpha) const = 0;
    // Takes the colour from a packed 0x00RRGGBB value; false, and no change, where the class
    // cannot (Lab, Separation, DeviceN, Pattern).
    virtual bool SetFromRGB(uint32_t rgb);
    // Whether the colour paints through a pattern (ColorPattern), whose brush the pattern makes
    // for the place it is drawn in; every other colour paints as a solid brush of ToARGB.
    virtual bool IsPattern() const { return false; }
    // A brush that paints this colour with the alpha (a solid brush of ToARGB).
    virtual std::shared_ptr<Brush> CreateBrush(float alpha) const;
    // A pen of width 1 in this colour with the alpha.
    virtual std::shared_ptr<Pen> CreatePen(float alpha) const;

    // The components in the order they are written.
    virtual std::vector<float> GetComponents() const = 0;

    // The colour of a PDF colour array such as an annotation's C entry (a reference is followed
    // through the repository's file): its integers and reals, in order, as DeviceGray (one),
    // DeviceRGB (three) or DeviceCMYK (four) of the document's shared spaces; other elements are
    // skipped. Null for any other count of numbers, and for an object that is no array.
    static std::shared_ptr<Color> FromArray(PDFObject* object, Repository& repository);

protected:
    explicit Color(std::shared_ptr<ColorSpace> space) : m_space(std::move(space)) {}

    // Appends sc or SC of the values.
    static void WriteComponents(OperatorList& list, bool stroke, std::span<const float> values);

private:
    std::shared_ptr<ColorSpace> m_space;
};

// A gray colour (DeviceGray and CalGray).
class ColorGrayBase : public Color
{
public:
    float GetGray() const { return m_gray; }
    uint32_t ToARGB(float alpha) const override;
    bool SetFromRGB(uint32_t rgb) override;
    std::vector<float> GetComponents() const override { return {m_gray}; }

protected:
    ColorGrayBase(std::shared_ptr<ColorSpace> space, float gray) : Color(std::move(space)), m_gray(gray) {}

private:
    float m_gray;
};

// An RGB colour (DeviceRGB and CalRGB).
class ColorRGBBase : public Color
{
public:
    float GetRed() const { return m_r; }
    float GetGreen() const { return m_g; }
    float GetBlue() const { return m_b; }
    uint32_t ToARGB(float alpha) const override;
    bool SetFromRGB(uint32_t rgb) override;
    std::vector<float> GetComponents() const override { return {m_r, m_g, m_b}; }

protected:
    ColorRGBBase(std::shared_ptr<ColorSpace> space, float r, float g, float b)
        : Color(std::move(space)), m_r(r), m_g(g), m_b(b)
    {
    }

private:
    float m_r;
    float m_g;
    float m_b;
};

class ColorDeviceGray : public ColorGrayBase
{
public:
    ColorDeviceGray(std::shared_ptr<ColorSpace> space, float gray) : ColorGrayBase(std::move(space), gray) {}
    // From a packed RGB value, as SetFromRGB.
    static std::shared_ptr<ColorDeviceGray> FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb);

    void WriteDeviceOperators(OperatorList& list, bool stroke) const override;
};

// The operands of a colour operator in a space that cannot make a colour of them (its base,
// alternate or tint transform missing, or a tint transform giving too few outputs): shown as
// DeviceGray 0, written back as the operands read. It takes no RGB value.
class ColorAsRead : public ColorDeviceGray
{
public:
    ColorAsRead(std::shared_ptr<ColorSpace> space, std::vector<float> components)
        : ColorDeviceGray(std::move(space), 0.0f), m_components(std::move(components))
    {
    }

    std::vector<float> GetComponents() const override { return m_components; }
    bool SetFromRGB(uint32_t) override { return false; }
    // sc or SC of the operands: they are no gray.
    void WriteDeviceOperators(OperatorList& list, bool stroke) const override
    {
        WriteOperators(list, stroke);
    }

private:
    std::vector<float> m_components;
};

class ColorDeviceRGB : public ColorRGBBase
{
public:
    ColorDeviceRGB(std::shared_ptr<ColorSpace> space, float r, float g, float b)
        : ColorRGBBase(std::move(space), r, g, b)
    {
    }
    static std::shared_ptr<ColorDeviceRGB> FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb);

    void WriteDeviceOperators(OperatorList& list, bool stroke) const override;
};

class ColorDeviceCMYK : public Color
{
public:
    ColorDeviceCMYK(std::shared_ptr<ColorSpace> space, float c, float m, float y, float k)
        : Color(std::move(space)), m_c(c), m_m(m), m_y(y), m_k(k)
    {
    }
    static std::shared_ptr<ColorDeviceCMYK> FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb);

    // Appends k or K of the four components.
    void WriteCMYKOperators(OperatorList& list, bool stroke) const;
    void WriteDeviceOperators(OperatorList& list, bool stroke) const override;
    uint32_t ToARGB(float alpha) const override;
    bool SetFromRGB(uint32_t rgb) override;
    std::vector<float> GetComponents() const override { return {m_c, m_m, m_y, m_k}; }

private:
    float m_c;
    float m_m;
    float m_y;
    float m_k;
};

// CalGray and CalRGB colours show like DeviceGray and DeviceRGB ones.
class ColorCalGray : public ColorGrayBase
{
public:
    ColorCalGray(std::shared_ptr<ColorSpace> space, float gray) : ColorGrayBase(std::move(space), gray) {}
    static std::shared_ptr<ColorCalGray> FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb);
};

class ColorCalRGB : public ColorRGBBase
{
public:
    ColorCalRGB(std::shared_ptr<ColorSpace> space, float r, float g, float b)
        : ColorRGBBase(std::move(space), r, g, b)
    {
    }
};

// A Lab colour, clamped when made: L to 0 ... 100, a and b to the range of its space (of the
// Lab alternate of an ICCBased space; the default range in any other space).
class ColorLab : public Color
{
public:
    ColorLab(std::shared_ptr<ColorSpace> space, float l, float a, float b);

    float GetL() const { return m_l; }
    float GetA() const { return m_a; }
    float GetB() const { return m_b; }
    uint32_t ToARGB(float alpha) const override;
    std::vector<float> GetComponents() const override { return {m_l, m_a, m_b}; }

private:
    float m_l;
    float m_a;
    float m_b;
};

// A colour shown as another colour: Indexed through its base colour, Separation and DeviceN
// through their alternate colour. ARGB, brushes and pens are the shown colour's.
class ColorShownAsOther : public Color
{
public:
    uint32_t ToARGB(float alpha) const override;
    std::shared_ptr<Brush> CreateBrush(float alpha) const override;
    std::shared_ptr<Pen> CreatePen(float alpha) const override;

protected:
    ColorShownAsOther(std::shared_ptr<ColorSpace> space, std::shared_ptr<Color> shown)
        : Color(std::move(space)), m_shown(std::move(shown))
    {
    }
    const std::shared_ptr<Color>& GetShown() const { return m_shown; }

private:
    std::shared_ptr<Color> m_shown;
};

// A palette index and the base space's colour it selects.
class ColorIndexed : public ColorShownAsOther
{
public:
    ColorIndexed(std::shared_ptr<ColorSpace> space, int32_t index, std::shared_ptr<Color> base)
        : ColorShownAsOther(std::move(space), std::move(base)), m_index(index)
    {
    }

    int32_t GetIndex() const { return m_index; }
    const std::shared_ptr<Color>& GetBase() const { return GetShown(); }
    // Searches the palette for the value: the first entry of the same bytes, else index 0. The
    // base colour stays as it was.
    bool SetFromRGB(uint32_t rgb) override;
    std::vector<float> GetComponents() const override { return {static_cast<float>(m_index)}; }

private:
    int32_t m_index;
};

// A tint and its colour in the alternate space.
class ColorSeparation : public ColorShownAsOther
{
public:
    ColorSeparation(std::shared_ptr<ColorSpace> space, float tint, std::shared_ptr<Color> alternate)
        : ColorShownAsOther(std::move(space), std::move(alternate)), m_tint(tint)
    {
    }

    float GetTint() const { return m_tint; }
    const std::shared_ptr<Color>& GetAlternate() const { return GetShown(); }
    std::vector<float> GetComponents() const override { return {m_tint}; }

private:
    float m_tint;
};

// One value per colorant and their colour in the alternate space.
class ColorDeviceN : public ColorShownAsOther
{
public:
    ColorDeviceN(std::shared_ptr<ColorSpace> space, ZelkList<float> components,
                 std::shared_ptr<Color> alternate)
        : ColorShownAsOther(std::move(space), std::move(alternate)), m_components(std::move(components))
    {
    }

    const ZelkList<float>& GetColorants() const { return m_components; }
    const std::shared_ptr<Color>& GetAlternate() const { return GetShown(); }
    std::vector<float> GetComponents() const override { return m_components.Items(); }

private:
    ZelkList<float> m_components;
};

// A pattern by its resource name, with the colour an uncoloured tiling pattern is painted in.
class ColorPattern : public Color
{
public:
    ColorPattern(std::shared_ptr<ColorSpace> space, const CAString& name, std::shared_ptr<CPattern> pattern,
                 std::shared_ptr<Color> underlying)
        : Color(std::move(space)), m_name(name), m_pattern(std::move(pattern)),
          m_underlying(std::move(underlying))
    {
    }

    const CAString& GetPatternName() const { return m_name; }
    const std::shared_ptr<CPattern>& GetPattern() const { return m_pattern; }
    const std::shared_ptr<Color>& GetUnderlying() const { return m_underlying; }

    // scn or SCN of the underlying colour's components and the pattern name.
    void WriteOperators(OperatorList& list, bool stroke) const override;
    // An array holding the pattern name as a literal string.
    std::unique_ptr<PDFObjectArray> ToPDFArray() const override;
    // Same space, equal underlying colours (where this one has one), the same pattern object and
    // the same name.
    bool IsEqual(const std::shared_ptr<Color>& other) const override;
    bool IsPattern() const override { return true; }
    // Opaque white, whatever the alpha.
    uint32_t ToARGB(float alpha) const override;
    // A pattern's brush needs the device's scale and the element's CTM, which path drawing asks
    // the pattern for itself (CPattern::MakeBrush); without them a pattern fill or stroke paints
    // nothing (a fully transparent brush) rather than inventing a colour over the page.
    std::shared_ptr<Brush> CreateBrush(float alpha) const override;
    // A pen of width 1 painted by the pattern's brush.
    std::shared_ptr<Pen> CreatePen(float alpha) const override;
    // The underlying colour's components.
    std::vector<float> GetComponents() const override;

private:
    CAString m_name;
    std::shared_ptr<CPattern> m_pattern;
    std::shared_ptr<Color> m_underlying;
};

} // namespace Zelk

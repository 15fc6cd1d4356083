#pragma once

// The colour-space resources, one class per PDF family: the device spaces, the CIE-based spaces,
// ICCBased, Indexed, Pattern, Separation and DeviceN. A space turns the operands of a colour
// operator into a colour value (Color.h) and converts whole rows of components to ARGB for images.
// Every colour value holds its space, taken from the space itself, so a space is owned by a shared
// pointer from the moment it is built. Each is built with no arguments (not loaded, no reference)
// and loaded from its colour-space array by the colour-space factory of the document's Repository,
// which also holds the document's four shared built-in spaces (DeviceGray, DeviceRGB, DeviceCMYK,
// Pattern). A space owns its tint transform and lookup table and shares its sub-spaces.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/content/colour/ColorConversion.h"
#include "engine/content/colour/ColorRowConverter.h"
#include "engine/objects/resources/Resource.h"

namespace Zelk {

class Color;
class CPDF_Function;
class CPOP_sc;
class PageRepository;
class PDFOperator;
class Repository;

// The family of a colour space.
enum ColorSpaceKind : int32_t
{
    ECS_DeviceGray = 0,
    ECS_DeviceRGB = 1,
    ECS_DeviceCMYK = 2,
    ECS_CalGray = 3,
    ECS_CalRGB = 4,
    ECS_Lab = 5,
    ECS_ICCBased = 6,
    ECS_Indexed = 7,
    ECS_Pattern = 8,
    ECS_Separation = 9,
    ECS_DeviceN = 10,
};

class ColorSpace : public Resource, public std::enable_shared_from_this<ColorSpace>
{
public:
    // Family codes, as ColorSpaceKind.
    static constexpr int32_t kFamilyDeviceGray = ECS_DeviceGray;
    static constexpr int32_t kFamilyDeviceRGB = ECS_DeviceRGB;
    static constexpr int32_t kFamilyDeviceCMYK = ECS_DeviceCMYK;
    static constexpr int32_t kFamilyCalGray = ECS_CalGray;
    static constexpr int32_t kFamilyCalRGB = ECS_CalRGB;
    static constexpr int32_t kFamilyLab = ECS_Lab;
    static constexpr int32_t kFamilyICCBased = ECS_ICCBased;
    static constexpr int32_t kFamilyIndexed = ECS_Indexed;
    static constexpr int32_t kFamilyPattern = ECS_Pattern;
    static constexpr int32_t kFamilySeparation = ECS_Separation;
    static constexpr int32_t kFamilyDeviceN = ECS_DeviceN;
    // The family of a space that has not been given one.
    static constexpr int32_t kFamilyUnknown = -1;
    // Sub-spaces (bases, alternates, underlying spaces) nested deeper than this are taken as
    // missing, so that a space that names itself, directly or through others, ends.
    static constexpr int32_t kMaxNesting = 8;
    // No space has more components than a DeviceN space has colorants, at most 32, which is also
    // as many operands as a colour operator carries.
    static constexpr int32_t kMaxComponents = 32;

    // The family (ColorSpaceKind) and the number of operands of a colour in the space.
    int32_t GetFamily() const { return m_family; }
    void SetFamily(int32_t family) { m_family = family; }
    int32_t GetComponentCount() const { return m_componentCount.load(); }
    void SetComponentCount(int32_t count) { m_componentCount.store(count); }

    // A fill operator holding the space's operands for an RGB value packed as 0x00RRGGBB; null
    // where the family has no such conversion (CalRGB, Lab, ICCBased, Pattern, Separation,
    // DeviceN).
    virtual std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const;
    // The colour a colour-setting operator (sc, SC, scn, SCN, g, G, rg, RG, k, K) sets in this
    // space, bound to this space. Operands the operator lacks read as 0, further ones are ignored.
    // Raises ZelkList<float>::ZelkListException when a tint transform gives fewer outputs than the
    // alternate space takes, or takes more inputs than the space has components.
    virtual std::shared_ptr<Color> MakeColor(const PDFOperator& op) = 0;
    // MakeColor of a fill operator holding the components.
    std::shared_ptr<Color> MakeColorFromComponents(std::span<const float> components);
    // The colour of a space that cannot make one of the operator's operands (a base, alternate or
    // tint transform that is missing, or gives too few outputs): the operands as read (at most
    // kMaxComponents), shown as DeviceGray 0, bound to this space.
    std::shared_ptr<Color> MakeColorAsRead(const PDFOperator& op);
    // The colour CS or cs sets with the space: 0 for each component (a Lab space's a* and b*
    // brought into its range), 1 for the black of DeviceCMYK and for each tint of a Separation
    // or DeviceN space, no pattern in a Pattern space; the components as read where the space
    // cannot make a colour of them.
    std::shared_ptr<Color> MakeInitialColor();

    // A converter of rows of components in this space (after an image's Decode mapping) to ARGB
    // with the given alpha, giving for each pixel exactly what MakeColor followed by
    // Color::ToARGB gives. It takes what it needs from the space when it is made (palettes,
    // sub-spaces, tint transforms), so the space keeps no conversion state and any number of
    // threads may convert at once, each with its own converter. Raises as MakeColor would for a
    // tint transform whose outputs cannot fill the alternate space.
    virtual std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha = 1.0f) = 0;

protected:
    ColorSpace(int32_t family, int32_t componentCount)
        : Resource(ERK_ColorSpace, 0), m_family(family), m_componentCount(componentCount)
    {
    }

    // This space, shared.
    std::shared_ptr<ColorSpace> Self() { return shared_from_this(); }
    // The space an element of a colour-space array names (a name, an array or a reference),
    // through the repository; null when it names none, or when the nesting is too deep.
    static std::shared_ptr<ColorSpace> LoadSubSpace(PDFObject* object, Repository& repository);

    // A direct colour-space array as read, written back by DoSave when the space has no reference
    // (the saved form keeps what was read); null for a space loaded through a reference.
    void KeepArray(const PDFObject& object);
    std::unique_ptr<PDFObject> SavedArray() const;
    void DropArray() { m_array.reset(); }

private:
    int32_t m_family;
    // Set again whenever the space is loaded, while other threads may read it.
    std::atomic<int32_t> m_componentCount;
    std::unique_ptr<PDFObject> m_array;
};

// ---- The device spaces ----

// A device space writes itself as its reference when it has one and otherwise as its family name.
class ColorSpaceDevice : public ColorSpace
{
protected:
    ColorSpaceDevice(int32_t family, int32_t components, const char* familyName)
        : ColorSpace(family, components), m_familyName(familyName)
    {
    }
    void DoLoad(PDFObject&, ResourceContext&) override {}
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override {}

private:
    const char* m_familyName;
};

class ColorSpaceDeviceGray : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceGray() : ColorSpaceDevice(ECS_DeviceGray, 1, "DeviceGray") {}
    std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const override;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;
};

class ColorSpaceDeviceRGB : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceRGB() : ColorSpaceDevice(ECS_DeviceRGB, 3, "DeviceRGB") {}
    std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const override;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;
};

class ColorSpaceDeviceCMYK : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceCMYK() : ColorSpaceDevice(ECS_DeviceCMYK, 4, "DeviceCMYK") {}
    std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const override;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;
};

// ---- The CIE-based spaces ----

// The parameters the CIE-based families share. They are read from a direct dictionary only (a
// reference, or a key that is absent or no array, keeps the defaults); CalGray and CalRGB colours
// convert like the device colours, Lab uses its white point and range.
class ColorSpaceCIE : public ColorSpace
{
public:
    const std::array<float, 3>& GetWhitePoint() const { return m_whitePoint; }
    const std::array<float, 3>& GetBlackPoint() const { return m_blackPoint; }

protected:
    using ColorSpace::ColorSpace;
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override {}
    // The parameter dictionary of element 1 (null when absent or no direct dictionary), after the
    // common parameters are reset and read from it.
    const PDFObjectDictionary* LoadCommon(PDFObject& object);

    std::array<float, 3> m_whitePoint{0.9505f, 1.0f, 1.089f};
    std::array<float, 3> m_blackPoint{0.0f, 0.0f, 0.0f};
};

class ColorSpaceCalGray : public ColorSpaceCIE
{
public:
    ColorSpaceCalGray() : ColorSpaceCIE(ECS_CalGray, 1) {}
    float GetGamma() const { return m_gamma; }
    std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const override;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;

private:
    float m_gamma = 1.0f;
};

class ColorSpaceCalRGB : public ColorSpaceCIE
{
public:
    ColorSpaceCalRGB() : ColorSpaceCIE(ECS_CalRGB, 3) {}
    const std::array<float, 3>& GetGamma() const { return m_gamma; }
    const std::array<float, 9>& GetMatrix() const { return m_matrix; }
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;

private:
    std::array<float, 3> m_gamma{1.0f, 1.0f, 1.0f};
    std::array<float, 9> m_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class ColorSpaceLab : public ColorSpaceCIE
{
public:
    static constexpr std::array<int32_t, 4> kDefaultRange{-100, 100, -100, 100};

    ColorSpaceLab() : ColorSpaceCIE(ECS_Lab, 3) {}
    // amin, amax, bmin, bmax.
    const std::array<int32_t, 4>& GetRange() const { return m_range; }
    // The white point and range, as a Lab conversion reads them.
    ColorConversion::LabParameters GetParameters() const;
    // Those of the space a Lab colour is bound to: a Lab space's own, an ICCBased space's Lab
    // alternate's, else the defaults.
    static ColorConversion::LabParameters ParametersOf(const ColorSpace* space);
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;

private:
    std::array<int32_t, 4> m_range = kDefaultRange;
};

// ---- The special spaces ----

// What a special space needs to make its colours, copied from it under its state lock (a space
// loaded through a reference may be unloaded and loaded again while others hold it), so that
// colours are made and rows converted without holding any lock.
struct ColorSpaceParts
{
    std::shared_ptr<ColorSpace> space; // base, alternate or underlying space
    std::shared_ptr<const CPDF_Function> function;
    std::shared_ptr<const std::vector<uint8_t>> lookup;
    int32_t hival = 0;
};

// An ICC profile's space: its colours are the alternate space's, bound to this space. The
// profile is not interpreted; the alternate is "Alternate", else the device space of N's size.
class ColorSpaceICCBased : public ColorSpace
{
public:
    ColorSpaceICCBased() : ColorSpace(ECS_ICCBased, 0) {}
    std::shared_ptr<ColorSpace> GetAlternate() const;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference, after the optimised save's step that drops the profile's metadata.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override {}

private:
    void StripProfileMetadata(Repository& repository) const;

    std::shared_ptr<ColorSpace> m_alternate;
};

class ColorSpaceIndexed : public ColorSpace
{
public:
    ColorSpaceIndexed() : ColorSpace(ECS_Indexed, 1) {}
    // A space made in memory rather than read from a file (the two colours of a one-bit
    // picture): the base space, hival (clamped to 0 ... 255) and the lookup table, of which only
    // the entries an index can reach are kept.
    static std::shared_ptr<ColorSpaceIndexed> FromPalette(std::shared_ptr<ColorSpace> base, int32_t hival,
                                                          std::vector<uint8_t> lookup);
    // Base space, lookup table and hival, as a consistent set.
    ColorSpaceParts GetParts() const;
    std::shared_ptr<ColorSpace> GetBase() const { return GetParts().space; }
    int32_t GetHival() const { return GetParts().hival; }

    // The index an operand selects: truncated toward zero, then clamped to 0 ... hival.
    static int32_t IndexOf(float operand, int32_t hival);
    // The base space's components of the palette entry: lookup byte (index × N + i) spread over
    // the component's range (0 ... 1, or for a Lab base L 0 ... 100 and a, b over the space's
    // range), 0 for bytes the table lacks.
    static void EntryComponents(const std::vector<uint8_t>* lookup, int32_t index, int32_t n,
                                std::span<float> components, const ColorSpace* base = nullptr);
    // The first palette entry whose bytes equal the base space's operands for the packed RGB
    // value (each operand as a byte: 0 at or below 0, 255 at or above 1, else × 255 truncated);
    // 0 when none does.
    int32_t FindPaletteIndex(uint32_t rgb) const;

    std::shared_ptr<CPOP_sc> MakeColorOperator(uint32_t rgb) const override;
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference; else the array of the name Indexed, the base, hival and the lookup table as
    // a literal string.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override;

private:
    ColorSpaceParts m_parts;
};

// The Pattern space: the pattern colours of the content whose resources it was last selected
// in, with the underlying space of an uncoloured tiling pattern's colour.
class ColorSpacePattern : public ColorSpace
{
public:
    ColorSpacePattern() : ColorSpace(ECS_Pattern, 0) {}

    std::shared_ptr<ColorSpace> GetUnderlying() const;
    void SetUnderlying(std::shared_ptr<ColorSpace> underlying);
    // The resources pattern names are looked up in: those of the content that most recently
    // selected this space (the space holds them weakly: content that is gone leaves none).
    void SetResources(const std::shared_ptr<PageRepository>& resources);
    std::shared_ptr<PageRepository> GetResources() const;

    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    // The colour of the operator with its pattern looked up in the given resources (those of the
    // content the operator belongs to; none: no pattern), whoever selected the space last.
    std::shared_ptr<Color> MakeColor(const PDFOperator& op, const std::shared_ptr<PageRepository>& resources);
    // Every pattern colour converts to opaque white.
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference; else the array read when it named an underlying space (loaded or not);
    // else the name.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    void DoUnload() override {}

private:
    mutable std::mutex m_partsLock;
    std::shared_ptr<ColorSpace> m_underlying;
    // Whether the array read named an underlying space.
    bool m_namesUnderlying = false;
    std::weak_ptr<PageRepository> m_resources;
};

// Separation (one tint) and DeviceN (n colorants): the inputs go through the tint transform into
// the alternate space.
class ColorSpaceTinted : public ColorSpace
{
public:
    ColorSpaceParts GetParts() const;
    std::shared_ptr<ColorSpace> GetAlternate() const { return GetParts().space; }
    std::shared_ptr<Color> MakeColor(const PDFOperator& op) override;
    std::unique_ptr<ColorRowConverter> CreateRowConverter(float alpha) override;

protected:
    using ColorSpace::ColorSpace;
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Frees the tint transform; the next load reads it again.
    void DoUnload() override;
    void LoadAlternateAndTransform(PDFObjectArray& array, Repository& repository);
    // The colour of the inputs and the alternate colour.
    virtual std::shared_ptr<Color> MakeTinted(std::span<const float> inputs,
                                              std::shared_ptr<Color> alternate) = 0;

private:
    ColorSpaceParts m_parts;
};

class ColorSpaceSeparation : public ColorSpaceTinted
{
public:
    ColorSpaceSeparation() : ColorSpaceTinted(ECS_Separation, 1) {}

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    std::shared_ptr<Color> MakeTinted(std::span<const float> inputs,
                                      std::shared_ptr<Color> alternate) override;
};

class ColorSpaceDeviceN : public ColorSpaceTinted
{
public:
    ColorSpaceDeviceN() : ColorSpaceTinted(ECS_DeviceN, 0) {}

protected:
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    std::shared_ptr<Color> MakeTinted(std::span<const float> inputs,
                                      std::shared_ptr<Color> alternate) override;
};

} // namespace Zelk

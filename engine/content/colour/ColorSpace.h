#pragma once

// The colour-space resources: the device spaces, the CIE-based spaces, Indexed, Separation,
// DeviceN, ICCBased and Pattern. A colour space can hand out shared pointers to itself, so it is
// owned by a shared pointer from the moment it is built. Each is built with no arguments (not
// loaded, no reference, id 0) and loaded from its colour-space array by the colour-space factory
// of the document's Repository, which also builds the document's four shared built-in spaces and
// sets their family and component count.
#include <cstdint>
#include <memory>

#include "engine/content/resources/StandInResource.h"

namespace Zelk {

class ColorSpace : public StandInResource, public std::enable_shared_from_this<ColorSpace>
{
public:
    // Family codes of the built-in spaces.
    static constexpr int32_t kFamilyDeviceGray = 0;
    static constexpr int32_t kFamilyDeviceRGB = 1;
    static constexpr int32_t kFamilyDeviceCMYK = 2;
    static constexpr int32_t kFamilyPattern = 8;
    // The family of a space that has not been given one.
    static constexpr int32_t kFamilyUnknown = -1;

    int32_t GetFamily() const { return m_family; }
    void SetFamily(int32_t family) { m_family = family; }
    int32_t GetComponentCount() const { return m_componentCount; }
    void SetComponentCount(int32_t count) { m_componentCount = count; }

protected:
    ColorSpace() : StandInResource(ERK_ColorSpace, 0) {}

private:
    int32_t m_family = kFamilyUnknown;
    int32_t m_componentCount = 0;
};

// A device space writes itself as its reference when it has one and otherwise as its family
// name.
class ColorSpaceDevice : public ColorSpace
{
protected:
    explicit ColorSpaceDevice(const char* familyName) : m_familyName(familyName) {}
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

private:
    const char* m_familyName;
};

class ColorSpaceDeviceGray : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceGray() : ColorSpaceDevice("DeviceGray") {}
};

class ColorSpaceDeviceRGB : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceRGB() : ColorSpaceDevice("DeviceRGB") {}
};

class ColorSpaceDeviceCMYK : public ColorSpaceDevice
{
public:
    ColorSpaceDeviceCMYK() : ColorSpaceDevice("DeviceCMYK") {}
};

#define ZELK_COLOR_SPACE_CLASS(Name)                                                                         \
    class Name : public ColorSpace                                                                           \
    {                                                                                                        \
    public:                                                                                                  \
        Name() = default;                                                                                    \
    }

ZELK_COLOR_SPACE_CLASS(ColorSpaceCalGray);
ZELK_COLOR_SPACE_CLASS(ColorSpaceCalRGB);
ZELK_COLOR_SPACE_CLASS(ColorSpaceLab);
ZELK_COLOR_SPACE_CLASS(ColorSpaceIndexed);
ZELK_COLOR_SPACE_CLASS(ColorSpaceSeparation);
ZELK_COLOR_SPACE_CLASS(ColorSpaceICCBased);
ZELK_COLOR_SPACE_CLASS(ColorSpaceDeviceN);

#undef ZELK_COLOR_SPACE_CLASS

// The Pattern space, with the space of an uncoloured pattern's colour (empty in the built-in
// pattern space).
class ColorSpacePattern : public ColorSpace
{
public:
    ColorSpacePattern() = default;

    const std::shared_ptr<ColorSpace>& GetUnderlying() const { return m_underlying; }
    void SetUnderlying(std::shared_ptr<ColorSpace> underlying) { m_underlying = std::move(underlying); }

private:
    std::shared_ptr<ColorSpace> m_underlying;
};

} // namespace Zelk

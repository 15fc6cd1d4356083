#pragma once

// The colour operators: colour spaces by name (CS, cs), colour components in the current space
// (SC, sc, and SCN, scn with an optional pattern name) and the device colours (G g RG rg K k).
// Upper-case operators set the stroking colour, lower-case ones the non-stroking colour.
#include <array>
#include <cstdint>
#include <span>

#include "engine/content/operators/Operator_Bases.h"

namespace Zelk {

// The stroking (CS) or non-stroking (cs) colour space: a resource name or a family name.
class CPOP_CS : public CPOP_Name_Base
{
public:
    explicit CPOP_CS(const CAString& space) : CPOP_Name_Base(EPOP_CS, "CS", space) {}
};

class CPOP_cs : public CPOP_Name_Base
{
public:
    explicit CPOP_cs(const CAString& space) : CPOP_Name_Base(EPOP_cs, "cs", space) {}
};

// The components of SC, sc, SCN and scn. No colour space has more than 32 components (DeviceN
// allows 32 colorants), so at most 32 are held and any further ones are dropped.
class CPOP_Color_Base : public PDFOperator
{
public:
    static constexpr int32_t kMaxComponents = 32;

    int32_t GetCount() const { return m_count; }
    float GetComponent(int32_t index) const { return m_components.at(static_cast<size_t>(index)); }
    std::span<const float> GetComponents() const { return {m_components.data(), static_cast<size_t>(m_count)}; }
    // Each component followed by one space, then the keyword.
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Color_Base(EPOP type, const char* keyword, std::span<const float> components);
    // Written between the components and the keyword (the pattern name of SCN and scn).
    virtual void WriteBeforeKeyword(OutputBuffer&) const {}

private:
    const char* m_keyword;
    int32_t m_count = 0;
    std::array<float, kMaxComponents> m_components{};
};

class CPOP_SC : public CPOP_Color_Base
{
public:
    explicit CPOP_SC(std::span<const float> components) : CPOP_Color_Base(EPOP_SC, "SC", components) {}
};

class CPOP_sc : public CPOP_Color_Base
{
public:
    explicit CPOP_sc(std::span<const float> components = {}) : CPOP_Color_Base(EPOP_sc, "sc", components) {}
};

// SCN and scn: components and, for a pattern colour space, the pattern's resource name (empty
// when there is none); a pattern name alone is a coloured pattern.
class CPOP_Pattern_Color_Base : public CPOP_Color_Base
{
public:
    const CAString& GetPatternName() const { return m_pattern; }
    // Nothing at all without components and without a pattern name: SCN or scn without operands
    // would break the stream.
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Pattern_Color_Base(EPOP type, const char* keyword, std::span<const float> components, const CAString& pattern)
        : CPOP_Color_Base(type, keyword, components), m_pattern(pattern)
    {
    }
    void WriteBeforeKeyword(OutputBuffer& out) const override;

private:
    CAString m_pattern;
};

class CPOP_SCN : public CPOP_Pattern_Color_Base
{
public:
    explicit CPOP_SCN(std::span<const float> components, const CAString& pattern = CAString())
        : CPOP_Pattern_Color_Base(EPOP_SCN, "SCN", components, pattern)
    {
    }
    explicit CPOP_SCN(const CAString& pattern) : CPOP_SCN({}, pattern) {}
};

class CPOP_scn : public CPOP_Pattern_Color_Base
{
public:
    explicit CPOP_scn(std::span<const float> components, const CAString& pattern = CAString())
        : CPOP_Pattern_Color_Base(EPOP_scn, "scn", components, pattern)
    {
    }
    explicit CPOP_scn(const CAString& pattern) : CPOP_scn({}, pattern) {}
};

// DeviceGray.
class CPOP_G : public CPOP_Float_Base
{
public:
    explicit CPOP_G(float gray) : CPOP_Float_Base(EPOP_G, "G", gray) {}
    float GetGray() const { return GetValue(); }
};

class CPOP_g : public CPOP_Float_Base
{
public:
    explicit CPOP_g(float gray) : CPOP_Float_Base(EPOP_g, "g", gray) {}
    float GetGray() const { return GetValue(); }
};

// DeviceRGB: red, green, blue.
class CPOP_RG : public CPOP_Numbers_Base<3>
{
public:
    CPOP_RG(float red, float green, float blue) : CPOP_Numbers_Base<3>(EPOP_RG, "RG", {red, green, blue}) {}
};

class CPOP_rg : public CPOP_Numbers_Base<3>
{
public:
    CPOP_rg(float red, float green, float blue) : CPOP_Numbers_Base<3>(EPOP_rg, "rg", {red, green, blue}) {}
};

// DeviceCMYK: cyan, magenta, yellow, black.
class CPOP_K : public CPOP_Numbers_Base<4>
{
public:
    CPOP_K(float c, float m, float y, float k) : CPOP_Numbers_Base<4>(EPOP_K, "K", {c, m, y, k}) {}
};

class CPOP_k : public CPOP_Numbers_Base<4>
{
public:
    CPOP_k(float c, float m, float y, float k) : CPOP_Numbers_Base<4>(EPOP_k, "k", {c, m, y, k}) {}
};

} // namespace Zelk

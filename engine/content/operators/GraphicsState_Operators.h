#pragma once

// The general and special graphics-state operators: line width, cap, join, miter limit, dash
// pattern, rendering intent, flatness, ExtGState by name, q, Q and cm. They hold their operands
// as read; nothing is resolved here (the ExtGState behind a gs name is the content loader's).
#include <array>
#include <cstdint>
#include <memory>

#include "engine/content/operators/Operator_Bases.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPOP_w : public CPOP_Float_Base
{
public:
    explicit CPOP_w(float width) : CPOP_Float_Base(EPOP_w, "w", width) {}
    float GetWidth() const { return GetValue(); }
};

// Line cap style.
class CPOP_J : public CPOP_Int_Base
{
public:
    explicit CPOP_J(int32_t cap) : CPOP_Int_Base(EPOP_J, "J", cap) {}
};

// Line join style.
class CPOP_j : public CPOP_Int_Base
{
public:
    explicit CPOP_j(int32_t join) : CPOP_Int_Base(EPOP_j, "j", join) {}
};

class CPOP_M : public CPOP_Float_Base
{
public:
    explicit CPOP_M(float limit) : CPOP_Float_Base(EPOP_M, "M", limit) {}
    float GetMiterLimit() const { return GetValue(); }
};

// Dash pattern: a copy of the dash array as read (its elements keep their kinds) and the phase.
class CPOP_d : public PDFOperator
{
public:
    CPOP_d(const PDFObjectArray& dashes, float phase);
    const PDFObjectArray& GetDashArray() const { return *m_dashes; }
    float GetPhase() const { return m_phase; }
    // The array, a space, the phase, " d".
    void Write(OutputBuffer& out) const override;

private:
    std::unique_ptr<PDFObjectArray> m_dashes;
    float m_phase;
};

// Rendering intent by name.
class CPOP_ri : public CPOP_Name_Base
{
public:
    explicit CPOP_ri(const CAString& intent) : CPOP_Name_Base(EPOP_ri, "ri", intent) {}
};

class CPOP_i : public CPOP_Float_Base
{
public:
    explicit CPOP_i(float flatness) : CPOP_Float_Base(EPOP_i, "i", flatness) {}
    float GetFlatness() const { return GetValue(); }
};

// A graphics-state parameter dictionary by its resource name.
class CPOP_gs : public CPOP_Name_Base
{
public:
    explicit CPOP_gs(const CAString& name) : CPOP_Name_Base(EPOP_gs, "gs", name) {}
};

class CPOP_q : public CPOP_Keyword_Base
{
public:
    CPOP_q() : CPOP_Keyword_Base(EPOP_q, "q") {}
};

class CPOP_Q : public CPOP_Keyword_Base
{
public:
    CPOP_Q() : CPOP_Keyword_Base(EPOP_Q, "Q") {}
};

// Concatenates the matrix a b c d e f to the CTM.
class CPOP_cm : public CPOP_Six_Base
{
public:
    CPOP_cm(float a, float b, float c, float d, float e, float f) : CPOP_Six_Base(EPOP_cm, "cm", {a, b, c, d, e, f}) {}
};

} // namespace Zelk

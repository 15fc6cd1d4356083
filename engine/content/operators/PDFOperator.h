#pragma once

// PDFOperator: one content-stream operator with its operands, as the content parser makes it
// and the content writers append it to an operator list. Each class holds its operands in typed
// members and writes itself back as content syntax. Operators are heap objects owned by the
// operator list that holds them.
#include <cstdint>
#include <memory>

#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class OutputBuffer;

// The operator type of every operator class: the text operators first, then the order of the
// PDF operator categories. 64 and 65 (ID and EI) never become operator objects.
enum EPOP : int32_t
{
    EPOP_BT = 1,
    EPOP_ET = 2,
    EPOP_Tc = 3,
    EPOP_Tw = 4,
    EPOP_Tz = 5,
    EPOP_TL = 6,
    EPOP_Tf = 7,
    EPOP_Tr = 8,
    EPOP_Ts = 9,
    EPOP_Td = 10,
    EPOP_TD = 11,
    EPOP_Tm = 12,
    EPOP_T_star = 13,
    EPOP_Tj = 14,
    EPOP_TJ = 15,
    EPOP_quote = 16,
    EPOP_double_quotes = 17,
    EPOP_d0 = 18,
    EPOP_d1 = 19,
    EPOP_w = 20,
    EPOP_J = 21,
    EPOP_j = 22,
    EPOP_M = 23,
    EPOP_d = 24,
    EPOP_ri = 25,
    EPOP_i = 26,
    EPOP_gs = 27,
    EPOP_q = 28,
    EPOP_Q = 29,
    EPOP_cm = 30,
    EPOP_m = 31,
    EPOP_l = 32,
    EPOP_c = 33,
    EPOP_v = 34,
    EPOP_y = 35,
    EPOP_h = 36,
    EPOP_re = 37,
    EPOP_S = 38,
    EPOP_s = 39,
    EPOP_f = 40,
    EPOP_F = 41,
    EPOP_f_star = 42,
    EPOP_B = 43,
    EPOP_B_star = 44,
    EPOP_b = 45,
    EPOP_b_star = 46,
    EPOP_n = 47,
    EPOP_W = 48,
    EPOP_W_star = 49,
    EPOP_CS = 50,
    EPOP_cs = 51,
    EPOP_SC = 52,
    EPOP_SCN = 53,
    EPOP_sc = 54,
    EPOP_scn = 55,
    EPOP_G = 56,
    EPOP_g = 57,
    EPOP_RG = 58,
    EPOP_rg = 59,
    EPOP_K = 60,
    EPOP_k = 61,
    EPOP_sh = 62,
    EPOP_BI = 63,
    EPOP_Do = 66,
    EPOP_MP = 67,
    EPOP_DP = 68,
    EPOP_BMC = 69,
    EPOP_BDC = 70,
    EPOP_EMC = 71,
    EPOP_BX = 72,
    EPOP_EX = 73,
};

class PDFOperator
{
public:
    virtual ~PDFOperator() = default;
    PDFOperator(const PDFOperator&) = delete;
    PDFOperator& operator=(const PDFOperator&) = delete;

    EPOP GetType() const { return m_type; }
    // Appends the operator's content text: its operands separated by single spaces, the
    // operator and a line feed. Never fails on its own.
    virtual void Write(OutputBuffer& out) const = 0;

protected:
    explicit PDFOperator(EPOP type) : m_type(type) {}

private:
    EPOP m_type;
};

// The operators of a content stream in content order; the list owns them.
using OperatorList = ZelkList<std::unique_ptr<PDFOperator>>;

} // namespace Zelk

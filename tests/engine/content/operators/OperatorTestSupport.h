#pragma once

// Small helpers of the operator tests: an operator's written text, content text parsed into
// operators, and the comparison of two operator lists that allows for the reals' four cut
// fraction digits.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"

namespace ZelkTest {

inline std::string Written(const Zelk::PDFOperator& op)
{
    Zelk::CMemory_Output_Buffer out;
    op.Write(out);
    return out.GetData();
}

inline std::string Written(const Zelk::OperatorList& operators)
{
    Zelk::CMemory_Output_Buffer out;
    for (const auto& op : operators)
        op->Write(out);
    return out.GetData();
}

// The content text read into the list (which it replaces); raises as the parser does.
inline void ParseInto(std::string_view text, Zelk::OperatorList& operators)
{
    Zelk::CPDF_File file(nullptr);
    Zelk::CMemory_Input_Buffer in(static_cast<int64_t>(text.size()), text.data());
    Zelk::CPDF_Content_Stream::ReadObjects(operators, in, file);
}

inline Zelk::OperatorList Parse(std::string_view text)
{
    Zelk::OperatorList operators;
    ParseInto(text, operators);
    return operators;
}

// Where two written texts differ other than in a number that moved by a cut of the last fraction
// digit (a real written, read and written again can lose 0.0001); npos when they agree.
inline size_t TextDifference(std::string_view a, std::string_view b)
{
    auto isNumberChar = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        // Back to the start of the number both sides are in, and compare the numbers.
        size_t si = i;
        size_t sj = j;
        while (si > 0 && sj > 0 && isNumberChar(a[si - 1]) && a[si - 1] == b[sj - 1]) {
            --si;
            --sj;
        }
        size_t ei = si;
        size_t ej = sj;
        while (ei < a.size() && isNumberChar(a[ei]))
            ++ei;
        while (ej < b.size() && isNumberChar(b[ej]))
            ++ej;
        if (ei == si || ej == sj)
            return i;
        const double x = std::strtod(std::string(a.substr(si, ei - si)).c_str(), nullptr);
        const double y = std::strtod(std::string(b.substr(sj, ej - sj)).c_str(), nullptr);
        if (std::fabs(x - y) > 1.5e-4 + 2e-7 * std::fabs(x))
            return i;
        i = ei;
        j = ej;
    }
    return i == a.size() && j == b.size() ? std::string_view::npos : std::min(i, a.size());
}

} // namespace ZelkTest

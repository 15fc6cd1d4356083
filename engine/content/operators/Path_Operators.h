#pragma once

// The path construction operators (m, l, c, v, y, h, re), the path-painting operators (S s f F
// f* B B* b b* n) and the clipping operators (W, W*). Coordinates are held as read, in the user
// space of the content that holds them.
#include "engine/content/operators/Operator_Bases.h"

namespace Zelk {

// m: begins a subpath at (x, y).
class MoveCurrentPointOperator : public CPOP_Pair_Base
{
public:
    MoveCurrentPointOperator(float x, float y) : CPOP_Pair_Base(EPOP_m, "m", x, y) {}
};

// l: a straight segment to (x, y).
class LineSegmentOperator : public CPOP_Pair_Base
{
public:
    LineSegmentOperator(float x, float y) : CPOP_Pair_Base(EPOP_l, "l", x, y) {}
};

// c: a cubic curve with both control points: x1 y1 x2 y2 x3 y3.
class BezierCurveOperator : public CPOP_Six_Base
{
public:
    BezierCurveOperator(float x1, float y1, float x2, float y2, float x3, float y3)
        : CPOP_Six_Base(EPOP_c, "c", {x1, y1, x2, y2, x3, y3})
    {
    }
};

// v: a curve whose first control point is the current point: x2 y2 x3 y3.
class CPOP_v : public CPOP_Numbers_Base<4>
{
public:
    CPOP_v(float x2, float y2, float x3, float y3) : CPOP_Numbers_Base<4>(EPOP_v, "v", {x2, y2, x3, y3}) {}
};

// y: a curve whose second control point is its end: x1 y1 x3 y3.
class CPOP_y : public CPOP_Numbers_Base<4>
{
public:
    CPOP_y(float x1, float y1, float x3, float y3) : CPOP_Numbers_Base<4>(EPOP_y, "y", {x1, y1, x3, y3}) {}
};

// h: closes the current subpath.
class CloseSubpathOperator : public CPOP_Keyword_Base
{
public:
    CloseSubpathOperator() : CPOP_Keyword_Base(EPOP_h, "h") {}
};

// re: a rectangle as a closed subpath: x y width height.
class CPOP_re : public CPOP_Numbers_Base<4>
{
public:
    CPOP_re(float x, float y, float width, float height)
        : CPOP_Numbers_Base<4>(EPOP_re, "re", {x, y, width, height})
    {
    }
    float GetX() const { return GetValues()[0]; }
    float GetY() const { return GetValues()[1]; }
    float GetWidth() const { return GetValues()[2]; }
    float GetHeight() const { return GetValues()[3]; }
};

// Path painting.
ZELK_KEYWORD_OPERATOR(CPOP_S, EPOP_S, "S");
ZELK_KEYWORD_OPERATOR(CPOP_s, EPOP_s, "s");
ZELK_KEYWORD_OPERATOR(CPOP_f, EPOP_f, "f");
ZELK_KEYWORD_OPERATOR(CPOP_F, EPOP_F, "F");
ZELK_KEYWORD_OPERATOR(CPOP_f_star, EPOP_f_star, "f*");
ZELK_KEYWORD_OPERATOR(CPOP_B, EPOP_B, "B");
ZELK_KEYWORD_OPERATOR(CPOP_B_star, EPOP_B_star, "B*");
ZELK_KEYWORD_OPERATOR(CPOP_b, EPOP_b, "b");
ZELK_KEYWORD_OPERATOR(CPOP_b_star, EPOP_b_star, "b*");
ZELK_KEYWORD_OPERATOR(CPOP_n, EPOP_n, "n");
// Clipping.
ZELK_KEYWORD_OPERATOR(CPOP_W, EPOP_W, "W");
ZELK_KEYWORD_OPERATOR(CPOP_W_star, EPOP_W_star, "W*");

} // namespace Zelk

/*
 * Checks how font names are rewritten for lookup and display, and how FreeType faces are opened
 * and turned into paths and advances. The name tests are tables of inputs and expected texts. The
 * outline tests size a face, load a glyph through GetGlyphOutline and then read
 * face->glyph->outline, so that FreeType's own data from the same load is the reference, first
 * segment by segment and then as pixels. The face tests cover who keeps a font's bytes and what
 * happens with damaged ones. The system font tests swap the callbacks held by PDFZelk, so their
 * fixture puts the engine's own back after each test.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/fonts/SystemFonts.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace Zelk {
namespace {

using ZelkTest::ReadFile;
using ZelkTest::ScratchFolder;
using ZelkTest::WriteFile;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNimbusSansOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kNimbusSansBoldOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
const char* const kNimbusRomanType1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1";

// Sizes a face as the font descriptors do: one em is 1000 units of the outline.
void SizeToThousandths(FT_Face face)
{
    // The size is in 1/64 of a point, and at 72 dpi a point is a pixel, so the em is 1000 / 64 =
    // 15.625 pixels. Outline coordinates are in 1/64 of a pixel, which makes the em 1000 of them.
    // The setting stays on the face until another call changes it.
    ASSERT_EQ(FT_Set_Char_Size(face, 1000, 1000, 72, 72), 0);
}

TEST(FontNames, LookupAndDisplayNames)
{
    // One PDF font name with the result of each of the four functions. The lookup name drops the
    // subset tag and splits words; the display name splits words too but keeps the tag in brackets
    // at the end.
    struct Case
    {
        const char* pdfName;
        const char* stripped;
        const char* lookup;
        const char* tagAtEnd;
        const char* display;
    };
    // Words part at "-", "," and "_" and where a capital starts a new word, but a run of capitals
    // stays whole: "BoldMT" gives "Bold MT", not "Bold M T". An empty tag still counts as a tag,
    // so "+Name" ends in empty brackets.
    const Case cases[] = {
        {"ABCDEF+Arial-BoldMT", "Arial-BoldMT", "Arial Bold MT", "Arial-BoldMT (ABCDEF)",
         "Arial Bold MT (ABCDEF)"},
        {"ABCDEF+TimesNewRoman,Bold", "TimesNewRoman,Bold", "Times New Roman Bold",
         "TimesNewRoman,Bold (ABCDEF)", "Times New Roman Bold (ABCDEF)"},
        {"Arial", "Arial", "Arial", "Arial", "Arial"},
        {"Helvetica_Narrow-BoldOblique", "Helvetica_Narrow-BoldOblique", "Helvetica Narrow Bold Oblique",
         "Helvetica_Narrow-BoldOblique", "Helvetica Narrow Bold Oblique"},
        // Only the first "+" separates the tag; a tag with small letters is split like a word.
        {"Tag+A+B", "A+B", "A+B", "A+B (Tag)", "A+B (Tag)"},
        {"AbcDef+Name", "Name", "Name", "Name (AbcDef)", "Name (Abc Def)"},
        {"+Name", "Name", "Name", "Name ()", "Name ()"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdfName);
        EXPECT_EQ(StripSubsetTag(c.pdfName).Str(), c.stripped);
        EXPECT_EQ(MakeFontLookupName(c.pdfName).Str(), c.lookup);
        EXPECT_EQ(MoveSubsetTagToEnd(c.pdfName).Str(), c.tagAtEnd);
        EXPECT_EQ(MakeFontDisplayName(c.pdfName).Str(), c.display);
    }
}

TEST(FontNames, NamesOfFacesAndFontFiles)
{
    struct Case
    {
        const char* family;
        const char* style;
        const char* name;
    };
    // Blanks go from both parts, and the style follows a comma unless it is empty or "Regular".
    // "Book" is not treated as regular, so it stays in the name.
    const Case cases[] = {
        {"Times New Roman", "Bold Italic", "TimesNewRoman,BoldItalic"},
        {"Times New Roman", "Regular", "TimesNewRoman"},
        {"Nimbus Sans", "Re gular", "NimbusSans"}, // compared without blanks
        {"Nimbus Sans", "", "NimbusSans"},         // a face without a style name
        {"DejaVu Sans", "Book", "DejaVuSans,Book"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeFontName(c.family, c.style).Str(), c.name) << c.family << " / " << c.style;

    // The folder gets one file that exists but holds no font; "missing.ttf" is never written. Both
    // must give empty names, so a caller cannot tell an unreadable font from an absent one by the
    // name.
    ScratchFolder scratch("font-names");
    WriteFile(scratch / "not-a-font.ttf", "just some text, no font here");
    // The two names of one font file: the family and style joined by a comma, and the same text
    // split into words.
    struct FileCase
    {
        std::string path;
        const char* fileName;
        const char* displayName;
    };
    const FileCase files[] = {
        {kDejaVuSans, "DejaVuSans,Book", "Deja Vu Sans Book"},
        {kNimbusSansBoldOtf, "NimbusSans,Bold", "Nimbus Sans Bold"},
        {kNimbusSansOtf, "NimbusSans", "Nimbus Sans"},
        {kNimbusRomanType1, "NimbusRoman,Italic", "Nimbus Roman Italic"},
        {(scratch / "not-a-font.ttf").string(), "", ""},
        {(scratch / "missing.ttf").string(), "", ""},
    };
    for (const FileCase& f : files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(GetFontFileName(CAString(f.path)).Str(), f.fileName);
        EXPECT_EQ(GetFontFileDisplayName(CAString(f.path)).Str(), f.displayName);
    }
}

// One segment of FreeType's own walk of an outline.
struct Segment
{
    enum Kind
    {
        Move,
        Line,
        Conic,
        Cubic
    } kind;
    // Filled from the front: one point for Move and Line, control and end for Conic, two controls
    // and end for Cubic. The rest stay zero, so the end point's index depends on the kind.
    std::array<FT_Vector, 3> points;
};

// Collects FreeType's callbacks into a list. The lambdas capture nothing, as they must convert to
// plain C function pointers; the list reaches them through the user pointer instead. Returning 0
// tells FreeType to go on, while any other value would end the walk early.
std::vector<Segment> DecomposeWithFreeType(FT_Outline& outline)
{
    std::vector<Segment> segments;
    // Zeroed so that the shift and delta fields are 0 and the points arrive in the outline's own
    // units.
    FT_Outline_Funcs functions{};
    functions.move_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({Segment::Move, {*to}});
        return 0;
    };
    functions.line_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({Segment::Line, {*to}});
        return 0;
    };
    functions.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({Segment::Conic, {*control, *to}});
        return 0;
    };
    functions.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({Segment::Cubic, {*c1, *c2, *to}});
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(&outline, &functions, &segments), 0);
    return segments;
}

// A float holds integers exactly up to 2^24, so glyph coordinates at these sizes convert without
// rounding and can be compared for equality.
Point P(const FT_Vector& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

// Point of a cubic Bézier curve at t, from 0 at p0 to 1 at p3. The four weights sum to 1; at t =
// 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Point Cubic(Point p0, Point p1, Point p2, Point p3, float t)
{
    const float u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
}

// Point of a quadratic Bézier curve at t, with c as the control point; at t = 0.5 the weights are
// 1/4, 1/2 and 1/4.
Point Quadratic(Point p0, Point c, Point p, float t)
{
    const float u = 1 - t;
    return {u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y};
}

void ExpectNear(const Point& actual, const Point& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The path must hold FreeType's walk of the same outline segment by segment: lines and cubic
// curves unchanged, and each quadratic curve as a cubic tracing the very same points.
void ExpectPathFollowsOutline(const Path& path, FT_Outline& outline)
{
    const std::vector<Segment> segments = DecomposeWithFreeType(outline);
    const auto elements = path.GetElements();
    // Index into the path's elements. It runs apart from s, because a curve is one FreeType
    // segment but three path elements, and a contour of one point has no element at all.
    size_t e = 0;
    // Where the pen stands before the segment. FreeType does not repeat a curve's start point, so
    // the conic check below needs it from here.
    Point current;
    int figures = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const Segment& segment = segments[s];
        // A contour has no end mark in the walk: it ends where the next Move begins or where the
        // list stops.
        const bool contourEnds = s + 1 == segments.size() || segments[s + 1].kind == Segment::Move;
        // Path elements this segment must take up: one for a Move or Line, three for either kind
        // of curve.
        const size_t needed = segment.kind == Segment::Line || segment.kind == Segment::Move ? 1 : 3;
        if (segment.kind == Segment::Move && contourEnds) {
            current = P(segment.points[0]);
            continue; // a contour of one point draws nothing
        }
        // Stops the check before a path that is too short would be read past its end.
        ASSERT_LE(e + needed, elements.size());
        switch (segment.kind) {
        case Segment::Move:
            current = P(segment.points[0]);
            ++figures;
            EXPECT_EQ(elements[e].kind, PathPointKind::Start);
            EXPECT_EQ(elements[e++].point, current);
            // Goes on with the next segment, skipping the two lines after the switch: the closing
            // flag is looked at on drawn segments, not on the start point.
            continue;
        case Segment::Line:
            EXPECT_EQ(elements[e].kind, PathPointKind::Line);
            EXPECT_EQ(elements[e++].point, P(segment.points[0]));
            break;
        case Segment::Cubic:
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(elements[e].kind, PathPointKind::Bezier);
                EXPECT_EQ(elements[e++].point, P(segment.points[i]));
            }
            break;
        case Segment::Conic: {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(elements[e + i].kind, PathPointKind::Bezier);
            // The control points are not compared with computed ones, since thirds do not come out
            // exact in floats. The end point is taken from the font unchanged and so must match
            // exactly.
            const Point c1 = elements[e].point, c2 = elements[e + 1].point, end = elements[e + 2].point;
            EXPECT_EQ(end, P(segment.points[1]));
            // Both curves share their end points, so five places between them are compared. A
            // cubic that reused the quadratic's control point twice would have the same ends but
            // bulge further, and would fail here.
            for (float t : {0.125f, 0.25f, 0.5f, 0.75f, 0.875f})
                ExpectNear(Cubic(current, c1, c2, end, t), Quadratic(current, P(segment.points[0]), end, t),
                           0.01f);
            e += 3;
            break;
        }
        }
        // The last element of the segment just checked; a drawn segment has moved e by at least
        // one, so e - 1 is valid. It is both the next start point and the element that carries the
        // closing flag.
        current = elements[e - 1].point;
        EXPECT_EQ(elements[e - 1].closesFigure, contourEnds);
    }
    // Elements left over would be drawing that FreeType's outline does not have.
    EXPECT_EQ(e, elements.size());
    EXPECT_EQ(path.GetFigureCount(), figures);
}

// Fills the path with cairo and the same outline with FreeType's own rasteriser, both at 512
// pixels per em, and gives the share of coverage on which they disagree.
double RasterDisagreement(FT_Face face, uint32_t glyph)
{
    // A width of 0 means the same as the height. This replaces the face's earlier size, so a
    // caller that needs thousandths must size the face again afterwards.
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 512), 0);
    // Loads the glyph into the face's slot, so the outline read below is the one this path was
    // made from. The path must be made before the outline is moved for rendering.
    const GlyphOutline ours = GetGlyphOutline(face, glyph);
    EXPECT_TRUE(ours.loaded && ours.path);
    // Without a path nothing can be compared, so the result is full disagreement, which fails any
    // sensible limit.
    if (!ours.path)
        return 1.0;
    FT_Outline& outline = face->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // The box is in 1/64 of a pixel; it is rounded outwards with one pixel of margin on each side.
    // With xMin 70 and xMax 700, x0 is 1 - 1 = 0 and the width is 11 - 0 + 1 = 12, while the glyph
    // touches columns 1 to 10.
    const int x0 = static_cast<int>(std::floor(box.xMin / 64.0)) - 1;
    const int y0 = static_cast<int>(std::floor(box.yMin / 64.0)) - 1;
    const int width = static_cast<int>(std::ceil(box.xMax / 64.0)) - x0 + 1;
    const int height = static_cast<int>(std::ceil(box.yMax / 64.0)) - y0 + 1;

    // Starts as zeros, because FreeType draws into the bitmap it is given without clearing it
    // first.
    std::vector<unsigned char> theirs(static_cast<size_t>(width * height));
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    // A positive pitch puts the top row first in memory, the same order as cairo's image rows, so
    // the two buffers can be compared by index.
    bitmap.pitch = width;
    bitmap.buffer = theirs.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Moves the outline in the glyph slot itself so that the box's lower left corner lands on the
    // bitmap's origin. Afterwards the slot no longer holds the outline as loaded.
    FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
    EXPECT_EQ(FT_Outline_Get_Bitmap(face->glyph->library, &outline, &bitmap), 0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    // Cairo's y axis points down and the font's points up. A height of y0 pixels lands on row edge
    // height, the bottom, and y0 + height lands on 0, the top. The scale also turns 1/64 units
    // into pixels, so the path's points can be used as they are.
    cairo_translate(cr, -x0, height + y0);
    cairo_scale(cr, 1.0 / 64, -1.0 / 64);
    const auto elements = ours.path->GetElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const PathPoint& p = elements[i];
        if (p.kind == PathPointKind::Start) {
            cairo_move_to(cr, p.point.x, p.point.y);
        } else if (p.kind == PathPointKind::Line) {
            cairo_line_to(cr, p.point.x, p.point.y);
        } else {
            // Curve points come in threes. This element is the first control point, and the next
            // two are the second control point and the end.
            cairo_curve_to(cr, p.point.x, p.point.y, elements[i + 1].point.x, elements[i + 1].point.y,
                           elements[i + 2].point.x, elements[i + 2].point.y);
            // Moves to the end point of the curve before the closing flag is read, since the flag
            // sits on the last element of a segment.
            i += 2;
        }
        if (elements[i].closesFigure)
            cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, ours.path->GetFillMode() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    // Cairo may hold back drawing; it has to be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* mine = cairo_image_surface_get_data(surface);
    // Cairo pads rows to its own alignment, so its rows can be longer than width, while FreeType's
    // buffer is packed.
    const int stride = cairo_image_surface_get_stride(surface);
    double difference = 0, total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            difference += std::abs(mine[y * stride + x] - theirs[static_cast<size_t>(y * width + x)]);
            total += theirs[static_cast<size_t>(y * width + x)];
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The summed differences are divided by FreeType's total coverage, not by the box's area, so
    // empty space does not dilute an error. If FreeType drew nothing, the result is 1.0 rather
    // than a division by zero.
    return total > 0 ? difference / total : 1.0;
}

TEST(GlyphOutlines, PathsFollowFreeTypesOwnOutlines)
{
    CFree_Type library;
    // TrueType (quadratic curves), CFF and Type 1 (cubic curves).
    for (const char* file : {kDejaVuSans, kNimbusSansOtf, kNimbusRomanType1}) {
        SCOPED_TRACE(file);
        FreeTypeFace face = library.NewFace(file);
        ASSERT_TRUE(face);
        // A range-for over a string literal also visits its terminating zero, which the next check
        // skips.
        for (char32_t c : U"AaBgQ&@%8ßé") {
            if (!c)
                continue;
            const uint32_t glyph = FT_Get_Char_Index(face.Get(), c);
            SCOPED_TRACE(static_cast<uint32_t>(c));
            // Glyph 0 is what FreeType gives for a character the font lacks; testing it would
            // compare the wrong shape without notice.
            ASSERT_NE(glyph, 0u);
            // Needed for each character, because the raster comparison at the end of the loop
            // leaves the face at 512 pixels per em.
            SizeToThousandths(face.Get());
            const GlyphOutline outline = GetGlyphOutline(face.Get(), glyph);
            ASSERT_TRUE(outline.loaded);
            ASSERT_TRUE(outline.path);
            EXPECT_EQ(outline.path->GetFillMode(), Path::kFillWinding);
            // The glyph slot still holds the outline the path was made from.
            ExpectPathFollowsOutline(*outline.path, face->glyph->outline);

            // Filled at 512 pixels per em, the two disagree only at the edges (under 0.2% of the
            // coverage); a quadratic turned into a cubic of another shape differs by 1% and more.
            EXPECT_LT(RasterDisagreement(face.Get(), glyph), 0.005);
        }
    }
}

TEST(GlyphOutlines, EmptyAndMissingGlyphsAndAdvances)
{
    CFree_Type library;
    FreeTypeFace face = library.NewFace(kDejaVuSans);
    ASSERT_TRUE(face);
    SizeToThousandths(face.Get());

    // A blank glyph is a success without a path, which callers must tell apart from a glyph that
    // failed to load: loaded is true here and false below, while path is null in both.
    const GlyphOutline space = GetGlyphOutline(face.Get(), FT_Get_Char_Index(face.Get(), ' '));
    EXPECT_TRUE(space.loaded);
    EXPECT_EQ(space.path, nullptr);

    // Glyph ids start at 0, so the last valid one is num_glyphs - 1 and this one is well past it.
    // Its advance is 0 rather than an error.
    const auto beyond = static_cast<uint32_t>(face->num_glyphs) + 5;
    const GlyphOutline missing = GetGlyphOutline(face.Get(), beyond);
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.path, nullptr);
    EXPECT_EQ(GetGlyphAdvance(face.Get(), beyond), 0.0f);
    EXPECT_FALSE(GetGlyphOutline(nullptr, 1).loaded);
    EXPECT_EQ(GetGlyphAdvance(nullptr, 1), 0.0f);

    // Advances in thousandths of an em, as the font's own metrics give them.
    for (char32_t c : {U'A', U'i', U'W', U' '}) {
        const uint32_t glyph = FT_Get_Char_Index(face.Get(), c);
        FT_Fixed unscaled = 0;
        // Without scaling FreeType gives the advance in the font's design units, independent of
        // the size set above.
        ASSERT_EQ(FT_Get_Advance(face.Get(), glyph, FT_LOAD_NO_SCALE, &unscaled), 0);
        // With 2048 units per em, an advance of 1024 units would be 500 thousandths. The tolerance
        // of 1 leaves room for rounding of the scaled advance.
        EXPECT_NEAR(GetGlyphAdvance(face.Get(), glyph), unscaled * 1000.0 / face->units_per_EM, 1.0);
    }

    // An outline without points or contours is no path.
    FT_Outline empty{};
    EXPECT_EQ(OutlineToPath(empty), nullptr);
}

TEST(GlyphOutlines, QuadraticSegmentBecomesTheCubicOfTheSameCurve)
{
    // One contour: on (0, 0), off (300, 600), on (600, 0); FreeType closes it with a line.
    FT_Vector points[] = {{0, 0}, {300, 600}, {600, 0}};
    char tags[] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_CONIC, FT_CURVE_TAG_ON};
    // Holds the index of each contour's last point, not a count, so three points give 2.
    short contours[] = {2};
    FT_Outline outline{};
    outline.n_points = 3;
    outline.n_contours = 1;
    outline.points = points;
    outline.tags = tags;
    outline.contours = contours;

    const std::shared_ptr<Path> path = OutlineToPath(outline);
    ASSERT_TRUE(path);
    const auto elements = path->GetElements();
    // The controls lie two thirds of the way from each end to the quadratic's control: (0, 0) +
    // 2/3 * (300, 600) = (200, 400) and (600, 0) + 2/3 * (-300, 600) = (400, 400). The last point
    // is the closing line back to the start.
    const std::vector<Point> expected = {{0, 0}, {200, 400}, {400, 400}, {600, 0}, {0, 0}};
    ASSERT_EQ(elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(elements[i].point, expected[i]) << i;
    EXPECT_EQ(elements[1].kind, PathPointKind::Bezier);
    EXPECT_EQ(elements[4].kind, PathPointKind::Line);
    EXPECT_TRUE(elements[4].closesFigure);
}

TEST(FreeTypeFaces, MemoryFacesKeepTheirBytesAndOutliveTheirHolder)
{
    const std::string file = ReadFile(kDejaVuSans);
    auto bytes = std::make_shared<std::vector<uint8_t>>(file.begin(), file.end());
    // Declared outside the block so that it outlives the library object created inside it.
    FreeTypeFace face;
    {
        CFree_Type library;
        EXPECT_FALSE(library.NewMemoryFace({}));
        // The second argument shares ownership of the bytes that the first one views. FreeType
        // reads a memory font in place while the face is in use, so the bytes must live as long as
        // the face.
        face = library.NewMemoryFace(*bytes, bytes);
        ASSERT_TRUE(face);
        bytes.reset(); // the face holds the program now
    }
    // The holder is gone; the face and its library still work.
    SizeToThousandths(face.Get());
    // Loading a glyph after the block makes FreeType go back to the font's bytes and its library,
    // which would fail if either had gone with the holder.
    const GlyphOutline outline = GetGlyphOutline(face.Get(), FT_Get_Char_Index(face.Get(), 'g'));
    EXPECT_TRUE(outline.loaded);
    EXPECT_TRUE(outline.path);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");

    // Moving hands the face over; resetting closes it once.
    FreeTypeFace moved = std::move(face);
    EXPECT_FALSE(face);
    EXPECT_TRUE(moved);
    moved.Reset();
    EXPECT_FALSE(moved);
}

// The outcome of each call is left open: a damaged font may be refused, or open and give odd
// glyphs. What is tested is that the calls come back.
TEST(FreeTypeFaces, DamagedProgramsAreResultsNeverCrashes)
{
    const std::string file = ReadFile(kDejaVuSans);
    std::vector<std::string> variants = {"",
                                         "OTTO",
                                         "\x00\x01\x00\x00",
                                         file.substr(0, 12),
                                         file.substr(0, 4096),
                                         file.substr(0, file.size() / 2)};
    // Bytes overwritten all over the tables and the glyph data.
    for (size_t step : {4099u, 997u, 101u}) {
        std::string damaged = file;
        for (size_t i = 64; i < damaged.size(); i += step)
            damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        variants.push_back(damaged);
    }
    CFree_Type library;
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant.size());
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(variant.data()),
                                             variant.size());
        // No owner is passed, so the bytes belong to the variant, which outlives the face: the
        // face closes at the end of each turn of the loop.
        FreeTypeFace face = library.NewMemoryFace(bytes);
        if (!face)
            continue;
        FT_Set_Char_Size(face.Get(), 1000, 1000, 72, 72);
        // At most 400 glyphs are tried to bound the time, plus two ids more. A font of 10 glyphs
        // is asked for ids 0 to 11, the last two of them past its end.
        const auto count = static_cast<uint32_t>(std::min<FT_Long>(face->num_glyphs, 400)) + 2;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            GetGlyphOutline(face.Get(), glyph);
            GetGlyphAdvance(face.Get(), glyph);
        }
    }
    EXPECT_FALSE(library.NewFace(CAString()));
}

// The callbacks are shared by the whole process, so a test that changes them would affect the
// tests that run after it. TearDown runs even when an ASSERT has left the test early.
class SystemFontFaces : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PDFZelk::SetFontCallbacks(PDFZelk::FindSystemFontPath, PDFZelk::FindSystemFontFile);
    }
};

TEST_F(SystemFontFaces, NamesReachOnlyTheCallbacks)
{
    // The callbacks below hold this list by reference, so they must be replaced before a font is
    // looked up once the list is gone.
    std::vector<std::string> asked;
    PDFZelk::SetFontCallbacks(
        [&](const CAString& name) {
            asked.push_back(name.Str());
            return name.EqualsText("Deja Vu Sans") ? CAString(kDejaVuSans) : CAString();
        },
        [&](const CAString& name, int32_t& number) {
            asked.push_back("file:" + name.Str());
            // A value no other step uses, so that finding it later proves it came through the
            // callback.
            number = 7;
            return CAString(kNimbusSansOtf);
        });
    CFree_Type library;

    FreeTypeFace found = OpenSystemFontFace(&library, "Deja Vu Sans");
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->family_name, "DejaVu Sans");
    // A name that is a path never opens that path: it only goes to the callback.
    EXPECT_FALSE(OpenSystemFontFace(&library, CAString(kDejaVuSans)));
    EXPECT_FALSE(OpenSystemFontFace(nullptr, "Deja Vu Sans"));

    int32_t number = -1;
    EXPECT_EQ(GetSystemFontFilePath("Nimbus Sans", number).Str(), kNimbusSansOtf);
    EXPECT_EQ(number, 7);
    // The exact list also shows what was not asked: the call with a null library left no entry, so
    // it returned before reaching the callback. The path given as a name arrived there unchanged.
    EXPECT_EQ(asked, (std::vector<std::string>{"Deja Vu Sans", kDejaVuSans, "file:Nimbus Sans"}));

    // A callback that names a file that is not there, and no callbacks at all.
    PDFZelk::SetFontCallbacks([](const CAString&) { return CAString("/no/such/font.ttf"); }, {});
    EXPECT_FALSE(OpenSystemFontFace(&library, "Deja Vu Sans"));
    PDFZelk::SetFontCallbacks({}, {});
    EXPECT_FALSE(OpenSystemFontFace(&library, "Deja Vu Sans"));
    number = -1;
    EXPECT_TRUE(GetSystemFontFilePath("Nimbus Sans", number).IsEmpty());
    // Without a callback the number keeps the caller's value, so a caller must set it beforehand
    // and judge success by the path.
    EXPECT_EQ(number, -1);

    // The engine's own catalogue of installed fonts.
    PDFZelk::SetFontCallbacks(PDFZelk::FindSystemFontPath, PDFZelk::FindSystemFontFile);
    // The tag is dropped and the words split, so the catalogue is asked for "Nimbus Sans Bold" and
    // has to find the bold face rather than the family's regular one.
    FreeTypeFace nimbus = OpenSystemFontFace(&library, MakeFontLookupName("XYZABC+NimbusSans-Bold"));
    ASSERT_TRUE(nimbus);
    EXPECT_STREQ(nimbus->family_name, "Nimbus Sans");
    EXPECT_STREQ(nimbus->style_name, "Bold");
}

// An application's catalogue names a collection's face by its path and its face callback: the
// face opened is the one the callback gives for that name, and the face's search name is that
// face's. Without a face callback, a path the engine's own catalogue does not list opens its first.
TEST_F(SystemFontFaces, TheFaceCallbackChoosesTheCollectionsFace)
{
    const std::string collection =
        std::string(ZELK_TEST_SOURCE_DIR) + "/engine/fonts/fixtures/collection/two-faces.ttc";
    // The second argument is the face's index in the file, counted from 0; left out, it means the
    // first face.
    EXPECT_EQ(GetFontFileSearchName(CAString(collection), 1).Str(), "Zelk Collection Two");
    EXPECT_EQ(GetFontFileSearchName(CAString(collection)).Str(), "Zelk Collection One");
    std::vector<std::string> asked;
    const auto toCollection = [&](const CAString&) { return CAString(collection); };
    // The third callback gets the name asked for and the path the first one returned, and answers
    // with the face's index. Both faces share one path, so the name is what tells them apart.
    PDFZelk::SetFontCallbacks(toCollection, {}, [&](const CAString& name, const CAString& path) {
        asked.push_back(name.Str() + " in " + path.Str());
        return name.EqualsText("Zelk Collection Two") ? 1 : 0;
    });
    CFree_Type library;
    FreeTypeFace second = OpenSystemFontFace(&library, MakeFontLookupName("ZelkCollectionTwo"));
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->family_name, "Zelk Collection Two");
    // One entry means that the face callback was asked once, with the split name and the unchanged
    // path.
    EXPECT_EQ(asked, std::vector<std::string>{"Zelk Collection Two in " + collection});

    // Leaving out the third argument removes the face callback. The name still asks for the second
    // face, but nothing maps it to an index any more, so the first opens.
    PDFZelk::SetFontCallbacks(toCollection, {});
    FreeTypeFace first = OpenSystemFontFace(&library, "Zelk Collection Two");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->family_name, "Zelk Collection One");
}

// A face inside a TrueType collection: the catalogue lists it with its index in the file, and
// the face opened for its family is that face, not the collection's first. The catalogue is
// read once per process, so the test runs again in a process of its own whose font
// configuration adds the fixture's folder (the collection alone) to the system's.
TEST(SystemFontCollections, TheFaceOfTheFamilyAskedForOpens)
{
    constexpr const char* kChild = "ZELK_COLLECTION_TEST_CHILD";
    const std::string collection = std::string(ZELK_TEST_SOURCE_DIR) + "/engine/fonts/fixtures/collection";
    // The variable tells the two runs apart: the parent prepares the configuration and starts the
    // child, and the child, finding it set, goes on to the checks below.
    if (!std::getenv(kChild)) {
        ScratchFolder folder("collection-fonts");
        // The cache goes into the scratch folder, and the system's own configuration is included
        // so that the usual fonts stay available.
        WriteFile(folder / "fonts.conf",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                  "  <cachedir>" + (folder / "cache").string() + "</cachedir>\n"
                  "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                  "  <dir>" + collection + "</dir>\n</fontconfig>\n");
        // Both variables last until the end of this block, so they are in place when the child
        // starts and are undone before other tests run.
        ZelkTest::ScopedEnvironment config("FONTCONFIG_FILE", (folder / "fonts.conf").string());
        ZelkTest::ScopedEnvironment child(kChild, "1");
        // The link names the running test program itself, resolved here in the parent. The filter
        // keeps the child to this one test.
        const ZelkTest::ProcessResult result =
            ZelkTest::RunProcess({std::filesystem::read_symlink("/proc/self/exe").string(),
                                  "--gtest_filter=SystemFontCollections.TheFaceOfTheFamilyAskedForOpens"});
        EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
        // The exit code alone is not enough: a filter that matches no test also ends with 0. The
        // summary line proves that the one test ran.
        EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
        return;
    }

    // One name is written with blanks and the other without, and both must reach their family.
    const auto one = Platform::FindSystemFont("Zelk Collection One");
    const auto two = Platform::FindSystemFont("ZelkCollectionTwo");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->path, collection + "/two-faces.ttc");
    EXPECT_EQ(two->path, one->path);
    EXPECT_EQ(one->faceIndex, 0);
    EXPECT_EQ(two->faceIndex, 1);
    EXPECT_NE(two->familyNumber, one->familyNumber);
    // The index belongs to the catalogue's file: another file named for the font opens its first.
    EXPECT_EQ(PDFZelk::GetFontFaceIndex("Zelk Collection Two", CAString(two->path)), 1);
    EXPECT_EQ(PDFZelk::GetFontFaceIndex("Zelk Collection Two", "/elsewhere/two-faces.ttc"), 0);

    CFree_Type library;
    FreeTypeFace first = OpenSystemFontFace(&library, "Zelk Collection One");
    FreeTypeFace second = OpenSystemFontFace(&library, MakeFontLookupName("ABCDEF+ZelkCollectionTwo"));
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->family_name, "Zelk Collection One");
    EXPECT_STREQ(second->family_name, "Zelk Collection Two");
    EXPECT_EQ(second->face_index, 1);
    // Their glyphs differ: "A" is a 500-unit box in the first face, an 800-unit triangle in the
    // second.
    SizeToThousandths(first.Get());
    SizeToThousandths(second.Get());
    const FT_UInt glyphOne = FT_Get_Char_Index(first.Get(), 'A');
    const FT_UInt glyphTwo = FT_Get_Char_Index(second.Get(), 'A');
    EXPECT_NEAR(GetGlyphAdvance(first.Get(), glyphOne), 500.0f, 1.0f);
    EXPECT_NEAR(GetGlyphAdvance(second.Get(), glyphTwo), 800.0f, 1.0f);
    // Loaded without hinting or bitmaps so that the slot holds the font's own outline; three
    // points make the triangle of the second face, where a box would have four.
    ASSERT_EQ(FT_Load_Glyph(second.Get(), glyphTwo, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    EXPECT_EQ(second->glyph->outline.n_points, 3);
    // A face the file does not hold, or a negative index, opens nothing.
    EXPECT_FALSE(library.NewFace(CAString(two->path), 2));
    EXPECT_FALSE(library.NewFace(CAString(two->path), -1));
}

} // namespace
} // namespace Zelk

#include "engine/fonts/glyphs/Free_Type.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <limits>
#include <string_view>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk {
namespace {

// Glyphs are read for their outlines only: no hinting, no embedded bitmaps.
constexpr FT_Int32 kOutlineLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// The state of one outline walk: the point the next segment starts from and the path it grows.
struct OutlineContext
{
    Point current;
    Path* path = nullptr;
};

Point ToPoint(const FT_Vector* v)
{
    return {static_cast<float>(v->x), static_cast<float>(v->y)};
}

int MoveTo(const FT_Vector* to, void* user)
{
    auto* context = static_cast<OutlineContext*>(user);
    context->path->CloseFigure();
    context->path->StartFigure();
    context->current = ToPoint(to);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* context = static_cast<OutlineContext*>(user);
    const Point p = ToPoint(to);
    context->path->AddLine(context->current.x, context->current.y, p.x, p.y);
    context->current = p;
    return 0;
}

// The quadratic curve from p0 over c to p is the cubic whose control points lie two thirds of
// the way from each end point towards c: the same curve, not an approximation.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* context = static_cast<OutlineContext*>(user);
    const double x0 = context->current.x, y0 = context->current.y;
    const double cx = static_cast<double>(control->x), cy = static_cast<double>(control->y);
    const double x = static_cast<double>(to->x), y = static_cast<double>(to->y);
    constexpr double kTwoThirds = 2.0 / 3.0;
    context->path->AddBezier(
        static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + kTwoThirds * (cx - x0)),
        static_cast<float>(y0 + kTwoThirds * (cy - y0)), static_cast<float>(x + kTwoThirds * (cx - x)),
        static_cast<float>(y + kTwoThirds * (cy - y)), static_cast<float>(x), static_cast<float>(y));
    context->current = ToPoint(to);
    return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* context = static_cast<OutlineContext*>(user);
    const Point c1 = ToPoint(control1), c2 = ToPoint(control2), p = ToPoint(to);
    context->path->AddBezier(context->current.x, context->current.y, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
    context->current = p;
    return 0;
}

// The most points each step of an outline adds to its path: a figure's start, a line's end, a
// curve's two controls and end.
int CountFigure(const FT_Vector*, void* user)
{
    *static_cast<size_t*>(user) += 1;
    return 0;
}

int CountLine(const FT_Vector*, void* user)
{
    *static_cast<size_t*>(user) += 1;
    return 0;
}

int CountConic(const FT_Vector*, const FT_Vector*, void* user)
{
    *static_cast<size_t*>(user) += 3;
    return 0;
}

int CountCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user)
{
    *static_cast<size_t*>(user) += 3;
    return 0;
}

// Each of "-", "_" and "," becomes a blank.
void SeparatorsToBlanks(CAString& name)
{
    char* bytes = name.GetBuffer();
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        if (bytes[i] == '-' || bytes[i] == '_' || bytes[i] == ',')
            bytes[i] = ' ';
    }
}

} // namespace

FreeTypeFace::FreeTypeFace(FT_Face face, std::shared_ptr<FT_LibraryRec_> library,
                           std::shared_ptr<std::mutex> libraryLock, std::shared_ptr<const void> bytes)
    : m_library(std::move(library)), m_libraryLock(std::move(libraryLock)), m_bytes(std::move(bytes)),
      m_face(face)
{
}

FreeTypeFace::~FreeTypeFace()
{
    Reset();
}

FreeTypeFace::FreeTypeFace(FreeTypeFace&& other) noexcept
    : m_library(std::move(other.m_library)), m_libraryLock(std::move(other.m_libraryLock)),
      m_bytes(std::move(other.m_bytes)), m_face(other.m_face)
{
    other.m_face = nullptr;
}

FreeTypeFace& FreeTypeFace::operator=(FreeTypeFace&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_library = std::move(other.m_library);
        m_libraryLock = std::move(other.m_libraryLock);
        m_bytes = std::move(other.m_bytes);
        m_face = other.m_face;
        other.m_face = nullptr;
    }
    return *this;
}

void FreeTypeFace::Reset()
{
    // The face goes first: it reads its bytes and belongs to its library until it is done.
    if (m_face) {
        std::lock_guard lock(*m_libraryLock);
        FT_Done_Face(m_face);
    }
    m_face = nullptr;
    m_bytes.reset();
    m_library.reset();
    m_libraryLock.reset();
}

CFree_Type::CFree_Type()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0 || !library)
        ThrowDecorated<CFont_Exception>(kErrorRasteriserCannotStart, "FreeType failed initialization");
    m_library.reset(library, [](FT_Library done) { FT_Done_FreeType(done); });
    m_libraryLock = std::make_shared<std::mutex>();
}

CFree_Type::~CFree_Type() = default;

FreeTypeFace CFree_Type::NewFace(const CAString& path, int32_t faceIndex) const
{
    FT_Face face = nullptr;
    // A negative index would only ask FreeType how many faces the file holds.
    if (!m_library || path.IsEmpty() || faceIndex < 0)
        return {};
    std::lock_guard lock(*m_libraryLock);
    if (FT_New_Face(m_library.get(), path.GetData(), faceIndex, &face) != 0 || !face)
        return {};
    return FreeTypeFace(face, m_library, m_libraryLock, nullptr);
}

FreeTypeFace CFree_Type::NewMemoryFace(std::span<const uint8_t> bytes,
                                       std::shared_ptr<const void> keepAlive) const
{
    FT_Face face = nullptr;
    if (!m_library || bytes.empty() ||
        bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max()))
        return {};
    std::lock_guard lock(*m_libraryLock);
    if (FT_New_Memory_Face(m_library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
            0 ||
        !face)
        return {};
    return FreeTypeFace(face, m_library, m_libraryLock, std::move(keepAlive));
}

FreeTypeFace OpenSystemFontFace(const CFree_Type* holder, const CAString& fontName)
{
    if (!holder || !holder->GetLibrary())
        return {};
    const CAString path = PDFZelk::GetFontPath(fontName);
    if (path.IsEmpty())
        return {};
    return holder->NewFace(path, PDFZelk::GetFontFace(fontName, path));
}

CAString GetSystemFontFilePath(const CAString& fontName, int32_t& number)
{
    return PDFZelk::GetFontFile(fontName, number);
}

GlyphOutline GetGlyphOutline(FT_Face face, uint32_t glyphId)
{
    if (!face || FT_Load_Glyph(face, glyphId, kOutlineLoadFlags) != 0)
        return {};
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {nullptr, true};
    return {OutlineToPath(face->glyph->outline), true};
}

std::shared_ptr<Path> OutlineToPath(const FT_Outline& outline)
{
    if (outline.n_points <= 0 || outline.n_contours <= 0 || !outline.points || !outline.contours)
        return nullptr;
    auto* glyphOutline = const_cast<FT_Outline*>(&outline);
    // A font's outlines stay cached for the life of its pages: the path is sized from a first
    // walk that only counts, so that it holds no room grown past its points.
    FT_Outline_Funcs counting{};
    counting.move_to = CountFigure;
    counting.line_to = CountLine;
    counting.conic_to = CountConic;
    counting.cubic_to = CountCubic;
    size_t points = 0;
    if (FT_Outline_Decompose(glyphOutline, &counting, &points) != 0)
        return nullptr;
    auto path = std::make_shared<Path>(Path::kFillWinding);
    path->Reserve(points);
    path->StartFigure();
    OutlineContext context{{0.0f, 0.0f}, path.get()};
    FT_Outline_Funcs functions{};
    functions.move_to = MoveTo;
    functions.line_to = LineTo;
    functions.conic_to = ConicTo;
    functions.cubic_to = CubicTo;
    functions.shift = 0;
    functions.delta = 0;
    if (FT_Outline_Decompose(glyphOutline, &functions, &context) != 0)
        return nullptr;
    path->CloseFigure();
    return path;
}

float GetGlyphAdvance(FT_Face face, uint32_t glyphId)
{
    if (!face || FT_Load_Glyph(face, glyphId, kOutlineLoadFlags) != 0)
        return 0.0f;
    return static_cast<float>(face->glyph->advance.x);
}

namespace {

// Type 1 and CFF programs give each glyph's advance before its outline, and FreeType's loader
// scales that advance in font units by the size's x scale alone, so the advances read without
// decoding outlines are the loaded ones. TrueType glyphs are not: their advance is the distance
// between two phantom points scaled one by one, which rounds differently.
bool AdvancesReadableUnloaded(FT_Face face)
{
    if (!FT_IS_SCALABLE(face) || !face->size)
        return false;
    const char* format = FT_Get_Font_Format(face);
    const std::string_view kind = format ? format : "";
    return kind == "Type 1" || kind == "CFF" || kind == "CID Type 1";
}

} // namespace

void GetGlyphAdvances(FT_Face face, std::span<const uint32_t> glyphIds, std::span<float> advances)
{
    const size_t count = std::min(glyphIds.size(), advances.size());
    bool unloaded = face && AdvancesReadableUnloaded(face);
    // A font matrix other than the plain one (a condensed Type 1 font) also scales the loaded
    // advance: the first glyph with an advance is loaded to make sure the two ways agree.
    bool checked = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t glyphId = glyphIds[i];
        FT_Fixed units = 0;
        if (!unloaded ||
            FT_Get_Advance(face, glyphId, FT_LOAD_NO_SCALE | kOutlineLoadFlags, &units) != 0) {
            advances[i] = GetGlyphAdvance(face, glyphId);
            continue;
        }
        const float advance = static_cast<float>(FT_MulFix(units, face->size->metrics.x_scale));
        if (!checked && units != 0) {
            checked = true;
            const float loaded = GetGlyphAdvance(face, glyphId);
            if (loaded != advance) {
                unloaded = false;
                advances[i] = loaded;
                continue;
            }
        }
        advances[i] = advance;
    }
}

CAString StripSubsetTag(const CAString& name)
{
    const int32_t plus = name.Find("+");
    return plus < 0 ? name : name.Mid(plus + 1, name.GetLength());
}

CAString MakeFontLookupName(const CAString& name)
{
    CAString lookup = StripSubsetTag(name);
    lookup.InsertWordSpaces();
    SeparatorsToBlanks(lookup);
    return lookup;
}

CAString MoveSubsetTagToEnd(const CAString& name)
{
    const int32_t plus = name.Find("+");
    if (plus < 0)
        return name;
    return name.Mid(plus + 1, name.GetLength()) + " (" + name.Mid(0, plus) + ")";
}

CAString MakeFontDisplayName(const CAString& name)
{
    CAString display = name;
    display.InsertWordSpaces();
    SeparatorsToBlanks(display);
    return MoveSubsetTagToEnd(display);
}

CAString MakeFontName(const CAString& family, const CAString& style)
{
    CAString name = family;
    name.RemoveChar(' ');
    CAString compactStyle = style;
    compactStyle.RemoveChar(' ');
    // A face that names no style is regular: it must not leave a bare "," behind the family.
    if (!compactStyle.IsEmpty() && !compactStyle.EqualsText("Regular"))
        name.AppendChar(',').Append(compactStyle);
    return name;
}

CAString GetFontFileName(const CAString& path, int32_t faceIndex)
{
    try {
        CFree_Type library;
        FreeTypeFace face = library.NewFace(path, faceIndex);
        if (!face)
            return CAString();
        return MakeFontName(CAString(face->family_name), CAString(face->style_name));
    } catch (const CFont_Exception&) {
        return CAString(); // no FreeType: no name, as for a file it cannot open
    }
}

CAString GetFontFileSearchName(const CAString& path, int32_t faceIndex)
{
    return MakeFontLookupName(GetFontFileName(path, faceIndex));
}

CAString GetFontFileDisplayName(const CAString& path)
{
    return GetFontFileSearchName(path);
}

} // namespace Zelk

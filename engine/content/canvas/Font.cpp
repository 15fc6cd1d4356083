#include "engine/content/canvas/Font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <strings.h>

namespace Zelk {

namespace {

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

constexpr const char* kGenericFamily = "sans-serif";

std::string FamilyOf(const FcPattern* pattern)
{
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return {};
    return reinterpret_cast<const char*>(family);
}

// Whether one of the font's family names (a font may carry several, in several languages) is
// the name, compared without case.
bool HasFamily(const FcPattern* pattern, const std::string& name)
{
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (family && strcasecmp(reinterpret_cast<const char*>(family), name.c_str()) == 0)
            return true;
    }
    return false;
}

// The installed font that fontconfig matches for the family in the regular style. With
// requireFamily set, a match of some other family (fontconfig always matches something) counts
// as not found.
FcPatternPtr MatchFamily(const std::string& family, bool requireFamily)
{
    if (family.empty())
        return nullptr;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch)
        return nullptr;
    if (requireFamily && !HasFamily(match.get(), family))
        return nullptr;
    return match;
}

} // namespace

Font::Font(const CUString& family, float sizeInPixels) : m_size(sizeInPixels)
{
    FcPatternPtr match = MatchFamily(family.ToUtf8(), true);
    if (!match)
        match = MatchFamily(kGenericFamily, false);
    if (!match)
        return;
    CairoFontFace face(cairo_ft_font_face_create_for_pattern(match.get()));
    if (!face || cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS)
        return;
    m_face = std::move(face);
    m_family = FamilyOf(match.get());
}

void Font::Select(cairo_t* context) const
{
    if (!m_face)
        return;
    cairo_set_font_face(context, m_face.get());
    cairo_set_font_size(context, m_size);
}

} // namespace Zelk

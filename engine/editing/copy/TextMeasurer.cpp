/*
 * Measures text by summing the advance widths that FreeType reports for a face chosen by
 * fontconfig. MeasurePixels takes the lock of the shared Faces record, finds or opens the face,
 * sets its pixel size and walks the UTF-16 text. The lock is held to the end, because the size and
 * the loaded glyph are state of the shared face.
 */
#include "engine/editing/copy/TextMeasurer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace Zelk {

namespace {

// unique_ptr does not call its deleter for null, so names without a face can be stored as empty
// pointers.
struct FaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// FreeType's library and the faces by the name asked for (null: none could be had). A face is
// used by one thread at a time, so every use takes the lock.
struct Faces
{
    std::mutex lock;
    FT_Library library = nullptr;
    std::map<std::string, FacePtr> byName;

    Faces()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Faces()
    {
        // The faces have to go before the library: FT_Done_FreeType frees the faces still open,
        // and the map's own destruction, which follows this body, would then release them a second
        // time.
        byName.clear();
        if (library)
            FT_Done_FreeType(library);
    }

    FT_Face Find(const std::string& name)
    {
        const auto found = byName.find(name);
        if (found != byName.end())
            return found->second.get();
        // The entry is made before the face is opened, so a failure stays behind as null and later
        // calls for that name return at once without trying again.
        FacePtr& face = byName[name];
        if (!library)
            return nullptr;
        PatternPtr pattern(FcPatternCreate());
        if (!pattern)
            return nullptr;
        // The name as a family, not parsed: a display name may hold ":" or "-".
        if (!name.empty())
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        // Both substitutions have to precede FcFontMatch: they add the configured aliases and the
        // default values it matches against. With an empty name they alone decide the face.
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
        FcChar8* file = nullptr;
        int index = 0;
        // The file string belongs to the match pattern, which therefore has to live until the face
        // is opened.
        if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
            return nullptr;
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
        FT_Face opened = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &opened) != 0)
            return nullptr;
        face.reset(opened);
        return opened;
    }
};

Faces& SharedFaces()
{
    static Faces faces;
    return faces;
}

} // namespace

TextMeasurer& TextMeasurer::Shared()
{
    static TextMeasurer measurer;
    return measurer;
}

int32_t TextMeasurer::PixelHeight(int32_t points)
{
    // MulDiv rounds half away from zero.
    const double exact = static_cast<double>(kScreenDpi) * points * 10.0 / 720.0;
    return static_cast<int32_t>(exact < 0 ? std::ceil(exact - 0.5) : std::floor(exact + 0.5));
}

std::optional<double> TextMeasurer::MeasurePixels(const std::string& face, int32_t points,
                                                  std::u16string_view text)
{
    Faces& faces = SharedFaces();
    std::lock_guard lock(faces.lock);
    FT_Face found = faces.Find(face);
    if (!found)
        return std::nullopt;
    const int32_t pixels = PixelHeight(points);
    // Checked after the face, so a missing face is reported even for empty text or a size of 0.
    if (pixels <= 0 || text.empty())
        return 0.0;
    if (FT_Set_Pixel_Sizes(found, 0, static_cast<FT_UInt>(pixels)) != 0)
        return std::nullopt;
    double width = 0.0;
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        // A surrogate pair becomes one code point and uses up both units: 0xD83D 0xDE00 gives
        // 0x1F600. An unpaired surrogate is looked up as it stands.
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
        // Unhinted advances, as the design scales them: no rounding per glyph.
        if (FT_Load_Char(found, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        // The advance is a 16.16 fixed-point number of pixels, so 655360 stands for 10. A glyph
        // that fails to load adds nothing.
        width += found->glyph->linearHoriAdvance / 65536.0;
    }
    return width;
}

} // namespace Zelk

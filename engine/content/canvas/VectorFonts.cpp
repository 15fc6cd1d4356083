#include "engine/content/canvas/VectorFonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

// The library the faces are opened in; it closes when the last face cairo holds has gone.
struct VectorFonts::Library
{
    FT_Library library = nullptr;
    std::mutex lock;

    Library()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Library()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// What a cairo face keeps alive until cairo lets go of it (cairo keeps recently used fonts a
// while after their last use): the FreeType face, the bytes it reads and its library.
struct HeldFace
{
    FT_Face face = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::shared_ptr<void> library;
    std::mutex* lock = nullptr;

    ~HeldFace()
    {
        if (face) {
            const std::lock_guard hold(*lock);
            FT_Done_Face(face);
        }
    }
};

const cairo_user_data_key_t kHeldFaceKey{};

uint64_t HashOf(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

} // namespace

struct VectorFonts::Program
{
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int32_t faceIndex = 0;
    cairo_font_face_t* cairoFace = nullptr;

    ~Program()
    {
        if (cairoFace)
            cairo_font_face_destroy(cairoFace);
    }
};

VectorFonts::VectorFonts() : m_library(std::make_shared<Library>()) {}

VectorFonts::~VectorFonts() = default;

cairo_font_face_t* VectorFonts::FaceFor(const std::shared_ptr<FontResource>& font)
{
    if (!font || !m_library->library)
        return nullptr;
    if (auto found = m_fonts.find(font.get()); found != m_fonts.end())
        return found->second.second ? found->second.second->cairoFace : nullptr;
    auto& entry = m_fonts[font.get()];
    entry.first = font;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    int32_t faceIndex = 0;
    if (!font->CopyGlyphProgram(*bytes, faceIndex) || bytes->empty())
        return nullptr;
    const std::pair key{bytes->size(), HashOf(*bytes)};
    for (auto [at, end] = m_programs.equal_range(key); at != end; ++at)
        if (*at->second->bytes == *bytes && at->second->faceIndex == faceIndex) {
            entry.second = at->second;
            return entry.second->cairoFace;
        }
    auto held = std::make_unique<HeldFace>();
    held->bytes = bytes;
    held->library = m_library;
    held->lock = &m_library->lock;
    {
        const std::lock_guard hold(m_library->lock);
        if (FT_New_Memory_Face(m_library->library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                               faceIndex, &held->face) != 0)
            held->face = nullptr;
    }
    if (!held->face || !FT_IS_SCALABLE(held->face))
        return nullptr;
    // The outlines as the engine draws them: unhinted, no bitmaps.
    cairo_font_face_t* face =
        cairo_ft_font_face_create_for_ft_face(held->face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &kHeldFaceKey, held.get(), [](void* data) {
            delete static_cast<HeldFace*>(data);
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    held.release(); // the face's user data now
    auto program = std::make_shared<Program>();
    program->bytes = std::move(bytes);
    program->faceIndex = faceIndex;
    program->cairoFace = face;
    m_programs.emplace(key, program);
    entry.second = program;
    return face;
}

} // namespace Zelk

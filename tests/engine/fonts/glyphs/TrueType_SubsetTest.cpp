// A TrueType program cut down to some glyphs: FreeType opens it, the glyphs asked for (and those
// their composites are made of) keep their outlines under their old ids, the others are empty;
// what is no single TrueType program is left to the caller.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "engine/fonts/glyphs/TrueType_Subset.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Face
{
public:
    explicit Face(const std::string& bytes) : m_bytes(bytes)
    {
        FT_Init_FreeType(&m_library);
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                               static_cast<FT_Long>(m_bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~Face()
    {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FT_Face Get() const { return m_face; }

    // The number of outline points of the glyph; -1 when it does not load.
    int Points(uint32_t glyph) const
    {
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE) != 0)
            return -1;
        return m_face->glyph->outline.n_points;
    }

private:
    std::string m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace

TEST(TrueTypeSubset, KeepsTheGlyphsAskedForUnderTheirIds)
{
    const std::string program = ReadAll(kDejaVu);
    ASSERT_FALSE(program.empty());
    const Face whole(program);
    ASSERT_NE(whole.Get(), nullptr);
    const uint32_t a = FT_Get_Char_Index(whole.Get(), U'A');
    const uint32_t b = FT_Get_Char_Index(whole.Get(), U'B');
    const uint32_t aAcute = FT_Get_Char_Index(whole.Get(), U'\u00c1'); // a composite of A and an accent
    const uint32_t zhe = FT_Get_Char_Index(whole.Get(), U'\u0416');
    ASSERT_GT(whole.Points(aAcute), whole.Points(a));

    const std::optional<std::string> subset = SubsetTrueType(program, {aAcute, zhe});
    ASSERT_TRUE(subset);
    EXPECT_LT(subset->size(), program.size() / 4);
    const Face cut(*subset);
    ASSERT_NE(cut.Get(), nullptr);
    EXPECT_EQ(cut.Get()->num_glyphs, whole.Get()->num_glyphs);
    // Kept: what was asked, and the A the composite is made of; gone: the rest.
    for (const uint32_t glyph : {aAcute, zhe, a})
        EXPECT_EQ(cut.Points(glyph), whole.Points(glyph)) << glyph;
    EXPECT_EQ(cut.Points(b), 0);
    // No character map: it would promise the characters whose glyphs are gone.
    EXPECT_EQ(FT_Get_Char_Index(cut.Get(), U'B'), 0u);
}

TEST(TrueTypeSubset, WhatIsNoSingleTrueTypeProgramIsLeftAlone)
{
    const std::string program = ReadAll(kDejaVu);
    const std::string collection =
        ReadAll(std::string(ZELK_TEST_SOURCE_DIR) + "/engine/fonts/fixtures/collection/two-faces.ttc");
    ASSERT_FALSE(collection.empty());
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"a collection", collection},
        {"CFF outlines", "OTTO" + program.substr(4)},
        {"cut in the table directory", program.substr(0, 40)},
        {"cut in the tables", program.substr(0, program.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SubsetTrueType(c.bytes, {1, 2, 3}));
    }
}

// The fonts of a document live on from page to page: a page given up after drawing leaves its
// fonts loaded, so that the next page naming the same font object finds its program read (the
// same descriptor), its glyph outlines made and, since glyph masks are known by their outline,
// its masks made already. They go with the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/pages/Page.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr float kDpi = 72.0f;
// Glyph ids whose outlines are compared: the first ones of every font.
constexpr uint32_t kGlyphs = 64;

struct FontSeen
{
    std::shared_ptr<FontResource> font;
    std::shared_ptr<CFont_Descriptor> descriptor;      // what loading the font read
    std::vector<std::shared_ptr<const Path>> outlines; // by glyph id; null where it has none
};

// Every cached font that draws with outlines, by object number, with its first outlines.
std::map<uint32_t, FontSeen> SeeFonts(Repository& repository)
{
    std::map<uint32_t, std::shared_ptr<FontResource>> fonts;
    {
        Locker lock(repository.GetLock());
        for (const auto& [number, entry] : repository.GetFonts().GetCache())
            if (entry.resource && entry.resource->GetFontKind() != FontKind::Type3)
                fonts[number] = entry.resource;
    }
    std::map<uint32_t, FontSeen> seen;
    for (const auto& [number, font] : fonts) {
        FontSeen& record = seen[number];
        record.font = font;
        record.descriptor = font->GetDescriptor();
        for (uint32_t glyph = 0; glyph < kGlyphs; ++glyph)
            record.outlines.push_back(font->GetGlyph(nullptr, glyph));
    }
    return seen;
}

// Whether the fonts seen are still the cached ones, loaded, with the very same outlines.
void ExpectSameFonts(Repository& repository, const std::map<uint32_t, FontSeen>& before)
{
    const std::map<uint32_t, FontSeen> now = SeeFonts(repository);
    for (const auto& [number, record] : before) {
        SCOPED_TRACE("font object " + std::to_string(number));
        const auto found = now.find(number);
        ASSERT_NE(found, now.end());
        EXPECT_EQ(found->second.font, record.font);
        EXPECT_TRUE(record.font->IsLoaded());
        EXPECT_EQ(found->second.descriptor, record.descriptor);
        for (uint32_t glyph = 0; glyph < kGlyphs; ++glyph)
            EXPECT_EQ(found->second.outlines[glyph], record.outlines[glyph]) << "glyph " << glyph;
    }
}

} // namespace

TEST(FontsAcrossPages, PagesDrawnOneAfterAnotherShareTheirFontsOutlinesAndMasks)
{
    std::vector<std::weak_ptr<FontResource>> fonts;
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(CorpusFolder() + "/mozilla_pdf.js/tracemonkey_with_annotations.pdf"));
        Repository& repository = *document.GetRepository();
        const std::string first = DrawPageBytes(document, 0, kDpi, true);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(document.GetPageList().PageAt(0)->IsLoaded());
        const std::map<uint32_t, FontSeen> seen = SeeFonts(repository);
        ASSERT_GE(seen.size(), 3u);
        for (const auto& [number, record] : seen)
            ASSERT_NE(record.descriptor, nullptr) << "font object " << number;
        for (const auto& [number, record] : seen)
            fonts.push_back(record.font);

        // The page given up and drawn again: the same fonts and outlines, so no glyph mask is
        // made again, and the same pixels.
        const GlyphMaskCache& masks = GlyphMaskCache::Shared();
        const size_t madeForFirst = masks.GetCount();
        EXPECT_EQ(DrawPageBytes(document, 0, kDpi, true), first);
        EXPECT_EQ(masks.GetCount(), madeForFirst);
        ExpectSameFonts(repository, seen);

        // The next pages, each given up after drawing, name the first page's fonts again.
        for (int32_t index = 1; index < 4; ++index) {
            ASSERT_FALSE(DrawPageBytes(document, index, kDpi, true).empty());
            EXPECT_FALSE(document.GetPageList().PageAt(index)->IsLoaded());
        }
        ExpectSameFonts(repository, seen);

        // What the checks above would see of a font read again: another descriptor. (Its
        // outlines are kept for the life of the font, so even then no mask is made again.)
        for (const auto& [number, record] : seen) {
            record.font->Unload();
            ASSERT_FALSE(record.font->IsLoaded()) << "font object " << number;
        }
        const size_t madeBefore = masks.GetCount();
        EXPECT_EQ(DrawPageBytes(document, 0, kDpi, true), first);
        int32_t readAgain = 0;
        for (const auto& [number, record] : seen) {
            // A font of the first page's annotations only is not read again for drawing.
            if (!record.font->IsLoaded())
                continue;
            ++readAgain;
            EXPECT_NE(record.font->GetDescriptor(), record.descriptor) << "font object " << number;
        }
        EXPECT_GE(readAgain, 3);
        EXPECT_EQ(masks.GetCount(), madeBefore);
    }
    // Closing the document frees its fonts.
    for (const std::weak_ptr<FontResource>& font : fonts)
        EXPECT_TRUE(font.expired());
}

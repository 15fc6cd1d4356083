// One font of a document used by several drawing threads at once, while another thread gives the
// font back and takes it again, so that it unloads and loads under them; and the glyph outlines
// the font caches for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "engine/content/resources/Repository.h"
#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/fonts/resources/FontFixtures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

constexpr uint32_t kFirstCode = 32;
constexpr uint32_t kLastCode = 126;

// A document of one page with Helvetica (object 5, the standard program) and a Type 0 font over a
// predefined CMap (objects 6 and 7), opened with a document lock as drawing threads share it.
class SharedFontDocument
{
public:
    SharedFontDocument() : m_scratch("shared-font")
    {
        ZelkTest::PdfBuilder pdf;
        ZelkTest::AddFontPage(pdf, "5 0 R");
        pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        pdf.SetObject(6, "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin /Encoding /UniJIS-UCS2-H "
                         "/DescendantFonts [7 0 R] >>");
        pdf.SetObject(7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>");
        pdf.SetObject(8, "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin /Encoding /UniJIS-UCS2-H "
                         "/DescendantFonts [7 0 R] >>");
        const std::filesystem::path path = m_scratch / "fixture.pdf";
        ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));
        m_file.Load(ZelkTest::WidePath(path));
        m_repository = std::make_unique<Repository>(&m_file);
    }

    CPDF_File& File() { return m_file; }
    Repository& Resources() { return *m_repository; }

private:
    ZelkTest::ScratchFolder m_scratch;
    CriticalSection m_lock;
    CPDF_File m_file{&m_lock};
    std::unique_ptr<Repository> m_repository;
};

// What the font answers for one code when nobody else uses it.
struct Answers
{
    float width = 0;
    uint32_t glyph = 0;
    uint32_t unicode = 0;
    std::vector<Point> outline;
};

Answers Ask(FontResource& font, uint32_t code)
{
    Answers answers;
    answers.width = font.GetCharWidth(code);
    answers.glyph = font.GetGlyphId(code);
    answers.unicode = font.GetUnicode(code);
    if (const std::shared_ptr<const Path> path = font.GetGlyph(nullptr, answers.glyph))
        answers.outline = path->GetPoints();
    return answers;
}

bool Same(const Answers& a, const Answers& b)
{
    return a.width == b.width && a.glyph == b.glyph && a.unicode == b.unicode &&
           a.outline.size() == b.outline.size() &&
           std::equal(a.outline.begin(), a.outline.end(), b.outline.begin(),
                      [](const Point& p, const Point& q) { return p.x == q.x && p.y == q.y; });
}

float Top(const Path& path)
{
    float top = -1e9f;
    for (const Point& point : path.GetPoints())
        top = std::max(top, point.y);
    return top;
}

// Runs readers (each started on a thread of its own) while another thread releases the font
// and takes it again, over and over: its use count falls to 0, so that it unloads, and rises.
void ReadWhileItReloads(SharedFontDocument& document, const std::shared_ptr<Resource>& resource,
                        PDFObjectReference& reference, size_t readerCount,
                        const std::function<void(size_t)>& read)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (size_t t = 0; t < readerCount; ++t)
        readers.emplace_back(read, t);
    std::thread releaser([&] {
        while (!done) {
            document.Resources().Release(resource);
            document.Resources().GetResource(&reference, ERK_Font, 0);
        }
    });
    for (std::thread& reader : readers)
        reader.join();
    done = true;
    releaser.join();
}

} // namespace

TEST(SharedFont, ThreadsQueryWhileAnotherReleasesIt)
{
    SharedFontDocument document;
    PDFObjectReference reference(5, 0);
    const std::shared_ptr<Resource> resource = document.Resources().GetResource(&reference, ERK_Font, 0);
    auto font = std::dynamic_pointer_cast<FontResource>(resource);
    ASSERT_NE(font, nullptr);
    std::vector<Answers> expected;
    for (uint32_t code = kFirstCode; code <= kLastCode; ++code)
        expected.push_back(Ask(*font, code));
    ASSERT_NE(expected['A' - kFirstCode].glyph, 'A'); // a glyph id of the face, not the code
    ASSERT_FALSE(expected['A' - kFirstCode].outline.empty());

    std::atomic<int> wrong{0};
    ReadWhileItReloads(document, resource, reference, 3, [&](size_t t) {
        for (int round = 0; round < 30; ++round)
            for (uint32_t code = kFirstCode + static_cast<uint32_t>(t); code <= kLastCode; code += 3)
                if (!Same(Ask(*font, code), expected[code - kFirstCode]))
                    ++wrong;
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(document.Resources().GetUseCount(resource), 1);
}

// Runs of glyphs taken at once (as a line of text is drawn) by threads that each make the glyphs
// they meet first, while the font unloads and loads under them: each run lends, in order, the
// outlines one glyph at a time gives, the very same objects, and every thread is lent the same
// kept pointer of each glyph, unchanged from round to round.
TEST(SharedFont, ThreadsTakeRunsOfGlyphsWhileItReloads)
{
    SharedFontDocument document;
    for (const uint32_t number : {5u, 6u}) {
        SCOPED_TRACE(number);
        PDFObjectReference reference(number, 0);
        const std::shared_ptr<Resource> resource = document.Resources().GetResource(&reference, ERK_Font, 0);
        auto font = std::dynamic_pointer_cast<FontResource>(resource);
        ASSERT_NE(font, nullptr);
        std::vector<uint32_t> glyphs;
        for (uint32_t code = kFirstCode; code <= kLastCode; ++code)
            glyphs.push_back(font->GetGlyphId(code));

        std::atomic<int> wrong{0};
        std::vector<std::vector<const std::shared_ptr<const Path>*>> runs(4);
        ReadWhileItReloads(document, resource, reference, runs.size(), [&](size_t t) {
            // Each thread starts at another glyph, so that they make different glyphs at once.
            std::vector<uint32_t> run(glyphs.begin() + static_cast<std::ptrdiff_t>(t * 7), glyphs.end());
            run.insert(run.end(), glyphs.begin(), glyphs.begin() + static_cast<std::ptrdiff_t>(t * 7));
            for (int round = 0; round < 20; ++round) {
                std::vector<const std::shared_ptr<const Path>*> outlines;
                font->GetGlyphs(run, outlines);
                if (outlines.size() != run.size())
                    ++wrong;
                if (round == 0)
                    runs[t] = outlines;
                else if (outlines != runs[t])
                    ++wrong;
            }
            std::rotate(runs[t].begin(), runs[t].end() - static_cast<std::ptrdiff_t>(t * 7), runs[t].end());
        });
        EXPECT_EQ(wrong.load(), 0);
        for (size_t t = 0; t < runs.size(); ++t) {
            ASSERT_EQ(runs[t].size(), glyphs.size());
            for (size_t i = 0; i < glyphs.size(); ++i)
                EXPECT_EQ(runs[t][i] ? *runs[t][i] : nullptr, font->GetGlyph(nullptr, glyphs[i]))
                    << t << " " << i;
            EXPECT_EQ(runs[t], runs[0]) << t;
        }
        if (number == 5) {
            EXPECT_NE(runs[0]['A' - kFirstCode], nullptr);
        }
    }
}

TEST(SharedFont, CachedOutlinesNeverChange)
{
    SharedFontDocument document;
    std::shared_ptr<FontResource> font = document.Resources().GetFonts().GetByReference(5);
    ASSERT_NE(font, nullptr);
    const uint32_t glyph = font->GetGlyphId('A');
    const std::shared_ptr<const Path> cached = font->GetGlyph(nullptr, glyph);
    ASSERT_NE(cached, nullptr);
    const float top = Top(*cached);
    EXPECT_NEAR(top, 0.729f, 0.01f);

    // A caller that wants the outline scaled scales a copy of its own.
    const std::shared_ptr<Path> copy = cached->Copy();
    copy->GetMatrix().ScalePercent(2.4f, true); // percent: 2.4 % of the size
    EXPECT_NEAR(Top(*copy), top * 0.024f, 0.001f);
    EXPECT_EQ(font->GetGlyph(nullptr, glyph), cached);
    EXPECT_EQ(Top(*font->GetGlyph(nullptr, glyph)), top);
}

// Two fonts over one predefined CMap share the one parsed copy; so do fonts of another document.
TEST(SharedFont, PredefinedCMapsAreParsedOnce)
{
    SharedFontDocument document;
    auto first =
        std::dynamic_pointer_cast<CFont_Resource_Type0>(document.Resources().GetFonts().GetByReference(6));
    auto second =
        std::dynamic_pointer_cast<CFont_Resource_Type0>(document.Resources().GetFonts().GetByReference(8));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetEncodingCMap(), nullptr);
    if (first->GetEncodingCMap()->GetRunCount() == 0)
        GTEST_SKIP() << "poppler-data's CMaps are not installed";
    EXPECT_EQ(first->GetEncodingCMap(), second->GetEncodingCMap());
    SharedFontDocument other;
    auto third =
        std::dynamic_pointer_cast<CFont_Resource_Type0>(other.Resources().GetFonts().GetByReference(6));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetEncodingCMap(), first->GetEncodingCMap());
    // "A" in UCS-2 is CID 34 of Adobe-Japan1.
    EXPECT_EQ(first->GetEncodingCMap()->MapCodeToCid(0x41), 34u);
}

} // namespace Zelk

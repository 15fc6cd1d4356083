#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/content/resources/PageRepository.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/fonts/resources/FontFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RaisedError.h"

namespace Zelk {
namespace {

using ZelkTest::AddFontPage;
using ZelkTest::CatchEngineError;
using ZelkTest::FontDocument;
using ZelkTest::PdfBuilder;

// What the stand-in content layer below saw: the glyphs it built and drew, in order.
struct ContentLog
{
    std::vector<std::string> built;           // the content of each procedure made
    std::vector<std::string> drawn;           // the content of each procedure drawn
    std::vector<std::vector<float>> matrices; // the font matrix each drawing was given
};

// A glyph procedure as the content layer makes one, reduced to what the font layer relies on:
// while it is made, each "/Name size Tf" of its content selects a font of its resources and, for
// a Type 3 font, builds that font's procedures; drawing it shows each "(text) Tj" of its content
// in the font selected, glyph by glyph, on the canvas it is given.
class StandInProcedure : public Type3GlyphProcedure
{
public:
    StandInProcedure(std::string content, PageRepository& resources, CPDF_File& file, ContentLog& log)
        : m_content(std::move(content)), m_log(log)
    {
        static const std::regex selection(R"(/(\w+)\s+[\d.]+\s+Tf)");
        for (std::sregex_iterator it(m_content.begin(), m_content.end(), selection), end; it != end; ++it) {
            std::shared_ptr<Resource> font = resources.GetResource(CAString((*it)[1].str()), ERK_Font);
            m_font = std::dynamic_pointer_cast<FontResource>(font);
            if (auto type3 = std::dynamic_pointer_cast<CFont_Resource_Type3>(font))
                type3->BuildGlyphProcs(&resources, file);
        }
        m_log.built.push_back(m_content);
    }

    void Draw(Canvas& canvas, const Matrix& fontMatrix, const DrawContext*) override
    {
        float a, b, c, d, e, f;
        fontMatrix.GetValues(a, b, c, d, e, f);
        m_log.matrices.push_back({a, b, c, d, e, f});
        m_log.drawn.push_back(m_content);
        static const std::regex shown(R"(\(([^)]*)\)\s*Tj)");
        for (std::sregex_iterator it(m_content.begin(), m_content.end(), shown), end; it != end; ++it)
            for (char code : (*it)[1].str())
                if (m_font)
                    m_font->GetGlyph(&canvas, static_cast<unsigned char>(code));
    }
    bool IsUncoloured() const override { return false; }

private:
    std::string m_content;
    ContentLog& m_log;
    std::shared_ptr<FontResource> m_font;
};

// The decoded data of a stream, or of the streams of an array run together.
std::string ContentOf(const PDFObject& content, CPDF_File& file)
{
    std::string data;
    auto append = [&](const PDFObject* object) {
        std::shared_ptr<PDFObject> held;
        if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
            held = file.LoadObjByRef(*reference);
            object = held.get();
        }
        const auto* stream = ObjectCast<PDFObjectStream>(object);
        std::string decoded;
        if (stream && file.Read_Decoded_Data(*stream, decoded))
            data += decoded;
    };
    if (const auto* array = ObjectCast<PDFObjectArray>(&content)) {
        for (const auto& element : *array)
            append(element.get());
    } else {
        append(&content);
    }
    return data;
}

// The stand-in content layer is the loader of glyph procedures while this lives.
class ScopedStandInContent
{
public:
    ScopedStandInContent() : m_saved(GetType3GlyphLoader())
    {
        RegisterType3GlyphLoader(
            [log = m_log](const PDFObject& content, PageRepository& resources, CPDF_File& file) {
                return std::make_unique<StandInProcedure>(ContentOf(content, file), resources, file, *log);
            });
    }
    ~ScopedStandInContent() { RegisterType3GlyphLoader(m_saved); }
    ScopedStandInContent(const ScopedStandInContent&) = delete;
    ScopedStandInContent& operator=(const ScopedStandInContent&) = delete;

    ContentLog& Log() { return *m_log; }

private:
    Type3GlyphLoader m_saved;
    std::shared_ptr<ContentLog> m_log = std::make_shared<ContentLog>();
};

// The font layer never looks into a canvas: any address stands for one.
Canvas* SomeCanvas()
{
    static int stand;
    return reinterpret_cast<Canvas*>(&stand);
}

// The page's resource dictionary, as the content layer would hand it to BuildGlyphProcs.
std::shared_ptr<PageRepository> PageResources(FontDocument& document, uint32_t pageNumber)
{
    auto resources = std::make_shared<PageRepository>(&document.Resources());
    std::shared_ptr<PDFObject> page = document.File().LoadObjByRef(pageNumber, 0);
    if (auto* dictionary = ObjectCast<PDFObjectDictionary>(page.get()))
        resources->Load(dictionary->Get("Resources"));
    return resources;
}

TEST(Type3Fonts, MetricsGoThroughTheFontMatrix)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(
        10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 -100 800 900] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/FirstChar 65 /LastChar 67 /Widths [500 -250 /x] /CharProcs << >> "
            "/Encoding << /Differences [65 /a /b /c] >> >>");
    pdf.SetObject(11, "<< /Type /Font /Subtype /Type3 /FontBBox [0 -100 800 900] /FontMatrix 12 0 R "
                      "/FirstChar 65 /LastChar 65 /Widths [500] /CharProcs << >> >>");
    pdf.SetObject(12, "[0.01 0 0 -0.02 0 0]");
    FontDocument document(pdf);

    auto thousandth = document.FontAs<CFont_Resource_Type3>(10);
    ASSERT_NE(thousandth, nullptr);
    EXPECT_EQ(thousandth->GetFontKind(), FontKind::Type3);
    EXPECT_FLOAT_EQ(thousandth->GetCharWidth(65), 0.5f);
    EXPECT_FLOAT_EQ(thousandth->GetCharWidth(66), 0.25f); // taken positive
    EXPECT_FLOAT_EQ(thousandth->GetCharWidth(67), 0.0f);
    EXPECT_FLOAT_EQ(thousandth->GetCharWidth(68), 0.0f); // no missing width for Type 3
    EXPECT_FLOAT_EQ(thousandth->GetBBoxTop(), 0.9f);
    EXPECT_FLOAT_EQ(thousandth->GetBBoxBottom(), -0.1f);
    EXPECT_FLOAT_EQ(thousandth->GetBBoxHeight(), 1.0f);
    EXPECT_FLOAT_EQ(thousandth->GetBBoxWidth(), 0.8f);
    // Without a face the glyph id is the code.
    EXPECT_EQ(thousandth->GetGlyphId(66), 66u);

    auto hundredth = document.FontAs<CFont_Resource_Type3>(11);
    ASSERT_NE(hundredth, nullptr);
    EXPECT_FLOAT_EQ(hundredth->GetCharWidth(65), 5.0f);
    // A mirrored matrix: top and bottom trade places, the height stays positive.
    EXPECT_FLOAT_EQ(hundredth->GetBBoxTop(), 2.0f);
    EXPECT_FLOAT_EQ(hundredth->GetBBoxBottom(), -18.0f);
    EXPECT_FLOAT_EQ(hundredth->GetBBoxHeight(), 20.0f);
    EXPECT_FLOAT_EQ(hundredth->GetBBoxWidth(), 8.0f);
}

TEST(Type3Fonts, GlyphProceduresAreBuiltOnceAndDrawnUnderTheFontMatrix)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(
        10,
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
        "/FirstChar 97 /LastChar 99 /Widths [10 10 10] /Encoding << /Differences [97 /one /two /three] >> "
        "/CharProcs 11 0 R >>");
    pdf.SetObject(11, "<< /one 12 0 R /two [12 0 R 13 0 R] /three 14 >>");
    pdf.SetStream(12, "", "10 0 d0 0 0 5 5 re f");
    pdf.SetStream(13, "", " 5 5 10 10 re f");
    FontDocument document(pdf);
    ScopedStandInContent content;

    auto font = document.FontAs<CFont_Resource_Type3>(10);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetCharProcs(), nullptr);
    EXPECT_EQ(font->GetResources(), nullptr);
    const std::shared_ptr<PageRepository> page = PageResources(document, 3);
    font->BuildGlyphProcs(page.get(), document.File());
    font->BuildGlyphProcs(page.get(), document.File()); // once per load
    EXPECT_EQ(font->GetCharProcs(), nullptr);
    EXPECT_EQ(content.Log().built,
              std::vector<std::string>({"10 0 d0 0 0 5 5 re f", "", "10 0 d0 0 0 5 5 re f 5 5 10 10 re f"}));
    ASSERT_EQ(font->GetGlyphProcs().size(), 3u);

    // The glyph of a code is the procedure of its name; the result is never an outline.
    EXPECT_EQ(font->GetGlyph(SomeCanvas(), 'b'), nullptr);
    EXPECT_EQ(font->GetGlyph(SomeCanvas(), 'z'), nullptr); // no procedure of that name
    EXPECT_EQ(font->GetGlyph(nullptr, 'a'), nullptr);
    EXPECT_EQ(content.Log().drawn, std::vector<std::string>({"10 0 d0 0 0 5 5 re f 5 5 10 10 re f"}));
    EXPECT_EQ(content.Log().matrices, std::vector<std::vector<float>>({{0.1f, 0, 0, 0.1f, 0, 0}}));

    // Unloading drops the procedures; the next load reads CharProcs again.
    font->Unload();
    EXPECT_TRUE(font->GetGlyphProcs().empty());
    PDFObjectReference reference(10, 0);
    font->Load(reference, document.Resources());
    EXPECT_NE(font->GetCharProcs(), nullptr);
}

// A font's own Resources dictionary is made by the content layer's maker, with the document's
// resources as the context; without a maker the font has none of its own.
TEST(Type3Fonts, OwnResourcesComeFromTheRegisteredMaker)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                      "/Resources 11 0 R /CharProcs << >> >>");
    pdf.SetObject(11, "<< /Font << /N 10 0 R >> >>");
    FontDocument document(pdf);
    const Type3ResourcesMaker saved = GetType3ResourcesMaker();
    ASSERT_TRUE(saved);
    struct Restore
    {
        const Type3ResourcesMaker& maker;
        ~Restore() { RegisterType3ResourcesMaker(maker); }
    } restore{saved};
    std::vector<ResourceContext*> contexts;
    RegisterType3ResourcesMaker([&](ResourceContext& context, PDFObject* value) {
        contexts.push_back(&context);
        return saved(context, value);
    });
    auto font = document.FontAs<CFont_Resource_Type3>(10);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetResources(), nullptr);
    EXPECT_EQ(font->GetResources()->GetResource(CAString("N"), ERK_Font), font);
    EXPECT_EQ(contexts, std::vector<ResourceContext*>({&document.Resources()}));

    RegisterType3ResourcesMaker(nullptr);
    font->Unload();
    PDFObjectReference reference(10, 0);
    font->Load(reference, document.Resources());
    EXPECT_EQ(font->GetResources(), nullptr);
    EXPECT_EQ(contexts.size(), 1u);
}

TEST(Type3Fonts, AType3FontIsWrittenBackAsRead)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(
        10,
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> >>");
    FontDocument document(pdf);
    auto read = document.Font(10);
    std::unique_ptr<PDFObject> saved = read->Save(document.Resources());
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetObjectNumber(), 10u);

    // One read in place (no object of its own) is written back in place as read.
    std::unique_ptr<PDFObject> copy = document.File().LoadObjByRef(10, 0)->Clone();
    std::shared_ptr<Resource> inPlace = document.Resources().GetResource(copy.get(), ERK_Font, 0);
    ASSERT_NE(inPlace, nullptr);
    std::unique_ptr<PDFObject> written = inPlace->Save(document.Resources());
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(written.get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_NE(ObjectCast<PDFObjectDictionary>(dictionary->Get("CharProcs")), nullptr);
    EXPECT_NE(ObjectCast<PDFObjectArray>(dictionary->Get("FontMatrix")), nullptr);
}

// Files whose Type 3 glyphs show text in Type 3 fonts: the second font's glyphs select the
// first again, or only a further font. Building and drawing end either way, and each font's
// procedures are built once.
TEST(Type3Fonts, GlyphsThatSelectType3FontsEnd)
{
    const char* const files[] = {
        "pdf-association_safedocs/ContentStreamCycleType3insideType3.pdf",
        "pdf-association_safedocs/ContentStreamNoCycleType3insideType3.pdf",
        "pdf-association_safedocs/FontinsideType3insideType3.pdf",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = ZelkTest::CorpusFolder() + "/" + name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "corpus not present";
        FontDocument document(path);
        ScopedStandInContent content;
        const std::shared_ptr<PageRepository> page = PageResources(document, 4);
        auto font =
            std::dynamic_pointer_cast<CFont_Resource_Type3>(page->GetResource(CAString("FType3A"), ERK_Font));
        ASSERT_NE(font, nullptr);
        font->BuildGlyphProcs(page.get(), document.File());
        EXPECT_EQ(font->GetCharProcs(), nullptr);
        EXPECT_EQ(font->GetGlyphProcs().size(), 2u);
        const size_t built = content.Log().built.size();
        EXPECT_GE(built, 3u); // the inner font's glyphs too

        for (uint32_t code : {'a', 'b'})
            font->GetGlyph(SomeCanvas(), code);
        // Each glyph of the outer font is drawn once; the inner font's glyphs within them; a
        // glyph that would show the outer font again draws nothing the second time.
        EXPECT_GE(content.Log().drawn.size(), 3u);
        EXPECT_LE(content.Log().drawn.size(), 2u * CFont_Resource_Type3::kMaxNesting);
    }
}

TEST(Type3Fonts, NestingThroughManyFontsIsBounded)
{
    // Fonts 10 to 29: each glyph of font n shows text in font n + 1, twenty deep.
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    constexpr int kFonts = 20;
    for (int n = 0; n < kFonts; ++n) {
        const int font = 10 + 2 * n;
        const std::string next =
            n + 1 < kFonts ? "/Resources << /Font << /N " + std::to_string(font + 2) + " 0 R >> >> " : "";
        pdf.SetObject(font, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] " +
                                next + "/Encoding << /Differences [97 /g] >> /CharProcs << /g " +
                                std::to_string(font + 1) + " 0 R >> >>");
        pdf.SetStream(font + 1, "", n + 1 < kFonts ? "BT /N 1 Tf (a) Tj ET" : "0 0 1 1 re f");
    }
    FontDocument document(pdf);
    ScopedStandInContent content;
    const std::shared_ptr<PageRepository> page = PageResources(document, 3);
    auto font = std::dynamic_pointer_cast<CFont_Resource_Type3>(page->GetResource(CAString("F1"), ERK_Font));
    ASSERT_NE(font, nullptr);
    font->BuildGlyphProcs(page.get(), document.File());
    EXPECT_EQ(content.Log().built.size(), static_cast<size_t>(CFont_Resource_Type3::kMaxNesting));
    font->GetGlyph(SomeCanvas(), 'a');
    EXPECT_LE(content.Log().drawn.size(), static_cast<size_t>(CFont_Resource_Type3::kMaxNesting));
}

} // namespace
} // namespace Zelk

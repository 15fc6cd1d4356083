#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <bitset>
#include <string>
#include <utility>
#include <vector>

#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Factory.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_TrueType.h"
#include "engine/fonts/resources/Font_Resource_Type1.h"
#include "engine/fonts/resources/Standard_Fonts.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/io/Disk_File.h"
#include "tests/engine/fonts/resources/FontFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"

namespace Zelk {
namespace {

using ZelkTest::AddFontPage;
using ZelkTest::CatchEngineError;
using ZelkTest::FontDocument;
using ZelkTest::PdfBuilder;

int64_t IntegerOf(const PDFObject* object)
{
    const auto* integer = ObjectCast<PDFObjectInt>(object);
    return integer ? integer->GetInteger() : -1;
}

// The font of the object number read from a copy of its dictionary, as a font written in place in
// a page's resources is, then saved: the dictionary it writes in place.
std::unique_ptr<PDFObjectDictionary> SaveReadInPlace(FontDocument& document, uint32_t number)
{
    std::unique_ptr<PDFObject> copy = document.File().LoadObjByRef(number, 0)->Clone();
    std::shared_ptr<Resource> font = document.Resources().GetResource(copy.get(), ERK_Font, 0);
    if (!font || font->GetReference())
        return nullptr;
    std::unique_ptr<PDFObject> saved = font->Save(document.Resources());
    if (!ObjectCast<PDFObjectDictionary>(saved.get()))
        return nullptr;
    return std::unique_ptr<PDFObjectDictionary>(static_cast<PDFObjectDictionary*>(saved.release()));
}

// ---- Standard font names ----

TEST(StandardFonts, NamesMatchByTheirKey)
{
    struct Case
    {
        const char* name;
        int32_t index;
        bool listed; // the key is one of the aliases
    };
    const Case cases[] = {
        {"Times-Roman", 0, true},
        {"Times-Italic", 1, true},
        {"Times-Bold", 2, true},
        {"Times-BoldItalic", 3, true},
        {"Helvetica", 4, true},
        {"Helvetica-Oblique", 5, true},
        {"Helvetica-BoldOblique", 7, true},
        {"Courier", 8, true},
        {"Courier-BoldOblique", 11, true},
        {"Symbol", 12, true},
        {"ZapfDingbats", 13, true},
        {"Dingbats", 13, true},
        {"Arial", 4, true},
        {"Arial,Bold", 6, true},
        {"Arial-BoldMT", 6, true},
        {"Arial,BoldItalic", 7, true},
        {"ArialMT", 4, true},
        {"ABCDEF+Arial,Italic", 5, true}, // the subset tag gives one-letter words only
        {"CourierNewPS-BoldMT", 10, true},
        {"TimesNewRomanPSMT", 0, true},
        {"TimesNewRoman,Italic", 1, false}, // the key TimesRomanItalic is in no group
        // Not listed: the style decides the Times face.
        {"TimesNewRomanPS-BoldItalicMT", 3, false},
        {"Verdana", 0, false},
        {"Verdana-Italic", 1, false},
        {"Verdana-Bold", 2, false},
        {"Verdana-BoldOblique", 3, false},
        {"Helvetica Neue", 0, false},
        {"Garamond-It", 1, false},
        {"", 0, false},
        {"\xC3\xA9t\xC3\xA9", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchStandardFont(c.name), c.index);
        EXPECT_EQ(IsStandardFontName(c.name), c.listed);
    }
    EXPECT_EQ(MakeStandardFontKey("TimesNewRomanPS-BoldItalicMT").key.Str(), "TimesRomanBoldItalic");
    EXPECT_EQ(MakeStandardFontKey("Arial,Bold").key.Str(), "ArialBold");
}

// A standard font made from its display name is written by its own name; names that only look
// like one are kept as given.
TEST(StandardFonts, AStandardFontMadeByADisplayNameTakesItsOwnName)
{
    CFree_Type freeType;
    const std::pair<const char*, const char*> cases[] = {
        {"Times Roman", "Times-Roman"},
        {"TimesRoman", "Times-Roman"},
        {"Times-Roman", "Times-Roman"},
        {"Helvetica Bold", "Helvetica-Bold"},
        {"Courier Bold Oblique", "Courier-BoldOblique"},
        {"Zapf Dingbats", "ZapfDingbats"},
        {"Times New Roman", "Times New Roman"},
        {"times roman", "times roman"},
        {"Arial", "Arial"},
    };
    for (const auto& [name, written] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CFont_Resource_Type1(CAString(name), &freeType, 1).GetBaseFont().Str(), written);
    }
}

TEST(StandardFonts, EveryProgramIsInstalledAndNamesItsFace)
{
    CFree_Type freeType;
    const char* const families[] = {"Nimbus Roman", "Nimbus Sans", "Nimbus Mono PS", "Standard Symbols PS",
                                    "D050000L"};
    for (int32_t index = 0; index < kStandardFontCount; ++index) {
        SCOPED_TRACE(kStandardFontNames[index]);
        std::unique_ptr<CFont_Descriptor> descriptor =
            MakeStandardFontDescriptor(CAString(kStandardFontNames[index]), &freeType);
        ASSERT_NE(descriptor->GetFace(), nullptr);
        EXPECT_STREQ(descriptor->GetFace()->family_name, families[index < 12 ? index / 4 : index - 9]);
        const bool bold = index < 12 && (index % 4) >= 2;
        const bool italic = index < 12 && (index % 2) == 1;
        EXPECT_EQ((descriptor->GetFace()->style_flags & FT_STYLE_FLAG_BOLD) != 0, bold);
        EXPECT_EQ((descriptor->GetFace()->style_flags & FT_STYLE_FLAG_ITALIC) != 0, italic);
        // A built-in program is not the font's own: it is never embedded.
        EXPECT_FALSE(descriptor->OwnsProgram());
    }
    // One program in memory, shared by every font of that face.
    EXPECT_EQ(StandardFontProgram(4).get(), StandardFontProgram(4).get());
    EXPECT_EQ(StandardFontProgram(14), nullptr);
}

// ---- Standard fonts made by name ----

TEST(StandardFonts, FontsMadeByNameHaveTheMetricsOfTheirFace)
{
    Repository repository(nullptr);
    CFree_Type& freeType = *repository.GetFonts().GetFreeType();
    // Widths of the standard metrics, in thousandths of an em.
    struct Case
    {
        const char* name;
        uint32_t code;
        float width;
        uint32_t unicode;
    };
    const Case cases[] = {
        {"Helvetica", 'A', 667, 'A'},
        {"Helvetica", ' ', 278, ' '},
        {"Arial,Bold", 'i', 278, 'i'},
        {"Times-Roman", 'A', 722, 'A'},
        {"Times-Italic", 'M', 833, 'M'},
        {"Courier", 'W', 600, 'W'},
        {"Courier-BoldOblique", '.', 600, '.'},
        {"Helvetica", 0x80, 556, 0x20AC}, // WinAnsi Euro
        // The program's own encoding, whose names give alpha and the scissors their values.
        {"Symbol", 'a', 631, 0x03B1},
        {"ZapfDingbats", ' ', 278, ' '},
        {"ZapfDingbats", '!', 974, 0x2701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
        std::shared_ptr<CFont_Resource_Type1> font =
            CreateStandardFontResource(0, repository, &freeType, c.name);
        EXPECT_EQ(font->GetFontKind(), FontKind::StandardType1);
        EXPECT_EQ(font->GetBaseFont().Str(), c.name);
        EXPECT_FLOAT_EQ(font->GetCharWidth(c.code), c.width / 1000.0f);
        EXPECT_NE(font->GetGlyphId(c.code), 0u);
        EXPECT_EQ(font->GetUnicode(c.code), c.unicode);
        EXPECT_FALSE(font->GetDescriptorFlag());
    }
    // Ids count down from the repository's counter; a given id is kept.
    const int32_t next = repository.NextFontId();
    EXPECT_EQ(CreateStandardFontResource(0, repository, &freeType, "Courier")->GetId(), next - 1);
    EXPECT_EQ(CreateStandardFontResource(77, repository, &freeType, "Courier")->GetId(), 77);
}

TEST(StandardFonts, SymbolFontsUseTheProgramsOwnEncoding)
{
    Repository repository(nullptr);
    CFree_Type* freeType = repository.GetFonts().GetFreeType();
    EXPECT_EQ(CreateStandardFontResource(0, repository, freeType, "Symbol")->GetEncoding()->GetKind(),
              EncodingKind::BuiltIn);
    EXPECT_EQ(CreateStandardFontResource(0, repository, freeType, "ZapfDingbats")->GetEncoding()->GetKind(),
              EncodingKind::BuiltIn);
    // Only those two names: another name of the same face keeps WinAnsi.
    EXPECT_EQ(CreateStandardFontResource(0, repository, freeType, "Dingbats")->GetEncoding()->GetKind(),
              EncodingKind::WinAnsi);
}

// ---- The factory ----

TEST(FontFactory, TheSubtypeChoosesTheClass)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    struct Case
    {
        const char* entries;
        FontKind kind;
        bool trueType;
    };
    const Case cases[] = {
        {"/Subtype /Type1 /BaseFont /Helvetica", FontKind::Type1, false},
        {"/Subtype /MMType1 /BaseFont /Helvetica", FontKind::MMType1, false},
        {"/Subtype /TrueType /BaseFont /Arial", FontKind::TrueType, true},
        {"/BaseFont /Helvetica", FontKind::Type1, false},
        {"/Subtype /CIDFontType2 /BaseFont /Helvetica", FontKind::Type1, false},
        {"/Subtype (TrueType) /BaseFont /Helvetica", FontKind::Type1, false},
    };
    int number = 10;
    for (const Case& c : cases) {
        pdf.SetObject(number, "<< /Type /Font " + std::string(c.entries) +
                                  " /FontDescriptor << /Type /FontDescriptor /FontName /Helvetica >> >>");
        ++number;
    }
    FontDocument document(pdf);
    number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        PDFObjectReference reference(static_cast<uint32_t>(number++), 0);
        std::shared_ptr<FontResource> font = CreateFontResource(
            document.Resources(), document.Resources().GetFonts().GetFreeType(), reference);
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->IsLoaded());
        EXPECT_EQ(font->GetFontKind(), c.kind);
        EXPECT_EQ(dynamic_cast<CFont_Resource_TrueType*>(font.get()) != nullptr, c.trueType);
    }

    PDFObjectInt notAFont(5);
    const ZelkTest::RaisedError error = CatchEngineError([&] {
        CreateFontResource(document.Resources(), document.Resources().GetFonts().GetFreeType(), notAFont);
    });
    EXPECT_EQ(error.code, 70);
    EXPECT_TRUE(error.HasLine("Message: Wrong font dictionary"));
}

// ---- Loading simple fonts ----

TEST(SimpleFonts, WidthsByCodeWithMissingWidthOutside)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    // Helvetica's own widths would be 278 for a space: the dictionary's values must win.
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 36 "
                      "/Widths 11 0 R /FontDescriptor 12 0 R >>");
    pdf.SetObject(11, "[100 250.5 /Name 13 0 R 400]");
    pdf.SetObject(12, "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /MissingWidth 333 >>");
    pdf.SetObject(13, "999");
    FontDocument document(pdf);
    auto font = document.FontAs<CFont_Resource_Simple>(10);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetFirstChar(), 32);
    EXPECT_EQ(font->GetLastChar(), 36);
    const std::vector<std::pair<uint32_t, float>> widths = {
        {32, 0.1f}, {33, 0.2505f}, {34, 0.0f},   {35, 0.0f}, // a name and a reference give 0
        {36, 0.4f}, {31, 0.333f},  {37, 0.333f}, {0, 0.333f}, {0xFFFFFFFF, 0.333f},
    };
    for (const auto& [code, width] : widths)
        EXPECT_FLOAT_EQ(font->GetCharWidth(code), width) << code;
}

TEST(SimpleFonts, AShortWidthsArrayIsNeverReadOrWrittenPastItsEnd)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 65 /LastChar 70 "
                      "/Widths [500 510] /FontDescriptor 12 0 R >>");
    // LastChar far beyond any one-byte code: nothing is sized by it.
    pdf.SetObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 0 /LastChar 2147483647 "
                      "/Widths [1 2 3] >>");
    pdf.SetObject(12, "<< /Type /FontDescriptor /FontName /Courier /MissingWidth 250 >>");
    // No Widths: they come from the face, for the codes of the range, found as every width is.
    pdf.SetObject(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 >>");
    FontDocument document(pdf);

    auto fromFace = document.FontAs<CFont_Resource_Simple>(13);
    ASSERT_NE(fromFace, nullptr);
    EXPECT_EQ(fromFace->GetWidths()->size(), 256u - 65u);
    EXPECT_FLOAT_EQ(fromFace->GetCharWidth('A'), 0.667f);
    EXPECT_FLOAT_EQ(fromFace->GetCharWidth('i'), 0.222f);
    EXPECT_FLOAT_EQ(fromFace->GetCharWidth(' '), 0.0f); // below FirstChar: the missing width

    auto font = document.FontAs<CFont_Resource_Simple>(10);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetCharWidth(65), 0.5f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(66), 0.51f);
    // Inside the range but past the array: the missing width.
    EXPECT_FLOAT_EQ(font->GetCharWidth(67), 0.25f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(70), 0.25f);

    auto huge = document.FontAs<CFont_Resource_Simple>(11);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetWidths()->size(), 3u);
    EXPECT_FLOAT_EQ(huge->GetCharWidth(2), 0.003f);
    EXPECT_FLOAT_EQ(huge->GetCharWidth(3), 0.0f); // no descriptor: no missing width
    EXPECT_FLOAT_EQ(huge->GetCharWidth(100000), 0.0f);

    // A font read in place is written back as read: the range and the widths as they were, nothing
    // made up past the array's end.
    const std::vector<std::tuple<uint32_t, int, int, std::vector<float>>> saves = {
        {10u, 65, 70, {500, 510}},
        {11u, 0, 2147483647, {1, 2, 3}},
    };
    for (const auto& [number, first, last, entries] : saves) {
        SCOPED_TRACE(number);
        std::unique_ptr<PDFObjectDictionary> saved = SaveReadInPlace(document, number);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(IntegerOf(saved->Get("FirstChar")), first);
        EXPECT_EQ(IntegerOf(saved->Get("LastChar")), last);
        const auto* widths = ObjectCast<PDFObjectArray>(saved->Get("Widths"));
        ASSERT_NE(widths, nullptr);
        ASSERT_EQ(widths->Count(), static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_FLOAT_EQ(
                dynamic_cast<const PDFObjectNumber*>(widths->At(static_cast<int32_t>(i)))->GetReal(),
                entries[i]);
    }
}

} // namespace
} // namespace Zelk

namespace Zelk {
namespace {

// ---- TrueType fonts ----

TEST(TrueTypeFonts, WithoutAProgramTheBuiltInOneOfTheNameDraws)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    // A name no installed font has: the built-in program of its style (Times bold) draws.
    pdf.SetObject(10, "<< /Type /Font /Subtype /TrueType /BaseFont /Zqxv-Bold /FontDescriptor 11 0 R >>");
    pdf.SetObject(11, "<< /Type /FontDescriptor /FontName /Zqxv-Bold /Flags 4 /MissingWidth 100 >>");
    // No descriptor at all: the built-in descriptor of the name.
    pdf.SetObject(12, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Italic /FirstChar 65 /LastChar 65 "
                      "/Widths [611] >>");
    FontDocument document(pdf);

    auto symbolic = document.FontAs<CFont_Resource_TrueType>(10);
    ASSERT_NE(symbolic, nullptr);
    EXPECT_EQ(symbolic->GetFontKind(), FontKind::StandardType1);
    ASSERT_NE(symbolic->GetDescriptor()->GetFace(), nullptr);
    EXPECT_STREQ(symbolic->GetDescriptor()->GetFace()->family_name, "Nimbus Roman");
    // The document's descriptor stays, with its flags and missing width; the face is moved in.
    EXPECT_EQ(symbolic->GetDescriptor()->GetFlags(), 4);
    EXPECT_TRUE(symbolic->GetEncoding()->HasGlyphIndexCache());
    EXPECT_NE(symbolic->GetGlyphId('A'), 0u);
    EXPECT_FLOAT_EQ(symbolic->GetCharWidth('A'), 0.722f); // Times-Bold, from the face
    EXPECT_FALSE(symbolic->GetDescriptorFlag());

    auto plain = document.FontAs<CFont_Resource_TrueType>(12);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFontKind(), FontKind::StandardType1);
    EXPECT_STREQ(plain->GetDescriptor()->GetFace()->family_name, "Nimbus Sans");
    EXPECT_FLOAT_EQ(plain->GetCharWidth('A'), 0.611f); // the dictionary's width
    EXPECT_FLOAT_EQ(plain->GetCharWidth('B'), 0.0f);   // out of range, no missing width

    // Neither draws with a program of its own: the outputs stay as they were.
    int32_t number = -7;
    CAString path("unchanged");
    plain->GetSystemFontFile(number, path);
    EXPECT_EQ(number, -7);
    EXPECT_EQ(path.Str(), "unchanged");
}

TEST(TrueTypeFonts, AnEmbeddedFontDrawsWithItsOwnProgram)
{
    const std::string path = ZelkTest::CorpusFolder() + "/Hopding_pdf-lib/dod_character.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    FontDocument document{std::filesystem::path(path)};
    auto font = document.FontAs<CFont_Resource_TrueType>(291);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontKind(), FontKind::TrueType);
    EXPECT_TRUE(font->GetDescriptorFlag());
    EXPECT_EQ(font->GetBaseFont().Str(), "WATMLI+ScalaSansOffc");
    EXPECT_EQ(font->GetDisplayName().Str(), "Scala Sans Offc (WATMLI)");
    // The outline of a glyph: made once, in text space at size 1.
    const uint32_t glyph = font->GetGlyphId('H');
    ASSERT_NE(glyph, 0u);
    std::shared_ptr<const Path> outline = font->GetGlyph(nullptr, glyph);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(font->GetGlyph(nullptr, glyph), outline);
    EXPECT_EQ(font->GetGlyphCache().size(), 1u);
    float top = 0;
    for (const Point& point : outline->GetPoints()) {
        EXPECT_GE(point.x, -0.2f);
        EXPECT_LE(point.x, 1.2f);
        top = std::max(top, point.y);
    }
    EXPECT_GT(top, 0.5f);
    EXPECT_LT(top, 1.0f);
    // A glyph id the face does not have is no outline, and is asked for again next time.
    EXPECT_EQ(font->GetGlyph(nullptr, 60000), nullptr);
    EXPECT_FALSE(font->GetGlyphCache().at(60000).loaded);
    // The ToUnicode map names the text.
    ASSERT_NE(font->GetToUnicode(), nullptr);
    EXPECT_EQ(font->GetUnicode('H'), static_cast<uint32_t>('H'));
    EXPECT_EQ(font->GetCodeForUnicode('H'), static_cast<uint32_t>('H'));

    // The installed font behind it is asked for by its lookup name; nothing is installed here
    // under that name, so the path comes back empty.
    int32_t number = -7;
    CAString systemPath("unchanged");
    font->GetSystemFontFile(number, systemPath);
    EXPECT_TRUE(systemPath.IsEmpty());
}

// ---- Errors ----

TEST(SimpleFonts, EntriesOfTheWrongKind)
{
    struct Case
    {
        const char* entries;
        int32_t code;
        const char* message; // null where the message is the geometry's own
    };
    const Case cases[] = {
        {"/Subtype /Type1 /BaseFont (Helvetica)", 66, "BaseFont"},
        {"/Subtype /Type1 /BaseFont 20 0 R", 66, "BaseFont"}, // a reference to a string
        {"/Subtype /Type1 /BaseFont /Helvetica /FontDescriptor /None", 66, "FontDescriptor"},
        {"/Subtype /Type1 /BaseFont /Helvetica /ToUnicode << /Length 0 >>", 66, "ToUnicode"},
        {"/Subtype /Type1 /BaseFont /Helvetica /Name 5", 67, "Name"},
        {"/Subtype /Type1 /BaseFont /Helvetica /FirstChar 1.0", 67, "FirstChar"},
        {"/Subtype /Type1 /BaseFont /Helvetica /LastChar 21 0 R", 67, "LastChar"}, // not resolved
        {"/Subtype /Type1 /BaseFont /Helvetica /Widths /None", 67, "Widths"},
        {"/Subtype /Type1 /BaseFont /Helvetica /Encoding 5", 67, "Encoding"},
        {"/Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding (WinAnsiEncoding) >>", 73,
         "BaseEncoding"},
        {"/Subtype /TrueType /BaseFont /Arial /Widths 5", 67, "Widths"},
        {"/Subtype /Type3 /FontBBox 5 /FontMatrix [0.001 0 0 0.001 0 0]", 68, "FontBBox"},
        {"/Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix /Identity", 68, "FontMatrix"},
        {"/Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1]", 55, nullptr},
        {"/Subtype /Type3 /FontBBox [0 0 1] /FontMatrix [1 0 0 1 0 0]", 56, nullptr},
        {"/Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /FirstChar 1.5", 67, "FirstChar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        PdfBuilder pdf;
        AddFontPage(pdf, "10 0 R");
        pdf.SetObject(10, std::string("<< /Type /Font ") + c.entries + " >>");
        pdf.SetObject(20, "(Helvetica)");
        pdf.SetObject(21, "255");
        FontDocument document(pdf);
        const ZelkTest::RaisedError error = CatchEngineError([&] { document.Font(10); });
        EXPECT_EQ(error.code, c.code);
        if (c.message) {
            EXPECT_TRUE(error.HasLine(std::string("Message: ") + c.message)) << error.text;
        }
    }
    // A font object that is no dictionary.
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(10, "[/Type /Font]");
    FontDocument document(pdf);
    const ZelkTest::RaisedError error = CatchEngineError([&] { document.Font(10); });
    EXPECT_EQ(error.code, 70);
    EXPECT_TRUE(error.HasLine("Message: Wrong font dictionary"));
}

TEST(SimpleFonts, EncodingsAndUnicode)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>");
    pdf.SetObject(
        12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /Euro] >> >>");
    pdf.SetObject(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    pdf.SetObject(14, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /BaseEncoding "
                      "/StandardEncoding >> >>");
    pdf.SetObject(15, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(16, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 17 0 R >>");
    pdf.SetStream(17, "",
                  "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <263A> endbfchar");
    // A CMap's name where the ToUnicode stream belongs: the font reads as one without ToUnicode.
    pdf.SetObject(18, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode /Identity-H >>");
    FontDocument document(pdf);

    struct Case
    {
        uint32_t number;
        EncodingKind kind;
        uint32_t code;
        uint32_t unicode;
    };
    const Case cases[] = {
        {10, EncodingKind::WinAnsi, 0x80, 0x20AC},
        {11, EncodingKind::MacRoman, 0x80, 0xC4},
        {12, EncodingKind::Standard, 'A', 0x20AC}, // a standard font's dictionary starts from Standard
        // The Symbol font's own encoding names its codes: 'a' is alpha, also where the dictionary
        // names WinAnsi, which that font never takes.
        {12, EncodingKind::Standard, 'B', 'B'},
        {13, EncodingKind::BuiltIn, 'a', 0x03B1},
        {14, EncodingKind::Standard, 'a', 'a'},
        {15, EncodingKind::BuiltIn, 'a', 0x03B1},
        {16, EncodingKind::WinAnsi, 'A', 0x263A}, // ToUnicode first
        {16, EncodingKind::WinAnsi, 'B', 'B'},
        {18, EncodingKind::WinAnsi, 0x80, 0x20AC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.code));
        auto font = document.FontAs<CFont_Resource_Simple>(c.number);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetEncoding()->GetKind(), c.kind);
        EXPECT_EQ(font->GetUnicode(c.code), c.unicode);
    }
    EXPECT_EQ(document.FontAs<CFont_Resource_Simple>(18)->GetToUnicode(), nullptr);
    // Codes beyond one byte have no glyph.
    EXPECT_EQ(document.FontAs<CFont_Resource_Simple>(10)->GetGlyphId(0x141), 0u);
}

// What a font tells of its codes is kept while it stays loaded: the same answers as the single
// queries, none once it is unloaded, and those of the object as it is when it loads again.
TEST(SimpleFonts, CodeMetricsAreKeptUntilTheFontIsUnloaded)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 "
                      "/Widths [500 600] /Encoding /MacRomanEncoding >>");
    FontDocument document(pdf);
    auto font = document.FontAs<CFont_Resource_Simple>(10);
    ASSERT_NE(font, nullptr);

    const auto expectSingleAnswers = [&](uint8_t code, const CodeMetrics& metrics) {
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_EQ(metrics.glyphId, font->GetGlyphId(code));
        EXPECT_EQ(metrics.unicode, code != 0 ? font->GetUnicode(code) : 0u);
        EXPECT_FLOAT_EQ(metrics.width, font->GetCharWidth(code));
    };
    const uint8_t asked[] = {0, 'A', 'B', 'C', 0x80};
    for (const uint8_t code : asked)
        expectSingleAnswers(code, font->GetCodeMetrics(code));
    EXPECT_EQ(font->GetCodeMetrics(0x80).unicode, 0xC4u); // Adieresis in Mac OS Roman
    EXPECT_FLOAT_EQ(font->GetCodeMetrics('A').width, 0.5f);

    std::array<CodeMetrics, 256> kept{};
    std::bitset<256> known;
    font->GetKeptCodeMetrics(kept, known);
    std::bitset<256> expectedKnown;
    for (const uint8_t code : asked) {
        expectedKnown.set(code);
        expectSingleAnswers(code, kept[code]);
    }
    EXPECT_EQ(known, expectedKnown);

    // The document's font object changes; the loaded font answers as loaded until it is unloaded.
    std::unique_ptr<PDFObject> changed = document.File().LoadObjByRef(10, 0)->Clone();
    auto* dictionary = ObjectCast<PDFObjectDictionary>(changed.get());
    ASSERT_NE(dictionary, nullptr);
    auto widths = std::make_unique<PDFObjectArray>();
    widths->Add(std::make_unique<PDFObjectInt>(700));
    widths->Add(std::make_unique<PDFObjectInt>(800));
    dictionary->Set(CAString("Widths"), std::move(widths));
    dictionary->Set(CAString("Encoding"), std::make_unique<PDFObjectName>("WinAnsiEncoding"));
    document.File().Replace_Object(10, std::shared_ptr<PDFObject>(std::move(changed)));
    EXPECT_FLOAT_EQ(font->GetCodeMetrics('A').width, 0.5f);

    font->Unload();
    font->GetKeptCodeMetrics(kept, known);
    EXPECT_TRUE(known.none());
    // Asked again, the font loads from the changed object.
    EXPECT_FLOAT_EQ(font->GetCodeMetrics('A').width, 0.7f);
    EXPECT_EQ(font->GetCodeMetrics(0x80).unicode, 0x20ACu); // Euro in WinAnsi
    for (const uint8_t code : asked)
        expectSingleAnswers(code, font->GetCodeMetrics(code));
}

// ---- Saving ----

// Puts a font resource into the page's font dictionary under the name, as editing does.
void PutFontOnPage(FontDocument& document, const char* name, std::unique_ptr<PDFObject> saved)
{
    std::shared_ptr<PDFObject> page = document.File().LoadObjByRef(3, 0);
    auto* resources =
        ObjectCast<PDFObjectDictionary>(ObjectCast<PDFObjectDictionary>(page.get())->Get("Resources"));
    ObjectCast<PDFObjectDictionary>(resources->Get("Font"))->Set(CAString(name), std::move(saved));
    document.File().MarkChanged(3);
}

TEST(FontSaving, FontsOfTheDocumentAreWrittenUnchangedAndNewOnesAsNewDictionaries)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "10 0 R");
    pdf.SetObject(
        10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 33 /Widths [600 600] "
            "/Encoding /WinAnsiEncoding /Custom (kept) >>");
    FontDocument document(pdf);
    Repository& repository = document.Resources();
    CFree_Type* freeType = repository.GetFonts().GetFreeType();

    std::shared_ptr<FontResource> read = document.Font(10);
    std::unique_ptr<PDFObject> readSaved = read->Save(repository);
    ASSERT_NE(ObjectCast<PDFObjectReference>(readSaved.get()), nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectReference>(readSaved.get())->GetObjectNumber(), 10u);

    std::shared_ptr<FontResource> helvetica =
        CreateStandardFontResource(0, repository, freeType, "Helvetica-Bold");
    std::shared_ptr<FontResource> symbol = CreateStandardFontResource(0, repository, freeType, "Symbol");
    std::unique_ptr<PDFObject> helveticaSaved = helvetica->Save(repository);
    ASSERT_NE(ObjectCast<PDFObjectReference>(helveticaSaved.get()), nullptr);
    // Saved again, the font is the object it was written as.
    EXPECT_TRUE(helvetica->Save(repository)->IsEqual(helveticaSaved.get()));
    PutFontOnPage(document, "F2", std::move(helveticaSaved));
    PutFontOnPage(document, "F3", symbol->Save(repository));

    const std::filesystem::path output = document.Scratch() / "saved.pdf";
    {
        CDisk_File out;
        ASSERT_TRUE(out.Create(ZelkTest::WidePath(output)));
        ASSERT_TRUE(document.File().Save(out));
    }
    const ZelkTest::ProcessResult check = ZelkTest::RunProcess({"qpdf", "--check", output.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    const ZelkTest::ProcessResult fonts = ZelkTest::RunProcess({"pdffonts", output.string()});
    EXPECT_NE(fonts.output.find("Helvetica-Bold"), std::string::npos) << fonts.output;

    // Read back: the document's font as it was, the new ones as the same fonts again.
    FontDocument reread(output);
    std::shared_ptr<PDFObject> page = reread.File().LoadObjByRef(3, 0);
    const auto* fontNames = ObjectCast<PDFObjectDictionary>(
        ObjectCast<PDFObjectDictionary>(ObjectCast<PDFObjectDictionary>(page.get())->Get("Resources"))
            ->Get("Font"));
    ASSERT_NE(fontNames, nullptr);
    auto numberOf = [&](const char* name) {
        return ObjectCast<PDFObjectReference>(fontNames->Get(name))->GetObjectNumber();
    };
    EXPECT_TRUE(
        reread.File().LoadObjByRef(numberOf("F1"), 0)->IsEqual(document.File().LoadObjByRef(10, 0).get()));

    for (const auto& [name, original] : {std::pair{"F2", helvetica}, std::pair{"F3", symbol}}) {
        SCOPED_TRACE(name);
        auto dictionary =
            std::dynamic_pointer_cast<PDFObjectDictionary>(reread.File().LoadObjByRef(numberOf(name), 0));
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(ObjectCast<PDFObjectName>(dictionary->Get("Subtype"))->GetName().Str(), "Type1");
        EXPECT_EQ(IntegerOf(dictionary->Get("FirstChar")), 0);
        EXPECT_EQ(IntegerOf(dictionary->Get("LastChar")), 255);
        auto descriptor = std::dynamic_pointer_cast<PDFObjectDictionary>(
            reread.File().LoadObjByRef(*ObjectCast<PDFObjectReference>(dictionary->Get("FontDescriptor"))));
        ASSERT_NE(descriptor, nullptr);
        // A built-in program is never embedded.
        EXPECT_EQ(descriptor->Get("FontFile"), nullptr);
        EXPECT_EQ(descriptor->Get("FontFile3"), nullptr);
        EXPECT_EQ(IntegerOf(descriptor->Get("Flags")), 32);

        std::shared_ptr<FontResource> again = reread.Font(numberOf(name));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetBaseFont(), original->GetBaseFont());
        for (uint32_t code = 0; code < 256; ++code)
            EXPECT_NEAR(again->GetCharWidth(code), original->GetCharWidth(code), 1e-4) << code;
    }
}

} // namespace
} // namespace Zelk

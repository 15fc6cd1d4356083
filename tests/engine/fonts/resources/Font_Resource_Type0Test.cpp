#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources/Repository.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Factory.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/PdfFontsListing.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A Type 0 font (object 3) over a CIDFont (object 4) with the descendant's entries given.
std::string Type0File(const std::string& type0Entries, const std::string& cidFontEntries,
                      bool withGlyphMapStream = false)
{
    FixtureObjects content;
    content.objects = {
        {3, "<</Type/Font/Subtype/Type0/BaseFont/Test-Font" + type0Entries + ">>"},
        {4, "<</Type/Font" + cidFontEntries + ">>"},
    };
    if (withGlyphMapStream)
        content.streams = {{6, "", std::string("\x00\x00\x00\x05\x00\x07", 6)}};
    return WriteFixture(content);
}

std::shared_ptr<CFont_Resource_Type0> LoadType0(TestDocument& document)
{
    auto font = std::make_shared<CFont_Resource_Type0>(document.repository->GetFonts().GetFreeType(),
                                                       document.repository->NextFontId());
    PDFObjectReference reference(3, 0);
    font->Load(reference, *document.repository);
    return font;
}

TEST(Type0Font, WidthsAndGlyphIdsThroughTheDescendant)
{
    TestDocument document(Type0File("/Encoding/Identity-H/DescendantFonts[4 0 R]",
                                    "/Subtype/CIDFontType2/BaseFont/Test-Font/DW 800"
                                    "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                    "/W[1[500 600]5 7 300]/CIDToGIDMap 6 0 R",
                                    true));
    const auto font = LoadType0(document);
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetFontKind(), FontKind::Type0);
    CFont_Resource_CIDFont* descendant = font->GetDescendant();
    ASSERT_NE(descendant, nullptr);
    EXPECT_EQ(descendant->GetFontKind(), FontKind::CIDFontType2);
    EXPECT_EQ(descendant->GetCIDBaseFont().Str(), "Test-Font");
    EXPECT_NE(descendant->GetSystemInfo(), nullptr);
    ASSERT_NE(font->GetEncodingCMap(), nullptr);
    EXPECT_TRUE(font->GetEncodingCMap()->IsIdentity());

    struct Expect
    {
        uint32_t code;
        float width;
        uint32_t glyph;
    };
    // Width 3 is asked before its glyph: DW; CID 3 lies past the glyph map: its own glyph.
    for (const Expect& e : {Expect{1, 0.5f, 5}, Expect{2, 0.6f, 7}, Expect{3, 0.8f, 3}, Expect{0, 0.8f, 0},
                            Expect{5, 0.3f, 5}, Expect{7, 0.3f, 7}, Expect{8, 0.8f, 8}}) {
        EXPECT_FLOAT_EQ(font->GetCharWidth(e.code), e.width) << e.code;
        EXPECT_EQ(font->GetGlyphId(e.code), e.glyph) << e.code;
    }
}

TEST(Type0Font, FileWidthsStayAfterGlyphLookups)
{
    // A document's font takes its widths from W and DW only, whatever its program says: the
    // descriptor names an installed font, which must not change a width once a glyph was drawn.
    TestDocument document(Type0File("/Encoding/Identity-H/DescendantFonts[4 0 R]",
                                    "/Subtype/CIDFontType2/BaseFont/DejaVuSans/W[36[700]]"
                                    "/FontDescriptor<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32>>"));
    const auto font = LoadType0(document);
    for (uint32_t code : {36u, 37u}) {
        const float before = font->GetCharWidth(code);
        font->GetGlyphId(code);
        EXPECT_FLOAT_EQ(font->GetCharWidth(code), before) << code;
    }
    EXPECT_FLOAT_EQ(font->GetCharWidth(36), 0.7f);
}

TEST(Type0Font, CIDFontWithoutDWUsesTheStandardDefaultWidth)
{
    TestDocument document(
        Type0File("/Encoding/Identity-H/DescendantFonts[4 0 R]", "/Subtype/CIDFontType0/BaseFont/Test-Font"));
    const auto font = LoadType0(document);
    EXPECT_EQ(font->GetDescendant()->GetFontKind(), FontKind::CIDFontType0);
    EXPECT_FLOAT_EQ(font->GetCharWidth(0x1234), 1.0f);
}

TEST(Type0Font, PredefinedCMapGivesTheCid)
{
    // In 90ms-RKSJ-H the Shift-JIS code 82A0 (hiragana a) is CID 843, and single bytes are codes
    // of their own.
    TestDocument document(Type0File("/Encoding/90ms-RKSJ-H/DescendantFonts[4 0 R]",
                                    "/Subtype/CIDFontType2/BaseFont/Test-Font/DW 1000/W[843[555]]"));
    const auto font = LoadType0(document);
    const CCMap* cmap = font->GetEncodingCMap();
    ASSERT_NE(cmap, nullptr);
    EXPECT_TRUE(cmap->IsInTwoByteCodespace(0x82A0));
    EXPECT_TRUE(cmap->IsInOneByteCodespace(0x41));
    EXPECT_EQ(cmap->MapCodeToCid(0x82A0), 843u);
    EXPECT_FLOAT_EQ(font->GetCharWidth(0x82A0), 0.555f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(0x41), 1.0f);
}

// Metrics for vertical writing in thousandths: w1, vx, vy.
struct ExpectedVertical
{
    uint32_t code;
    float w1;
    float vx;
    float vy;
};

void ExpectVerticalMetrics(FontResource& font, std::initializer_list<ExpectedVertical> expected,
                           const std::string& label)
{
    for (const ExpectedVertical& e : expected) {
        const VerticalMetrics metrics = font.GetVerticalMetrics(e.code);
        EXPECT_FLOAT_EQ(metrics.displacement * 1000.0f, e.w1) << label << " code " << e.code;
        EXPECT_FLOAT_EQ(metrics.originX * 1000.0f, e.vx) << label << " code " << e.code;
        EXPECT_FLOAT_EQ(metrics.originY * 1000.0f, e.vy) << label << " code " << e.code;
    }
}

TEST(Type0Font, VerticalMetricsFromW2ElseDW2ElseTheStandardDefault)
{
    {
        // No DW2: [880 -1000]; vx is half the CID's width from W, else DW.
        TestDocument document(Type0File("/Encoding/Identity-V/DescendantFonts[4 0 R]",
                                        "/Subtype/CIDFontType0/BaseFont/Test-Font/DW 900/W[5[500]]"));
        const auto font = LoadType0(document);
        EXPECT_TRUE(font->WritesVertically());
        ExpectVerticalMetrics(*font, {{5, -1000, 250, 880}, {6, -1000, 450, 880}}, "standard default");
    }
    {
        // W2 in both forms, through a reference; DW2 for the CIDs it leaves out.
        FixtureObjects content;
        content.objects = {
            {3, "<</Type/Font/Subtype/Type0/BaseFont/Test-Font/Encoding/Identity-V/DescendantFonts[4 0 R]>>"},
            {4, "<</Type/Font/Subtype/CIDFontType0/BaseFont/Test-Font/W[1 3 600]/DW2[900 -1100]/W2 5 0 R>>"},
            {5, "[1[-1200 310 870 -800.5 320.5 860]10 12 -700 200 780]"},
        };
        TestDocument document(WriteFixture(content));
        const auto font = LoadType0(document);
        ExpectVerticalMetrics(*font,
                              {{1, -1200, 310, 870},
                               {2, -800.5f, 320.5f, 860},
                               {3, -1100, 300, 900},
                               {10, -700, 200, 780},
                               {12, -700, 200, 780},
                               {13, -1100, 500, 900}},
                              "W2 and DW2");
    }
    // A DW2 that is not two numbers leaves the standard's; so does a W2 of another kind.
    for (const char* entries : {"/DW2[900]", "/DW2[900 -1100 5]", "/DW2[/a -1100]", "/DW2 7", "/W2 5"}) {
        TestDocument document(
            Type0File("/Encoding/Identity-V/DescendantFonts[4 0 R]",
                      std::string("/Subtype/CIDFontType0/BaseFont/Test-Font/DW 1000") + entries));
        const auto font = LoadType0(document);
        ExpectVerticalMetrics(*font, {{7, -1000, 500, 880}}, entries);
    }
}

TEST(Type0Font, WritesVerticallyByTheWritingModeOfItsEncodingCMap)
{
    struct Case
    {
        const char* encoding;
        bool vertical;
    };
    // 90ms-RKSJ-V names 90ms-RKSJ-H through usecmap and sets WMode 1 itself; UniJIS-UCS2-H is
    // horizontal. The embedded CMaps carry WMode in their dictionaries.
    const Case cases[] = {
        {"/Identity-H", false},    {"/Identity-V", true}, {"/90ms-RKSJ-V", true},
        {"/UniJIS-UCS2-H", false}, {"5 0 R", true},       {"6 0 R", false},
    };
    for (const Case& c : cases) {
        FixtureObjects content;
        content.objects = {
            {3, std::string("<</Type/Font/Subtype/Type0/BaseFont/Test-Font/Encoding ") + c.encoding +
                    "/DescendantFonts[4 0 R]>>"},
            {4, "<</Type/Font/Subtype/CIDFontType0/BaseFont/Test-Font>>"},
        };
        const std::string body = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                 "1 begincodespacerange <0000> <FFFF> endcodespacerange endcmap end end";
        content.streams = {{5, "/Type/CMap/CMapName/Own-V/WMode 1", body},
                           {6, "/Type/CMap/CMapName/Own-H/WMode 0", body}};
        TestDocument document(WriteFixture(content));
        const auto font = LoadType0(document);
        EXPECT_EQ(font->WritesVertically(), c.vertical) << c.encoding;
    }
}

TEST(Type0Font, MalformedEntriesRaiseWithTheirNames)
{
    struct Case
    {
        std::string type0;
        std::string cidFont;
        int32_t code;
        const char* message;
        bool plain; // the message alone, without the decoration of the throw site
    };
    const std::string fine = "/Subtype/CIDFontType2/BaseFont/Test-Font";
    const Case cases[] = {
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", "/BaseFont/Test-Font", 66, "Subtype", true},
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", "/Subtype(CIDFontType2)/BaseFont/Test-Font", 66,
         "Subtype", true},
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", "/Subtype/CIDFontType2", 66, "BaseFont", true},
        // A BaseFont that is there but no name is the font dictionary's error, decorated.
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", "/Subtype/CIDFontType2/BaseFont(Test-Font)", 66,
         "BaseFont", false},
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", fine + "/DW 1000.0", 66, "DW", true},
        {"/Encoding/Identity-H/DescendantFonts[4 0 R]", fine + "/CIDSystemInfo/Adobe", 66, "CIDSystemInfo",
         false},
        {"/Encoding/Identity-H", fine, 66, "DescendantFonts", false},
        {"/Encoding/Identity-H/DescendantFonts[]", fine, 66, "DescendantFonts", false},
        {"/Encoding/Identity-H/DescendantFonts[/F]", fine, 66, "DescendantFonts", false},
        {"/DescendantFonts[4 0 R]", fine, 66, "Encoding", false},
    };
    for (const Case& c : cases) {
        TestDocument document(Type0File(c.type0, c.cidFont));
        std::shared_ptr<CFont_Resource_Type0> font;
        const RaisedError error = CatchEngineError([&] { font = LoadType0(document); });
        EXPECT_EQ(error.code, c.code) << c.type0 << c.cidFont;
        if (c.plain)
            EXPECT_EQ(error.text, "Exception thrown: \n" + std::string(c.message) + "Error code: 66");
        else
            EXPECT_TRUE(error.HasLine(std::string("Message: ") + c.message)) << error.text;
    }
}

TEST(Type0Font, FontReadFromTheFileSavesAsItsReference)
{
    TestDocument document(Type0File("/Encoding/Identity-H/DescendantFonts[4 0 R]",
                                    "/Subtype/CIDFontType2/BaseFont/Test-Font/W[1 2 3]"));
    const auto font = LoadType0(document);
    std::unique_ptr<PDFObject> saved = font->Save(*document.repository);
    EXPECT_EQ(Written(saved.get()), "3 0 R");
    // Unloading keeps the descendant; loading again reads the CMap again.
    font->Unload();
    EXPECT_EQ(font->GetEncodingCMap(), nullptr);
    EXPECT_NE(font->GetDescendant(), nullptr);
    PDFObjectReference reference(3, 0);
    font->Load(reference, *document.repository);
    ASSERT_NE(font->GetEncodingCMap(), nullptr);
    EXPECT_FLOAT_EQ(font->GetCharWidth(2), 0.003f);
}

} // namespace

// ---- Fonts the program makes over a system TrueType file ----

namespace {

// Catalog, pages, one page (3) whose content (4) shows "H", "i" and the euro sign as two-byte
// codes; the page's resources are set by the test.
std::string PageFile()
{
    PdfFixture pdf("%PDF-1.7\n");
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R>>");
    pdf.Stream(4, "", "BT /F1 24 Tf 20 100 Td <0048006920AC> Tj ET");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R/ID[<0102><0304>]"));
    return pdf.Write("page.pdf");
}

// The page's resources name the font's reference F1; the file is written to the path.
void SaveWithFont(TestDocument& document, const PDFObject& fontReference, const std::filesystem::path& path)
{
    auto* page = ObjectCast<PDFObjectDictionary>(document.Object(3).get());
    ASSERT_NE(page, nullptr);
    auto fonts = std::make_unique<PDFObjectDictionary>();
    fonts->Set(CAString("F1"), fontReference);
    auto resources = std::make_unique<PDFObjectDictionary>();
    resources->Set(CAString("Font"), std::move(fonts));
    page->Set(CAString("Resources"), std::move(resources));
    document.file.MarkChanged(3);
    CDisk_File output;
    ASSERT_TRUE(output.Create(WidePath(path)));
    ASSERT_TRUE(document.file.Save(output));
}

// The font F1 of the page's resources, read by our own reader; null when there is none.
std::shared_ptr<CFont_Resource_Type0> PageFont(TestDocument& document)
{
    const auto* page = ObjectCast<PDFObjectDictionary>(document.Object(3).get());
    const auto* resources = page ? ObjectCast<PDFObjectDictionary>(page->Get("Resources")) : nullptr;
    const auto* fonts = resources ? ObjectCast<PDFObjectDictionary>(resources->Get("Font")) : nullptr;
    if (!fonts)
        return nullptr;
    return std::dynamic_pointer_cast<CFont_Resource_Type0>(
        document.repository->GetResource(fonts->Get("F1"), ERK_Font, 0));
}

PDFObjectDictionary* DictionaryAt(TestDocument& document, const PDFObject* reference)
{
    const auto* r = ObjectCast<PDFObjectReference>(reference);
    return r ? ObjectCast<PDFObjectDictionary>(document.file.LoadObjByRef(*r).get()) : nullptr;
}

} // namespace

TEST(Type0Font, MadeFontSavesWithTheGlyphsAskedAndOpensInPeers)
{
    TestDocument document(PageFile());
    CFree_Type* freeType = document.repository->GetFonts().GetFreeType();
    auto font = std::make_shared<CFont_Resource_Type0>(freeType, CAString(kDejaVu), 77);
    CFont_Resource_CIDFont* descendant = font->GetDescendant();
    ASSERT_NE(descendant, nullptr);
    EXPECT_EQ(descendant->GetFontKind(), FontKind::CIDFontType2);
    EXPECT_TRUE(font->GetEncodingCMap()->IsIdentity());

    // The face's own glyph ids and advances, to compare with.
    FT_Face face = nullptr;
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kDejaVu, 0, &face), 0);
    const uint32_t codes[] = {0x48, 0x69, 0x20AC};
    std::map<uint32_t, uint32_t> faceGlyph;
    std::map<uint32_t, int> faceWidth;
    std::map<uint32_t, std::string> faceGlyphName; // mutool names glyphs by the font's own names
    for (uint32_t code : codes) {
        faceGlyph[code] = FT_Get_Char_Index(face, code);
        char name[64] = {};
        if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, faceGlyph[code], name, sizeof name) == 0)
            faceGlyphName[code] = name;
        ASSERT_EQ(FT_Load_Glyph(face, faceGlyph[code], FT_LOAD_NO_SCALE), 0);
        faceWidth[code] = static_cast<int>(face->glyph->advance.x * 1000 / face->units_per_EM);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Before its glyph is asked, a CID has the default width; afterwards the face's.
    EXPECT_FLOAT_EQ(font->GetCharWidth(0x48), 1.0f);
    std::map<uint32_t, int> width; // ours, in thousandths
    for (uint32_t code : codes) {
        EXPECT_EQ(font->GetGlyphId(code), faceGlyph[code]) << code;
        width[code] = static_cast<int>(std::lround(font->GetCharWidth(code) * 1000.0f));
        EXPECT_NEAR(width[code], faceWidth[code], 1) << code;
    }

    std::unique_ptr<PDFObject> reference = font->Save(*document.repository);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->GetType(), EPOT_Reference);
    PDFObjectDictionary* type0 = DictionaryAt(document, reference.get());
    ASSERT_NE(type0, nullptr);
    EXPECT_EQ(Written(type0->Get("Subtype")), "/Type0");
    EXPECT_EQ(Written(type0->Get("Encoding")), "/Identity-H");
    // Its codes are the Unicode values they show, and its ToUnicode map says so to every reader.
    const auto* toUnicode = ObjectCast<PDFObjectReference>(type0->Get("ToUnicode"));
    ASSERT_NE(toUnicode, nullptr);
    auto toUnicodeStream = std::dynamic_pointer_cast<PDFObjectStream>(document.file.LoadObjByRef(*toUnicode));
    ASSERT_NE(toUnicodeStream, nullptr);
    const std::string cmap(reinterpret_cast<const char*>(toUnicodeStream->GetData()),
                           static_cast<size_t>(toUnicodeStream->GetDataLength()));
    EXPECT_NE(cmap.find("3 beginbfchar\n<0048> <0048>\n<0069> <0069>\n<20AC> <20AC>\nendbfchar"),
              std::string::npos)
        << cmap;
    const auto* descendants = ObjectCast<PDFObjectArray>(type0->Get("DescendantFonts"));
    ASSERT_NE(descendants, nullptr);
    ASSERT_EQ(descendants->Count(), 1);
    PDFObjectDictionary* cidFont = DictionaryAt(document, descendants->At(0));
    ASSERT_NE(cidFont, nullptr);
    EXPECT_EQ(Written(cidFont->Get("Subtype")), "/CIDFontType2");
    EXPECT_EQ(Written(cidFont->Get("CIDSystemInfo")), "<</Ordering(Identity)/Registry(Adobe)/Supplement 0>>");
    EXPECT_EQ(Written(cidFont->Get("W")), "[72 [" + std::to_string(width[0x48]) + "] 105 [" +
                                              std::to_string(width[0x69]) + "] 8364 [" +
                                              std::to_string(width[0x20AC]) + "]]");
    EXPECT_EQ(cidFont->Get("DW"), nullptr);
    const auto* mapReference = ObjectCast<PDFObjectReference>(cidFont->Get("CIDToGIDMap"));
    ASSERT_NE(mapReference, nullptr);
    auto map = std::dynamic_pointer_cast<PDFObjectStream>(document.file.LoadObjByRef(*mapReference));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetDataLength(), 2 * 0x20AD);
    const uint8_t* data = map->GetData();
    EXPECT_EQ(data[2 * 0x20AC] << 8 | data[2 * 0x20AC + 1], static_cast<int>(faceGlyph[0x20AC]));
    EXPECT_EQ(data[2 * 0x48] << 8 | data[2 * 0x48 + 1], static_cast<int>(faceGlyph[0x48]));
    EXPECT_EQ(data[2 * 0x47] << 8 | data[2 * 0x47 + 1], 0);
    // Saved once, the font is the file's: saving again hands over the same reference.
    EXPECT_EQ(Written(font->Save(*document.repository).get()), Written(reference.get()));

    ScratchFolder scratch("type0-made");
    const std::filesystem::path saved = scratch / "saved.pdf";
    SaveWithFont(document, *reference, saved);

    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    const std::vector<ListedFont> listed = PdfFonts(saved.string());
    ASSERT_EQ(listed.size(), 1u);
    // Named as a subset: six capitals and "+" before the font's name, in the font, its
    // descendant and its descriptor alike.
    const std::string name = listed[0].name;
    EXPECT_TRUE(listed[0].subset) << name;
    ASSERT_EQ(name.size(), 7 + font->GetBaseFont().Str().size()) << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        << name;
    EXPECT_EQ(name.substr(6), "+" + font->GetBaseFont().Str());
    EXPECT_EQ(Written(cidFont->Get("BaseFont")), "/" + name);
    const PDFObjectDictionary* descriptor = DictionaryAt(document, cidFont->Get("FontDescriptor"));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(Written(descriptor->Get("FontName")).substr(0, 8), "/" + name.substr(0, 7));
    EXPECT_EQ(listed[0].type, "CID TrueType");
    EXPECT_EQ(listed[0].encoding, "Identity-H");
    EXPECT_TRUE(listed[0].embedded);
    EXPECT_TRUE(listed[0].unicode);
    const ProcessResult text = RunProcess({"pdftotext", saved.string(), "-"});
    EXPECT_NE(text.output.find("Hi\xE2\x82\xAC"), std::string::npos) << text.output;
    // The program holds the three glyphs asked (and glyph 0): a small part of the file.
    EXPECT_LT(std::filesystem::file_size(saved), std::filesystem::file_size(kDejaVu) / 20);
    // mutool draws each code with the glyph and advance the font gave.
    const std::vector<TracedGlyph> traced = TraceGlyphs(saved.string(), 1);
    ASSERT_EQ(traced.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const bool byName =
            !traced[i].glyph.empty() && !std::isdigit(static_cast<unsigned char>(traced[i].glyph[0]));
        EXPECT_EQ(traced[i].glyph, byName ? faceGlyphName[codes[i]] : std::to_string(faceGlyph[codes[i]]))
            << i;
        // mutool gives the program's own advance; the written W holds it in whole thousandths.
        EXPECT_NEAR(traced[i].advance, width[codes[i]] / 1000.0, 1e-3) << i;
    }

    // Read back by our own reader, the font gives the same widths and glyphs.
    TestDocument reread(saved.string());
    const std::shared_ptr<CFont_Resource_Type0> again = PageFont(reread);
    ASSERT_NE(again, nullptr);
    for (uint32_t code : codes) {
        EXPECT_FLOAT_EQ(again->GetCharWidth(code), font->GetCharWidth(code)) << code;
        EXPECT_EQ(again->GetGlyphId(code), faceGlyph[code]) << code;
        EXPECT_EQ(again->GetUnicode(code), code) << code;
    }
    EXPECT_TRUE(again->GetDescriptorFlag());
}

// A made font saved once and then asked for a glyph it did not hold is written again under its
// own number at the next save: what names it (DR, appearances written before) finds a program,
// widths and ToUnicode that hold the new glyph too, and peers read and draw all of the text.
// Saved again with nothing new, it is not written again.
TEST(Type0Font, GlyphsAskedAfterASaveAreWrittenAtTheNextSave)
{
    TestDocument document(PageFile());
    auto font = std::make_shared<CFont_Resource_Type0>(document.repository->GetFonts().GetFreeType(),
                                                       CAString(kDejaVu), 79);
    for (const uint32_t code : {0x48u, 0x69u})
        EXPECT_NE(font->GetGlyphId(code), 0u);
    const std::unique_ptr<PDFObject> first = font->Save(*document.repository);
    ASSERT_NE(first, nullptr);
    const PDFObjectDictionary* before = DictionaryAt(document, first.get());
    ASSERT_NE(before, nullptr);
    const std::string toUnicodeBefore = Written(before->Get("ToUnicode"));
    EXPECT_EQ(Written(font->Save(*document.repository).get()), Written(first.get()));
    EXPECT_EQ(Written(DictionaryAt(document, first.get())->Get("ToUnicode")), toUnicodeBefore);

    const uint32_t euro = font->GetGlyphId(0x20AC);
    ASSERT_NE(euro, 0u);
    const std::unique_ptr<PDFObject> second = font->Save(*document.repository);
    EXPECT_EQ(Written(second.get()), Written(first.get()));
    EXPECT_NE(Written(DictionaryAt(document, second.get())->Get("ToUnicode")), toUnicodeBefore);

    ScratchFolder scratch("type0-made-again");
    const std::filesystem::path saved = scratch / "saved.pdf";
    SaveWithFont(document, *second, saved);
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    const std::vector<ListedFont> listed = PdfFonts(saved.string());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].embedded && listed[0].subset && listed[0].unicode) << listed[0].name;
    const ProcessResult text = RunProcess({"pdftotext", saved.string(), "-"});
    EXPECT_NE(text.output.find("Hi\xE2\x82\xAC"), std::string::npos) << text.output;

    // The embedded program holds the euro's outline, and W its width.
    TestDocument reread(saved.string());
    const std::shared_ptr<CFont_Resource_Type0> again = PageFont(reread);
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->GetCharWidth(0x20AC), font->GetCharWidth(0x20AC));
    ASSERT_EQ(again->GetGlyphId(0x20AC), euro);
    ASSERT_NE(again->GetDescendant(), nullptr);
    ASSERT_NE(again->GetDescendant()->GetDescriptor(), nullptr);
    FT_Face face = again->GetDescendant()->GetDescriptor()->GetFace();
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(FT_Load_Glyph(face, euro, FT_LOAD_NO_SCALE), 0);
    EXPECT_GT(face->glyph->outline.n_contours, 0);
}

TEST(Type0Font, MadeFontSavedBeforeAnyGlyphHasIdentityMap)
{
    TestDocument document(PageFile());
    auto font = std::make_shared<CFont_Resource_Type0>(document.repository->GetFonts().GetFreeType(),
                                                       CAString(kDejaVu), 78);
    std::unique_ptr<PDFObject> reference = font->Save(*document.repository);
    PDFObjectDictionary* type0 = DictionaryAt(document, reference.get());
    ASSERT_NE(type0, nullptr);
    const auto* descendants = ObjectCast<PDFObjectArray>(type0->Get("DescendantFonts"));
    ASSERT_NE(descendants, nullptr);
    PDFObjectDictionary* cidFont = DictionaryAt(document, descendants->At(0));
    ASSERT_NE(cidFont, nullptr);
    EXPECT_EQ(Written(cidFont->Get("CIDToGIDMap")), "/Identity");
    EXPECT_EQ(Written(cidFont->Get("W")), "[]");

    ScratchFolder scratch("type0-made-empty");
    const std::filesystem::path saved = scratch / "saved.pdf";
    SaveWithFont(document, *reference, saved);
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
}

TEST(Type0Font, SystemFontFileAskedByPathIsAnIdentityHComposite)
{
    TestDocument document(PageFile());
    PDFObjectName path(kDejaVu);
    auto font =
        std::dynamic_pointer_cast<CFont_Resource_Type0>(document.repository->GetResource(&path, ERK_Font, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontKind(), FontKind::Type0);
    EXPECT_EQ(font->GetBaseFont(),
              FontNameFromFile(CAString(kDejaVu), document.repository->GetFonts().GetFreeType()));
    EXPECT_EQ(font->GetDescriptor(), nullptr); // the descendant holds it
    ASSERT_NE(font->GetDescendant(), nullptr);
    EXPECT_NE(font->GetDescendant()->GetDescriptor(), nullptr);
    EXPECT_TRUE(font->GetEncodingCMap()->IsIdentity());
    // No ToUnicode: a character's code is its Unicode value.
    EXPECT_EQ(font->GetCodeForUnicode(0x20AC), 0x20ACu);
    EXPECT_EQ(font->GetUnicode(0x20AC), 0x20ACu);
    EXPECT_TRUE(font->GetDescriptorFlag());
    EXPECT_GT(font->GetBBoxHeight(), 0.0f);
}

// A Chinese, Japanese or Korean font without its program takes the installed font of its
// language, each CID reaching its glyph through its Unicode value: by the collection's own CMap,
// or, for a font known by its name alone, by the composite font's ToUnicode.
TEST(Type0Font, NonEmbeddedCjkFontsTakeAnInstalledFontOfTheirLanguage)
{
    struct Case
    {
        const char* name;
        std::string encoding;
        std::string cidFont;
        uint32_t code;
        uint32_t unicode; // 0: no stand-in of the language
        // A font of no such language stands in by the name (here the standard font it matches,
        // which lacks the character).
        bool byName = false;
    };
    const std::string descriptor = "/FontDescriptor 5 0 R";
    const Case cases[] = {
        {"Japan1 by its ordering", "/Encoding/UniJIS-UCS2-H",
         "/Subtype/CIDFontType0/BaseFont/Ryumin-Light/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)"
         "/Supplement 2>>" +
             descriptor,
         0x65E5, 0x65E5},
        {"GB1 by its ordering, by reference", "/Encoding/UniGB-UCS2-H",
         "/Subtype/CIDFontType2/BaseFont/Unknown-Song/CIDSystemInfo 7 0 R" + descriptor, 0x56FD, 0x56FD},
        {"Korea1 through a two-byte code", "/Encoding/KSCms-UHC-H",
         "/Subtype/CIDFontType0/BaseFont/HYSMyeongJo-Medium/CIDSystemInfo<</Registry(Adobe)/Ordering(Korea1)"
         "/Supplement 1>>" +
             descriptor,
         0xB0A1, 0xAC00},
        {"Identity, known by its name: through ToUnicode", "/Encoding/Identity-H/ToUnicode 6 0 R",
         "/Subtype/CIDFontType2/BaseFont/MS-Mincho/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
         "/Supplement 0>>" +
             descriptor,
         1, 0x65E5},
        {"Identity with another name: the font of its name stands in", "/Encoding/Identity-H/ToUnicode 6 0 R",
         "/Subtype/CIDFontType2/BaseFont/Test-Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
         "/Supplement 0>>" +
             descriptor,
         1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureObjects content;
        content.objects = {
            {3, "<</Type/Font/Subtype/Type0/BaseFont/Test-Font" + c.encoding + "/DescendantFonts[4 0 R]>>"},
            {4, "<</Type/Font" + c.cidFont + ">>"},
            {5, "<</Type/FontDescriptor/FontName/Test-Font/Flags 4/FontBBox[0 -120 1000 880]/ItalicAngle 0"
                "/Ascent 880/Descent -120/CapHeight 700/StemV 80>>"},
            {7, "<</Registry(Adobe)/Ordering(GB1)/Supplement 4>>"},
        };
        content.streams = {
            {6, "",
             "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
             "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0001> <65E5> "
             "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"}};
        TestDocument document(WriteFixture(content));
        const auto font = LoadType0(document);
        ASSERT_TRUE(font->IsLoaded());
        CFont_Resource_CIDFont* descendant = font->GetDescendant();
        ASSERT_NE(descendant, nullptr);
        EXPECT_EQ(descendant->IsStandIn(), c.unicode != 0 || c.byName);
        if (c.byName) {
            // No glyph for the character: nothing drawn, no other glyph in its place.
            EXPECT_EQ(font->GetGlyphId(c.code), 0u);
            continue;
        }
        if (c.unicode == 0)
            continue;
        FT_Face face = descendant->GetDescriptor()->GetFace();
        ASSERT_NE(face, nullptr);
        const FT_UInt glyph = FT_Get_Char_Index(face, c.unicode);
        EXPECT_NE(glyph, 0u);
        EXPECT_EQ(font->GetGlyphId(c.code), glyph);
        EXPECT_NE(font->GetGlyph(nullptr, glyph), nullptr);
    }
}

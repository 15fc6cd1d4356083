/*
 * Checks the path from a font's name or dictionary to its class, metrics, encoding and written
 * form. The standard font tests work from names alone, through a face index shared by matching,
 * descriptors and program data: 0 to 11 are three families of four styles, 12 and 13 the two
 * symbol faces. The factory and simple font tests first fill a PdfBuilder with numbered objects,
 * then make a FontDocument from it and ask for fonts by object number. Each test makes its own
 * repository or document, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "engine/content/Path.h"
#include "engine/fonts/CMap.h"
#include "engine/fonts/Encoding.h"
#include "engine/fonts/Font_Descriptor.h"
#include "engine/fonts/Font_Factory.h"
#include "engine/fonts/Font_Resource.h"
#include "engine/fonts/Font_Resource_TrueType.h"
#include "engine/fonts/Font_Resource_Type1.h"
#include "engine/fonts/Standard_Fonts.h"
#include "engine/objects/Disk_File.h"
#include "engine/objects/PDF_File.h"
#include "tests/engine/fonts/FontFixtures.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"

namespace Zelk {
namespace {

using ZelkTest::AddFontPage;
using ZelkTest::CatchEngineError;
using ZelkTest::FontDocument;
using ZelkTest::PdfBuilder;

// Gives -1 for an object of another type. The ranges checked here start at 0 or above, so a wrong
// type cannot pass for a real FirstChar of 0.
int64_t IntegerOf(const PDFObject* object)
{
    const auto* integer = ObjectCast<PDFObjectInt>(object);
    return integer ? integer->GetInteger() : -1;
}

// The font of the object number built from a copy of its dictionary, so that it is not the
// document's own, then saved: the dictionary it adds to the file.
std::shared_ptr<PDFObjectDictionary> SaveAsNewFont(FontDocument& document, uint32_t number)
{
    // Cloning gives a dictionary that is handed over directly and not through its reference, so
    // the resource made from it has no object number in the file.
    std::unique_ptr<PDFObject> copy = document.File().LoadObjByRef(number, 0)->Clone();
    std::shared_ptr<Resource> font = document.Resources().GetResource(copy.get(), ERK_Font, 0);
    // A font that already has a reference belongs to the document, and saving it would not test
    // the writing of a new one. The null result stops the caller at its ASSERT_NE.
    if (!font || font->GetReference())
        return nullptr;
    std::unique_ptr<PDFObject> saved = font->Save(document.Resources());
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    if (!reference)
        return nullptr;
    // The reference that Save returned is loaded back from the file, so callers examine the stored
    // dictionary and not the font's own fields.
    return std::dynamic_pointer_cast<PDFObjectDictionary>(document.File().LoadObjByRef(*reference));
}

// ---- Standard font names ----

TEST(StandardFonts, NamesMatchByTheirKey)
{
    struct Case
    {
        const char* name;
        // For the text faces this is family * 4, plus 2 for bold, plus 1 for italic.
        // "Arial,BoldItalic" is in family 1, so 4 + 2 + 1 = 7.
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
        // The index and the listed flag are separate answers: an unlisted name still gets a face.
        // "Verdana-Bold" is no alias, yet its style gives 0 + 2 = 2, while "Times-Bold" reaches
        // the same index as a listed name.
        EXPECT_EQ(MatchStandardFont(c.name), c.index);
        EXPECT_EQ(IsStandardFontName(c.name), c.listed);
    }
    // "New", "PS", "MT" and the hyphen are all gone from the key, while the style words stay. This
    // key is not an alias either, which is why the same name is expected above as 3 and unlisted.
    EXPECT_EQ(MakeStandardFontKey("TimesNewRomanPS-BoldItalicMT").key.Str(), "TimesRomanBoldItalic");
    EXPECT_EQ(MakeStandardFontKey("Arial,Bold").key.Str(), "ArialBold");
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
        // An assertion that ends the test, because the lines below read through the face pointer.
        ASSERT_NE(descriptor->GetFace(), nullptr);
        // Indices 0 to 11 share a family in groups of four, so 7 / 4 = 1 gives "Nimbus Sans". The
        // symbol faces have one program each: 12 - 9 = 3 and 13 - 9 = 4 pick the last two names.
        EXPECT_STREQ(descriptor->GetFace()->family_name, families[index < 12 ? index / 4 : index - 9]);
        // Within a group of four the order is regular, italic, bold, bold italic. Index 7 leaves
        // 3, which is both bold and italic; index 5 leaves 1, italic only. The symbol faces count
        // as neither.
        const bool bold = index < 12 && (index % 4) >= 2;
        const bool italic = index < 12 && (index % 2) == 1;
        EXPECT_EQ((descriptor->GetFace()->style_flags & FT_STYLE_FLAG_BOLD) != 0, bold);
        EXPECT_EQ((descriptor->GetFace()->style_flags & FT_STYLE_FLAG_ITALIC) != 0, italic);
        // A built-in program is not the font's own: it is never embedded.
        EXPECT_FALSE(descriptor->OwnsProgram());
    }
    // One program in memory, shared by every font of that face.
    EXPECT_EQ(StandardFontProgram(4).get(), StandardFontProgram(4).get());
    // 13 is the last face, so 14 is the first index past the end and gives null.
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
        // The program's own encoding: alpha, whose Unicode value the encoding cannot name.
        {"Symbol", 'a', 631, 'a'},
        {"ZapfDingbats", ' ', 278, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
        std::shared_ptr<CFont_Resource_Type1> font =
            CreateStandardFontResource(0, repository, &freeType, c.name);
        EXPECT_EQ(font->GetFontKind(), FontKind::StandardType1);
        // The font keeps the name it was asked for: "Arial,Bold" stays as it is, although its
        // metrics come from the matched standard face.
        EXPECT_EQ(font->GetBaseFont().Str(), c.name);
        EXPECT_FLOAT_EQ(font->GetCharWidth(c.code), c.width / 1000.0f);
        // Glyph 0 is the missing-glyph shape in a font program, so a nonzero id means that the
        // code reached a real glyph.
        EXPECT_NE(font->GetGlyphId(c.code), 0u);
        EXPECT_EQ(font->GetUnicode(c.code), c.unicode);
        EXPECT_FALSE(font->GetDescriptorFlag());
    }
    // Ids count down from the repository's counter; a given id is kept.
    const int32_t next = repository.NextFontId();
    // An id of 0 asks for a fresh one. NextFontId above has already used up one value, so the font
    // made here gets the value just below it.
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
    // The last three rows fall back to Type1: no /Subtype, a subtype that is not a simple font's,
    // and "(TrueType)", which is a string and not a name.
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
    // Starts again at 10 so that the second pass meets the objects in the order in which the first
    // pass numbered them.
    number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        PDFObjectReference reference(static_cast<uint32_t>(number++), 0);
        std::shared_ptr<FontResource> font = CreateFontResource(
            document.Resources(), document.Resources().GetFonts().GetFreeType(), reference);
        ASSERT_NE(font, nullptr);
        // The factory only chooses and makes the object; reading the font's data is a later step.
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
    // A followed reference would give code 35 a width of 0.999. The 0 expected below shows that
    // the entry is not resolved, and that it does not fall back to MissingWidth either.
    pdf.SetObject(13, "999");
    FontDocument document(pdf);
    auto font = document.FontAs<CFont_Resource_Simple>(10);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetFirstChar(), 32);
    EXPECT_EQ(font->GetLastChar(), 36);
    // An entry's place is the code less FirstChar: 33 - 32 = 1 picks 250.5, which is 0.2505 em.
    // Codes 0 and 0xFFFFFFFF check that neither the subtraction nor a signed conversion brings a
    // code outside the range back into it.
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
    // The range 65 to 70 promises six widths but the array holds two, so codes 67 to 70 are in
    // range with no entry.
    pdf.SetObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 65 /LastChar 70 "
                      "/Widths [500 510] /FontDescriptor 12 0 R >>");
    // LastChar far beyond any one-byte code: nothing is sized by it.
    pdf.SetObject(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 0 /LastChar 2147483647 "
                      "/Widths [1 2 3] >>");
    pdf.SetObject(12, "<< /Type /FontDescriptor /FontName /Courier /MissingWidth 250 >>");
    FontDocument document(pdf);

    auto font = document.FontAs<CFont_Resource_Simple>(10);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetCharWidth(65), 0.5f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(66), 0.51f);
    // Inside the range but past the array: the missing width.
    EXPECT_FLOAT_EQ(font->GetCharWidth(67), 0.25f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(70), 0.25f);

    auto huge = document.FontAs<CFont_Resource_Simple>(11);
    ASSERT_NE(huge, nullptr);
    // The size follows the array. Worked out from the range it would be 2147483647 - 0 + 1, which
    // does not fit a signed 32-bit integer.
    EXPECT_EQ(huge->GetWidths()->size(), 3u);
    EXPECT_FLOAT_EQ(huge->GetCharWidth(2), 0.003f);
    EXPECT_FLOAT_EQ(huge->GetCharWidth(3), 0.0f); // no descriptor: no missing width
    EXPECT_FLOAT_EQ(huge->GetCharWidth(100000), 0.0f);

    // Written as a new font, the range holds only one-byte codes and every entry has a value.
    const std::vector<std::tuple<uint32_t, int, int, std::vector<float>>> saves = {
        {10u, 65, 70, {500, 510, 250, 250, 250, 250}},
        {11u, 0, 255, {1, 2, 3, 0, 0}},
    };
    // The values are back in thousandths of an em. Object 10 gets its four absent entries from
    // MissingWidth 250; object 11 has LastChar cut to 255 and, with no descriptor, zeros after its
    // three widths.
    for (const auto& [number, first, last, entries] : saves) {
        SCOPED_TRACE(number);
        std::shared_ptr<PDFObjectDictionary> saved = SaveAsNewFont(document, number);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(IntegerOf(saved->Get("FirstChar")), first);
        EXPECT_EQ(IntegerOf(saved->Get("LastChar")), last);
        const auto* widths = ObjectCast<PDFObjectArray>(saved->Get("Widths"));
        ASSERT_NE(widths, nullptr);
        // Ends this test on a wrong count, so the loop below cannot index past the array. It also
        // covers the 256 entries of object 11, of which only the first five are compared by value.
        ASSERT_EQ(widths->Count(), last - first + 1);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_FLOAT_EQ(ObjectCast<PDFObjectReal>(widths->At(static_cast<int32_t>(i)))->GetReal(),
                            entries[i]);
    }
}

} // namespace
} // namespace Zelk

/*
 * Checks how a font descriptor is read from a PDF dictionary, made from a font file or from
 * memory, and saved back into a document. Most tests write a small PDF with PdfBuilder, open it
 * through OpenPdf, build a CFont_Descriptor on one of its dictionaries and compare the values, the
 * FreeType face and the two flags for the font program. The saving tests gather the objects that
 * Save adds to the open file, and one of them builds a second PDF from these for qpdf, pdffonts
 * and the reader itself. The last test runs over corpus files and takes qpdf and pdffonts as the
 * measure. A CFree_Type must outlive the descriptors that use it, so each test declares it before
 * them.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/fonts/resources/FontFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfFontsListing.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using ZelkTest::AddFontPage;
using ZelkTest::CatchEngineError;
using ZelkTest::ListedFont;
using ZelkTest::PdfFonts;
using ZelkTest::PdfBuilder;
using ZelkTest::ReadFile;
using ZelkTest::ScratchFolder;
using ZelkTest::WidePath;
using ZelkTest::WriteFile;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A PDF file written to a scratch folder and opened by the reader.
class OpenPdf
{
public:
    explicit OpenPdf(const PdfBuilder& pdf) : m_path(m_scratch / "fixture.pdf")
    {
        // The file must be on disk before Load, which takes a path and not bytes.
        WriteFile(m_path, pdf.Build("/Root 1 0 R"));
        m_file.Load(WidePath(m_path));
    }
    // Opens a file that already exists; m_path stays empty and the scratch folder is unused.
    explicit OpenPdf(const std::filesystem::path& path) { m_file.Load(WidePath(path)); }

    CPDF_File& File() { return m_file; }
    // The dictionary of object number, kept alive by the file's cache.
    const PDFObjectDictionary& Dictionary(uint32_t number)
    {
        // Generation 0 is asked for, which fits the objects PdfBuilder writes here and the file
        // read back after saving.
        std::shared_ptr<PDFObject> object = m_file.LoadObjByRef(number, 0);
        // The caller gets a plain reference, so the shared pointer is stored to keep the object
        // alive as long as this OpenPdf.
        m_kept.push_back(object);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        // An exception and not an ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        if (!dictionary)
            throw std::runtime_error("object " + std::to_string(number) + " is no dictionary");
        return *dictionary;
    }

private:
    // Must stay ahead of m_path, which is built from it. Members are destroyed in reverse order,
    // so the folder also outlasts the reader that has a file in it open.
    ScratchFolder m_scratch{"descriptor"};
    std::filesystem::path m_path;
    CPDF_File m_file{nullptr};
    // Declared after m_file, so the held objects are released before the file goes.
    std::vector<std::shared_ptr<PDFObject>> m_kept;
};

// Returns the bytes as zlib data for a stream with /Filter /FlateDecode. A failed compression is
// recorded by EXPECT_TRUE and the test goes on with what there is.
std::string FlateStream(std::string_view bytes)
{
    std::string compressed;
    EXPECT_TRUE(FlateEncodeBytes(AsBytes(bytes), compressed));
    return compressed;
}

TEST(FontDescriptor, ValuesOfADictionary)
{
    PdfBuilder pdf;
    // Takes objects 1 to 4, so the tests number their own from 5 up. The font named here plays no
    // part in the descriptor.
    AddFontPage(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // #20 is the PDF escape for a space in a name, so the font name is "Nimbus Sans". It is a
    // separate object to show that a reference is followed.
    pdf.SetObject(5, "/Nimbus#20Sans");
    // The corners are given in the wrong order on purpose: 100 is right of -50 and 200 is above
    // -20.5. The box must come out as -50, -20.5, 100, 200.
    pdf.SetObject(6, "[100 200 -50 -20.5]");
    // The family is a hex string that spells Nimbus. Flags 262178 is 262144 + 32 + 2, without the
    // 4 that marks a symbolic font, so IsSymbolic must be false.
    pdf.SetObject(10,
                  "<< /Type /FontDescriptor /FontName 5 0 R /FontFamily <4e696d627573> /FontStretch "
                  "/SemiExpanded /FontWeight 950 /Flags 262178 /FontBBox 6 0 R /ItalicAngle -12.5 "
                  "/Ascent 718 /Descent -207 /Leading 33 /CapHeight 718.5 /XHeight 523 /StemV 88 /StemH 76 "
                  "/AvgWidth 441 /MaxWidth 1000 /MissingWidth 278 /CharSet (/A/B/germandbls) >>");
    OpenPdf open(pdf);
    CFree_Type freeType;
    CFont_Descriptor descriptor(open.Dictionary(10), open.File(), &freeType);

    EXPECT_EQ(descriptor.GetFontFamily().Str(), "Nimbus");
    // Stretches count from 0 for UltraCondensed, which makes SemiExpanded 5.
    EXPECT_EQ(descriptor.GetFontStretch(), 5);
    // 950 is cut down to the full hundred, not rounded up to 1000.
    EXPECT_EQ(descriptor.GetFontWeight(), 900);
    EXPECT_EQ(descriptor.GetFlags(), 262178);
    EXPECT_FALSE(descriptor.IsSymbolic());
    const Rectangle& box = descriptor.GetFontBBox();
    EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}),
              std::vector<float>({-50, -20.5f, 100, 200}));
    const std::vector<float> metrics = {
        descriptor.GetItalicAngle(), descriptor.GetAscent(),      descriptor.GetDescent(),
        descriptor.GetLeading(),     descriptor.GetCapHeight(),   descriptor.GetXHeight(),
        descriptor.GetStemV(),       descriptor.GetStemH(),       descriptor.GetAvgWidth(),
        descriptor.GetMaxWidth(),    descriptor.GetMissingWidth()};
    EXPECT_EQ(metrics, std::vector<float>({-12.5f, 718, -207, 33, 718.5f, 523, 88, 76, 441, 1000, 278}));
    ASSERT_NE(descriptor.GetCharSet(), nullptr);
    std::vector<std::string> names;
    for (const CAString& name : descriptor.GetCharSet()->GetNames())
        names.push_back(name.Str());
    EXPECT_EQ(names, std::vector<std::string>({"A", "B", "germandbls"}));
    // The BBox getters return parts of an em, the box divided by 1000: the top is 200 / 1000, the
    // height (200 + 20.5) / 1000 and the width (100 + 50) / 1000.
    EXPECT_FLOAT_EQ(descriptor.GetBBoxTop(), 0.2f);
    EXPECT_FLOAT_EQ(descriptor.GetBBoxBottom(), -0.0205f);
    EXPECT_FLOAT_EQ(descriptor.GetBBoxHeight(), 0.2205f);
    EXPECT_FLOAT_EQ(descriptor.GetBBoxWidth(), 0.15f);

    // Nothing embedded: the installed font of that name draws, under the face's own name.
    ASSERT_NE(descriptor.GetFace(), nullptr);
    EXPECT_STREQ(descriptor.GetFace()->family_name, "Nimbus Sans");
    // The dictionary says "Nimbus Sans" with a space; the name without it shows that the
    // substitute's name has replaced the one read.
    EXPECT_EQ(descriptor.GetFontName().Str(), "NimbusSans");
    EXPECT_FALSE(descriptor.OwnsProgram());
    EXPECT_FALSE(descriptor.IsProgramInDocument());
    // Sized so that one em is 1000 outline units.
    EXPECT_EQ(descriptor.GetFace()->size->metrics.x_ppem, 16);
    // FreeType counts in 1/64 pixel, so an em of 1000 units is 1000 / 64 = 15.625 pixels, which is
    // the 16 above after rounding. The exact size has to be checked on the scale, a 16.16
    // fixed-point factor from font units.
    EXPECT_EQ(descriptor.GetFace()->size->metrics.x_scale,
              FT_DivFix(1000, descriptor.GetFace()->units_per_EM));
}

TEST(FontDescriptor, WeightsStretchesAndDefaults)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // What is below a full hundred is dropped towards zero: 550.9 gives 500, 99 gives 0 and -250
    // gives -200. 1000 gives 0 and not 900, so it is no clamping to the highest weight.
    const std::vector<std::pair<std::string, int>> weights = {
        {"400", 400}, {"950", 900}, {"1000", 0}, {"550", 500}, {"550.9", 500}, {"99", 0}, {"-250", -200}};
    // In the order of the values: the index of a name is the number GetFontStretch must return, 0
    // to 8.
    const char* const stretches[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                     "SemiCondensed",  "Normal",         "SemiExpanded",
                                     "Expanded",       "ExtraExpanded",  "UltraExpanded"};
    // Objects are numbered in one run: the seven weights get 10 to 16, the nine stretches 17 to 25
    // and the empty dictionary 26. The checks below walk the same run, so the order of the loops
    // must match.
    int number = 10;
    for (const auto& [weight, expected] : weights)
        pdf.SetObject(number++, "<< /FontWeight " + weight + " >>");
    for (const char* stretch : stretches)
        pdf.SetObject(number++, std::string("<< /FontStretch /") + stretch + " >>");
    pdf.SetObject(number, "<< >>");
    OpenPdf open(pdf);
    CFree_Type freeType;

    // Back to the first weight; after both loops number stands at 26 again, the empty dictionary.
    number = 10;
    for (const auto& [weight, expected] : weights)
        EXPECT_EQ(CFont_Descriptor(open.Dictionary(number++), open.File(), &freeType).GetFontWeight(),
                  expected)
            << weight;
    for (int value = 0; value < 9; ++value)
        EXPECT_EQ(CFont_Descriptor(open.Dictionary(number++), open.File(), &freeType).GetFontStretch(),
                  value);

    // Without entries the weight is 400 and the stretch 4, which is Normal; the other values
    // checked are zero, empty or null.
    CFont_Descriptor empty(open.Dictionary(number), open.File(), &freeType);
    EXPECT_EQ(empty.GetFontWeight(), 400);
    EXPECT_EQ(empty.GetFontStretch(), 4);
    EXPECT_EQ(empty.GetFlags(), 0);
    EXPECT_TRUE(empty.GetFontName().IsEmpty());
    EXPECT_EQ(empty.GetFace(), nullptr); // no name to look for
    EXPECT_EQ(empty.GetCharSet(), nullptr);
    EXPECT_EQ(empty.GetBBoxTop(), 0.0f);
}

TEST(FontDescriptor, EntriesOfTheWrongKind)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // A string, used where a name and where a rectangle is expected, to show that the kind is
    // checked after the reference is followed.
    pdf.SetObject(5, "(Arial)");
    // A dictionary without stream data, for a font file reference that leads to no stream.
    pdf.SetObject(6, "<< /Not /AStream >>");
    struct Case
    {
        std::string entries;
        int32_t code;
        std::string message;
    };
    // Code 65 comes with the entry's key for a value of the wrong kind, and also for a stretch
    // name that is not known. A whole number written as a real, 32.0, is refused for Flags too. A
    // rectangle of three numbers gives 56, and a font file reference to something other than a
    // stream gives 19.
    std::vector<Case> cases = {
        {"/FontName (Arial)", 65, "FontName"},
        {"/FontName 5 0 R", 65, "FontName"},
        {"/FontName 99 0 R", 65, "FontName"}, // no such object
        {"/FontFamily /Name", 65, "FontFamily"},
        {"/FontStretch (Condensed)", 65, "FontStretch"},
        {"/FontStretch /Squashed", 65, "Wrong FontStretch type"},
        {"/FontWeight /Bold", 65, "FontWeight"},
        {"/Flags 32.0", 65, "Flags"},
        {"/FontBBox 5 0 R", 65, "FontBBox"},
        {"/FontBBox [0 0 1]", 56, "EEC_Wrong_Rectangle_Format Array.Count() != 4"},
        {"/FontFile2 << /Length 0 >>", 65, "FontFile"},
        {"/FontFile 6 0 R", 19, "Reference"},
        {"/CharSet /A", 65, "CharSet"},
    };
    // A boolean stands for the wrong kind in each entry that takes a number; the message must be
    // the bare key.
    for (const char* key : {"ItalicAngle", "Ascent", "Descent", "Leading", "CapHeight", "XHeight", "StemV",
                            "StemH", "AvgWidth", "MaxWidth", "MissingWidth"})
        cases.push_back({std::string("/") + key + " true", 65, key});
    // The 24 cases take objects 10 to 33, so 99 stays free for the case that refers to no object.
    for (size_t i = 0; i < cases.size(); ++i)
        pdf.SetObject(static_cast<int>(10 + i), "<< " + cases[i].entries + " >>");
    OpenPdf open(pdf);
    CFree_Type freeType;

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].entries);
        // The descriptor is a temporary because only its constructor matters: it must raise the
        // error while reading the dictionary.
        const auto error = CatchEngineError([&] {
            CFont_Descriptor(open.Dictionary(static_cast<uint32_t>(10 + i)), open.File(), &freeType);
        });
        EXPECT_EQ(error.code, cases[i].code);
        // Decorated messages have their line; the rectangle's plain one runs into the code.
        EXPECT_TRUE(error.HasLine("Message: " + cases[i].message) ||
                    error.text.find("\n" + cases[i].message + "Error code: ") != std::string::npos)
            << error.text;
        // The function is checked for code 65 only, where the constructor itself is named as the
        // place of the error.
        if (cases[i].code == 65) {
            EXPECT_TRUE(error.HasLine("In function: Zelk::CFont_Descriptor::CFont_Descriptor")) << error.text;
        }
    }
}

TEST(FontDescriptor, EmbeddedProgramsAndTheirFallbacks)
{
    const std::string dejaVu = ReadFile(kDejaVuSans);
    PdfBuilder pdf;
    AddFontPage(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Length1 is the size of the font program before compression.
    pdf.SetStream(5, "/Filter /FlateDecode /Length1 " + std::to_string(dejaVu.size()), FlateStream(dejaVu));
    // The length 8 has to be given, since the data contains zero bytes and a string made from a
    // plain literal would end at the first one.
    pdf.SetStream(6, "/Filter /FlateDecode", std::string("x\x9c\x03\x00\x00\x00\x00\x01", 8)); // nothing
    // Decodes without trouble, as it has no filter, but FreeType cannot open it.
    pdf.SetStream(7, "", "this is no font program at all");
    // Claims a filter that its data does not fit, so it already fails at decoding.
    pdf.SetStream(8, "/Filter /FlateDecode", "not zlib data");
    struct Case
    {
        std::string entries;
        const char* family; // of the face, null for none
        // True only when the face comes from the embedded stream, not from an installed font.
        bool ownsProgram;
        // True when the stream yields bytes, even if they are no font: object 7 gives true here
        // while ownsProgram is false, and the empty object 6 gives false for both.
        bool programInDocument;
        // The dictionary's name stays when the embedded program opens or when no font is found at
        // all, subset prefix included. With an installed font it becomes family, comma and style,
        // as in "NimbusSans,Bold".
        const char* fontName;
    };
    const Case cases[] = {
        {"/FontName /ABCDEF+Whatever /FontFile2 5 0 R", "DejaVu Sans", true, true, "ABCDEF+Whatever"},
        // The first present of FontFile, FontFile2 and FontFile3 counts.
        {"/FontName /X /FontFile3 6 0 R /FontFile2 5 0 R", "DejaVu Sans", true, true, "X"},
        // Empty, unreadable or undecodable programs: the installed font of the name, or none.
        {"/FontName /ABCDEF+NimbusSans-Bold /FontFile 6 0 R", "Nimbus Sans", false, false, "NimbusSans,Bold"},
        {"/FontName /NimbusRoman-Italic /FontFile2 7 0 R", "Nimbus Roman", false, true, "NimbusRoman,Italic"},
        {"/FontName /ABCDEF+NoSuchFontAnywhere /FontFile2 8 0 R", nullptr, false, false,
         "ABCDEF+NoSuchFontAnywhere"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        pdf.SetObject(static_cast<int>(10 + i), "<< " + cases[i].entries + " >>");
    OpenPdf open(pdf);
    CFree_Type freeType;

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entries);
        CFont_Descriptor descriptor(open.Dictionary(static_cast<uint32_t>(10 + i)), open.File(), &freeType);
        if (c.family) {
            ASSERT_NE(descriptor.GetFace(), nullptr);
            EXPECT_STREQ(descriptor.GetFace()->family_name, c.family);
        } else {
            EXPECT_EQ(descriptor.GetFace(), nullptr);
        }
        EXPECT_EQ(descriptor.OwnsProgram(), c.ownsProgram);
        EXPECT_EQ(descriptor.IsProgramInDocument(), c.programInDocument);
        EXPECT_EQ(descriptor.GetFontName().Str(), c.fontName);
    }

    // The descriptor keeps its own copy: the face outlives the file's stream data and the file.
    std::unique_ptr<CFont_Descriptor> descriptor;
    {
        // Both the file and its dictionary are gone at the end of this block; only freeType and
        // the descriptor remain.
        OpenPdf again(pdf);
        descriptor = std::make_unique<CFont_Descriptor>(again.Dictionary(10), again.File(), &freeType);
    }
    // Loading a glyph makes FreeType read the program's bytes again, which would fail or touch
    // freed memory if the face still leaned on the file's data.
    const FT_UInt glyph = FT_Get_Char_Index(descriptor->GetFace(), 'A');
    ASSERT_EQ(FT_Load_Glyph(descriptor->GetFace(), glyph, FT_LOAD_NO_HINTING), 0);
    // The advance of A is 1401 of 2048 font units, about 684.1 at 1000 units per em. FreeType
    // stores whole numbers, hence the tolerance of 1.
    EXPECT_NEAR(descriptor->GetFace()->glyph->advance.x, 1401 * 1000.0 / 2048, 1.0);
}

// Sets the ascender and descender of a TrueType font's hhea and OS/2 tables to 0, so that
// FreeType reports none.
void ZeroVerticalMetrics(std::string& font)
{
    // Font files are big-endian. The bytes go through uint8_t because a signed char of 0x80 or
    // more would spread its sign over the upper bits.
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(font[at]) << 8 | static_cast<uint8_t>(font[at + 1]));
    };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    auto zero = [&](size_t at) { font[at] = font[at + 1] = 0; };
    // The table count is at byte 4 of the header. The font must be a single program with its
    // directory at the start, not a collection.
    const size_t tables = u16(4);
    for (size_t i = 0; i < tables; ++i) {
        // The directory starts after a header of 12 bytes and has 16 bytes per table, so the third
        // record (i = 2) is at 44. Each holds the tag at 0 and the table's offset at 8.
        const size_t record = 12 + 16 * i;
        const std::string tag = font.substr(record, 4);
        const size_t offset = u32(record + 8);
        if (tag == "hhea") {
            // Bytes 4 and 6 of hhea are the ascender and the descender.
            zero(offset + 4);
            zero(offset + 6);
        } else if (tag == "OS/2") {
            // FreeType falls back to OS/2 when hhea has zeros, so these must go as well. Byte 72,
            // the line gap between the two pairs, is left alone.
            for (size_t field : {68u, 70u, 74u, 76u}) // typographic and Windows ascender, descender
                zero(offset + field);
        }
    }
}

TEST(FontDescriptor, MadeFromFilesAndMemory)
{
    CFree_Type freeType;
    // A face opened directly by FreeType gives the expected numbers, so no font metric has to be
    // written into the test.
    FT_Face reference = nullptr;
    ASSERT_EQ(FT_New_Face(freeType.GetLibrary(), kDejaVuSans, 0, &reference), 0);
    // Font units to 1000 per em, the scale of descriptor values: with 2048 units per em, 2048
    // becomes 1000 and 1024 becomes 500.
    auto scaled = [&](long units) { return static_cast<float>(units * 1000.0 / reference->units_per_EM); };

    CFont_Descriptor fromFile(&freeType, kDejaVuSans);
    // FreeType does not copy a program it opens from memory. bytes is declared before the
    // descriptors that use it and so outlives them, also after the face has moved to another one.
    const std::string bytes = ReadFile(kDejaVuSans);
    CFont_Descriptor fromMemory(&freeType, AsBytes(bytes));
    for (const CFont_Descriptor* descriptor : {&fromFile, &fromMemory}) {
        ASSERT_NE(descriptor->GetFace(), nullptr);
        // Made of the family name without its space, a comma and the style name.
        EXPECT_EQ(descriptor->GetFontName().Str(), "DejaVuSans,Book");
        // 32 is the nonsymbolic flag of the PDF format.
        EXPECT_EQ(descriptor->GetFlags(), 32);
        EXPECT_FLOAT_EQ(descriptor->GetAscent(), scaled(reference->ascender));
        EXPECT_FLOAT_EQ(descriptor->GetDescent(), scaled(reference->descender));
        const Rectangle& box = descriptor->GetFontBBox();
        EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}),
                  std::vector<float>({scaled(reference->bbox.xMin), scaled(reference->bbox.yMin),
                                      scaled(reference->bbox.xMax), scaled(reference->bbox.yMax)}));
        // One em is 1000 outline units, also for a TrueType font that asks for whole pixel sizes.
        EXPECT_EQ(descriptor->GetFace()->size->metrics.x_scale, FT_DivFix(1000, reference->units_per_EM));
        EXPECT_EQ(descriptor->GetFace()->size->metrics.y_scale, FT_DivFix(1000, reference->units_per_EM));
    }
    EXPECT_TRUE(fromFile.OwnsProgram());
    EXPECT_EQ(fromFile.GetFontFile().Str(), kDejaVuSans);
    // The program in memory belongs to the caller and there is no path to read it from again,
    // unlike the descriptor made from a file.
    EXPECT_FALSE(fromMemory.OwnsProgram());
    EXPECT_TRUE(fromMemory.GetFontFile().IsEmpty());

    // A face without ascender and descender takes them from its bounding box.
    std::string flat = bytes;
    // Works on a copy, because bytes is still in use by the face of fromMemory.
    ZeroVerticalMetrics(flat);
    CFont_Descriptor flatFace(&freeType, AsBytes(flat));
    ASSERT_NE(flatFace.GetFace(), nullptr);
    // Makes sure that FreeType really reports no ascender; otherwise the checks below would not
    // test the fallback.
    ASSERT_EQ(flatFace.GetFace()->ascender, 0);
    EXPECT_FLOAT_EQ(flatFace.GetAscent(), scaled(reference->bbox.yMax));
    EXPECT_FLOAT_EQ(flatFace.GetDescent(), scaled(reference->bbox.yMin));

    // Files that are no fonts leave the defaults; so does a descriptor without a library.
    ScratchFolder scratch("descriptor-files");
    WriteFile(scratch / "text.ttf", "plain text");
    for (const std::string& path : {(scratch / "text.ttf").string(), (scratch / "missing.ttf").string()}) {
        CFont_Descriptor none(&freeType, CAString(path));
        EXPECT_EQ(none.GetFace(), nullptr);
        EXPECT_FALSE(none.OwnsProgram());
        EXPECT_EQ(none.GetFlags(), 0);
        EXPECT_TRUE(none.GetFontName().IsEmpty());
        // The path is kept even though nothing could be opened from it.
        EXPECT_EQ(none.GetFontFile().Str(), path);
    }
    EXPECT_EQ(CFont_Descriptor(nullptr, kDejaVuSans).GetFace(), nullptr);

    // A face moved from one descriptor to another is closed once, by its new owner.
    CFont_Descriptor empty(&freeType, CAString());
    empty.AdoptFace(fromMemory.TakeFace());
    EXPECT_EQ(fromMemory.GetFace(), nullptr);
    ASSERT_NE(empty.GetFace(), nullptr);
    EXPECT_STREQ(empty.GetFace()->family_name, "DejaVu Sans");
    // The reference belongs to the test, not to a descriptor. It is closed after the last use of
    // scaled, which reads it, and before freeType is destroyed.
    FT_Done_Face(reference);
}

// The body of each object that the descriptor added to the file, by number.
std::map<uint32_t, std::string> AddedObjects(CPDF_File& file)
{
    std::map<uint32_t, std::string> bodies;
    // Changed() holds what was added since the file was opened, so the map grows with each save
    // and callers pick their object by number.
    for (const auto& [number, indirect] : file.GetObjectCache()->Changed()) {
        CMemory_Output_Buffer out(0);
        indirect->GetObject()->Save(out);
        std::string body;
        out.CopyData(body);
        bodies[number] = body;
    }
    return bodies;
}

// The keys of a dictionary run together in its own order, such as "/Flags/FontName/Type". object
// must be a dictionary.
std::string Entries(const PDFObject& object)
{
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object);
    std::string keys;
    for (const auto& [key, value] : *dictionary)
        keys += "/" + key.Str();
    return keys;
}

TEST(FontDescriptor, SavedEntriesAndTheFontFileEntryOfEachKind)
{
    PdfBuilder pdf;
    AddFontPage(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(10, "<< /FontName /Fixture /Flags 4 /Ascent 0 /Leading 0 /XHeight 5 /MissingWidth 250 >>");
    OpenPdf open(pdf);
    CFree_Type freeType;

    CFont_Descriptor read(open.Dictionary(10), open.File(), &freeType);
    std::unique_ptr<PDFObject> reference = read.Save(open.File(), FontKind::Type1);
    auto* saved = ObjectCast<PDFObjectReference>(reference.get());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetObjectNumber(), 11u); // the next number of the file
    // Ascent, CapHeight, Descent, FontBBox, ItalicAngle and StemV are written even when they are
    // 0, while a Leading of 0 and the default weight and stretch are left out.
    EXPECT_EQ(AddedObjects(open.File())[11],
              "<</Ascent 0/CapHeight 0/Descent 0/Flags 4/FontBBox[0 0 0 0]/FontName/Fixture/ItalicAngle 0"
              "/MissingWidth 250/StemV 0/Type/FontDescriptor/XHeight 5>>");
    // The same descriptor saved for a Type 3 font goes without the box, the angle and the zero
    // metrics. Each save adds an object of its own, hence number 12.
    read.Save(open.File(), FontKind::Type3);
    EXPECT_EQ(AddedObjects(open.File())[12],
              "<</Flags 4/FontName/Fixture/MissingWidth 250/Type/FontDescriptor"
              "/XHeight 5>>");

    struct KindCase
    {
        FontKind kind;
        const char* entry; // null: no font file
    };
    // The last three kinds get no font file entry, although the descriptor has a file at hand.
    const KindCase kinds[] = {
        {FontKind::Type1, "FontFile"},
        {FontKind::MMType1, "FontFile"},
        {FontKind::StandardType1, "FontFile"},
        {FontKind::TrueType, "FontFile2"},
        {FontKind::CIDFontType2, "FontFile2"},
        {FontKind::CIDFontType0, nullptr},
        {FontKind::Type3, nullptr},
        {FontKind::Type0, nullptr},
    };
    for (const KindCase& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        // A new descriptor for each kind, since saving changes its state: once embedded, the
        // program counts as being in the document.
        CFont_Descriptor fromFile(&freeType, kDejaVuSans);
        const std::unique_ptr<PDFObject> saved = fromFile.Save(open.File(), k.kind);
        const auto* at = ObjectCast<PDFObjectReference>(saved.get());
        ASSERT_NE(at, nullptr);
        // The added dictionary is found by its reference although the file was never written out.
        std::shared_ptr<PDFObject> dictionary = open.File().LoadObjByRef(*at);
        const std::string keys = Entries(*dictionary);
        // The slash after the entry keeps "/FontFile/" from matching inside "/FontFile2/". It
        // works because the font file entry is not the last key; Type, for one, comes after it.
        for (const char* entry : {"FontFile", "FontFile2", "FontFile3"})
            EXPECT_EQ(keys.find(std::string("/") + entry + "/") != std::string::npos,
                      k.entry && std::strcmp(entry, k.entry) == 0)
                << keys;
        EXPECT_EQ(fromFile.IsProgramInDocument(), k.entry != nullptr);
        // Embedded once: the next save refers to no new copy.
        const std::unique_ptr<PDFObject> again = fromFile.Save(open.File(), k.kind);
        // Without a closing slash the search covers all three entries at once.
        EXPECT_EQ(Entries(*open.File().LoadObjByRef(*ObjectCast<PDFObjectReference>(again.get())))
                      .find("/FontFile"),
                  std::string::npos);
    }

    // A font file that is gone by the time of saving is not embedded.
    ScratchFolder scratch("descriptor-gone");
    std::filesystem::copy_file(kDejaVuSans, scratch / "copy.ttf");
    CFont_Descriptor gone(&freeType, CAString((scratch / "copy.ttf").string()));
    // The face is already open here, so this shows that saving depends on the file at the path and
    // not on the face.
    std::filesystem::remove(scratch / "copy.ttf");
    const std::unique_ptr<PDFObject> withoutFile = gone.Save(open.File(), FontKind::TrueType);
    const auto* at = ObjectCast<PDFObjectReference>(withoutFile.get());
    EXPECT_EQ(Entries(*open.File().LoadObjByRef(*at)).find("/FontFile"), std::string::npos);
    EXPECT_FALSE(gone.IsProgramInDocument());
}

// One font as pdffonts lists it.
TEST(FontDescriptor, SavedWithItsFontFileOpensInPeersAndReadsBack)
{
    PdfBuilder base;
    // Object 20 does not exist in this first file, which only serves to collect what Save adds; it
    // is set in the second one.
    AddFontPage(base, "20 0 R");
    OpenPdf open(base);
    CFree_Type freeType;
    CFont_Descriptor fromFile(&freeType, kDejaVuSans);
    const std::unique_ptr<PDFObject> reference = fromFile.Save(open.File(), FontKind::TrueType);
    const auto* descriptorReference = ObjectCast<PDFObjectReference>(reference.get());
    ASSERT_NE(descriptorReference, nullptr);

    // The page's font refers to the saved descriptor; the added objects join the file's own.
    PdfBuilder saved;
    AddFontPage(saved, "20 0 R");
    for (const auto& [number, body] : AddedObjects(open.File()))
        saved.SetObject(static_cast<int>(number), body);
    // Set after the added objects, whose numbers must therefore not include 20. Code 72 is H, so
    // only the first letter of the page's "Hello" has a width.
    saved.SetObject(20,
                    "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans,Book /FirstChar 72 /LastChar 72 "
                    "/Widths [752] /Encoding /WinAnsiEncoding /FontDescriptor " +
                        std::to_string(descriptorReference->GetObjectNumber()) + " 0 R >>");
    ScratchFolder scratch("descriptor-saved");
    const std::string path = (scratch / "saved.pdf").string();
    WriteFile(path, saved.Build("/Root 1 0 R"));

    // qpdf exits with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(ZelkTest::RunProcess({"qpdf", "--check", path}).exitCode, 0);
    const std::vector<ListedFont> fonts = PdfFonts(path);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name, "DejaVuSans,Book");
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_TRUE(fonts[0].embedded);

    // Read back, the descriptor draws with its embedded program and keeps its values.
    OpenPdf reopened{std::filesystem::path(path)};
    CFont_Descriptor read(reopened.Dictionary(descriptorReference->GetObjectNumber()), reopened.File(),
                          &freeType);
    ASSERT_NE(read.GetFace(), nullptr);
    EXPECT_STREQ(read.GetFace()->family_name, "DejaVu Sans");
    EXPECT_TRUE(read.OwnsProgram());
    EXPECT_EQ(read.GetFontName().Str(), "DejaVuSans,Book");
    EXPECT_EQ(read.GetFlags(), 32);
    // Reals are written with four fraction digits, cut off.
    EXPECT_NEAR(read.GetAscent(), fromFile.GetAscent(), 2e-4);
    // Cutting after four digits loses less than 0.0001; the rest of the tolerance is room for
    // float rounding.
    EXPECT_NEAR(read.GetDescent(), fromFile.GetDescent(), 2e-4);
    EXPECT_NEAR(read.GetFontBBox().x1, fromFile.GetFontBBox().x1, 2e-4);
    EXPECT_NEAR(read.GetFontBBox().y2, fromFile.GetFontBBox().y2, 2e-4);
    // The same number of glyphs shows that the program was embedded whole.
    EXPECT_EQ(read.GetFace()->num_glyphs, fromFile.GetFace()->num_glyphs);
}

// The glyph count of the program that qpdf decodes from the stream object, as FreeType opens
// it; -1 when it does not open as a font.
long QpdfProgramGlyphs(const std::string& path, const std::string& password, uint32_t stream)
{
    // The exit code is not looked at: if qpdf fails, its output opens as no font and the result is
    // -1.
    const ZelkTest::ProcessResult data =
        ZelkTest::RunProcess({"qpdf", "--password=" + password, "--show-object=" + std::to_string(stream),
                              "--filtered-stream-data", path});
    CFree_Type freeType;
    // The face reads from data.output, so data must live until the glyphs are counted.
    FreeTypeFace face = freeType.NewMemoryFace(AsBytes(data.output));
    return face ? face->num_glyphs : -1;
}

// The font file's stream object of a descriptor; 0 when it has none.
uint32_t ProgramObject(const PDFObjectDictionary& descriptor)
{
    // The keys are tried in the order in which the descriptor itself picks its program, so both
    // look at the same stream.
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        if (const PDFObject* value = descriptor.Get(key)) {
            const auto* reference = ObjectCast<PDFObjectReference>(value);
            // A value that is no reference gives 0, as there is no object number to hand to qpdf.
            return reference ? reference->GetObjectNumber() : 0;
        }
    }
    return 0;
}

// The object number of the font descriptor of a font dictionary (of its descendant for a
// composite font); 0 when there is none.
uint32_t DescriptorOfFont(CPDF_File& file, uint32_t fontObject)
{
    // Holds each loaded object until the function returns; the raw pointers below point into them.
    std::vector<std::shared_ptr<PDFObject>> kept;
    // The object itself, or the one a reference leads to.
    auto resolve = [&](const PDFObject* object) -> const PDFObject* {
        if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
            kept.push_back(file.LoadObjByRef(*reference));
            return kept.back().get();
        }
        return object;
    };
    kept.push_back(file.LoadObjByRef(fontObject, 0));
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(kept.back().get());
    if (!dictionary)
        return 0;
    // A composite font has no descriptor of its own: it is in the one descendant, which takes the
    // place of the font here. A simple font has no DescendantFonts and keeps its dictionary.
    if (const auto* descendants = ObjectCast<PDFObjectArray>(resolve(dictionary->Get("DescendantFonts"))))
        dictionary = ObjectCast<PDFObjectDictionary>(resolve(descendants->At(0)));
    // dictionary is null when the descendant turned out to be something else, and the result is
    // then 0.
    const auto* reference =
        dictionary ? ObjectCast<PDFObjectReference>(dictionary->Get("FontDescriptor")) : nullptr;
    return reference ? reference->GetObjectNumber() : 0;
}

// Every font descriptor of the corpus files that the reader opens: a descriptor draws with its
// embedded program exactly when FreeType opens the program as qpdf decodes it, and every font
// that pdffonts reports embedded has such a descriptor.
class CorpusDescriptors : public testing::TestWithParam<ZelkTest::CorpusFile>
{
};

TEST_P(CorpusDescriptors, EmbeddedProgramsOpen)
{
    const std::string path = ZelkTest::CorpusPath(GetParam());
    // Files without a user password are opened with an empty one.
    const std::string password = ZelkTest::CorpusFile::Password(GetParam().userPassword).value_or("");
    CPDF_File file(nullptr);
    // A code of -1 means that no error was raised. Password handling is part of the attempt, so a
    // file that cannot be unlocked is skipped as well.
    if (CatchEngineError([&] {
            file.Load(WidePath(path));
            SettleFileSecurity(file, CAString(password));
        }).code != -1)
        GTEST_SKIP() << "the reader refuses this file";
    // The descriptors marked by their Type, and those of the fonts pdffonts lists (some files
    // leave the Type out).
    std::set<uint32_t> descriptors;
    // A set, because several fonts may share a descriptor and the search by Type and the one by
    // font find many of them twice.
    for (const auto& [number, entry] : file.GetXrefTable()->GetEntries()) {
        std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, entry.generation);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        const auto* type = dictionary ? ObjectCast<PDFObjectName>(dictionary->Get("Type")) : nullptr;
        if (type && type->GetName().Str() == "FontDescriptor")
            descriptors.insert(number);
    }
    const std::vector<ListedFont> fonts = PdfFonts(path, password);
    for (const ListedFont& font : fonts) {
        // 0 stands for no descriptor and is not added.
        if (const uint32_t descriptor = DescriptorOfFont(file, font.object))
            descriptors.insert(descriptor);
    }

    CFree_Type freeType;
    std::map<uint32_t, bool> ownProgram; // by descriptor object
    for (uint32_t number : descriptors) {
        SCOPED_TRACE(number);
        std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, 0);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        ASSERT_NE(dictionary, nullptr);
        CFont_Descriptor descriptor(*dictionary, file, &freeType);
        const uint32_t program = ProgramObject(*dictionary);
        // Without a font file entry the count is -1, the same as for a program that does not open,
        // so one comparison covers both.
        const long glyphs = program ? QpdfProgramGlyphs(path, password, program) : -1;
        EXPECT_EQ(descriptor.OwnsProgram(), glyphs >= 0) << descriptor.GetFontName().Str();
        if (glyphs >= 0) {
            ASSERT_NE(descriptor.GetFace(), nullptr);
            EXPECT_EQ(descriptor.GetFace()->num_glyphs, glyphs);
        }
        ownProgram[number] = descriptor.OwnsProgram();
    }
    for (const ListedFont& font : fonts) {
        // Type 3 fonts draw their glyphs with content streams and have no font program to own.
        if (font.embedded && font.type != "Type 3") {
            // The map's [] gives false for a number it does not hold, so an embedded font without
            // a descriptor (number 0) fails here.
            EXPECT_TRUE(ownProgram[DescriptorOfFont(file, font.object)])
                << font.name << " (" << font.object << ")";
        }
    }
}

std::vector<ZelkTest::CorpusFile> FilesWithEmbeddedFonts()
{
    std::vector<ZelkTest::CorpusFile> files;
    for (const ZelkTest::CorpusFile& file : ZelkTest::CorpusFiles()) {
        // "-embedded" is searched as a part of the tags and so matches a whole family of them,
        // while font-type0 must be a tag of its own.
        if (file.tags.find("-embedded") != std::string::npos || file.HasTag("font-type0"))
            files.push_back(file);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusDescriptors, testing::ValuesIn(FilesWithEmbeddedFonts()),
                         [](const testing::TestParamInfo<ZelkTest::CorpusFile>& info) {
                             // gtest wants these names unique and made of letters, digits and
                             // underscores.
                             return info.param.testName;
                         });
// If no corpus file is selected the suite has no tests, which gtest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusDescriptors);

} // namespace
} // namespace Zelk

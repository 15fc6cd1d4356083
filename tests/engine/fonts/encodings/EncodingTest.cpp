/*
 * Checks how a font encoding maps byte codes to glyph names, Unicode values and glyph indices.
 * Small builders make a /Differences array, an encoding over a base kind, or a whole /Encoding
 * dictionary, and the tests then query the CEncoding that results. The first group needs no font
 * program. The EncodingGlyphCache tests open a real face through FreeType, build the glyph index
 * cache and compare its answers with FreeType's own lookups by name or character. Faces live
 * inside a single test, and the cache has to be built before HasGlyphIndexCache is expected to be
 * true.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/encodings/Glyph_List.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestPaths.h"

namespace Zelk {
namespace {

using ZelkTest::CatchEngineError;

// A /Differences array: integers, names, and reals (which the reader passes over).
using Item = std::variant<int64_t, const char*, float>;
using Items = std::vector<Item>;

// The variant's alternative picks the object type: an int64_t becomes an integer, a C string a
// name, and what remains is a real. A name given as a C string ends at its first zero byte, so
// names holding zero bytes have to be added to the array by hand.
std::unique_ptr<PDFObjectArray> DifferencesArray(const Items& items)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const Item& item : items) {
        if (const int64_t* number = std::get_if<int64_t>(&item))
            array->Add(std::make_unique<PDFObjectInt>(*number));
        else if (const char* const* name = std::get_if<const char*>(&item))
            array->Add(std::make_unique<PDFObjectName>(*name));
        else
            array->Add(std::make_unique<PDFObjectReal>(std::get<float>(item)));
    }
    return array;
}

// The array is a temporary that dies at the end of this statement, so the result of
// ReadDifferences has to stand without it. An empty item list still yields differences, which is
// not the same as an encoding without any.
std::unique_ptr<CEncoding> WithDifferences(EncodingKind kind, const Items& items)
{
    return std::make_unique<CEncoding>(kind, CEncoding::ReadDifferences(*DifferencesArray(items)));
}

// Serializes an object so that a test can compare the exact bytes. A null object gives "none",
// which is how the tests see that Save() had nothing to write.
std::string Written(PDFObject* object)
{
    if (!object)
        return "none";
    CMemory_Output_Buffer out(0);
    object->Save(out);
    // Copied into a string because the buffer ends with this function.
    return std::string(out.GetAString().View());
}

// Code 39 tells the base vectors apart: it is "quoteright" in Standard but "quotesingle" in
// WinAnsi, so the check on "Foo" proves that an unknown name falls back to Standard and not to the
// WinAnsi default.
TEST(Encoding, KindsAndTheirNames)
{
    EXPECT_EQ(EncodingKindForName("MacRomanEncoding"), EncodingKind::MacRoman);
    EXPECT_EQ(EncodingKindForName("WinAnsiEncoding"), EncodingKind::WinAnsi);
    EXPECT_EQ(EncodingKindForName("MacExpertEncoding"), EncodingKind::MacExpert);
    EXPECT_EQ(EncodingKindForName("StandardEncoding"), EncodingKind::Standard);
    EXPECT_EQ(EncodingKindForName("Foo"), EncodingKind::Standard);

    auto standard = CEncoding::CEncodingByName("Foo");
    EXPECT_EQ(standard->GetNames()[39], "quoteright");
    auto winAnsi = CEncoding::CEncodingDefault();
    EXPECT_EQ(winAnsi->GetKind(), EncodingKind::WinAnsi);
    EXPECT_EQ(winAnsi->GetNames()[128], "Euro");
    EXPECT_EQ(winAnsi->GetDifferences(), nullptr);
    auto builtIn = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
    for (int code = 0; code < 256; ++code)
        EXPECT_TRUE(builtIn->GetNames()[code].empty());
    // A kind value cast from a plain number has to give a usable encoding without a name at code
    // 65, not an error.
    auto unknownKind = CEncoding::CEncodingOfKind(static_cast<EncodingKind>(9));
    EXPECT_TRUE(unknownKind->GetNames()[65].empty());
}

// An integer sets the current code, and a name takes that code and moves it on by one, modulo 256.
// The result is laid over the base vector, so codes the differences don't mention keep the base's
// name.
TEST(Encoding, DifferencesWrapAndOverlayTheBase)
{
    struct Case
    {
        Items items;
        int code;
        const char* name;
    };
    // With 255, "a", "b" the first name lands on 255 and the second wraps to 0. A start of 300
    // becomes 300 - 256 = 44, and -1 becomes 255. The real 65.0 neither sets nor advances the
    // code, so "f" stays at 65. When a code is named twice, the later name wins.
    const Case cases[] = {
        {{int64_t{255}, "a", "b"}, 255, "a"},
        {{int64_t{255}, "a", "b"}, 0, "b"},
        {{int64_t{300}, "c"}, 44, "c"},
        {{int64_t{-1}, "d"}, 255, "d"},
        {{"e"}, 0, "e"}, // the code starts at 0
        {{int64_t{65}, 65.0f, "f"}, 65, "f"},
        {{int64_t{65}, "g", int64_t{65}, "h"}, 65, "h"},
    };
    for (const Case& c : cases) {
        auto differences = CEncoding::ReadDifferences(*DifferencesArray(c.items));
        EXPECT_EQ((*differences)[c.code], c.name) << c.name;
    }

    // A built-in base has no names of its own, so exactly the two codes from the differences, 32
    // and 33, may be non-empty.
    auto builtIn = WithDifferences(EncodingKind::BuiltIn, {int64_t{32}, "space", "exclam"});
    EXPECT_EQ(builtIn->GetKind(), EncodingKind::BuiltIn);
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(builtIn->GetNames()[code].empty(), code != 32 && code != 33) << code;

    auto standard = WithDifferences(EncodingKind::Standard, {int64_t{39}, "quotesingle"});
    EXPECT_EQ(standard->GetNames()[39], "quotesingle");
    EXPECT_EQ(standard->GetNames()[65], "A");
    // GetDifferences holds the overrides alone: code 65 is empty there although GetNames, which
    // merges in the base, answers "A".
    EXPECT_TRUE(standard->GetDifferences()->GetName(65).IsEmpty());
}

// Covers the fallbacks between name, code and Unicode value. GetCode answers 0 for a name it can't
// find, and GetUnicode answers the code itself when the name has no value, so neither result alone
// tells a hit from a miss.
TEST(Encoding, NamesCodesAndUnicode)
{
    auto builtIn = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
    // Unnamed codes fall back to the glyph list's name of the code as a Unicode value.
    EXPECT_EQ(builtIn->GetGlyphName(65), CAString("A"));
    EXPECT_EQ(builtIn->GetUnicode(65), 65);
    // The encoding has no names at all here, so the code can only come from the glyph list's value
    // of "A", 0x41 = 65.
    EXPECT_EQ(builtIn->GetCode("A"), 65);
    EXPECT_EQ(builtIn->GetGlyphName(0x20AC), CAString("Euro"));
    // A negative code gives an empty name and raises no error, unlike indexing the name table
    // directly.
    EXPECT_EQ(builtIn->GetGlyphName(-5), CAString(""));
    // Every unnamed byte: the first glyph-list name of its value ("space", not "spacehackarabic").
    for (int32_t code = 0; code < 256; ++code)
        EXPECT_EQ(builtIn->GetGlyphName(code), GetGlyphNameForUnicode(code)) << code;
    EXPECT_EQ(builtIn->GetGlyphName(32), CAString("space"));

    auto winAnsi = CEncoding::CEncodingDefault();
    EXPECT_EQ(winAnsi->GetUnicode(128), 0x20AC);
    EXPECT_EQ(winAnsi->GetUnicode(146), 0x2019); // quoteright
    EXPECT_EQ(winAnsi->GetCode("Euro"), 128);
    EXPECT_EQ(winAnsi->GetCode("space"), 32);
    EXPECT_EQ(winAnsi->GetCode("nosuchglyph"), 0);

    // The names after the number 66 take consecutive codes: "gXYZ" is 66, "f_i" is 67 and
    // "uni263A" is 68.
    auto odd =
        WithDifferences(EncodingKind::BuiltIn, {int64_t{0}, "foo", int64_t{66}, "gXYZ", "f_i", "uni263A"});
    EXPECT_EQ(odd->GetCode("foo"), 0);    // found at code 0, indistinguishable from absent
    EXPECT_EQ(odd->GetUnicode(66), 66);   // a name without a value gives the code
    EXPECT_EQ(odd->GetUnicode(67), 0x66); // the first of several values
    EXPECT_EQ(odd->GetUnicode(68), 0x263A);
}

// The Symbol and ZapfDingbats fonts' own encodings name their codes, so that each code's character
// is known and found again; ZapfDingbats' names mean their values in that encoding alone.
TEST(Encoding, SymbolAndDingbatsEncodingsNameTheirCodes)
{
    // CEncodingOfSymbolFont answers null for a font that isn't one of the symbol fonts, as
    // "Helvetica" shows below, so both results are asserted before they are dereferenced.
    // "Dingbats" is accepted as another name of ZapfDingbats.
    const std::unique_ptr<CEncoding> symbol = CEncoding::CEncodingOfSymbolFont("Symbol");
    const std::unique_ptr<CEncoding> dingbats = CEncoding::CEncodingOfSymbolFont("ZapfDingbats");
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(dingbats, nullptr);
    EXPECT_EQ(CEncoding::CEncodingOfSymbolFont("Dingbats")->GetGlyphName(0x21).Str(), "a1");
    EXPECT_EQ(CEncoding::CEncodingOfSymbolFont("Helvetica"), nullptr);
    EXPECT_EQ(symbol->GetKind(), EncodingKind::BuiltIn);
    // Nothing to write: the font's own encoding is what a font without /Encoding has.
    EXPECT_EQ(symbol->Save(), nullptr);
    EXPECT_EQ(dingbats->Save(), nullptr);

    struct Case
    {
        // Only a reference: the encodings belong to the two pointers above, which outlive the
        // table.
        const CEncoding& encoding;
        int32_t code;
        const char* name;
        int32_t unicode;
    };
    const Case cases[] = {
        {*symbol, 0x41, "Alpha", 0x0391},     {*symbol, 0x61, "alpha", 0x03B1},
        {*symbol, 0x22, "universal", 0x2200}, {*symbol, 0xA5, "infinity", 0x221E},
        {*dingbats, 0x21, "a1", 0x2701},      {*dingbats, 0x48, "a35", 0x2605},
        {*dingbats, 0x80, "a89", 0x2768},     {*dingbats, 0xFE, "a191", 0x27BE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoding.GetGlyphName(c.code).Str(), c.name);
        EXPECT_EQ(c.encoding.GetUnicode(c.code), c.unicode);
        EXPECT_EQ(c.encoding.GetCode(c.name), c.code);
    }
    // Round trip: every named code of ZapfDingbats through its value and back.
    for (int32_t code = 0x21; code < 256; ++code) {
        const std::string_view name = dingbats->GetNames()[code];
        if (name.empty())
            continue;
        const int32_t unicode = dingbats->GetUnicode(code);
        // GetUnicode returns the code itself when a name has no value, so a result equal to the
        // code would mean that the name wasn't understood.
        EXPECT_NE(unicode, code) << name;
        // For code 0x21 the way is 0x21 to 0x2701, then to the name "a1", and from there back to
        // 0x21. Two names sharing a value would break the trip for one of them.
        EXPECT_EQ(dingbats->GetCode(dingbats->GetGlyphName(unicode).View()), code) << name;
    }
    // Elsewhere "a1" is just a name.
    EXPECT_EQ(CEncoding::CEncodingOfKind(EncodingKind::BuiltIn)->GetGlyphName(0x2701).Str(), "");
}

// Indexing or setting outside 0 to 255 must raise error 72 with the table's own message and never
// touch memory. The codes -1 and 256 are the nearest ones outside the range on either side.
TEST(Encoding, TablesRefuseCodesOutsideAByte)
{
    CEncoding_Table names;
    CGlyph_Table glyphs;
    for (int32_t code : {-1, 256, 100000}) {
        ZelkTest::RaisedError name = CatchEngineError([&] { names[code]; });
        EXPECT_EQ(name.code, 72);
        EXPECT_TRUE(name.HasLine("Message: Encoding table")) << name.text;
        ZelkTest::RaisedError named = CatchEngineError([&] { names.Set(code, "x"); });
        EXPECT_EQ(named.code, 72);
        EXPECT_TRUE(named.HasLine("Message: Encoding table")) << named.text;
        // The names lent by an encoding have to check the range just as a table held directly
        // does. The temporary encoding lives until the indexing is over.
        ZelkTest::RaisedError lent =
            CatchEngineError([&] { CEncoding::CEncodingDefault()->GetNames()[code]; });
        EXPECT_EQ(lent.code, 72);
        EXPECT_TRUE(lent.HasLine("Message: Encoding table")) << lent.text;
        ZelkTest::RaisedError glyph = CatchEngineError([&] { glyphs[code]; });
        EXPECT_EQ(glyph.code, 72);
        EXPECT_TRUE(glyph.HasLine("Message: Glyph table")) << glyph.text;
    }
    // The highest valid code is accepted, and a new glyph table holds 0 there.
    EXPECT_EQ(glyphs[255], 0u);
}

// An /Encoding dictionary with the entries given; objects 7 (an array), 8 (a dictionary) and 9
// (the null object of a missing number) stand for the file.
std::unique_ptr<CEncoding> FromDictionary(std::unique_ptr<PDFObject> base,
                                          std::unique_ptr<PDFObject> differences,
                                          EncodingKind defaultKind = EncodingKind::BuiltIn)
{
    PDFObjectDictionary dictionary;
    dictionary.Set(CAString("Type"), std::make_unique<PDFObjectName>("Encoding"));
    // A null argument leaves the entry out altogether, which differs from an entry that is present
    // but refers to a null object, as object 9 does.
    if (base)
        dictionary.Set(CAString("BaseEncoding"), std::move(base));
    if (differences)
        dictionary.Set(CAString("Differences"), std::move(differences));
    std::shared_ptr<PDFObject> referenced = DifferencesArray({int64_t{65}, "alpha"});
    // The resolver captures locals by reference, so it may be called only while the constructor
    // runs. An encoding that kept it for later would read a destroyed array.
    ReferenceResolver resolve = [&](const PDFObjectReference& reference) -> std::shared_ptr<PDFObject> {
        switch (reference.GetObjectNumber()) {
        case 7:
            return referenced;
        case 8:
            return std::make_shared<PDFObjectDictionary>();
        default:
            return std::make_shared<PDFObjectNull>();
        }
    };
    return std::make_unique<CEncoding>(dictionary, resolve, defaultKind);
}

// Follows an /Encoding dictionary through the constructor: the base comes from /BaseEncoding or
// else from the default kind, and /Differences may be direct or a reference.
TEST(Encoding, ReadFromADictionary)
{
    // Without /BaseEncoding the default kind, here BuiltIn, is the base, so code 65 has no name.
    auto onlyDifferences = FromDictionary(nullptr, DifferencesArray({int64_t{32}, "space", "exclam"}));
    EXPECT_EQ(onlyDifferences->GetKind(), EncodingKind::BuiltIn);
    EXPECT_EQ(onlyDifferences->GetNames()[33], "exclam");
    EXPECT_TRUE(onlyDifferences->GetNames()[65].empty());
    EXPECT_EQ(Written(onlyDifferences->Save().get()), "<</Differences[32 /space 33 /exclam]/Type/Encoding>>");

    auto standard14 = FromDictionary(nullptr, nullptr, EncodingKind::Standard);
    EXPECT_EQ(standard14->GetNames()[39], "quoteright");
    EXPECT_EQ(standard14->GetDifferences(), nullptr);

    // An unknown base name means Standard, even though the default kind passed here is BuiltIn.
    auto foo = FromDictionary(std::make_unique<PDFObjectName>("Foo"), nullptr);
    EXPECT_EQ(foo->GetKind(), EncodingKind::Standard);
    // Object 7 names code 65 "alpha", which replaces MacRoman's own name there, while code 128
    // still comes from the base.
    auto mac = FromDictionary(std::make_unique<PDFObjectName>("MacRomanEncoding"),
                              std::make_unique<PDFObjectReference>(7, 0));
    EXPECT_EQ(mac->GetKind(), EncodingKind::MacRoman);
    EXPECT_EQ(mac->GetNames()[65], "alpha");
    EXPECT_EQ(mac->GetNames()[128], "Adieresis");

    // A reference that resolves to the null object counts as no /Differences, so GetDifferences is
    // null and the base stays as it is.
    auto missing = FromDictionary(std::make_unique<PDFObjectName>("WinAnsiEncoding"),
                                  std::make_unique<PDFObjectReference>(9, 0));
    EXPECT_EQ(missing->GetDifferences(), nullptr);
    EXPECT_EQ(missing->GetNames()[128], "Euro");

    struct Failure
    {
        // Deferred so that CatchEngineError can run the constructor itself and catch what it
        // raises.
        std::function<void()> load;
        int32_t code;
        const char* message;
    };
    // A direct object of the wrong type gives 73 with the entry's name in the message. A reference
    // whose target has the wrong type fails while being resolved, with 21 and a message about the
    // reference.
    const Failure failures[] = {
        {[] { FromDictionary(std::make_unique<PDFObjectInt>(1), nullptr); }, 73, "Message: BaseEncoding"},
        {[] { FromDictionary(nullptr, std::make_unique<PDFObjectName>("Differences")); }, 73,
         "Message: Differences"},
        {[] { FromDictionary(nullptr, std::make_unique<PDFObjectReference>(8, 0)); }, 21,
         "Message: Reference is not Array"},
    };
    for (const Failure& f : failures) {
        ZelkTest::RaisedError raised = CatchEngineError(f.load);
        EXPECT_EQ(raised.code, f.code) << f.message;
        EXPECT_TRUE(raised.HasLine(f.message)) << raised.text;
    }
    // The classes of the three errors.
    EXPECT_THROW(FromDictionary(std::make_unique<PDFObjectInt>(1), nullptr), CFont_Exception);
    EXPECT_THROW(FromDictionary(nullptr, std::make_unique<PDFObjectInt>(1)), CDocument_Exception);
    EXPECT_THROW(FromDictionary(nullptr, std::make_unique<PDFObjectReference>(8, 0)), CObjects_Exception);
}

// Compares the written dictionary byte for byte, so the order of the keys and the spacing count as
// well.
TEST(Encoding, SavedDictionary)
{
    struct Case
    {
        std::unique_ptr<CEncoding> encoding;
        std::string written;
    };
    // Names are written in code order, not in the order they were read: 255 "a", 0 "b" comes out
    // as 0 /b 255 /a. Consecutive codes still get a number each. Empty differences are written as
    // an empty array, while Standard and BuiltIn without differences give no object.
    Case cases[] = {
        {WithDifferences(EncodingKind::BuiltIn, {int64_t{32}, "space", "exclam"}),
         "<</Differences[32 /space 33 /exclam]/Type/Encoding>>"},
        // With differences no base is written, whatever the kind.
        {WithDifferences(EncodingKind::WinAnsi, {int64_t{255}, "a", "b"}),
         "<</Differences[0 /b 255 /a]/Type/Encoding>>"},
        {WithDifferences(EncodingKind::Standard, {}), "<</Differences[]/Type/Encoding>>"},
        {CEncoding::CEncodingDefault(), "<</BaseEncoding/WinAnsiEncoding/Type/Encoding>>"},
        {CEncoding::CEncodingByName("MacRomanEncoding"), "<</BaseEncoding/MacRomanEncoding/Type/Encoding>>"},
        {CEncoding::CEncodingByName("MacExpertEncoding"),
         "<</BaseEncoding/MacExpertEncoding/Type/Encoding>>"},
        {CEncoding::CEncodingByName("StandardEncoding"), "none"},
        {CEncoding::CEncodingOfKind(EncodingKind::BuiltIn), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.encoding->Save().get()), c.written);
}

// One FreeType library and face for a test.
class Face
{
public:
    // GoogleTest's fatal assertions can't be used in a constructor, so a failure here is recorded
    // and construction goes on. Callers therefore assert that Get() is non-null before they use
    // the face.
    explicit Face(const std::string& path)
    {
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Face(m_library, path.c_str(), 0, &m_face), 0) << path;
    }
    // The face goes before its library, because FT_Done_FreeType also destroys the faces still
    // open in it and a later FT_Done_Face would work on freed memory. The face is null when
    // opening failed.
    ~Face()
    {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FT_Face Get() const { return m_face; }
    // FreeType answers 0 both for an unknown name and for glyph 0, so a comparison with this value
    // proves a real glyph only together with a check against 0.
    uint32_t Named(const char* name) const { return FT_Get_Name_Index(m_face, name); }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

std::string Fixture(const char* name)
{
    return std::string(ZELK_TEST_SOURCE_DIR) + "/engine/fonts/fixtures/" + name;
}

const char* const kUrwFonts = "/usr/share/fonts";

// A missing file is reported with the package that provides it, but the path is returned all the
// same; the test then stops at its own assertion on the face.
std::string UrwFont(const char* relative)
{
    std::string path = std::string(kUrwFonts) + relative;
    EXPECT_TRUE(std::filesystem::exists(path)) << path << " comes with fonts-urw-base35";
    return path;
}

TEST(EncodingGlyphCache, SymbolCharmapTriesTheSymbolPrefixes)
{
    Face face(Fixture("symbol-3-0.ttf"));
    ASSERT_TRUE(face.Get());
    // Code 66 names a glyph the font has, and code 67 one it lacks. The first must win over the
    // charmap, and the second must fall back to the glyph of its code, "sym43".
    auto encoding = WithDifferences(EncodingKind::BuiltIn, {int64_t{66}, "bullet", "nosuch"});
    encoding->BuildGlyphIndexCache(face.Get(), true);
    ASSERT_TRUE(encoding->HasGlyphIndexCache());
    for (int code = 0x20; code < 0x7F; ++code) {
        char name[8];
        // The fixture names its glyphs after their codes in hexadecimal, so code 0x41 is expected
        // at "sym41". Five characters and the zero fit the buffer.
        std::snprintf(name, sizeof name, "sym%02X", code);
        uint32_t expected = code == 66 ? face.Named("bullet") : face.Named(name);
        // Without this check a glyph missing from the font would match a failed lookup, since both
        // are 0.
        EXPECT_NE(expected, 0u);
        EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), code), expected) << code;
    }
    // Codes with no glyph under any prefix stay 0, and the code after one still finds 0xF0xx.
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 0x1F), 0u);
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 0x7F), 0u);
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 0x20), face.Named("sym20"));

    auto plain = CEncoding::CEncodingDefault();
    plain->BuildGlyphIndexCache(face.Get(), false); // neither (3,1) nor (1,0)
    EXPECT_FALSE(plain->HasGlyphIndexCache());
}

// The same charmap is read in two ways, depending on the flag. Non-symbolic goes from code to name
// to Mac code, symbolic straight from the code, so "Adieresis" is found at 196 in the first case
// and at 128 in the second.
TEST(EncodingGlyphCache, MacRomanCharmap)
{
    Face face(Fixture("mac-1-0.ttf"));
    ASSERT_TRUE(face.Get());
    const uint32_t a = face.Named("A"), adieresis = face.Named("Adieresis"), bullet = face.Named("bullet");

    // Non-symbolic: WinAnsi names go through their Mac OS Roman codes.
    auto winAnsi = CEncoding::CEncodingDefault();
    winAnsi->BuildGlyphIndexCache(face.Get(), false);
    ASSERT_TRUE(winAnsi->HasGlyphIndexCache());
    EXPECT_EQ(winAnsi->GetGlyphIndex(face.Get(), 65), a);
    EXPECT_EQ(winAnsi->GetGlyphIndex(face.Get(), 196), adieresis); // Mac code 128
    EXPECT_EQ(winAnsi->GetGlyphIndex(face.Get(), 149), bullet);    // Mac code 165
    EXPECT_EQ(winAnsi->GetGlyphIndex(face.Get(), 128), 0u);        // Euro: Mac 219, not in the font

    // Symbolic: the code itself.
    auto builtIn = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
    builtIn->BuildGlyphIndexCache(face.Get(), true);
    EXPECT_EQ(builtIn->GetGlyphIndex(face.Get(), 128), adieresis);
    // The code that found "Adieresis" through its WinAnsi name finds nothing when it is looked up
    // directly.
    EXPECT_EQ(builtIn->GetGlyphIndex(face.Get(), 196), 0u);
}

TEST(EncodingGlyphCache, UnicodeCharmapOfAnOpenTypeFont)
{
    Face face(UrwFont("/opentype/urw-base35/NimbusSans-Regular.otf"));
    ASSERT_TRUE(face.Get());
    // From 65 on the codes are "f_i" with two values, "uni00410042" with two values, and
    // "Aring.sc", which leaves one value once its suffix is gone.
    auto encoding = WithDifferences(EncodingKind::WinAnsi, {int64_t{65}, "f_i", "uni00410042", "Aring.sc"});
    encoding->BuildGlyphIndexCache(face.Get(), false);
    ASSERT_TRUE(encoding->HasGlyphIndexCache());
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 128), FT_Get_Char_Index(face.Get(), 0x20AC));
    // Guards the comparison above, which would also hold if both lookups had failed with 0.
    EXPECT_NE(encoding->GetGlyphIndex(face.Get(), 128), 0u);
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 32), face.Named("space"));
    // Several values: the name itself is looked up.
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 65), face.Named("f_i"));
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 66), face.Named("uni00410042"));
    // One value (after the suffix is dropped): the glyph of that value.
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 67), FT_Get_Char_Index(face.Get(), 0xC5));
}

TEST(EncodingGlyphCache, Type1FontsUseTheirOwnEncodingCharmap)
{
    Face face(UrwFont("/type1/urw-base35/NimbusSans-Regular.t1"));
    ASSERT_TRUE(face.Get());
    // Only code 65 is overridden. Codes 66 and 39 keep their Standard names, so the checks cover a
    // name from the differences as well as names from the base vector.
    auto encoding = WithDifferences(EncodingKind::Standard, {int64_t{65}, "Euro"});
    encoding->BuildGlyphIndexCache(face.Get(), true);
    ASSERT_TRUE(encoding->HasGlyphIndexCache());
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 65), face.Named("Euro"));
    EXPECT_NE(face.Named("Euro"), 0u);
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 66), face.Named("B"));
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 39), face.Named("quoteright"));
}

// An encoding that names many glyphs finds each where FreeType's own search by name finds it,
// also past the first few names, for a name the face lacks and for one longer than any the face
// can hold.
TEST(EncodingGlyphCache, ManyNamesFindTheGlyphsOfFreeTypesSearch)
{
    struct Case
    {
        std::string path;
        bool withMissingNames; // the charmap gives a missing name's code no other glyph
    };
    const Case cases[] = {
        {UrwFont("/type1/urw-base35/NimbusSans-Regular.t1"), true}, // the program's own encoding
        {Fixture("symbol-3-0.ttf"), false},                         // names first, then the code
    };
    const std::string longName(300, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Face face(c.path);
        ASSERT_TRUE(face.Get());
        // The face's own names from the last glyph back, each at the next code from 1.
        std::vector<std::string> names;
        // Glyph 0 is left out because its index equals the answer for "not found". The limit of
        // 200 names, with two more added below, keeps the codes from 1 to 202, inside a byte and
        // clear of wrapping.
        for (FT_Long glyph = face.Get()->num_glyphs - 1; glyph > 0 && names.size() < 200; --glyph) {
            char name[64] = {};
            ASSERT_EQ(FT_Get_Glyph_Name(face.Get(), static_cast<FT_UInt>(glyph), name, sizeof name), 0);
            names.emplace_back(name);
        }
        if (c.withMissingNames) {
            // Inserted at index 3 and so given code 4, with present names on both sides: a failed
            // search must not disturb the names after it.
            names.insert(names.begin() + 3, "nosuch");
            names.push_back(longName);
        }
        // The items point into the strings of names, so names has to be complete before they are
        // collected; a later insertion could move the strings and leave the pointers dangling.
        Items items = {int64_t{1}};
        for (const std::string& name : names)
            items.emplace_back(name.c_str());
        auto encoding = WithDifferences(EncodingKind::BuiltIn, items);
        encoding->BuildGlyphIndexCache(face.Get(), true);
        ASSERT_TRUE(encoding->HasGlyphIndexCache());
        for (size_t i = 0; i < names.size(); ++i) {
            // The differences start at code 1, so the name at index i has code i + 1.
            const auto code = static_cast<int32_t>(i + 1);
            EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), code), face.Named(names[i].c_str())) << names[i];
        }
        if (c.withMissingNames) {
            // States the missing name's result outright, since the loop only shows that it agrees
            // with FreeType's.
            EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 4), 0u);
        }
    }
}

// BuildGlyphIndexCache is never called here, so GetGlyphIndex has to ask the face on each call:
// first its current charmap with the code, then the name. A null face gives 0.
TEST(EncodingGlyphCache, WithoutACacheTheCurrentCharmapThenTheName)
{
    Face face(UrwFont("/opentype/urw-base35/NimbusSans-Regular.otf"));
    ASSERT_TRUE(face.Get());
    // Code 1 is not in the Unicode charmap; its Differences name is.
    auto encoding = WithDifferences(EncodingKind::Standard, {int64_t{1}, "Aring"});
    EXPECT_FALSE(encoding->HasGlyphIndexCache());
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 65), FT_Get_Char_Index(face.Get(), 65));
    EXPECT_EQ(encoding->GetGlyphIndex(face.Get(), 1), face.Named("Aring"));
    EXPECT_NE(face.Named("Aring"), 0u);
    EXPECT_EQ(encoding->GetGlyphIndex(nullptr, 65), 0u);
}

// An encoding's names are lent by its base vector, its differences and the names it took from
// font programs, which it copies: each stays right once the face it came from is gone, also after
// a second program's names joined the first's. A /Differences name holding zero bytes ("/B#00x",
// "/#00") stays whole.
TEST(Encoding, NamesComeFromTheVectorTheDifferencesAndEachProgramTaken)
{
    std::unique_ptr<PDFObjectArray> differences = DifferencesArray({int64_t{65}, "foo"});
    // The length is passed explicitly because a C string would end at the zero byte. After "foo"
    // at 65, this name takes code 66 and the single zero byte takes 67.
    differences->Add(std::make_unique<PDFObjectName>(CAString("B\0x", 3)));
    differences->Add(std::make_unique<PDFObjectName>(CAString("\0", 1)));
    auto standard =
        std::make_unique<CEncoding>(EncodingKind::Standard, CEncoding::ReadDifferences(*differences));
    auto taken = WithDifferences(EncodingKind::BuiltIn, {int64_t{65}, "foo", int64_t{97}, "gXYZ"});
    // Each face is closed at the end of its pass, so the lookups after the loop work only on names
    // that the encoding copied. The order matters: a name already present, from the differences or
    // the first program, is not replaced by the second.
    for (const char* program : {"/type1/urw-base35/StandardSymbolsPS.t1", "/type1/urw-base35/D050000L.t1"}) {
        Face face(UrwFont(program));
        ASSERT_TRUE(face.Get());
        EXPECT_TRUE(taken->TakeProgramNames(face.Get())) << program;
    }
    struct Case
    {
        const CEncoding& encoding;
        int32_t code;
        std::string_view name;
        int32_t unicode;
    };
    // Where the name has no value, as with "foo", the expected Unicode value is the code. The same
    // holds for "a90" and "a96", since ZapfDingbats names have values only in that font's own
    // encoding.
    const Case cases[] = {
        {*standard, 39, "quoteright", 0x2019}, // the vector
        {*standard, 65, "foo", 65},            // the differences over it
        {*standard, 66, std::string_view("B\0x", 3), 66},
        {*standard, 67, std::string_view("\0", 1), 67},
        {*standard, 1, "", 1},
        {*taken, 65, "foo", 65}, // the differences before either program
        {*taken, 97, "gXYZ", 97},
        {*taken, 98, "beta", 0x03B2}, // the first program
        {*taken, 34, "universal", 0x2200},
        {*taken, 128, "apple", 0xF8FF},
        {*taken, 129, "a90", 129}, // the second, where the first had none
        {*taken, 141, "a96", 141},
        {*taken, 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.encoding.GetNames()[c.code], c.name);
        // GetData is compared as text up to the first zero byte, so "B\0x" reads as "B" there. For
        // a name without a zero, find gives npos and substr keeps the whole name.
        EXPECT_EQ(c.encoding.GetNames().GetData(c.code), c.name.substr(0, c.name.find('\0')));
        // A name made of one zero byte has length 1 and isn't empty, although its C string is.
        EXPECT_EQ(c.encoding.GetNames().IsEmpty(c.code), c.name.empty());
        EXPECT_EQ(c.encoding.GetUnicode(c.code), c.unicode);
        // An unnamed code is left out because GetGlyphName then falls back to the glyph list, and
        // an empty name has no code to be found again.
        if (!c.name.empty()) {
            EXPECT_EQ(c.encoding.GetGlyphName(c.code).View(), c.name);
            EXPECT_EQ(c.encoding.GetCode(c.name), c.code);
        }
    }
    // The program's names are not the font's to write.
    EXPECT_EQ(Written(taken->Save().get()), "<</Differences[65 /foo 97 /gXYZ]/Type/Encoding>>");
}

} // namespace
} // namespace Zelk

// The font catalogue over real font files: DejaVu from the system, and fonts made here with
// fontTools from DejaVu (two renamed copies and a two-face collection), listed the way the system's
// font list names them. Then the catalogue of this machine's installed fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/core/FontsManager.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace Zelk;
using namespace Zelk::App;
using namespace ZelkTest;

namespace {

// Tests how font files become a catalogue of faces, styles and numbers, and how the GUI and the
// engine look files up in it. The suite's setup makes renamed fonts and a collection in a scratch
// folder that the FontCatalogue tests share. Those that need a catalogue pass their own list of
// registered names and paths to a FontsManager, so the faces and numbers do not depend on the
// machine's font list. The last test uses the shared FontsManager::Instance() instead, together
// with the callbacks that give the engine its fonts, and needs the DejaVu and Nimbus fonts
// installed.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Renames a copy of a font (family and style as the name table gives them to FreeType) and joins
// two fonts into a collection.
constexpr const char* kMakeFonts = R"(
import sys
from fontTools.ttLib import TTFont, TTCollection
def renamed(source, target, family, style):
    font = TTFont(source)
    names = font['name']
    for nameId in (16, 17, 21, 22):
        names.removeNames(nameID=nameId)
    for record in names.names:
        if record.nameID == 1: record.string = family
        if record.nameID == 2: record.string = style
        if record.nameID == 4: record.string = family + ' ' + style
        if record.nameID == 6: record.string = (family + '-' + style).replace(' ', '')
    font.save(target)
dejavu, out = sys.argv[1], sys.argv[2]
renamed(dejavu + '/DejaVuSans-Bold.ttf', out + '/heavy.ttf', 'Zelk Heavy', 'Bold')
renamed(dejavu + '/DejaVuSerif.ttf', out + '/plain.ttf', 'Zelk Plain', 'Normal')
collection = TTCollection()
collection.fonts = [TTFont(dejavu + '/DejaVuSansMono.ttf'), TTFont(dejavu + '/DejaVuSansMono-Bold.ttf')]
collection.save(out + '/mono.ttc')
)";

// The fonts are made once for the suite, because that starts Python, and the tests just read them.
// s_folder is owned by hand: it exists from SetUpTestSuite to TearDownTestSuite, and Made
// dereferences it, so Made works only between the two.
class FontCatalogue : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new ScratchFolder("fonts");
        const ProcessResult made = RunProcess(
            {"/usr/bin/python3", "-c", kMakeFonts, kDejaVu.string(), s_folder->Path().string()}, 60);
        // Stops the setup with the script's own error text, which says more than a lookup that
        // later misses a file.
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
        // A second file with the same names inside, to show that a duplicate does not replace the
        // file entered first.
        fs::copy_file(kDejaVu / "DejaVuSerif.ttf", s_folder->Path() / "serif-copy.ttf");
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string Made(const char* name) { return (s_folder->Path() / name).string(); }
    static std::string System(const char* name) { return (kDejaVu / name).string(); }

    static ScratchFolder* s_folder;
};

ScratchFolder* FontCatalogue::s_folder = nullptr;

TEST_F(FontCatalogue, MadeFontsAreNamedByTheirFaces)
{
    // The name is built from the names inside the file, family and then style, and the family
    // DejaVu comes out as two words. So heavy.ttf answers with the names the script wrote into it.
    EXPECT_EQ(GetFontFileSearchName(CAString(System("DejaVuSans-Bold.ttf"))).Str(), "Deja Vu Sans Bold");
    EXPECT_EQ(GetFontFileSearchName(CAString(Made("heavy.ttf"))).Str(), "Zelk Heavy Bold");
    EXPECT_EQ(GetFontFileSearchName(CAString(Made("mono.ttc")), 1).Str(), "Deja Vu Sans Mono Bold");
    EXPECT_EQ(GetFontFileSearchName(CAString(Made("mono.ttc")), 0).Str(), "Deja Vu Sans Mono Book");
    // The collection holds faces 0 and 1; an index past them gives an empty name, just as a
    // missing file does.
    EXPECT_TRUE(GetFontFileSearchName(CAString(Made("mono.ttc")), 2).IsEmpty());
    EXPECT_TRUE(GetFontFileSearchName(CAString(Made("missing.ttf"))).IsEmpty());
}

TEST_F(FontCatalogue, EntersTrueTypeFacesAndChoosesTheirFiles)
{
    // A registered name need not match the face in its file: Zelk Mono Heavy points at face 1 of
    // mono.ttc, which enters as Deja Vu Sans Mono in bold. The style Normal inside plain.ttf
    // counts as regular.
    const std::vector<RegisteredFont> fonts = {
        {u"DejaVu Serif (TrueType)", System("DejaVuSerif.ttf")},
        {u"DejaVu Serif Copy (TrueType)", Made("serif-copy.ttf")},
        {u"Zelk Heavy Bold (TrueType)", Made("heavy.ttf")},
        {u"DejaVu Sans Mono (OpenType)", System("DejaVuSansMono.ttf")},
        {u"DejaVu Serif Italic (TrueType)", System("DejaVuSerif-Italic.ttf")},
        {u"Zelk Mono Heavy (TrueType)", Made("mono.ttc"), 1},
        {u"Zelk Plain Normal (TrueType)", Made("plain.ttf")},
        {u"Gone (TrueType)", Made("gone.ttf")},
        {u"DejaVu Sans Oblique (TrueType)", System("DejaVuSans-Oblique.ttf")},
        {u"DejaVu Sans Bold Oblique (TrueType)", System("DejaVuSans-BoldOblique.ttf")},
    };
    FontsManager catalogue(fonts);

    // Faces in the order first met, the collection's face as the one named; a font without the
    // TrueType mark, or without a file, is not entered.
    struct Face
    {
        std::u16string name;
        int32_t styles;
        int32_t number;
    };
    // A face takes a block of four numbers, for regular, bold, italic and bold italic, and the
    // first block starts at 1. Entries left out use up no numbers, so Deja Vu Sans is the fifth
    // face and starts at 4 * 4 + 1 = 17.
    const Face kFaces[] = {
        {u"Deja Vu Serif", kFontStyleRegular | kFontStyleItalic, 1},
        {u"Zelk Heavy", kFontStyleBold, 5},
        {u"Deja Vu Sans Mono", kFontStyleBold, 9},
        {u"Zelk Plain", kFontStyleRegular, 13},
        {u"Deja Vu Sans", kFontStyleItalic | kFontStyleBoldItalic, 17},
    };
    for (const Face& face : kFaces) {
        SCOPED_TRACE(CUString(face.name).ToUtf8());
        EXPECT_EQ(catalogue.GetFontStyles(face.name), face.styles);
        int32_t number = -1;
        // x & -x keeps the lowest set bit, which is a style the face has: italic and bold italic,
        // 4 | 8 = 12, give 4.
        ASSERT_NE(catalogue.GetFontFile(number, face.name, face.styles & -face.styles), nullptr);
        // Brings a number back to the start of its block: the italic of Deja Vu Sans is 19, and
        // (19 - 1) / 4 * 4 + 1 = 17 in whole numbers.
        EXPECT_EQ((number - 1) / 4 * 4 + 1, face.number);
    }
    EXPECT_EQ(catalogue.GetFontStyles(u"Gone"), 0);
    // One past the last block: 5 faces * 4 + 1.
    EXPECT_EQ(catalogue.GetNumberLimit(), 21);

    // The GUI's choice: the style's file, else lighter ones, else any.
    struct GuiCase
    {
        std::u16string face;
        int32_t style;
        std::string path;
        int32_t number;
    };
    // The number belongs to the file found, not to the style asked for. Deja Vu Serif has no bold
    // file, so bold takes the regular one and reports 1 instead of 2. Zelk Heavy has just a bold
    // file, and regular and italic both end at its 6.
    const GuiCase kGui[] = {
        {u"Deja Vu Serif", kFontStyleRegular, System("DejaVuSerif.ttf"), 1}, // the first file stays
        {u"Deja Vu Serif", kFontStyleBold, System("DejaVuSerif.ttf"), 1},
        {u"Deja Vu Serif", kFontStyleBoldItalic, System("DejaVuSerif-Italic.ttf"), 3},
        {u"Zelk Heavy", kFontStyleRegular, Made("heavy.ttf"), 6},
        {u"Zelk Heavy", kFontStyleItalic, Made("heavy.ttf"), 6},
        {u"Deja Vu Sans", kFontStyleRegular, System("DejaVuSans-Oblique.ttf"), 19}, // bold first, then italic
        {u"Deja Vu Sans", kFontStyleBold, System("DejaVuSans-Oblique.ttf"), 19},
        {u"Deja Vu Sans", 3, System("DejaVuSans-Oblique.ttf"), 19}, // no such style code: any file
    };
    for (const GuiCase& c : kGui) {
        SCOPED_TRACE(CUString(c.face).ToUtf8() + " " + std::to_string(c.style));
        int32_t number = -1;
        const FontFileRef* file = catalogue.GetFontFile(number, c.face, c.style);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->path, c.path);
        EXPECT_EQ(number, c.number);
    }
    int32_t number = -1;
    // This lookup takes a bare face name and splits no style off it, so the name matches no face.
    // A miss sets the number to 0.
    EXPECT_EQ(catalogue.GetFontFile(number, u"Deja Vu Sans Mono Bold", kFontStyleBold), nullptr);
    EXPECT_EQ(number, 0);

    // The engine's choice: bold falls back to italic, italic never to bold, no final fallback.
    struct EngineCase
    {
        const char* name;
        std::string path; // empty: none
        int32_t number;   // 99: untouched
        int32_t faceIndex = 0;
    };
    // Here the style is part of the name. Deja Vu Serif Bold goes to the italic file, 3, where the
    // GUI's lookup takes the regular one. A miss leaves the caller's 99 in place, unlike
    // GetFontFile, which writes 0.
    const EngineCase kEngine[] = {
        {"Deja Vu Serif Bold", System("DejaVuSerif-Italic.ttf"), 3},
        {"Deja Vu Serif,BoldItalic", System("DejaVuSerif-Italic.ttf"), 3},
        {"Deja Vu Serif", System("DejaVuSerif.ttf"), 1},
        {"Zelk Heavy Italic", "", 99}, // italic never falls back to bold
        {"Zelk Heavy", "", 99},
        {"Zelk Heavy Bold", Made("heavy.ttf"), 6},
        {"Deja Vu Sans Mono Bold", Made("mono.ttc"), 10, 1},
        {"Zelk Mono Heavy", "", 99}, // a full name: only the path lookup knows it
        {"No Such Face Bold", "", 99},
    };
    for (const EngineCase& c : kEngine) {
        SCOPED_TRACE(c.name);
        int32_t engineNumber = 99;
        const FontFileRef* file = catalogue.FindEngineFontFileNumber(CAString(c.name), engineNumber);
        EXPECT_EQ(file ? file->path : std::string(), c.path);
        EXPECT_EQ(engineNumber, c.number);
        if (file) {
            EXPECT_EQ(file->faceIndex, c.faceIndex);
        }
        const FontFileRef* byPath = catalogue.FindEngineFontFile(CAString(c.name));
        // An empty path says nothing about the lookup by path, since Zelk Mono Heavy is found
        // there; two names that both lookups miss follow after the loop.
        if (!c.path.empty()) {
            ASSERT_NE(byPath, nullptr);
            EXPECT_EQ(byPath->path, c.path);
        }
    }
    // The path lookup's last resort: a registered full name, whose file gives another face.
    const FontFileRef* full = catalogue.FindEngineFontFile(CAString("Zelk Mono Heavy"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->path, Made("mono.ttc"));
    // The index has to come with the path, because face 0 of the same file is the regular one.
    EXPECT_EQ(full->faceIndex, 1);
    EXPECT_EQ(catalogue.FindEngineFontFile(CAString("Zelk Heavy Italic")), nullptr);
    EXPECT_EQ(catalogue.FindEngineFontFile(CAString("No Such Face")), nullptr);
}

TEST_F(FontCatalogue, WalksTheFaceNamesInCodeUnitOrder)
{
    const std::vector<RegisteredFont> fonts = {
        {u"Zelk Heavy Bold (TrueType)", Made("heavy.ttf")},
        {u"DejaVu Serif (TrueType)", System("DejaVuSerif.ttf")},
        {u"Zelk Plain Normal (TrueType)", Made("plain.ttf")},
    };
    FontsManager catalogue(fonts);
    // The walk's place is kept in the catalogue, so the second pass shows that GetFirstFontName
    // starts anew after the names have run out. The order is sorted: Zelk Heavy was registered
    // first but comes second.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(catalogue.GetFirstFontName(), u"Deja Vu Serif");
        EXPECT_EQ(catalogue.GetNextFontName(), u"Zelk Heavy");
        EXPECT_EQ(catalogue.GetNextFontName(), u"Zelk Plain");
        EXPECT_EQ(catalogue.GetNextFontName(), u"");
        EXPECT_EQ(catalogue.GetNextFontName(), u"");
    }
    FontsManager empty(std::vector<RegisteredFont>{});
    EXPECT_EQ(empty.GetFirstFontName(), u"");
    EXPECT_EQ(empty.GetNextFontName(), u"");
}

TEST(FontStyleFromName, SplitsTheFirstSuffixOnly)
{
    struct Case
    {
        std::u16string name;
        int32_t style;
        std::u16string rest;
    };
    // A suffix counts after a comma or a space, in exactly this case, and with a name left in
    // front of it; otherwise the name stays whole and the style is regular, 1. Bold Italic has to
    // be recognised before Italic, or "Arial Bold Italic" would give 4 and leave "Arial Bold".
    const Case kCases[] = {
        {u"Arial,BoldItalic", 8, u"Arial"},
        {u"Arial Bold Italic", 8, u"Arial"},
        {u"Arial,Italic", 4, u"Arial"},
        {u"Arial Italic", 4, u"Arial"},
        {u"Arial Bold", 2, u"Arial"},
        {u"Arial Italic Bold", 2, u"Arial Italic"},
        {u"Arial-Bold", 1, u"Arial-Bold"},
        {u",Bold", 1, u",Bold"},
        {u" Bold", 1, u" Bold"},
        {u"arial bold", 1, u"arial bold"},
        {u"", 1, u""},
    };
    for (const Case& c : kCases) {
        std::u16string name = c.name;
        EXPECT_EQ(GetFontStyleFromName(name), c.style) << CUString(c.name).ToUtf8();
        EXPECT_EQ(name, c.rest) << CUString(c.name).ToUtf8();
    }
}

// This machine's installed fonts, through the callbacks the engine is started with.
TEST(InstalledFontCatalogue, HoldsDejaVuSansInFourStyles)
{
    const FontsManager& catalogue = FontsManager::Instance();
    // 1 + 2 + 4 + 8 = 15: the four styles all have files, so the lookups below need no fallback.
    ASSERT_EQ(catalogue.GetFontStyles(u"Deja Vu Sans"), 15);
    int32_t regular = 0;
    ASSERT_NE(catalogue.GetFontFile(regular, u"Deja Vu Sans", kFontStyleRegular), nullptr);
    const std::pair<int32_t, const char*> kStyles[] = {{kFontStyleRegular, "DejaVuSans.ttf"},
                                                       {kFontStyleBold, "DejaVuSans-Bold.ttf"},
                                                       {kFontStyleItalic, "DejaVuSans-Oblique.ttf"},
                                                       {kFontStyleBoldItalic, "DejaVuSans-BoldOblique.ttf"}};
    int32_t offset = 0;
    for (const auto& [style, file] : kStyles) {
        int32_t number = 0;
        const FontFileRef* found = catalogue.GetFontFile(number, u"Deja Vu Sans", style);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(fs::path(found->path).filename(), file);
        // kStyles is in number order, so the numbers run on from the regular one without a gap.
        EXPECT_EQ(number, regular + offset++);
    }
    // Every face has a file, and the walk meets every face once.
    FontsManager& walked = FontsManager::Instance();
    int faces = 0;
    for (std::u16string name = walked.GetFirstFontName(); !name.empty(); name = walked.GetNextFontName()) {
        ++faces;
        int32_t number = 0;
        // A face without a regular file still has to give one here, through the GUI lookup's
        // fallback to the styles it has.
        EXPECT_NE(catalogue.GetFontFile(number, name, kFontStyleRegular), nullptr) << CUString(name).ToUtf8();
        EXPECT_GT(number, 0);
        EXPECT_LT(number, catalogue.GetNumberLimit());
    }
    EXPECT_EQ(faces * 4 + 1, catalogue.GetNumberLimit());

    // The engine's callbacks: the catalogue's faces, and the engine's own lookups (numbered past
    // the catalogue's) for a font that is no TrueType face.
    int32_t number = 0;
    EXPECT_EQ(fs::path(EngineFontFileNumberCallback(CAString("Deja Vu Sans Bold"), number).Str()).filename(),
              "DejaVuSans-Bold.ttf");
    EXPECT_EQ(number, regular + 1);
    const EngineFontCallbacks callbacks = MakeEngineFontCallbacks(catalogue);
    number = 0;
    EXPECT_EQ(callbacks.fontFile(CAString("Deja Vu Sans Bold"), number).Str(),
              EngineFontFileCallback(CAString("Deja Vu Sans Bold")).Str());
    EXPECT_EQ(number, regular + 1);
    int32_t ownNumber = 0;
    const CAString nimbus = PDFZelk::FindSystemFontFile(CAString("Nimbus Sans Bold"), ownNumber);
    ASSERT_FALSE(nimbus.IsEmpty()) << "fonts-urw-base35 is installed by the setup";
    // The catalogue has no such face, so the path that the combined callback returns below comes
    // from the engine's own search.
    EXPECT_TRUE(EngineFontFileCallback(CAString("Nimbus Sans Bold")).IsEmpty());
    number = 0;
    EXPECT_EQ(callbacks.fontFile(CAString("Nimbus Sans Bold"), number).Str(), nimbus.Str());
    // The engine's own numbers are shifted by the limit. The catalogue's numbers stay below it, so
    // one number cannot stand for two fonts.
    EXPECT_EQ(number, catalogue.GetNumberLimit() + ownNumber);
    EXPECT_EQ(callbacks.fontPath(CAString("Nimbus Sans Bold")).Str(), nimbus.Str());
    number = 7;
    EXPECT_TRUE(callbacks.fontFile(CAString("No Such Face Anywhere"), number).IsEmpty());
    // When both searches miss, the caller's number is left as it was.
    EXPECT_EQ(number, 7);
}

} // namespace

/*
 * Compares GetGlyphAdvances, which reads many advances in one call, with GetGlyphAdvance, which
 * serves one glyph, and demands equal floats. ExpectAdvancesAsLoaded makes the comparison for a
 * face, and the tests differ in where the face comes from: the standard fonts, four chosen
 * embedded fonts, or the embedded fonts of the corpus files. For the embedded ones, EmbeddedFonts
 * walks a file's cross-reference table and opens descriptors through the engine, so the faces are
 * set up as they are for a page.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Standard_Fonts.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RaisedError.h"

// The widths of a simple font without a Widths array come from its face. Reading the advances
// all at once must give, glyph by glyph, exactly what loading each glyph gives: the widths of a
// page's text, and so the page, must not change with the way they are read.
namespace Zelk {
namespace {

using ZelkTest::CorpusFile;
using ZelkTest::CorpusPath;

// Every glyph of the face (and a few ids beyond its last), read at once and loaded one by one.
void ExpectAdvancesAsLoaded(FT_Face face, const std::string& what)
{
    ASSERT_NE(face, nullptr) << what;
    std::vector<uint32_t> glyphIds;
    // Three ids past the last glyph are included, because both ways must also agree on what a
    // missing glyph gives.
    for (FT_Long id = 0; id < face->num_glyphs + 3; ++id)
        glyphIds.push_back(static_cast<uint32_t>(id));
    // Filled with -1 so that an entry the call leaves unwritten stands out against the loaded
    // advance.
    std::vector<float> advances(glyphIds.size(), -1.0f);
    GetGlyphAdvances(face, glyphIds, advances);
    int differing = 0;
    for (size_t i = 0; i < glyphIds.size(); ++i) {
        const float loaded = GetGlyphAdvance(face, glyphIds[i]);
        // Compared exactly, since even a rounding difference could move text. Each difference is
        // counted, but only the first is described, which keeps a face with thousands of wrong
        // glyphs from flooding the output.
        if (advances[i] != loaded && differing++ == 0)
            ADD_FAILURE() << what << ": glyph " << glyphIds[i] << " reads " << advances[i] << ", loads "
                          << loaded;
    }
    EXPECT_EQ(differing, 0) << what << " (" << FT_Get_Font_Format(face) << ", " << face->num_glyphs
                            << " glyphs)";
}

// The descriptors of the file with an embedded program, each with the number of the stream
// that holds the program.
struct EmbeddedFont
{
    uint32_t descriptorNumber = 0;
    uint32_t programNumber = 0;
    // Owns the face that is compared, so it has to stay alive while the face is in use.
    std::unique_ptr<CFont_Descriptor> descriptor;
};

std::vector<EmbeddedFont> EmbeddedFonts(CPDF_File& file, CFree_Type& freeType)
{
    std::vector<EmbeddedFont> fonts;
    // Object number 0 is the head of the free list in a PDF and holds no object, so the walk
    // starts at 1.
    for (uint32_t number = 1; number <= file.GetXrefTable()->GetHighestNumber(); ++number) {
        XrefEntry where;
        // Type 1 is an object stored directly in the file and type 2 one inside an object stream;
        // other entries, such as free ones, have nothing to load. Objects in streams have
        // generation 0 by definition, which is why the entry's own generation is used for type 1
        // alone.
        if (!file.GetXrefTable()->FindEntry(number, where) || (where.type != 1 && where.type != 2))
            continue;
        const std::shared_ptr<PDFObject> object =
            file.LoadObjByRef(PDFObjectReference(number, where.type == 1 ? where.generation : 0));
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        if (!dictionary)
            continue;
        // The first of the three keys that holds a reference wins. A dictionary with none of them
        // is either no font descriptor or one without an embedded program, and is passed over.
        const PDFObjectReference* program = nullptr;
        for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
            if (!program)
                program = ObjectCast<PDFObjectReference>(dictionary->Get(key));
        if (!program)
            continue;
        EmbeddedFont font{number, program->GetObjectNumber(), nullptr};
        // An error while a descriptor is built leaves the pointer null, so one broken font is
        // dropped below and the walk goes on with the rest of the file.
        ZelkTest::CatchEngineError(
            [&] { font.descriptor = std::make_unique<CFont_Descriptor>(*dictionary, file, &freeType); });
        if (font.descriptor && font.descriptor->GetFace())
            fonts.push_back(std::move(font));
    }
    return fonts;
}

TEST(GlyphAdvances, StandardFontsReadAsLoaded)
{
    // Shared by all the descriptors of the loop and declared before them, so it is destroyed last.
    CFree_Type freeType;
    for (int32_t index = 0; index < kStandardFontCount; ++index) {
        const CAString name(std::string(kStandardFontNames[static_cast<size_t>(index)]).c_str());
        const std::unique_ptr<CFont_Descriptor> descriptor = MakeStandardFontDescriptor(name, &freeType);
        ExpectAdvancesAsLoaded(descriptor->GetFace(), name.GetData());
    }
}

// Embedded programs of each kind, as a page's font descriptor opens them: TrueType keeps loading
// its glyphs (its advances round through phantom points), the others read advances directly.
struct EmbeddedCase
{
    const char* file;
    uint32_t descriptorNumber;
    // The format as FT_Get_Font_Format spells it, including the blank in "Type 1".
    const char* format;
};

class EmbeddedFontAdvances : public testing::TestWithParam<EmbeddedCase>
{
};

TEST_P(EmbeddedFontAdvances, ReadAsLoaded)
{
    const EmbeddedCase& entry = GetParam();
    const auto open = ZelkTest::OpenWithPassword(ZelkTest::CorpusFolder() + "/" + entry.file, "");
    // Declared before the fonts that use it, so that they are destroyed first.
    CFree_Type freeType;
    std::vector<EmbeddedFont> fonts = EmbeddedFonts(open->file, freeType);
    const EmbeddedFont* found = nullptr;
    for (const EmbeddedFont& font : fonts)
        if (font.descriptorNumber == entry.descriptorNumber)
            found = &font;
    // A case whose descriptor is gone or no longer opens must fail, not pass with nothing
    // compared.
    ASSERT_NE(found, nullptr) << entry.file << " has no descriptor " << entry.descriptorNumber
                              << " with an embedded program";
    FT_Face face = found->descriptor->GetFace();
    // Makes sure the case still covers the kind of font it was chosen for, because the kinds read
    // their advances in different ways.
    EXPECT_STREQ(FT_Get_Font_Format(face), entry.format);
    ExpectAdvancesAsLoaded(face, entry.file);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EmbeddedFontAdvances,
                         testing::Values(EmbeddedCase{"mikehaertl_php-pdftk/form.pdf", 44, "TrueType"},
                                         EmbeddedCase{"mozilla_pdf.js/issue2761.pdf", 32, "CFF"},
                                         EmbeddedCase{"mozilla_pdf.js/issue12963.pdf", 97, "CFF"},
                                         EmbeddedCase{"mozilla_pdf.js/issue17540.pdf", 35, "Type 1"}),
                         [](const testing::TestParamInfo<EmbeddedCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // blank in "Type 1" has to go. The index keeps the two CFF cases
                             // apart, as CFF_1 and CFF_2.
                             return std::string(info.param.format == std::string("Type 1") ? "Type1"
                                                                                            : info.param.format) +
                                    "_" + std::to_string(info.index);
                         });

// Every embedded font program of the corpus.
class CorpusFontAdvances : public testing::TestWithParam<CorpusFile>
{
};

TEST_P(CorpusFontAdvances, EveryEmbeddedFontReadsAsLoaded)
{
    const CorpusFile& entry = GetParam();
    std::unique_ptr<ZelkTest::OpenFile> open;
    const ZelkTest::RaisedError opened = ZelkTest::CatchEngineError([&] {
        open = ZelkTest::OpenWithPassword(CorpusPath(entry), CorpusFile::Password(entry.userPassword).value_or(""));
    });
    // The code is -1 when no error was raised. A file the reader turns down has no fonts to
    // compare, so it is skipped and shows up as such instead of passing.
    if (opened.code != -1)
        GTEST_SKIP() << "the reader refuses this file: " << opened.text;
    CFree_Type freeType;
    // The loop keeps the returned list, and with it the descriptors and their faces, alive until
    // it ends. A file whose fonts all fail to open passes without a comparison.
    for (const EmbeddedFont& font : EmbeddedFonts(open->file, freeType))
        ExpectAdvancesAsLoaded(font.descriptor->GetFace(),
                               entry.file + " descriptor " + std::to_string(font.descriptorNumber));
}

std::vector<CorpusFile> FilesWithEmbeddedFonts()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& file : ZelkTest::CorpusFiles()) {
        const bool embedded = file.HasTag("font-truetype-embedded") || file.HasTag("font-type1-embedded") ||
                              file.HasTag("font-type1c-embedded") || file.HasTag("font-cidfonttype0") ||
                              file.HasTag("font-cidfonttype2");
        // A file whose user password cannot be given as text yields no value here and is left out,
        // since the test could not open it.
        if (embedded && CorpusFile::Password(file.userPassword))
            files.push_back(file);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFontAdvances, testing::ValuesIn(FilesWithEmbeddedFonts()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
// The list may be empty when the corpus has no matching file. GoogleTest would report a
// parameterized suite without cases as a failure unless it is allowed here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFontAdvances);

} // namespace
} // namespace Zelk

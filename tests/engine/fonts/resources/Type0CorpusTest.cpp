#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources/Repository.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/FileSecurity.h"
#include "tests/support/Corpus.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/PdfFontsListing.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

struct OpenCorpusFile
{
    CriticalSection lock;
    CPDF_File file{&lock};
    std::unique_ptr<Repository> repository;
};

std::unique_ptr<OpenCorpusFile> OpenCorpus(const std::string& path)
{
    auto open = std::make_unique<OpenCorpusFile>();
    if (CatchEngineError([&] {
            open->file.Load(WidePath(path));
            SettleFileSecurity(open->file, CAString());
        }).code != -1)
        return nullptr;
    open->repository = std::make_unique<Repository>(&open->file);
    return open;
}

std::shared_ptr<CFont_Resource_Type0> LoadFont(OpenCorpusFile& open, uint32_t object)
{
    PDFObjectReference reference(object, open.repository->GetGeneration(object));
    return std::dynamic_pointer_cast<CFont_Resource_Type0>(
        open.repository->GetResource(&reference, ERK_Font, 0));
}

// The codes of a string shown with the font, split as the content layer splits them: one byte
// when the CMap's one-byte codespace holds it, else two bytes, else four, else one byte as 0.
std::vector<uint32_t> SplitCodes(const CCMap& cmap, const std::string& bytes)
{
    std::vector<uint32_t> codes;
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    for (size_t i = 0; i < bytes.size();) {
        if (cmap.IsInOneByteCodespace(static_cast<uint8_t>(at(i)))) {
            codes.push_back(at(i));
            i += 1;
        } else if (i + 1 < bytes.size() &&
                   cmap.IsInTwoByteCodespace(static_cast<uint16_t>(at(i) << 8 | at(i + 1)))) {
            codes.push_back(at(i) << 8 | at(i + 1));
            i += 2;
        } else if (i + 3 < bytes.size() &&
                   cmap.IsInFourByteCodespace(at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3))) {
            codes.push_back(at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3));
            i += 4;
        } else {
            codes.push_back(0);
            i += 1;
        }
    }
    return codes;
}

// W holds widths in whole thousandths of an em, rounded either way from the program's advance.
constexpr double kWidthTolerance = 1.5e-3;

bool IsCompositeType(const std::string& type)
{
    return type.rfind("CID ", 0) == 0;
}

// Every composite font on the first page of the corpus files that have them: what pdffonts says
// of the font (name, CID font type, predefined encoding, ToUnicode) and what mutool draws with it.
// For each glyph whose Unicode value the font's ToUnicode maps back to a code: the code gives the
// value; for an embedded program, the width agrees with the program's advance that mutool reports
// to the thousandth that W is written in, and a TrueType glyph id is mutool's.
class Type0Corpus : public testing::TestWithParam<CorpusFile>
{
};

TEST_P(Type0Corpus, FontsAgreeWithPdffontsAndMutool)
{
    const std::string path = CorpusPath(GetParam());
    std::unique_ptr<OpenCorpusFile> open = OpenCorpus(path);
    if (!open)
        GTEST_SKIP() << "the reader refuses this file";
    const std::vector<TracedGlyph> glyphs = TraceGlyphs(path, 1);
    size_t checked = 0;
    for (const ListedFont& listed : PdfFonts(path, "", 1, 1)) {
        if (!IsCompositeType(listed.type) || listed.object == 0)
            continue;
        SCOPED_TRACE(listed.name + " (" + std::to_string(listed.object) + ")");
        std::shared_ptr<CFont_Resource_Type0> font;
        const RaisedError error = CatchEngineError([&] { font = LoadFont(*open, listed.object); });
        ASSERT_EQ(error.code, -1) << error.text;
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetBaseFont().Str(), listed.name);
        CFont_Resource_CIDFont* descendant = font->GetDescendant();
        ASSERT_NE(descendant, nullptr);
        const bool trueType = listed.type.find("TrueType") != std::string::npos;
        EXPECT_EQ(descendant->GetFontKind(), trueType ? FontKind::CIDFontType2 : FontKind::CIDFontType0);
        const CCMap* cmap = font->GetEncodingCMap();
        ASSERT_NE(cmap, nullptr);
        if (listed.encoding == "Identity-H") {
            EXPECT_TRUE(cmap->IsIdentity());
        } else if (listed.encoding.find('-') != std::string::npos && listed.encoding != "Identity-V") {
            EXPECT_EQ(cmap->GetName().Str(), listed.encoding);
        }
        const CCMap* toUnicode = font->GetToUnicode();
        EXPECT_EQ(toUnicode != nullptr, listed.unicode);
        if (!toUnicode)
            continue;

        for (const TracedGlyph& glyph : glyphs) {
            if (glyph.font != listed.name && glyph.font != descendant->GetCIDBaseFont().Str())
                continue;
            if (glyph.unicode.size() != 1 || glyph.unicode[0] > 0xFFFF)
                continue;
            const uint32_t code = font->GetCodeForUnicode(glyph.unicode[0]);
            std::vector<uint32_t> values;
            if (!toUnicode->GetValues(code, values) || values != std::vector<uint32_t>{glyph.unicode[0]})
                continue; // mutool found this text elsewhere than in the ToUnicode map
            SCOPED_TRACE("code " + std::to_string(code));
            EXPECT_EQ(font->GetUnicode(code), glyph.unicode[0]);
            if (listed.embedded && glyph.wmode == 0) {
                EXPECT_NEAR(font->GetCharWidth(code), glyph.advance, kWidthTolerance);
            }
            const bool glyphById =
                !glyph.glyph.empty() && std::isdigit(static_cast<unsigned char>(glyph.glyph[0]));
            if (listed.embedded && trueType && glyphById) {
                EXPECT_EQ(std::to_string(font->GetGlyphId(code)), glyph.glyph);
            }
            ++checked;
        }
    }
    RecordProperty("glyphs_checked", static_cast<int>(checked));
}

std::vector<CorpusFile> FilesWithType0Fonts()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& file : CorpusFiles()) {
        if (file.HasTag("font-type0") && !file.IsEncrypted() && file.qpdfCheck != "errors")
            files.push_back(file);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Type0Corpus, testing::ValuesIn(FilesWithType0Fonts()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Type0Corpus);

// Non-embedded fonts over predefined CMaps: the strings their pages show (taken from their content
// streams, with the TJ adjustment after each code in thousandths), split into codes by the font's
// CMap, move mutool's pen by our widths: glyph i + 1 starts where glyph i started plus its width
// less its adjustment, times the font size.
struct ShownText
{
    const char* file;
    std::string bytes;
    std::vector<double> adjustments;
};

TEST(Type0CorpusText, PredefinedCMapsMoveThePenByTheirWidths)
{
    const ShownText cases[] = {
        // 90ms-RKSJ-H, DW 1000
        {"mozilla_pdf.js/noembed-sjis.pdf", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8", {0, 0, 0, 0, 0}},
        // UniGB-UTF16-H without DW: the standard default width
        {"mozilla_pdf.js/issue8372.pdf", std::string("\x76\xee") + "_U", {0.389893, 0}},
    };
    for (const ShownText& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = CorpusFolder() + "/" + c.file;
        std::unique_ptr<OpenCorpusFile> open = OpenCorpus(path);
        ASSERT_NE(open, nullptr);
        std::vector<ListedFont> listed = PdfFonts(path, "", 1, 1);
        ASSERT_EQ(listed.size(), 1u);
        const std::shared_ptr<CFont_Resource_Type0> font = LoadFont(*open, listed[0].object);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->GetEncodingCMap(), nullptr);
        const std::vector<uint32_t> codes = SplitCodes(*font->GetEncodingCMap(), c.bytes);
        const std::vector<TracedGlyph> glyphs = TraceGlyphs(path, 1);
        ASSERT_EQ(codes.size(), glyphs.size());
        for (size_t i = 0; i + 1 < codes.size(); ++i) {
            const double moved = (glyphs[i + 1].x - glyphs[i].x) / glyphs[i].size;
            EXPECT_NEAR(font->GetCharWidth(codes[i]) - c.adjustments[i] / 1000.0, moved, 1e-4) << i;
        }
    }
}

} // namespace

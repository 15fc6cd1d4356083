// Text drawn as page rendering draws it: an A4 page of 5,000 glyphs (100 runs of 50) in an
// embedded TrueType font, and the same page in a Type 3 font whose glyphs are small path
// procedures, drawn at 150 dpi. The page is written as a PDF file, its fonts are loaded from it,
// and each line becomes a run; the runs keep their outline paths between draws, as a page drawn
// again does. With --write-pdf FOLDER it writes text-truetype.pdf and text-type3.pdf there, which
// scripts/bench draws with mutool for the ratio.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchPdf.h"
#include "bench/PageDrawing.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"

using namespace Zelk;

namespace {

constexpr float kPageWidth = 595.276f, kPageHeight = 841.89f, kDpi = 150.0f;
constexpr int kLines = 100, kGlyphsPerLine = 50;
constexpr float kSize = 7.0f;

std::string DejaVu()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The line of the index: letters a to d for the Type 3 font, a wider alphabet for TrueType.
std::string Line(int index, bool type3)
{
    const std::string letters = type3 ? "abcd" : "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string line;
    for (int i = 0; i < kGlyphsPerLine; ++i)
        line.push_back(letters[static_cast<size_t>(index * 7 + i * 3) % letters.size()]);
    return line;
}

float LineY(int index)
{
    return kPageHeight - 30.0f - 8.0f * static_cast<float>(index);
}

std::string Content(bool type3)
{
    std::string content = std::string("0 0 0 rg BT /") + (type3 ? "G" : "T") + " 7 Tf\n";
    for (int i = 0; i < kLines; ++i)
        content += "1 0 0 1 30 " + std::to_string(LineY(i)) + " Tm (" + Line(i, type3) + ") Tj\n";
    return content + "ET";
}

void WritePage(const std::string& path, bool type3)
{
    std::string widths = "[";
    for (int code = 32; code <= 126; ++code)
        widths += "556 ";
    widths += "]";
    const std::vector<std::string> fonts = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 /Widths " +
            widths + " /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 "
        "/Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        Stream(DejaVu()),
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 700] /FirstChar "
        "97 "
        "/LastChar 100 /Widths [600 600 600 600] /Encoding << /Type /Encoding /Differences [97 /a /b /c /d] "
        ">> "
        "/CharProcs << /a 9 0 R /b 10 0 R /c 11 0 R /d 12 0 R >> /Resources << >> >>",
        Stream("600 0 0 0 550 700 d1 50 0 m 500 0 l 275 700 l h f"),
        Stream("600 0 0 0 550 700 d1 50 0 450 700 re f"),
        Stream("600 0 0 0 550 700 d1 50 350 m 50 600 500 600 500 350 c 500 100 50 100 50 350 c h f"),
        Stream("600 0 0 0 550 700 d1 50 0 m 500 350 l 50 700 l h 150 200 m 150 500 l 350 350 l h f"),
    };
    ZelkBench::WriteOnePagePdf(path, kPageWidth, kPageHeight, Content(type3),
                               "<< /Font << /T 5 0 R /G 8 0 R >> >>", fonts);
}

// The page's runs, built from the written file's fonts.
struct TextPage
{
    explicit TextPage(bool type3)
        : path(std::filesystem::temp_directory_path() /
               ("zelk-text-bench-" + std::to_string(getpid()) + (type3 ? "-type3.pdf" : "-truetype.pdf")))
    {
        WritePage(path.string(), type3);
        file.Load(CUString::FromUtf8(path.string()));
        auto* page = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(3, 0).get());
        resources.Load(page->Get("Resources"));
        const CAString name(type3 ? "G" : "T");
        auto font = std::dynamic_pointer_cast<FontResource>(resources.GetResource(name, ERK_Font));
        if (auto glyphs = std::dynamic_pointer_cast<CFont_Resource_Type3>(font))
            glyphs->BuildGlyphProcs(&resources, file);
        CZelk_Font reference = CZelk_Font::ConstructFromResource(name, font);
        reference.SetSize(kSize);
        CText_Params textState;
        textState.SetFont(reference);
        const GraphicsState state(repository);
        auto text = std::make_unique<TextObject>(nullptr);
        for (int i = 0; i < kLines; ++i) {
            Matrix tm(1, 0, 0, 1, 30, LineY(i));
            const CPOP_Tj show(PDFObjectLiteral(CAString(Line(i, type3))));
            text->Add(std::make_unique<CPhrase>(state, text.get(), show, tm, textState));
        }
        root.Add(std::move(text));
    }
    ~TextPage() { std::filesystem::remove(path); }

    std::filesystem::path path;
    CriticalSection lock;
    CPDF_File file{&lock};
    Repository repository{&file};
    PageRepository resources{&repository};
    PageElementSequence root;
};

void Draw(benchmark::State& state, bool type3)
{
    TextPage page(type3);
    ZelkBench::DrawPageRepeatedly(state, page.root, kPageWidth, kPageHeight, kDpi);
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}

void BM_Text_TrueType(benchmark::State& state)
{
    Draw(state, false);
}
void BM_Text_Type3(benchmark::State& state)
{
    Draw(state, true);
}

} // namespace

BENCHMARK(BM_Text_TrueType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Type3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ZelkBench::BenchMain(argc, argv, [](const std::string& folder) {
        WritePage(folder + "/text-truetype.pdf", false);
        WritePage(folder + "/text-type3.pdf", true);
    });
}

// zelktool fill as a process over real form files: the values reach the file (qpdf reads them,
// mutool extracts them as text), the saved file is sound, and the filled pages draw as mutool and
// pdftoppm draw them. Refusals leave OUT as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/base/UString.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/FormValues.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;

namespace {

// The share of differing pixels a filled page may add beside a peer.
constexpr double kBar = 0.02;

RgbPicture Png(const std::filesystem::path& path)
{
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(path.string(), picture, error)) << path << ": " << error;
    return picture;
}

// The page drawn by zelktool with its annotations, beside mutool's and pdftoppm's drawing.
std::vector<PageFigures> BesidePeers(const std::filesystem::path& pdf, const std::string& page,
                                     const std::string& password, const std::filesystem::path& folder)
{
    const auto ours = folder / "ours.png";
    const auto mutool = folder / "mutool.png";
    const auto poppler = folder / "poppler";
    std::vector<std::string> render = {ZELK_TOOL_PATH, "render", pdf.string(), "--page",
                                       page,           "-o",     ours.string()};
    std::vector<std::string> mu = {"mutool", "draw", "-q", "-r", "72", "-o", mutool.string()};
    std::vector<std::string> pop = {"pdftoppm", "-r", "72", "-f", page, "-l", page, "-singlefile", "-png"};
    if (!password.empty()) {
        render.insert(render.end(), {"--password", password});
        mu.insert(mu.end(), {"-p", password});
        pop.insert(pop.end(), {"-upw", password});
    }
    mu.insert(mu.end(), {pdf.string(), page});
    pop.insert(pop.end(), {pdf.string(), poppler.string()});
    const ProcessResult drawn = RunProcess(render, 240);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    if (drawn.exitCode != 0 || RunProcess(mu, 240).exitCode != 0 || RunProcess(pop, 240).exitCode != 0)
        return {};
    const RgbPicture picture = Png(ours);
    return {ComparePages(picture, Png(mutool)), ComparePages(picture, Png(folder / "poppler.png"))};
}

// The first page drawn by zelktool within the bar of mutool's and pdftoppm's drawings.
void ExpectDrawnAsPeersDraw(const std::filesystem::path& pdf, const std::filesystem::path& folder)
{
    const std::vector<PageFigures> drawn = BesidePeers(pdf, "1", "", folder);
    ASSERT_EQ(drawn.size(), 2u);
    for (size_t peer = 0; peer < 2; ++peer) {
        SCOPED_TRACE(peer == 0 ? "mutool" : "pdftoppm");
        EXPECT_TRUE(drawn[peer].sizesAgree);
        EXPECT_FALSE(drawn[peer].oursBlank);
        EXPECT_LE(drawn[peer].differingShare, kBar) << "PSNR " << drawn[peer].psnr;
    }
}

// A one-page form of the height given, 300 wide, whose one field (the widget's entries given) and
// form ask for WinAnsi Helvetica, as most forms do; the form's further entries given.
void WriteHelveticaForm(const std::filesystem::path& path, const std::string& field, int height,
                        const std::string& formEntries = "")
{
    PdfBuilder form;
    form.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
                      "/DR << /Font << /Helv 5 0 R >> >> " +
                          formEntries + " >> >>");
    form.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    form.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 " + std::to_string(height) +
                          "] /Annots [4 0 R] >>");
    form.SetObject(4, "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 " + field + " >>");
    form.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::ofstream(path, std::ios::binary) << form.Build("/Root 1 0 R");
}

// The UTF-8 text as a PDF hex string in UTF-16BE with its byte order mark.
std::string PdfUtf16(const std::string& utf8)
{
    std::string hex = "<FEFF";
    char unit[8];
    const Zelk::CUString text = Zelk::CUString::FromUtf8(utf8);
    for (const char16_t c : text.View()) {
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
        hex += unit;
    }
    return hex + ">";
}

// The lines of mutool's text output that hold text (no blank lines, no page breaks).
std::vector<std::string> TextLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines(output))
        if (line.find_first_not_of(" \f\r") != std::string::npos)
            lines.push_back(line);
    return lines;
}

struct FillCase
{
    const char* file;
    std::vector<std::pair<std::string, std::string>> values; // full name, value (UTF-8)
    // Values qpdf reads afterwards where they differ from the value given ("null": none).
    std::map<std::string, std::string> read;
    // Values mutool shows as the page's text.
    std::vector<std::string> shown;
    std::string page;     // the page drawn beside the peers; empty: not compared
    std::string password; // of the file
};

std::vector<FillCase> FillCases()
{
    return {
        {"mikehaertl_php-pdftk/form.pdf",
         {{"name", "Zo\xC3\xAB Smith"}, {"email", "zoe@example.org"}},
         {},
         {"Zo\xC3\xAB Smith", "zoe@example.org"},
         "1",
         ""},
        {"tcocca_active_pdftk/spec.pdf",
         {{"text_not_required", "plain text"},
          {"text_area", "first line and then a longer second part"},
          {"password", "hunter2"},
          {"combo_box", "Jason"},
          {"list_box", "sam"},
          {"edit_combo", "Marco"},
          {"default_combo", "Tom"},
          {"multi_select_list", "John"},
          {"commit_combo", "Steve"}},
         {{"password", "null"}},
         {"plain text", "first line", "Jason", "Marco", "Steve"},
         "1",
         ""},
        {"py-pdf_sample-files/libreoffice-form.pdf",
         {{"Last Name", "Carroll"}, {"Nationality", "German"}},
         {},
         {"Carroll", "German"},
         "",
         ""},
        {"mozilla_pdf.js/issue13003.pdf", {{"Text11", "thirteen"}}, {}, {"thirteen"}, "1", ""},
        {"mozilla_pdf.js/issue16067.pdf",
         {{"SelectedValue", "sixteen"}, {"Combo", "No"}},
         {},
         {"sixteen"},
         "1",
         ""},
        {"mozilla_pdf.js/issue15096.pdf",
         {{"Dropdown9", "non tech"}, {"List Box8", "item2"}},
         {},
         {"non tech"},
         "1",
         ""},
        {"Hopding_pdf-lib/form_to_flatten.pdf",
         {{"Dropdown7", "Infinity"}, {"List Box6", "Toyota"}},
         {},
         {"Infinity"},
         "1",
         ""},
        {"mozilla_pdf.js/bug1883609.pdf", {{"Country Combo Box", "Belgium"}}, {}, {"Belgium"}, "", ""},
    };
}

} // namespace

TEST(ZelkToolFill, FillsRealFormsAsPeersReadAndDrawThem)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fill");
    for (const FillCase& test : FillCases()) {
        SCOPED_TRACE(test.file);
        const std::optional<CorpusFile> entry = FindCorpusFile(test.file);
        ASSERT_TRUE(entry) << "not in the manifest";
        const auto out = folder / (std::filesystem::path(test.file).stem().string() + "-filled.pdf");
        std::vector<std::string> args = {"fill", CorpusPath(*entry), out.string()};
        std::string printed;
        for (const auto& [name, value] : test.values) {
            args.push_back(name + "=" + value);
            printed += name + "\n";
        }
        if (!test.password.empty())
            args.insert(args.end(), {"--password", test.password});
        const ProcessResult filled = RunTool(args);
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
        EXPECT_EQ(filled.output, printed);

        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        const std::map<std::string, std::string> values = QpdfValues(out, test.password);
        for (const auto& [name, value] : test.values) {
            const auto read = test.read.find(name);
            EXPECT_EQ(values.count(name) ? values.at(name) : "(absent)",
                      read != test.read.end() ? read->second : value)
                << name;
        }
        const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
        for (const std::string& value : test.shown)
            EXPECT_NE(text.output.find(value), std::string::npos) << value << " not in:\n" << text.output;
        for (const auto& [name, value] : test.values) {
            if (test.read.count(name)) {
                EXPECT_EQ(text.output.find(value), std::string::npos) << "a hidden value shows";
            }
        }

        if (test.page.empty() || entry->HasTag("need-appearances"))
            continue;
        const std::vector<PageFigures> before =
            BesidePeers(CorpusPath(*entry), test.page, test.password, folder.Path());
        const std::vector<PageFigures> after = BesidePeers(out, test.page, test.password, folder.Path());
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(after.size(), 2u);
        for (size_t peer = 0; peer < 2; ++peer) {
            SCOPED_TRACE(peer == 0 ? "mutool" : "pdftoppm");
            EXPECT_TRUE(after[peer].sizesAgree);
            EXPECT_FALSE(after[peer].oursBlank);
            EXPECT_LE(after[peer].differingShare, before[peer].differingShare + kBar)
                << "PSNR " << after[peer].psnr << ", before " << before[peer].psnr;
        }
    }
}

// A form whose text fields ask for WinAnsi Helvetica, as most forms do, filled with values of
// other scripts: every character is drawn (mutool reads the value back exactly), in a font the
// program embeds cut down to the characters used, with ToUnicode; later fills find it in DR; and
// the page draws as mutool and pdftoppm draw the saved file.
TEST(ZelkToolFill, EveryCharacterOfAValueIsDrawn)
{
    ScratchFolder folder("zelktool-fill-scripts");
    const auto blank = folder / "form.pdf";
    struct Case
    {
        const char* script;
        std::string value;
        size_t ownFonts;   // the fonts the program embeds to draw it (none: the Helvetica asked for)
        std::string extra; // a character of the script the value does not hold; empty: not filled again
        bool drawn;        // the page compared with the peers' drawings
        int maxLen = 0;    // the field's MaxLen, 0 for none
        std::string kept;  // what the field keeps of the value under its MaxLen; empty: all of it
    };
    const Case cases[] = {
        {"Latin-1", "Zo\u00eb \u00dcn\u00efc\u00f8d\u00e9", 0, "", false, 0, ""},
        {"Polish", "Zo\u00eb \u0141ukasz \u017c\u00f3\u0142w", 1, "", true, 0, ""},
        {"Greek", "\u03a9\u03bc\u03ad\u03b3\u03b1", 1, "\u03c8", false, 0, ""},
        {"Cyrillic", "\u0416\u0438\u0437\u043d\u044c", 1, "", false, 0, ""},
        {"Chinese", "\u4e2d\u6587\u5b57", 1, "\u56fd", true, 0, ""},
        // Beyond the BMP: each emoji one character, drawn and read back whole.
        {"Emoji", "Smile \U0001F600 ok \U0001F610", 1, "\u2764\U0001F603", true, 0, ""},
        // No installed font has both: each stretch drawn in a font of its own.
        {"Chinese with an emoji", "\u4e2d\u6587 \U0001F600 ok", 2, "\u56fd", true, 0, ""},
        {"Emoji at the limit", "Smile \U0001F600\U0001F603!", 1, "", false, 7, "Smile \U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        WriteHelveticaForm(blank,
                           "/Rect [10 40 290 70] /FT /Tx /T (name) /DA (/Helv 14 Tf 0 g)" +
                               (c.maxLen != 0 ? " /MaxLen " + std::to_string(c.maxLen) : std::string()),
                           120);
        const std::string kept = c.kept.empty() ? c.value : c.kept;
        const auto out = folder / "filled.pdf";
        const ProcessResult filled = RunTool({"fill", blank.string(), out.string(), "name=" + c.value});
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
        EXPECT_EQ(TextLines(text.output), std::vector<std::string>{kept});

        // pdffonts: name, type, encoding, embedded, subset (the name's tag), ToUnicode, object.
        const ProcessResult fonts = RunProcess({"pdffonts", out.string()}, 60);
        size_t embedded = 0;
        for (const std::string& line : Lines(fonts.output))
            if (line.find("CID TrueType") != std::string::npos &&
                line.find("Identity-H       yes yes yes ") != std::string::npos)
                ++embedded;
        EXPECT_EQ(embedded, c.ownFonts) << fonts.output;
        // Cut down: the smallest installed font able to show these is far larger.
        EXPECT_LT(std::filesystem::file_size(out), 120u * 1024u);

        if (c.drawn)
            ExpectDrawnAsPeersDraw(out, folder.Path());
        if (c.ownFonts == 0)
            continue;

        // A combo box of the script's options shows the one chosen.
        const auto comboForm = folder / "combo.pdf";
        WriteHelveticaForm(
            comboForm,
            "/Rect [10 40 290 70] /FT /Ch /Ff 131072 /T (pick) /DA (/Helv 14 Tf 0 g) /Opt [(none) " +
                PdfUtf16(c.value) + "]",
            120);
        const auto chosen = folder / "chosen.pdf";
        ASSERT_EQ(RunTool({"fill", comboForm.string(), chosen.string(), "pick=" + c.value}).exitCode, 0);
        EXPECT_EQ(TextLines(RunProcess({"mutool", "draw", "-q", "-F", "txt", chosen.string()}, 120).output),
                  std::vector<std::string>{c.value});

        // Filled again with more of the script, the font is found in DR, or another made: the
        // characters the first fill left out of the program are drawn all the same.
        if (c.extra.empty())
            continue;
        const auto again = folder / "again.pdf";
        const std::string more = c.extra + " " + c.value;
        ASSERT_EQ(RunTool({"fill", out.string(), again.string(), "name=" + more}).exitCode, 0);
        EXPECT_EQ(TextLines(RunProcess({"mutool", "draw", "-q", "-F", "txt", again.string()}, 120).output),
                  std::vector<std::string>{more});
    }
}

// A form whose font is a Chinese font the file names without carrying it (Adobe-GB1 through a
// Unicode CMap): characters that CMap does not map stand at no glyph of the font, whatever glyph
// has the code's number; they are drawn in a font that has them, and the value reads back whole.
TEST(ZelkToolFill, CharactersACompositeFontsCMapLacksAreDrawnInAnotherFont)
{
    ScratchFolder folder("zelktool-fill-cmap");
    const auto blank = folder / "form.pdf";
    PdfBuilder form;
    form.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Song 0 Tf 0 g) "
                      "/DR << /Font << /Song 5 0 R >> >> >> >>");
    form.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    form.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 120] /Annots [4 0 R] >>");
    form.SetObject(4, "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /Rect [10 40 290 70] /FT /Tx "
                      "/T (name) /DA (/Song 14 Tf 0 g) >>");
    form.SetObject(5, "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H "
                      "/DescendantFonts [6 0 R] >>");
    form.SetObject(6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo "
                      "<< /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor 7 0 R >>");
    form.SetObject(7, "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900] "
                      "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>");
    std::ofstream(blank, std::ios::binary) << form.Build("/Root 1 0 R");

    // U+0141 and U+017B are not in UniGB-UCS2-H; the Chinese letters and plain Latin are.
    const std::string value = "\u4e2d\u6587 \u0141ukasz \u017b";
    const auto out = folder / "filled.pdf";
    const ProcessResult filled = RunTool({"fill", blank.string(), out.string(), "name=" + value});
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
    EXPECT_EQ(TextLines(text.output), std::vector<std::string>{value});
}

// An encrypted form: opened with its password, filled, written encrypted.
TEST(ZelkToolFill, FillsAnEncryptedForm)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("pikepdf_pikepdf/form_dd0293.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fill");
    const ProcessResult fields = RunTool({"fields", CorpusPath(*entry)});
    ASSERT_EQ(fields.exitCode, 0) << fields.errorOutput;
    std::string name;
    for (const std::string& line : Lines(fields.output))
        if (const std::vector<std::string> columns = Columns(line);
            columns.size() >= 3 && columns[1] == "Tx" && (std::stoul(columns[2]) & 0x3003) == 0) {
            name = columns[0];
            break;
        }
    ASSERT_FALSE(name.empty()) << fields.output;
    const auto out = folder / "filled.pdf";
    const ProcessResult filled =
        RunTool({"fill", CorpusPath(*entry), out.string(), name + "=encrypted value"});
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    // qpdf lists the encryption it found: the file stays encrypted as it was.
    EXPECT_NE(check.output.find("R = 4"), std::string::npos) << check.output;
    EXPECT_EQ(QpdfValues(out)[name], "encrypted value");
}

TEST(ZelkToolFill, TakesValuesFromAnFdfFileAndWarnsOfUnknownNames)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("mikehaertl_php-pdftk/form.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fill");
    const auto fdf = folder / "values.fdf";
    std::ofstream(fdf) << "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (email) /V (from@fdf.org) >> "
                          "<< /T (nobody) /V (x) >> << /T (name) /V (Fdf Name) >> ] >> >>\nendobj\n"
                          "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const auto out = folder / "filled.pdf";
    // The pairs come after the file's values: the name given last wins.
    const ProcessResult filled =
        RunTool({"fill", CorpusPath(*entry), out.string(), "--fdf", fdf.string(), "name=Pair Name"});
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    EXPECT_EQ(filled.output, "email\nname\nname\n");
    EXPECT_EQ(filled.errorOutput, "warning: no field named \"nobody\"\n");
    const std::map<std::string, std::string> values = QpdfValues(out);
    EXPECT_EQ(values.at("email"), "from@fdf.org");
    EXPECT_EQ(values.at("name"), "Pair Name");
}

// Check boxes and radio groups take one of their widgets' state names; qpdf reads the field's value
// and each widget's state as set.
TEST(ZelkToolFill, SetsCheckBoxesAndRadioGroupsByStateName)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("tcocca_active_pdftk/spec.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fill-buttons");
    const auto out = folder / "out.pdf";
    const ProcessResult result = RunTool({"fill", CorpusPath(*entry), out.string(), "check_box=Yes",
                                          "radio_button=No", "default_checked=Off"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 120).exitCode, 0);
    const std::map<std::string, std::string> values = QpdfValues(out);
    EXPECT_EQ(values.at("check_box"), "/Yes");
    EXPECT_EQ(values.at("radio_button"), "/No");
    EXPECT_EQ(values.at("default_checked"), "/Off");
}

TEST(ZelkToolFill, RefusesWithoutTouchingTheOutput)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("tcocca_active_pdftk/spec.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fill");
    const auto out = folder / "out.pdf";
    const auto notFdf = folder / "not.fdf";
    std::ofstream(notFdf) << "plain text\n";
    // An FDF file cut short before its trailer.
    const auto cutFdf = folder / "cut.fdf";
    std::ofstream(cutFdf) << "%FDF-1.2\n1 0 obj << /FDF << /Fields [ << /T (text_not_required) /V (x";
    const std::vector<ToolRefusal> refusals = {
        {{"nosuch=1"}, 1, "error: no field named \"nosuch\""},
        {{"text_not_required=ok", "check_box=Nope"},
         1,
         "error: field \"check_box\" has no state \"Nope\" (states: Off, Yes)"},
        {{"radio_button=1"}, 1, "error: field \"radio_button\" has no state \"1\" (states: No, Off, Yes)"},
        {{"button=1"}, 1, "error: field \"button\" is a push button and holds no value"},
        {{"--fdf", notFdf.string()}, 1, "error: " + notFdf.string() + " is not an FDF file"},
        {{"--fdf", cutFdf.string()}, 1, "error: " + cutFdf.string() + " is not an FDF file"},
        {{}, 2, ""},
        {{"text_not_required"}, 2, ""},
    };
    ExpectRefusalsKeepOut({"fill", CorpusPath(*entry), out.string()}, refusals, out);
}

// A choice field takes an export value, or a display text (which sets its export value); any other
// value is set as given with a warning: an editable combo box shows it, a list box shows nothing.
TEST(ZelkToolFill, SetsChoiceFieldsByExportValueOrDisplayText)
{
    ScratchFolder folder("zelktool-fill-choice");
    const std::string options = "/Opt [[(e1) (First)] [(e2) (Second)] [(e3) (Third)]]";
    auto widget = [&](const std::string& name, const std::string& rect, const std::string& extra) {
        return "<< /Type /Annot /Subtype /Widget /FT /Ch /T (" + name + ") /P 3 0 R /Rect [" + rect +
               "] /MK << /BC [0] >> " + options + " " + extra + " >>";
    };
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(
        3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [21 0 R 22 0 R 23 0 R 24 0 R] >>");
    pdf.SetObject(19, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(20, "<< /Fields [21 0 R 22 0 R 23 0 R 24 0 R] /DR << /Font << /Helv 19 0 R >> >> "
                      "/DA (/Helv 0 Tf 0 g) >>");
    pdf.SetObject(21, widget("combo", "20 250 160 270", "/Ff 131072"));
    pdf.SetObject(22, widget("byText", "20 220 160 240", "/Ff 131072"));
    pdf.SetObject(23, widget("editable", "20 190 160 210", "/Ff 393216"));
    pdf.SetObject(24, widget("list", "20 100 160 160", "/DA (/Helv 12 Tf 0 g)"));
    const auto in = folder / "choices.pdf";
    WriteFile(in.string(), pdf.Build("/Root 1 0 R"));
    const auto out = folder / "filled.pdf";
    const ProcessResult filled = RunTool({"fill", in.string(), out.string(), "combo=e2", "byText=Third",
                                          "editable=typed value", "list=nowhere"});
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    EXPECT_EQ(filled.output, "combo\nbyText\neditable\nlist\n");
    EXPECT_EQ(filled.errorOutput, "warning: \"typed value\" is none of the options of \"editable\"\n"
                                  "warning: \"nowhere\" is none of the options of \"list\"\n");
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 120).exitCode, 0);
    const std::map<std::string, std::string> values = QpdfValues(out);
    EXPECT_EQ(values.at("combo"), "e2");
    EXPECT_EQ(values.at("byText"), "e3");
    EXPECT_EQ(values.at("editable"), "typed value");
    EXPECT_EQ(values.at("list"), "nowhere");
    const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
    for (const char* shown : {"Second", "Third", "typed value", "First"})
        EXPECT_NE(text.output.find(shown), std::string::npos) << shown << " not in:\n" << text.output;
    EXPECT_EQ(text.output.find("nowhere"), std::string::npos) << text.output;
    EXPECT_EQ(text.output.find("e2"), std::string::npos) << text.output;
    const ProcessResult poppler = RunProcess({"pdftotext", out.string(), "-"}, 120);
    EXPECT_NE(poppler.output.find("Second"), std::string::npos) << poppler.output;
}

namespace {

// The lines of text mutool finds on the first page: their text, direction and box (device space,
// y down).
struct StextLine
{
    std::string text, dir;
    float box[4] = {};
};

std::string Attribute(const std::string& tag, const std::string& name)
{
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    const size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

std::vector<StextLine> MutoolLines(const std::filesystem::path& pdf)
{
    const ProcessResult stext =
        RunProcess({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf.string(), "1"}, 120);
    EXPECT_EQ(stext.exitCode, 0) << stext.errorOutput;
    std::vector<StextLine> lines;
    for (size_t at = stext.output.find("<line "); at != std::string::npos;
         at = stext.output.find("<line ", at + 1)) {
        const size_t end = stext.output.find("</line>", at);
        const std::string tag = stext.output.substr(at, stext.output.find('>', at) - at);
        StextLine line;
        line.dir = Attribute(tag, "dir");
        std::sscanf(Attribute(tag, "bbox").c_str(), "%f %f %f %f", &line.box[0], &line.box[1], &line.box[2],
                    &line.box[3]);
        for (size_t c = stext.output.find(" c=\"", at); c < end; c = stext.output.find(" c=\"", c + 1))
            line.text += stext.output.substr(c + 4, stext.output.find('"', c + 4) - c - 4);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Text fields turned by MK R are filled with their text turned the same way: mutool reads each
// value along its turn inside its field's rectangle, and the page draws as mutool and pdftoppm
// draw it.
TEST(ZelkToolFill, TurnedFieldsShowTheirTextTurned)
{
    ScratchFolder folder("zelktool-fill-turned");
    const struct
    {
        const char* name;
        const char* rotation;
        float rect[4];
        const char* dir; // mutool's, y down
    } fields[] = {
        {"r0", "0", {20, 240, 200, 270}, "1 0"},
        {"r90", "90", {220, 40, 250, 220}, "0 -1"},
        {"r180", "180", {20, 190, 200, 220}, "-1 0"},
        {"r270", "270", {260, 40, 290, 220}, "0 1"},
    };
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string kids;
    int number = 20;
    for (const auto& field : fields) {
        char rect[96];
        std::snprintf(rect, sizeof rect, "[%g %g %g %g]", field.rect[0], field.rect[1], field.rect[2],
                      field.rect[3]);
        pdf.SetObject(number, std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /T (") + field.name +
                                  ") /P 3 0 R /Rect " + rect + " /DA (/Helv 12 Tf 0 g) /MK << /R " +
                                  field.rotation + " /BC [1 0 0] /BG [0.9 0.9 0.9] >> >>");
        kids += std::to_string(number++) + " 0 R ";
    }
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> /Annots [" +
                         kids + "] >>");
    pdf.SetObject(4, "<< /Fields [" + kids + "] /DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) >>");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const auto in = folder / "turned.pdf";
    const auto out = folder / "turned-filled.pdf";
    std::ofstream(in, std::ios::binary) << pdf.Build("/Root 1 0 R");

    std::vector<std::string> args = {"fill", in.string(), out.string()};
    for (const auto& field : fields)
        args.push_back(std::string(field.name) + "=TURNED");
    const ProcessResult filled = RunTool(args);
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;

    const std::vector<StextLine> lines = MutoolLines(out);
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        // The field's rectangle in mutool's space: y down from the page's top at 300.
        const float left = field.rect[0], top = 300 - field.rect[3], right = field.rect[2],
                    bottom = 300 - field.rect[1];
        const StextLine* found = nullptr;
        for (const StextLine& line : lines)
            if (line.text == "TURNED" && line.box[0] >= left - 0.5f && line.box[2] <= right + 0.5f &&
                line.box[1] >= top - 0.5f && line.box[3] <= bottom + 0.5f)
                found = &line;
        ASSERT_NE(found, nullptr) << "no TURNED inside the field";
        EXPECT_EQ(found->dir, field.dir);
    }

    ExpectDrawnAsPeersDraw(out, folder.Path());
}

// A field whose appearance string asks for an automatic size sets its text so that it lies inside
// the field: a multiline text at the largest size, up to the usual one, at which its wrapped lines
// fit the box, and a single line fitted to the height and the width. mutool reads the whole text
// back from lines that lie inside the field's rectangle.
TEST(ZelkToolFill, AutoSizedTextLiesInsideTheField)
{
    ScratchFolder folder("zelktool-fill-auto-size");
    std::string words;
    for (int i = 0; words.size() < 600; ++i)
        words += std::string(words.empty() ? "" : " ") + (i % 3 == 0   ? "lorem"
                                                          : i % 3 == 1 ? "ipsum"
                                                                       : "dolor");
    words.resize(600);
    words.back() = 'x'; // no trailing space for the lines to lose
    struct Case
    {
        const char* name;
        std::string flags; // the Ff entry
        std::string value;
        size_t minLines;
    };
    const Case cases[] = {
        {"multiline, 600 characters", "/Ff 4096", words, 5},
        {"multiline, a few words", "/Ff 4096", "lorem ipsum dolor", 1},
        {"single line, too long for the width", "", words.substr(0, 89), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blank = folder / "form.pdf";
        WriteHelveticaForm(
            blank, "/Rect [10 140 290 240] /FT /Tx /T (notes) " + c.flags + " /DA (/Helv 0 Tf 0 g)", 300);
        const auto out = folder / "filled.pdf";
        const ProcessResult filled = RunTool({"fill", blank.string(), out.string(), "notes=" + c.value});
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;

        // The field in mutool's space (y down from the top at 300); a line's box may end with the
        // advance of the space it broke at.
        const float left = 10, top = 300 - 240, right = 290, bottom = 300 - 140, space = 4;
        std::string text;
        const std::vector<StextLine> lines = MutoolLines(out);
        for (const StextLine& line : lines) {
            EXPECT_GE(line.box[0], left) << line.text;
            EXPECT_GE(line.box[1], top - 1) << line.text;
            EXPECT_LE(line.box[2], right + space) << line.text;
            EXPECT_LE(line.box[3], bottom + 1) << line.text;
            std::string part = line.text;
            while (!part.empty() && part.back() == ' ')
                part.pop_back();
            text += (text.empty() ? "" : " ") + part;
        }
        EXPECT_GE(lines.size(), c.minLines);
        EXPECT_EQ(text, c.value);
    }
}

// A comb field sets one character in each of its MaxLen cells, centred in the cell whatever Q
// says: mutool reads each character of the saved file inside its own cell of the widget, in
// order, a value longer than the cells cut to them; and the page draws as mutool draws the
// value in a comb it lays out itself (the form asking for new appearances), cell lines and all.
TEST(ZelkToolFill, CombFieldsSetOneCharacterInEachCell)
{
    ScratchFolder folder("zelktool-fill-comb");
    const struct
    {
        const char* name;
        std::string entries;
        std::string value;
        std::string shown;
    } cases[] = {
        {"every cell, narrow and wide letters", "/MaxLen 9", "1W3i5M7a9", "1W3i5M7a9"},
        {"the first cells, centred field", "/MaxLen 9 /Q 1", "Wi1", "Wi1"},
        {"longer than the cells", "/MaxLen 6 /Q 2", "ABCDEFGH", "ABCDEF"},
        {"a font of automatic size", "/MaxLen 4", "MiWi", "MiWi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blank = folder / "form.pdf";
        const std::string size = std::string(c.name).find("automatic") != std::string::npos ? "0" : "14";
        const std::string field = "/Rect [10 40 280 70] /FT /Tx /T (code) /Ff 16777216 " + c.entries +
                                  " /DA (/Helv " + size + " Tf 0 g) /MK << /BC [0 0 0] >>";
        WriteHelveticaForm(blank, field, 120);
        const auto out = folder / "filled.pdf";
        const ProcessResult filled = RunTool({"fill", blank.string(), out.string(), "code=" + c.value});
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
        EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 120).exitCode, 0);

        // Each character's box from mutool, in its space (y down from the top at 120).
        const ProcessResult stext =
            RunProcess({"mutool", "draw", "-q", "-F", "stext", "-o", "-", out.string(), "1"}, 120);
        ASSERT_EQ(stext.exitCode, 0) << stext.errorOutput;
        // Each character's left and right, its baseline and its font's size.
        std::string shown;
        std::vector<std::array<float, 4>> boxes;
        for (size_t at = stext.output.find("<char "); at != std::string::npos;
             at = stext.output.find("<char ", at + 1)) {
            const std::string tag = stext.output.substr(at, stext.output.find("/>", at) - at);
            const size_t font = stext.output.rfind("<font ", at);
            ASSERT_NE(font, std::string::npos);
            const float size =
                std::stof(Attribute(stext.output.substr(font, stext.output.find('>', font) - font), "size"));
            std::array<float, 8> quad{};
            std::sscanf(Attribute(tag, "quad").c_str(), "%f %f %f %f %f %f %f %f", &quad[0], &quad[1],
                        &quad[2], &quad[3], &quad[4], &quad[5], &quad[6], &quad[7]);
            const std::string character = Attribute(tag, "c");
            if (character == " ")
                continue;
            shown += character;
            boxes.push_back({quad[0], quad[6], std::stof(Attribute(tag, "y")), size});
        }
        EXPECT_EQ(shown, c.shown);
        const int cells = std::stoi(c.entries.substr(c.entries.find("/MaxLen ") + 8));
        const float left = 10, right = 280, cell = (right - left) / static_cast<float>(cells);
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            const float centre = (boxes[i][0] + boxes[i][1]) / 2;
            // Centred in its cell; Helvetica's capitals and descenders inside the widget's height.
            EXPECT_NEAR(centre, left + cell * (static_cast<float>(i) + 0.5f), 0.5f);
            const float baseline = boxes[i][2], size = boxes[i][3];
            EXPECT_GE(baseline - 0.72f * size, 120 - 70);
            EXPECT_LE(baseline + 0.21f * size, 120 - 40);
        }

        // mutool sets an automatic size as high as the field, where this program sets it as a
        // single line's: beside mutool only at a size given.
        if (size == "0")
            continue;
        const auto peerForm = folder / "peer-form.pdf";
        WriteHelveticaForm(peerForm, field + " /V (" + c.shown + ")", 120, "/NeedAppearances true");
        const auto ours = folder / "ours.png";
        const auto peer = folder / "peer.png";
        ASSERT_EQ(RunTool({"render", out.string(), "-o", ours.string()}).exitCode, 0);
        ASSERT_EQ(
            RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", peer.string(), peerForm.string(), "1"}, 120)
                .exitCode,
            0);
        const PageFigures figures = ComparePages(Png(ours), Png(peer));
        EXPECT_FALSE(figures.oursBlank);
        EXPECT_LE(figures.differingShare, kBar) << "PSNR " << figures.psnr;
    }
}

// A field's maximum length cuts a value before it is laid out or written, whether the value comes
// as a pair or from an FDF file; a field without one takes a long value whole on its one line.
TEST(ZelkToolFill, AMaximumLengthCutsTheValueBeforeItIsLaidOutAndWritten)
{
    ScratchFolder folder("zelktool-fill-maxlen");
    PdfBuilder pdf;
    pdf.SetObject(1,
                  "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 10 Tf 0 g) "
                  "/DR << /Font << /Helv 6 0 R >> >> >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R] >>");
    pdf.SetObject(4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /MaxLen 5 /Rect [10 150 200 170] "
                     "/P 3 0 R /DA (/Helv 10 Tf 0 g) >>");
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (notes) /Rect [10 100 200 120] /P 3 0 R "
                     "/DA (/Helv 10 Tf 0 g) >>");
    pdf.SetObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const auto form = folder / "form.pdf";
    std::ofstream(form, std::ios::binary) << pdf.Build("/Root 1 0 R");

    std::string longValue;
    for (int i = 0; i < 2000; ++i)
        longValue += "word" + std::to_string(i % 10) + " ";
    const auto fdf = folder / "values.fdf";
    std::ofstream(fdf) << "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (code) /V (ABCDEFGHIJ) >> "
                          "<< /T (notes) /V (" +
                              longValue + ") >> ] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    struct Case
    {
        const char* name;
        std::vector<std::string> values;
    };
    for (const Case& c : {Case{"pairs", {"code=ABCDEFGHIJ", "notes=" + longValue}},
                          Case{"an FDF file", {"--fdf", fdf.string()}}}) {
        SCOPED_TRACE(c.name);
        const auto out = folder / "filled.pdf";
        std::vector<std::string> arguments{"fill", form.string(), out.string()};
        arguments.insert(arguments.end(), c.values.begin(), c.values.end());
        const ProcessResult filled = RunTool(arguments);
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
        const std::map<std::string, std::string> values = QpdfValues(out);
        EXPECT_EQ(values.at("code"), "ABCDE");
        EXPECT_EQ(values.at("notes"), longValue);
        EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
        // The appearance shows the cut value: mutool reads it as the page's text.
        const ProcessResult text = RunProcess({"mutool", "draw", "-F", "txt", out.string(), "1"});
        EXPECT_NE(text.output.find("ABCDE"), std::string::npos) << text.output.substr(0, 200);
        EXPECT_EQ(text.output.find("ABCDEF"), std::string::npos);
    }
}

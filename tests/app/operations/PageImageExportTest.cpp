// Pages exported as images: the folder and names the chosen path gives, each page's file drawn as
// zelktool renders it at 96 dpi (checked by the page comparison program), the four formats read
// back by their decoders, and the folder handed to the file manager only when something was
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/PageImageExport.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/objects/base/UString.h"
#include "tests/app/operations/DocumentFakes.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// Lives at namespace scope because each opened document's core is given its address.
const ResourceModule kNoResources{};

// Starts no process. It keeps the argument lists and reports success, so a test can check both the
// command and how often it was asked for.
class RecordingSpawner final : public Spawner
{
public:
    bool Spawn(const std::vector<std::string>& arguments) override
    {
        spawned.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> spawned;
};

// Runs the writing at once on the calling thread, stopping after stopAfter pages when given.
class DirectExportHost final : public ImageExportHost, private ImageExportProgress
{
public:
    // The document is held by reference and must outlive the host.
    explicit DirectExportHost(Zelk::Document& document) : m_document(document) {}
    ImageExportResult RunExport(const ImageExportPlan& plan) override
    {
        // The plan is complete here but no page has been written yet, which lets a test put
        // obstacles in the way of the files.
        if (beforeRun)
            beforeRun(plan);
        // The host is its own progress receiver. The progress base is private, so this conversion
        // works inside the class but not from a test.
        return WritePageImages(m_document, plan, *this);
    }
    void ShowMessage(uint32_t textId) override { messages.push_back(textId); }

    std::function<void(const ImageExportPlan&)> beforeRun;
    // A negative value means the export is never asked to stop.
    int stopAfter = -1;
    std::vector<uint32_t> messages;
    std::vector<float> percentages;

private:
    void PageDone(float percentage) override { percentages.push_back(percentage); }
    bool IsStopRequested() const override
    {
        // Pages are counted by the percentages reported so far. With stopAfter at 2 the answer
        // turns true once the second PageDone has come in, so the count needs no field of its own.
        return stopAfter >= 0 && static_cast<int>(percentages.size()) >= stopAfter;
    }
    Zelk::Document& m_document;
};

// Lists one level and includes folders as well as files. A set makes the comparison independent of
// the order in which the directory is read.
std::set<std::string> FileNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The picture may be null when the file can't be decoded, so callers check it before use.
std::shared_ptr<Zelk::Image> Decode(const fs::path& path)
{
    return Zelk::LoadPictureFile(Zelk::CUString::FromUtf8(path.string())).image;
}

// The mean difference of the colour channels over the picture; -1 for pictures of other sizes.
double MeanDifference(const Zelk::Image& a, const Zelk::Image& b)
{
    // A size mismatch must not look like a small difference. The callers' check for at least 0
    // turns the -1 into a failure.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return -1;
    std::vector<uint32_t> rowA(a.GetWidth()), rowB(b.GetWidth());
    double sum = 0;
    // Every fourth row is enough to see a wrong picture, and keeps the test quick.
    uint32_t rows = 0;
    // Rows are counted as they are read, because the height need not divide by four: a height of
    // 10 reads rows 0, 4 and 8, which makes three.
    for (uint32_t y = 0; y < a.GetHeight(); y += 4, ++rows) {
        a.CopyRow(static_cast<int32_t>(y), rowA);
        b.CopyRow(static_cast<int32_t>(y), rowB);
        for (size_t x = 0; x < rowA.size(); ++x) {
            // The low three bytes are the colour channels; the top byte is left out, so a
            // difference in it alone doesn't count.
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((rowA[x] >> shift) & 0xFF) -
                                static_cast<int>((rowB[x] >> shift) & 0xFF));
        }
    }
    // The sum holds three values for each pixel read, so this gives the mean in levels from 0 to
    // 255.
    return sum / (3.0 * a.GetWidth() * rows);
}

// Opens a corpus file with no password prepared and without real resources. A failed open shows in
// loaded alone, so tests assert it before they touch the engine document.
struct OpenedDocument
{
    explicit OpenedDocument(const std::string& corpusFile)
        : prompt({}), core(&prompt, LoggingScriptHost::Shared(), &kNoResources)
    {
        loaded = core.OpenFile(std::string(ZELK_CORPUS_DIR) + "/" + corpusFile, MakeDocumentInfoDefaults());
    }
    // Must stay declared before core: members are built in this order and destroyed in reverse,
    // and core is given the address of the prompt.
    ZelkTest::ScriptedPasswordPrompt prompt;
    DocumentCore core;
    bool loaded = false;
};

} // namespace

TEST(PageImageExport, PlanFromTheChosenPath)
{
    // The folder is the chosen path without its extension, and the prefix repeats the file name's
    // stem inside that folder. The type picks the format: 3 bmp, 4 jpeg, 5 gif, 6 png. A typed
    // extension survives if it fits the type, so .jpg with type 4 stays jpg, while .PDF gives jpeg
    // and .txt with type 5 gives gif.
    const struct
    {
        const char* path;
        const char* fileName;
        int32_t type;
        const char* folder;
        const char* extension;
        const char* prefix;
    } cases[] = {
        {"/d/Report Copy.pdf", "Report Copy.pdf", 6, "/d/Report Copy", "png", "/d/Report Copy/Report Copy_"},
        {"/d/Report.PDF", "Report.PDF", 4, "/d/Report", "jpeg", "/d/Report/Report_"},
        {"/d/Report.jpg", "Report.jpg", 4, "/d/Report", "jpg", "/d/Report/Report_"},
        {"/d/Report.txt", "Report.txt", 5, "/d/Report", "gif", "/d/Report/Report_"},
        {"/d/Report.bmp", "Report.bmp", 3, "/d/Report", "bmp", "/d/Report/Report_"},
        // The extension is looked for in the last component only.
        {"/d/my.docs/Report", "Report", 6, "/d/my.docs/Report", "png", "/d/my.docs/Report/Report_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto plan = PlanImageExport(c.path, c.fileName, c.type);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->folder, c.folder);
        EXPECT_EQ(plan->extension, c.extension);
        EXPECT_EQ(plan->prefix, c.prefix);
    }
    // Types just outside 3 to 6 give no plan at all.
    EXPECT_FALSE(PlanImageExport("/d/R.pdf", "R.pdf", 2));
    EXPECT_FALSE(PlanImageExport("/d/R.pdf", "R.pdf", 7));
}

TEST(PageImageExport, FileNamesFromLabels)
{
    const ImageExportPlan plan{"/d/R", "png", "/d/R/R_"};
    PageFileNamer namer(plan);
    // Characters that file names can't hold are dropped before names are compared, so a/b:c and
    // abc collide and the later one gets _2, then a|bc gets _3. A label with nothing left after
    // that gives a bare R_.png, but a label that was empty from the start takes the page index,
    // here 4.
    const std::pair<const char*, const char*> pages[] = {
        {"i", "/d/R/R_i.png"},        {"a/b:c", "/d/R/R_abc.png"}, {"abc", "/d/R/R_abc_2.png"},
        {"\\*?\"<>|", "/d/R/R_.png"}, {"", "/d/R/R_4.png"},        {"a|bc", "/d/R/R_abc_3.png"},
    };
    int32_t index = 0;
    for (const auto& [label, path] : pages)
        EXPECT_EQ(namer.NameFor(label, index++), path) << label;
}

// A label never makes a name the file system refuses: a NUL or another control character is
// dropped, a long label is cut on a character boundary to what the name limit leaves, and names
// that become alike stay apart. Each name is created for real.
TEST(PageImageExport, LabelsMakeNamesTheFileSystemTakes)
{
    ZelkTest::ScratchFolder scratch("export-names");
    // A long stem leaves less room for the label: 40 bytes, the underscore and .jpeg already take
    // 46 bytes of the name.
    const std::string base(40, 'R');
    const ImageExportPlan plan{scratch.Path().string(), "jpeg", (scratch / base).string() + "_"};
    PageFileNamer namer(plan);
    std::string accented;
    // Two bytes for each character make 400 bytes, so a cut by bytes alone could split a
    // character.
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    const struct
    {
        // The first label needs its explicit length of 5, since a string built from a plain
        // literal would end at the NUL.
        std::string label;
        std::string name; // empty: checked by its size and its form alone
    } pages[] = {
        {std::string("a\0b\tc", 5), base + "_abc.jpeg"},
        {std::string(400, 'x'), ""},
        {std::string(400, 'x'), ""},
        {accented, ""},
        {"\x01\x02", base + "_.jpeg"},
    };
    std::set<std::string> names;
    int32_t index = 0;
    for (const auto& page : pages) {
        // The two labels of 400 x are cut to the same text, so the second needs a number to tell
        // it apart, and that number has to fit within the limit too.
        const std::string path = namer.NameFor(page.label, index++);
        const std::string name = fs::path(path).filename().string();
        if (!page.name.empty()) {
            EXPECT_EQ(name, page.name);
        }
        EXPECT_LE(name.size(), kMaxFileNameBytes) << name;
        // Half a character is not valid UTF-8 and would not come back unchanged from the
        // conversion to CUString and back.
        EXPECT_TRUE(Zelk::CUString::FromUtf8(name).ToUtf8() == name) << "cut inside a character: " << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        std::ofstream file(path);
        EXPECT_TRUE(file.good()) << "the name is refused: " << name;
    }
    // The smallest name in byte order is the one with the bare underscore; its extension must
    // still be there.
    EXPECT_EQ(fs::path(*names.begin()).extension(), ".jpeg");
}

TEST(PageImageExport, PngPagesAsZelktoolDrawsThem)
{
    OpenedDocument opened("qpdf_qpdf/fax-decode-parms.pdf");
    ASSERT_TRUE(opened.loaded);
    ZelkTest::ScratchFolder scratch("export");
    const std::string chosen = (scratch / "Report Copy.pdf").string();
    DirectExportHost host(*opened.core.GetEngineDocument());
    RecordingSpawner spawner;
    ASSERT_TRUE(
        ExportPageImages(*opened.core.GetEngineDocument(), chosen, "Report Copy.pdf", 6, host, spawner));

    const fs::path folder = scratch / "Report Copy";
    // These are in page order, which the comparison below relies on: the page at index 0 is
    // labelled zero, and the one at index 6 is labelled 6.
    const std::vector<std::string> labels = {"zero", "i", "ii", "iii", "iv", "v", "6", "7", "8", "9"};
    std::set<std::string> expected;
    for (const auto& label : labels)
        expected.insert("Report Copy_" + label + ".png");
    EXPECT_EQ(FileNames(folder), expected);
    // The file manager is asked once, for the folder and not for single files.
    EXPECT_EQ(spawner.spawned, (std::vector<std::vector<std::string>>{{"xdg-open", folder.string()}}));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(host.percentages.size(), labels.size());
    EXPECT_FLOAT_EQ(host.percentages.back(), 100.0f);

    // Each page's file against the same page drawn by zelktool, through the comparison program.
    const std::string peer = (scratch / "peer-%d.png").string();
    const auto render = ZelkTest::RunProcess(
        {ZELK_TOOL_PATH, "render", std::string(ZELK_CORPUS_DIR) + "/qpdf_qpdf/fax-decode-parms.pdf", "--dpi",
         "96", "-o", peer});
    ASSERT_EQ(render.exitCode, 0) << render.errorOutput;
    std::vector<std::string> compare = {ZELK_PAGE_COMPARE_PATH};
    // The comparison program takes its files in pairs. The exported file is named by label and the
    // peer by page number from 1, so labels[0] goes with peer-1.png.
    for (size_t i = 0; i < labels.size(); ++i) {
        compare.push_back((folder / ("Report Copy_" + labels[i] + ".png")).string());
        compare.push_back((scratch / ("peer-" + std::to_string(i + 1) + ".png")).string());
    }
    const auto figures = ZelkTest::RunProcess(compare);
    ASSERT_EQ(figures.exitCode, 0) << figures.errorOutput;
    size_t lines = 0;
    // Moving one past each match keeps the search from finding the same newline again. One line of
    // output is expected for each pair.
    for (size_t at = 0; (at = figures.output.find('\n', at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, labels.size());
    size_t equal = 0;
    // Counts the pairs whose line reports equal sizes and no differing pixels; all of them must,
    // since both sides should draw the page alike.
    for (size_t at = 0;
         (at = figures.output.find("sizes agree differing 0.000000 psnr inf", at)) != std::string::npos; ++at)
        ++equal;
    EXPECT_EQ(equal, labels.size()) << figures.output;

    // A second export to the same folder writes nothing and opens nothing.
    EXPECT_FALSE(
        ExportPageImages(*opened.core.GetEngineDocument(), chosen, "Report Copy.pdf", 6, host, spawner));
    EXPECT_EQ(FileNames(folder), expected);
    EXPECT_EQ(spawner.spawned.size(), 1u);
}

TEST(PageImageExport, EachFormatReadsBackAsThePage)
{
    OpenedDocument opened("pikepdf_pikepdf/fourpages.pdf");
    ASSERT_TRUE(opened.loaded);
    Zelk::Document& document = *opened.core.GetEngineDocument();
    ZelkTest::ScratchFolder scratch("export");
    const struct
    {
        const char* chosen;
        int32_t type;
        const char* extension;
        double tolerance; // mean level difference per channel against the PNG file
    } cases[] = {
        {"P.pdf", 6, "png", 0.0},
        {"B.pdf", 3, "bmp", 0.0},
        {"J.PDF", 4, "jpeg", 4.0},
        {"G.pdf", 5, "gif", 8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        DirectExportHost host(document);
        RecordingSpawner spawner;
        ASSERT_TRUE(
            ExportPageImages(document, (scratch / c.chosen).string(), c.chosen, c.type, host, spawner));
        // The chosen names have a one-letter stem, so the first character is both the folder name
        // and the start of each file name.
        const std::string stem = std::string(c.chosen).substr(0, 1);
        const fs::path folder = scratch / stem;
        std::set<std::string> expected;
        for (int page = 0; page < 4; ++page)
            expected.insert(stem + "_" + std::to_string(page) + "." + c.extension);
        EXPECT_EQ(FileNames(folder), expected);
        for (int page = 0; page < 4; ++page) {
            const std::string name = "_" + std::to_string(page) + ".";
            const auto written = Decode(folder / (stem + name + c.extension));
            const auto reference = Decode(scratch / "P" / ("P" + name + "png"));
            // Has to stop the test here, as the next line dereferences both pictures.
            ASSERT_TRUE(written && reference) << page;
            const double difference = MeanDifference(*written, *reference);
            EXPECT_GE(difference, 0.0) << page;
            EXPECT_LE(difference, c.tolerance) << page;
        }
    }
}

TEST(PageImageExport, StopEndsAfterTheCurrentPage)
{
    OpenedDocument opened("pikepdf_pikepdf/fourpages.pdf");
    ASSERT_TRUE(opened.loaded);
    ZelkTest::ScratchFolder scratch("export");
    DirectExportHost host(*opened.core.GetEngineDocument());
    host.stopAfter = 2;
    RecordingSpawner spawner;
    // A stopped export still counts as done: it returns true, keeps the two finished pages and
    // opens the folder.
    ASSERT_TRUE(ExportPageImages(*opened.core.GetEngineDocument(), (scratch / "S.pdf").string(), "S.pdf", 6,
                                 host, spawner));
    EXPECT_EQ(FileNames(scratch / "S"), (std::set<std::string>{"S_0.png", "S_1.png"}));
    EXPECT_EQ(spawner.spawned.size(), 1u);
}

TEST(PageImageExport, NothingWrittenIsToldAndNotOpened)
{
    OpenedDocument opened("pikepdf_pikepdf/fourpages.pdf");
    ASSERT_TRUE(opened.loaded);
    Zelk::Document& document = *opened.core.GetEngineDocument();
    ZelkTest::ScratchFolder scratch("export");
    // Folders of the pages' file names stand in the way of every file.
    DirectExportHost host(document);
    // create_directory needs its parent, so the export folder must already exist when the host is
    // called. The names have to match the namer's output exactly, F_0.png to F_3.png, or a page
    // would be written after all.
    host.beforeRun = [](const ImageExportPlan& plan) {
        for (int page = 0; page < 4; ++page)
            fs::create_directory(plan.prefix + std::to_string(page) + ".png");
    };
    RecordingSpawner spawner;
    // The call returns true although no page was written; the failure is told through the host's
    // message instead.
    EXPECT_TRUE(ExportPageImages(document, (scratch / "F.pdf").string(), "F.pdf", 6, host, spawner));
    EXPECT_EQ(host.messages, std::vector<uint32_t>{504});
    EXPECT_TRUE(spawner.spawned.empty());
    // The same four names and nothing else: the export neither replaces the folders nor writes
    // beside them under other names.
    EXPECT_EQ(FileNames(scratch / "F"), (std::set<std::string>{"F_0.png", "F_1.png", "F_2.png", "F_3.png"}));
    for (const auto& name : FileNames(scratch / "F"))
        EXPECT_TRUE(fs::is_directory(scratch / "F" / name)) << name;
}

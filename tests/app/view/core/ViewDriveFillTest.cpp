// view_drive fill as a process: a generated form and a form of the corpus filled through the
// widget manager, saved, and read back by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

// qpdf's value of the field (JSON text, e.g. "u:Ada" or "/On").
std::string QpdfValue(const fs::path& file, const std::string& name)
{
    // The words after the script become $0, $1 and $2, so a path or a field name with a blank in
    // it, such as "TRADE CERTIFICATE", reaches qpdf and python as one argument. Python gets $2 as
    // sys.argv[1] and stops at the first field whose full name matches. The exit code is not
    // looked at: without a match nothing is printed and the result is empty, which no expected
    // value here equals. A field that has no value prints None.
    const ProcessResult read =
        RunProcess({"sh", "-c",
                    "qpdf --json --json-key=acroform \"$1\" | python3 -c 'import json,sys\n"
                    "for f in json.load(sys.stdin)[\"acroform\"][\"fields\"]:\n"
                    "  if f[\"fullname\"] == sys.argv[1]: print(f.get(\"value\")); break' \"$2\"",
                    "sh", file.string(), name},
                   60);
    std::string value = read.output;
    // Python's print ends the value with a newline, which would spoil the exact comparisons below.
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

} // namespace

TEST(ViewDriveFill, TheGeneratedFormFilledTellsAndSavesTheValues)
{
    ScratchFolder folder("view-drive-fill");
    // The generator puts fill.pdf into the scratch folder, and the runs below read it there, so a
    // failure here has to end the test.
    const ProcessResult made =
        RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_form_fixtures.py",
                    folder.Path().string(), "fill"},
                   60);
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    const fs::path out = folder.Path() / "out.pdf";
    // The steps depend on their order. The "x" names no field: it goes where --tab leads from
    // "name", which the expected output shows to be "notes". Typing 70 into "weight" also drives
    // the calculated "double", 2 x 70 = 140, though no step touches that field.
    const ProcessResult filled = RunProcess({ZELK_VIEW_DRIVE_PATH,
                                             "fill",
                                             (folder.Path() / "fill.pdf").string(),
                                             out.string(),
                                             "--click",
                                             "name",
                                             "--type",
                                             "Ada Lovelace",
                                             "--tab",
                                             "--type",
                                             "x",
                                             "--click",
                                             "weight",
                                             "--type",
                                             "70",
                                             "--click",
                                             "agree",
                                             "--click",
                                             "size#1",
                                             "--blur"},
                                            120);
    // Each line holds the name, the value and the shown text, parted by tabs and sorted by name.
    // The last two can differ: "weight" keeps 70 but shows "70 kg", and "size" has the value M
    // beside the text Off.
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    // Every field whose value or shown text changed, the calculated one among them.
    EXPECT_EQ(filled.output, "agree\tYes\tYes\n"
                             "double\t140\t140\n"
                             "name\tAda Lovelace\tAda Lovelace\n"
                             "notes\tx\tx\n"
                             "size\tM\tOff\n"
                             "weight\t70\t70 kg\n");
    // The prefix is part of what is compared: qpdf writes a text string with "u:" and a PDF name
    // with a slash, so a choice saved as text instead of a name would fail on the next line.
    EXPECT_EQ(QpdfValue(out, "name"), "u:Ada Lovelace");
    EXPECT_EQ(QpdfValue(out, "size"), "/M");
    // The saved value is the bare 70, so finding "70 kg" on the page shows that the formatted text
    // went into the field's drawn appearance too.
    const ProcessResult text = RunProcess({"pdftotext", out.string(), "-"}, 60);
    EXPECT_NE(text.output.find("70 kg"), std::string::npos) << text.output;

    // A field that is not there, a step that is not known.
    EXPECT_EQ(RunProcess({ZELK_VIEW_DRIVE_PATH, "fill", (folder.Path() / "fill.pdf").string(), out.string(),
                          "--click", "nothing"},
                         120)
                  .exitCode,
              1);
    // Exit code 1 stands for a field the document lacks, 2 for a command line that is not
    // understood. The output file already exists from the first run, so only the codes are
    // compared here.
    EXPECT_EQ(
        RunProcess(
            {ZELK_VIEW_DRIVE_PATH, "fill", (folder.Path() / "fill.pdf").string(), out.string(), "--hop"}, 60)
            .exitCode,
        2);
}

// Covers a form that was not made for the test, with a field that may already hold text and a box
// whose name contains a blank.
TEST(ViewDriveFill, ACorpusFormTakesATypedTextAndATick)
{
    const fs::path form = fs::path(ZELK_CORPUS_DIR) / "Hopding_pdf-lib/sample_form.pdf";
    // Checked before anything is run, so a checkout without the corpus reports a skip and not a
    // failure.
    if (!fs::exists(form))
        GTEST_SKIP() << "corpus not present";
    ScratchFolder folder("view-drive-fill-corpus");
    const fs::path out = folder.Path() / "out.pdf";
    // End comes first because a click can leave the caret inside the text, and Backspace removes
    // only what stands before it. Three of them clear at most three characters; a longer text
    // would leave a rest in front of "Ada" and fail the exact comparison below.
    const ProcessResult filled =
        RunProcess({ZELK_VIEW_DRIVE_PATH, "fill", form.string(), out.string(), "--click", "Name_First",
                    "--key", "End", "--key", "Backspace", "--key", "Backspace", "--key", "Backspace",
                    "--type", "Ada", "--click", "TRADE CERTIFICATE", "--blur"},
                   120);
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    EXPECT_EQ(QpdfValue(out, "Name_First"), "u:Ada");
    // A ticked box holds the name of its on state, which is "On" in this form.
    EXPECT_EQ(QpdfValue(out, "TRADE CERTIFICATE"), "/On");
    // qpdf exits with a code other than 0 for warnings as well as for errors, so this asks for a
    // file without either.
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 60).exitCode, 0);
    const ProcessResult text = RunProcess({"pdftotext", out.string(), "-"}, 60);
    EXPECT_NE(text.output.find("Ada"), std::string::npos) << text.output;
}

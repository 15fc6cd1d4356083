// The combine dialog on the screen: two PDF files put in its list, Combine pressed, the output
// chosen (a free name beside the first entry proposed, never a source), the work run on the dialog's worker
// while the dialog shows its bar, and the completion box; the result then read back with pdftotext.
#include <gtest/gtest.h>

#include <wx/dataview.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/operations/BatchDialog.h"
#include "app/operations/CombineFilesDialog.h"
#include "app/operations/core/OfficeConverter.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::Pump;
namespace fs = std::filesystem;

// The dialog is opened with Show, not ShowModal, so the test drives the event loop itself: Combine
// starts the work and returns while the dialog is busy, and the rounds pumped afterwards let the
// end of the work reach it. The dialog lives in an inner scope; only the list of results outlives
// it, and the written file is read back once the dialog is gone.
TEST(CombineFilesDialogWindow, CombinesTheListedFilesIntoTheChosenOutput)
{
    ZelkTest::ScratchFolder folder("combinewindow");
    ZelkTest::WriteNumberedPdf(folder.Path() / "A.pdf", "A", 3);
    ZelkTest::WriteNumberedPdf(folder.Path() / "B.pdf", "B", 2);
    const fs::path output = folder.Path() / "combined.pdf";

    std::vector<std::string> opened;
    {
        Gui::CombineFilesDialog dialog(nullptr, nullptr, {});
        ASSERT_TRUE(dialog.GetList().Add((folder.Path() / "A.pdf").string()));
        ASSERT_TRUE(dialog.GetList().Add((folder.Path() / "B.pdf").string()));
        // Entry 0 is A.pdf, cut down to its last two pages; B.pdf keeps all of its pages.
        ASSERT_TRUE(dialog.GetList().SetPageRange(0, "2-3"));
        dialog.RefreshList();
        dialog.Show();
        Pump(10);
        const wxImage shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "combine-list");
        EXPECT_GT(shot.GetWidth(), 0);

        std::string proposed;
        // The chooser answers in place of a file dialog: it gets the path the dialog proposes, and
        // what it returns becomes the output. The proposal is only recorded, as the work goes to
        // combined.pdf.
        dialog.SetOutputChooser([&](const std::string& path) {
            proposed = path;
            return output.string();
        });
        dialog.Combine();
        // The name comes from the first entry; A.pdf is taken by the source itself, so "~1" goes
        // in before the extension.
        EXPECT_EQ(proposed, (folder.Path() / "A~1.pdf").string()) << "a source is never proposed";
        EXPECT_TRUE(dialog.IsBusy());
        // The completion box opens from within Pump, so the pumping loop has to be the code under
        // the expectation, which answers the box with OK; unanswered, the modal box would hold the
        // loop. The 500 rounds bound the wait if the work never ends.
        wxTEST_DIALOG(
            {
                for (int round = 0; round < 500 && dialog.IsBusy(); ++round)
                    Pump(1);
            },
            wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Combine is complete"));
        EXPECT_FALSE(dialog.IsBusy());
        opened = dialog.Results();
        dialog.Hide();
    }
    ASSERT_EQ(opened, std::vector<std::string>{output.string()});
    const ZelkTest::ProcessResult text = ZelkTest::RunProcess({"pdftotext", output.string(), "-"});
    std::string compact;
    // Dropping the line ends and form feeds that pdftotext puts around the pages leaves the labels
    // in page order: pages 2 and 3 of A, then 1 and 2 of B. The cast is needed because isspace is
    // undefined for negative char values.
    for (char c : text.output)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact.push_back(c);
    EXPECT_EQ(compact, "A2A3B1B2");
}

namespace {

// Converts by writing a one-page PDF labelled with the input's first word, taking its time.
class LabelConverter final : public App::PDFUtilities
{
public:
    // The delay is slept through in each Print call; the stop test uses 1500 ms to keep the work
    // running while it answers the questions.
    explicit LabelConverter(int delayMs = 0) : m_delayMs(delayMs) {}
    int Print(std::string_view input, std::string_view output) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        std::ifstream stream{std::string(input)};
        std::string label;
        // An input that is empty or cannot be opened has no first word; the failure is returned
        // before an output is written.
        if (!(stream >> label))
            return kConversionFailed;
        ZelkTest::WriteNumberedPdf(std::string(output), label, 1);
        return kPrinted;
    }

private:
    int m_delayMs;
};

} // namespace

// A report.pdf already lies beside report.docx, so the result must become report~1.pdf and the old
// file must keep its text. Before the run the start condition is taken through its cases: empty
// list, one document, folder mode without a folder, and back to the same folder.
TEST(BatchDialogWindow, StartConvertsBesideTheOriginalsAndOpensTheResults)
{
    ZelkTest::ScratchFolder folder("batchwindow");
    std::ofstream(folder.Path() / "report.docx") << "R\n";
    std::ofstream(folder.Path() / "report.pdf") << "already here";
    LabelConverter converter;
    std::vector<std::string> opened;
    Gui::BatchDialog dialog(nullptr, &converter, [&](const std::string& path) { opened.push_back(path); });
    EXPECT_FALSE(dialog.CanStart()) << "an empty list";
    EXPECT_FALSE(dialog.GetList().Add((folder.Path() / "a.pdf").string())) << "no PDF files";
    ASSERT_TRUE(dialog.GetList().Add((folder.Path() / "report.docx").string()));
    dialog.RefreshList();
    EXPECT_TRUE(dialog.CanStart());
    dialog.SetMode(App::OutputMode::Folder);
    EXPECT_FALSE(dialog.CanStart()) << "a folder is to be chosen first";
    dialog.SetMode(App::OutputMode::SameFolder);
    dialog.SetOpenAfterwards(true);

    bool shot = false;
    // RunBatchImport returns only after the modal dialog has ended, so these steps are queued
    // beforehand and run inside its loop. Without the EndModal here the test would wait forever.
    dialog.CallAfter([&] {
        Pump(5);
        shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "batch-list").GetWidth() > 0;
        dialog.EndModal(wxID_OK);
    });
    Gui::RunBatchImport(dialog);
    EXPECT_TRUE(shot);
    const std::string written = (folder.Path() / "report~1.pdf").string();
    EXPECT_EQ(dialog.Outputs(), std::vector<std::string>{written});
    // With SetOpenAfterwards on, the result is also handed to the callback given to the
    // constructor, which collected it here.
    EXPECT_EQ(opened, std::vector<std::string>{written});
    const ZelkTest::ProcessResult text = ZelkTest::RunProcess({"pdftotext", written, "-"});
    EXPECT_NE(text.output.find("R1"), std::string::npos) << text.output;
    std::ifstream kept(folder.Path() / "report.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "already here");
}

// The questions are asked while the work is held up by the slow converter. That no file was
// written can be checked only after the inner scope has ended, when the dialog's destructor has
// run.
TEST(CombineFilesDialogWindow, StoppingAsksAndYesLeavesNothing)
{
    ZelkTest::ScratchFolder folder("combinestop");
    ZelkTest::WriteNumberedPdf(folder.Path() / "A.pdf", "A", 2);
    // The text file is the entry that needs the converter: PDF files alone are combined without
    // one, as the first test does with a null converter.
    std::ofstream(folder.Path() / "notes.txt") << "T\n";
    const fs::path output = folder.Path() / "stopped.pdf";
    // Declared outside the dialog's scope, so the converter is still there if the worker is inside
    // Print while the dialog is being destroyed.
    LabelConverter slow(1500);
    {
        Gui::CombineFilesDialog dialog(nullptr, &slow, {});
        ASSERT_TRUE(dialog.GetList().Add((folder.Path() / "A.pdf").string()));
        ASSERT_TRUE(dialog.GetList().Add((folder.Path() / "notes.txt").string()));
        dialog.RefreshList();
        dialog.SetOutputChooser([&](const std::string&) { return output.string(); });
        dialog.Show();
        dialog.Combine();
        ASSERT_TRUE(dialog.IsBusy());
        // No: the work goes on.
        wxTEST_DIALOG(EXPECT_FALSE(dialog.AskStop()), wxExpectModal<wxMessageDialog>(wxID_NO));
        EXPECT_TRUE(dialog.IsBusy());
        // Yes: "Combine has been aborted", the dialog idle at once.
        wxTEST_DIALOG(EXPECT_TRUE(dialog.AskStop()), wxExpectModal<wxMessageDialog>(wxID_YES),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
        EXPECT_FALSE(dialog.IsBusy());
        EXPECT_TRUE(dialog.Results().empty());
        dialog.Hide();
    }
    // The dialog waited for its worker when it went: nothing was written.
    EXPECT_FALSE(fs::exists(output));
}

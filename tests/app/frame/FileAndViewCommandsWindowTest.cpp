// The file and view commands in the program's own windows on a virtual screen: the View toolbar
// moves through a document and zooms it (the screen then shows zelktool's page at the zoom's
// resolution), Go to Page follows the page labels, Save and Save As write files that qpdf and
// pdfinfo accept under the save's progress dialog, Close asks about unsaved changes, a batch
// import's worker runs under its progress dialog, and the refusal of a forbidden operation can be
// switched off; Send asks to save a new document before its file goes to the mail client.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/operations/BatchImport.h"
#include "app/operations/FileDialogs.h"
#include "app/operations/PermissionPromptDialog.h"
#include "app/operations/core/OfficeConverter.h"
#include "app/operations/core/SaveAsChoices.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/view/core/LayoutState.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/Environment.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RecordingProgram.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kNext = 2312;
constexpr uint32_t kGoToPage = 2314;
constexpr uint32_t kZoomIn = 2324;
constexpr uint32_t kSave = 57603;
constexpr uint32_t kSaveAs = 57604;

Zelk::App::ActionStore& Store()
{
    return Zelk::App::ActionStore::Instance();
}

RibbonWindow& Ribbon()
{
    return *RibbonBarCreator::Instance().GetRibbonWindow();
}

// The View tab's control of the command (the page field sits under the id of its texts).
Zelk::App::BarControl* ViewControl(uint32_t commandId)
{
    Ribbon().SelectTab(2211);
    return Ribbon().FindShownControl(commandId == kGoToPage ? 2315 : static_cast<int32_t>(commandId));
}

wxString PageFieldText()
{
    Zelk::App::BarControl* control = ViewControl(kGoToPage);
    auto* field = control ? dynamic_cast<wxTextCtrl*>(Ribbon().GetFieldWindow(*control)) : nullptr;
    return field ? field->GetValue() : wxString("<no field>");
}

// A click on the command's button on the View tab, as the user gives it.
void ClickTool(uint32_t commandId)
{
    Ribbon().SelectTab(2211);
    Pump(std::chrono::milliseconds(50));
    wxRect rect;
    for (const auto& [id, shown] : Ribbon().GetControlRects()) {
        if (id == static_cast<int32_t>(commandId))
            rect = shown;
    }
    ASSERT_FALSE(rect.IsEmpty()) << commandId;
    wxUIActionSimulator simulator;
    simulator.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    Pump(std::chrono::milliseconds(50));
    simulator.MouseClick();
    Pump(std::chrono::milliseconds(100));
    // The pointer leaves the ribbon before its button's tooltip would cover the page.
    simulator.MouseMove(wxPoint(rect.x, rect.y - rect.height));
    Pump(std::chrono::milliseconds(50));
}

// A turn of the mouse wheel over the view with Ctrl held, up (positive) or down.
void CtrlWheel(DocumentView& view, int rotation)
{
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(&view);
    wheel.m_wheelRotation = rotation;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    wheel.SetControlDown(true);
    view.GetEventHandler()->ProcessEvent(wheel);
    Pump(std::chrono::milliseconds(50));
}

// The page numbers of the file as pdfinfo counts them, and whether qpdf finds no fault.
std::string PeerPageCount(const fs::path& file)
{
    const ProcessResult info = RunProcess({"pdfinfo", file.string()}, 60);
    std::istringstream in(info.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("Pages:"))
            return line.substr(line.find_last_of(' ') + 1);
    }
    return "?";
}

bool QpdfAccepts(const fs::path& file)
{
    return RunProcess({"qpdf", "--check", file.string()}, 60).exitCode == 0;
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The save dialog answers with a set path; messages are noted instead of shown.
class ScriptedFileServices final : public Zelk::App::FileCommandServices
{
public:
    ScriptedFileServices() : m_previous(Zelk::App::GetFileCommandServices())
    {
        Zelk::App::SetFileCommandServices(this);
    }
    ~ScriptedFileServices() override { Zelk::App::SetFileCommandServices(m_previous); }

    std::string AskSavePath(const Zelk::App::SaveFileRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    // With a type set, the Save As dialog answers it; without, the plain save dialog asks.
    Zelk::App::SaveAsAnswer AskSaveAs(const Zelk::App::SaveAsRequest& request) override
    {
        if (saveAsType == 0)
            return FileCommandServices::AskSaveAs(request);
        saveAsRequests.push_back(request);
        return {answer, saveAsType};
    }
    void ShowMessage(uint32_t textId) override { messages.push_back(textId); }
    void RunPrintSetup() override {}
    void RunCombineFiles() override {}
    void RunBatchImport() override {}

    std::string answer;
    int32_t saveAsType = 0;
    std::vector<Zelk::App::SaveAsRequest> saveAsRequests;
    std::vector<Zelk::App::SaveFileRequest> requests;
    std::vector<uint32_t> messages;

private:
    Zelk::App::FileCommandServices* m_previous;
};

// Notes the title of every modal dialog shown while it lives, and lets the dialog run.
class ShownDialogs final : public wxModalDialogHook
{
public:
    ShownDialogs() { Register(); }
    ~ShownDialogs() override { Unregister(); }

    std::vector<std::string> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        titles.push_back(dialog->GetTitle().utf8_string());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class FileAndViewCommandsWindow : public FrameTest
{
};

// Puts a stand-in for the desktop's opener, which notes its arguments in the file, first on PATH;
// the PATH before.
std::string PutOpenerOnPath(const ScratchFolder& folder, const fs::path& noted)
{
    const fs::path bin = folder / "bin";
    fs::create_directory(bin);
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << noted.string() << ".part'\nmv '" << noted.string()
               << ".part' '" << noted.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    return path;
}

// The size of the first page the view lays out (the pages of the file are all of one size).
wxSize ShownPageSize(const DocumentView& view)
{
    const auto placements = view.GetPlacements();
    if (placements.empty())
        return {0, 0};
    const Zelk::WindowRect& page = placements.front().pageRect;
    return {page.right - page.left, page.bottom - page.top};
}

} // namespace

TEST_F(FileAndViewCommandsWindow, ViewToolbarNavigatesAndZooms)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return PageFieldText() == " (1 of 4)"; }, std::chrono::seconds(10)))
        << PageFieldText();

    ClickTool(kNext);
    EXPECT_TRUE(PumpUntil([&] { return view->FindCurrentPage() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(PageFieldText(), " (2 of 4)");

    // Typing 4 and Enter in the page field goes to the last page and greys Next.
    auto* field = dynamic_cast<wxTextCtrl*>(Ribbon().GetFieldWindow(*ViewControl(kGoToPage)));
    ASSERT_NE(field, nullptr);
    field->SetValue("4"); // as typed: the field tells its control
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(enter);
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(view->FindCurrentPage(), 4);
    EXPECT_EQ(PageFieldText(), " (4 of 4)");
    EXPECT_FALSE(Store().Get(kNext)->IsEnabled());
    EXPECT_FALSE(ViewControl(kNext)->IsEnabled());

    // Zoom In doubles the pages.
    const float width = ShownPageSize(*view).x;
    ClickTool(kZoomIn);
    EXPECT_TRUE(PumpUntil([&] { return view->GetZoom() == 200.0f; }, std::chrono::seconds(5)));
    EXPECT_NEAR(ShownPageSize(*view).x, 2 * width, 2);
    Zelk::App::ActionStore::Instance().Execute(1920);
    Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(PageFieldText(), " (1 of 4)");
    // 200 % on the screen is zelktool's page at 192 dpi.
    ExpectScreenShowsPageOne(*view, kFourPages, 192, "view-commands-zoom-in.png");

    // Ctrl and the wheel zoom out and in again; 100 % is the actual size.
    CtrlWheel(*view, -120);
    EXPECT_EQ(view->GetZoom(), 100.0f);
    EXPECT_TRUE(Store().Get(2328)->IsChecked());
    CtrlWheel(*view, 120);
    EXPECT_EQ(view->GetZoom(), 200.0f);
    EXPECT_FALSE(Store().Get(2328)->IsChecked());

    // Right turns the pages on their side; Fit Width then fills the window's width with them.
    const float upright = ShownPageSize(*view).y;
    ClickTool(2360);
    EXPECT_EQ(view->GetRotation(), 270);
    EXPECT_NEAR(ShownPageSize(*view).x, upright, 2);
    ClickTool(2327);
    EXPECT_EQ(view->GetZoomMode(), Zelk::App::kZoomFitWidth);
    EXPECT_TRUE(Store().Get(2327)->IsChecked());
    EXPECT_FALSE(Store().Get(2328)->IsChecked());
    const float across = ShownPageSize(*view).x;
    EXPECT_LE(across, view->GetClientSize().x);
    EXPECT_GT(across, 0.9f * view->GetClientSize().x);
    if (std::getenv("ZELK_SCREENSHOT_FOLDER")) {
        ScratchFolder folder("view-commands-turned");
        WaitPainted(*view);
        TakeScreenshot(folder / "view-commands-right-fit-width.png", view->GetScreenRect());
    }
}

// Fit Page chosen on the ribbon shows the current page whole: its top and its bottom inside the
// window, however the command's refreshes lay the view out after it.
TEST_F(FileAndViewCommandsWindow, FitPageFromTheRibbonShowsTheCurrentPageWhole)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return PageFieldText() == " (1 of 4)"; }, std::chrono::seconds(10)));
    ClickTool(kNext);
    ASSERT_TRUE(PumpUntil([&] { return view->FindCurrentPage() == 2; }, std::chrono::seconds(5)));
    // Half a page further down, so that the fit has to bring the page's top back.
    view->GetCore().GetManager().ScrollBy({0, ShownPageSize(*view).y / 2});
    view->GetCore().Update();
    Pump(std::chrono::milliseconds(100));

    // From a zoom that shows the page larger than the window.
    ClickTool(kZoomIn);
    ASSERT_TRUE(PumpUntil([&] { return view->GetZoom() == 200.0f; }, std::chrono::seconds(5)));
    ClickTool(2326);
    ASSERT_TRUE(
        PumpUntil([&] { return view->GetZoomMode() == Zelk::App::kZoomFitPage; }, std::chrono::seconds(5)));
    Pump(std::chrono::milliseconds(300));
    EXPECT_TRUE(Store().Get(2326)->IsChecked());
    const int32_t current = view->FindCurrentPage() - 1;
    std::optional<PagePlacement> shown;
    for (const PagePlacement& placement : view->GetPlacements())
        if (placement.pageIndex == current)
            shown = placement;
    ASSERT_TRUE(shown.has_value());
    EXPECT_GE(shown->pageRect.top, 0);
    EXPECT_LE(shown->pageRect.bottom, view->GetClientSize().y);
    // Nothing of the page before shows above it but the gap between pages (and what the top
    // ruler covers).
    const int32_t ruler = view->GetCore().GetRulers().IsShown() ? Zelk::Gui::LayoutState::kRulerSize : 0;
    EXPECT_LE(shown->pageRect.top, Zelk::Gui::LayoutState::kPageStep + ruler);
}

TEST_F(FileAndViewCommandsWindow, SaveAndSaveAsWriteFilesThePeersAccept)
{
    ScratchFolder folder("save-commands");
    const fs::path original = folder / "fourpages.pdf";
    fs::copy_file(kFourPages, original);
    ScriptedFileServices services;

    PDFDocument* document = OpenFile(original);
    ASSERT_NE(document, nullptr);
    document->Modify(true);
    Store().RefreshAll();
    ASSERT_TRUE(Store().Get(kSave)->IsEnabled());
    auto shown = std::make_unique<ShownDialogs>();
    Store().Execute(kSave);
    // The save ran under its progress dialog, named after the file.
    EXPECT_EQ(shown->titles, std::vector<std::string>{"Document \"fourpages.pdf\" saving"});
    shown.reset();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(Store().Get(kSave)->IsEnabled());
    EXPECT_TRUE(QpdfAccepts(original));
    EXPECT_EQ(PeerPageCount(original), "4");

    // Save As asks for a PDF name, proposing a copy beside the file, and writes the new file.
    services.answer = (folder / "copy.pdf").string();
    Store().Execute(kSaveAs);
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_EQ(services.requests[0].proposedName, (folder / "fourpages Copy").string());
    EXPECT_EQ(services.requests[0].defaultExtension, "pdf");
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(QpdfAccepts(folder / "copy.pdf"));
    EXPECT_EQ(PeerPageCount(folder / "copy.pdf"), "4");
    EXPECT_EQ(document->GetFilename().utf8_string(), services.answer);
    // The window's title names the file the document is now.
    EXPECT_EQ(Frame().GetTitle().utf8_string(), "Zelk PDF - copy.pdf");

    // A target without write permission is refused with 503 and keeps its bytes.
    const fs::path locked = folder / "locked.pdf";
    fs::copy_file(kOutlineFile, locked);
    ::chmod(locked.c_str(), 0444);
    const std::string before = FileBytes(locked);
    services.answer = locked.string();
    Store().Execute(kSaveAs);
    EXPECT_EQ(services.messages, std::vector<uint32_t>{503});
    EXPECT_EQ(FileBytes(locked), before);
    EXPECT_EQ(document->GetFilename().utf8_string(), (folder / "copy.pdf").string());

    // Save leaves a read-only file of the document as it is and asks for another name.
    const fs::path copy = folder / "copy.pdf";
    ::chmod(copy.c_str(), 0444);
    const std::string copyBefore = FileBytes(copy);
    document->Modify(true);
    Store().RefreshAll();
    services.requests.clear();
    services.messages.clear();
    services.answer = (folder / "elsewhere.pdf").string();
    Store().Execute(kSave);
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_EQ(services.requests[0].proposedName, (folder / "copy Copy").string());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(FileBytes(copy), copyBefore);
    EXPECT_TRUE(QpdfAccepts(folder / "elsewhere.pdf"));
    EXPECT_EQ(PeerPageCount(folder / "elsewhere.pdf"), "4");
    EXPECT_FALSE(document->IsModified());

    // A new document has no file yet: Save asks for one, proposing the document's title.
    Store().Execute(2452);
    Pump(std::chrono::milliseconds(50));
    auto* untitled = dynamic_cast<PDFDocument*>(wxDocManager::GetDocumentManager()->GetCurrentDocument());
    ASSERT_NE(untitled, nullptr);
    ASSERT_NE(untitled, document);
    untitled->Modify(true);
    Store().RefreshAll();
    services.requests.clear();
    services.answer = (folder / "new.pdf").string();
    Store().Execute(kSave);
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_TRUE(services.requests[0].proposedName.starts_with("New Portable Document "))
        << services.requests[0].proposedName;
    EXPECT_TRUE(QpdfAccepts(folder / "new.pdf"));
    EXPECT_EQ(PeerPageCount(folder / "new.pdf"), "1");
    EXPECT_FALSE(untitled->IsModified());
}

// Paints asked for while a save runs (the progress dialog's loop serves them) show the view's
// last picture: the save thread rewrites and unloads the pages meanwhile, and drawing them then
// read elements the save had freed. The save's end lays the view out and paints it again.
TEST_F(FileAndViewCommandsWindow, AViewPaintedWhileASaveRunsShowsItsLastPicture)
{
    ScratchFolder folder("save-paint");
    const fs::path original = folder / "freeculture.pdf";
    fs::copy_file(kCorpus / "mozilla_pdf.js/freeculture.pdf", original);
    PDFDocument* document = OpenFile(original);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    ASSERT_TRUE(WaitPainted(view));
    const std::vector<unsigned char> before = PaintedPageBytes(view);
    const Zelk::Document& engine = *document->GetEngineDocument();

    int paintsWhileSaving = 0;
    bool kept = true;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!engine.IsSaving())
            return;
        view.Refresh(false);
        view.wxWindow::Update();
        // A save that ended during the paint may have had it drawn from the pages again: only a
        // paint the save outlasted tells.
        if (!engine.IsSaving())
            return;
        ++paintsWhileSaving;
        kept = kept && !view.IsPaintCurrent() && PaintedPageBytes(view) == before;
    });
    timer.Start(2);
    document->Modify(true);
    const bool saved = document->SaveTo((folder / "saved.pdf").string());
    timer.Stop();
    ASSERT_TRUE(saved);
    EXPECT_GT(paintsWhileSaving, 0) << "the save ended before a paint was asked for";
    EXPECT_TRUE(kept);
    EXPECT_TRUE(WaitPainted(view));
    EXPECT_TRUE(QpdfAccepts(folder / "saved.pdf"));
}

TEST_F(FileAndViewCommandsWindow, SaveAsRunsTheChosenType)
{
    ScratchFolder folder("save-as-types");
    const fs::path original = folder / "Report.pdf";
    fs::copy_file(kFourPages, original);
    ScriptedFileServices services;
    PDFDocument* document = OpenFile(original);
    ASSERT_NE(document, nullptr);
    Store().RefreshAll();

    // The optimized type: a name typed without extension gets ".pdf"; the optimize switches are
    // on only while the save runs.
    services.saveAsType = 2;
    services.answer = (folder / "small").string();
    Store().Execute(kSaveAs);
    ASSERT_EQ(services.saveAsRequests.size(), 1u);
    EXPECT_EQ(services.saveAsRequests[0].proposedName, (folder / "Report Copy").string());
    EXPECT_EQ(services.saveAsRequests[0].filter, Zelk::App::BuildSaveAsFilter(true));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(QpdfAccepts(folder / "small.pdf"));
    EXPECT_EQ(PeerPageCount(folder / "small.pdf"), "4");
    EXPECT_EQ(document->GetFilename().utf8_string(), (folder / "small.pdf").string());
    EXPECT_FALSE(Zelk::OptimizeSettingsBase::IsOptimizeEnabled());
    EXPECT_FALSE(Zelk::ImageOptimizeSettings::Instance().IsEnabled());
    EXPECT_FALSE(Zelk::MetadataOptimizeSettings::Instance().IsEnabled());

    // A failing optimized save leaves them off too.
    fs::create_directory(folder / "taken.pdf");
    services.answer = (folder / "taken.pdf").string();
    Store().Execute(kSaveAs);
    EXPECT_FALSE(services.messages.empty());
    EXPECT_FALSE(Zelk::OptimizeSettingsBase::IsOptimizeEnabled());
    EXPECT_FALSE(Zelk::ImageOptimizeSettings::Instance().IsEnabled());
    EXPECT_FALSE(Zelk::MetadataOptimizeSettings::Instance().IsEnabled());
}

TEST_F(FileAndViewCommandsWindow, ExportImagesWritesAFolderAndOpensIt)
{
    ScratchFolder folder("export-images");
    const fs::path noted = folder / "opened.txt";
    const std::string path = PutOpenerOnPath(folder, noted);

    ScriptedFileServices services;
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    Store().RefreshAll();
    services.answer = (folder / "Report Copy.jpeg").string();
    auto shown = std::make_unique<ShownDialogs>();
    Store().Execute(2372);
    EXPECT_EQ(shown->titles, std::vector<std::string>{"Save fourpages.pdf as jpeg images"});
    shown.reset();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(services.messages.empty());

    const fs::path written = folder / "Report Copy";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(written))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Report Copy_0.jpeg", "Report Copy_1.jpeg", "Report Copy_2.jpeg",
                                            "Report Copy_3.jpeg"}));
    // The opener runs on its own; its note comes once it has.
    for (int wait = 0; wait < 100 && !fs::exists(noted); ++wait)
        Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(FileBytes(noted), written.string() + "\n");
}

TEST_F(FileAndViewCommandsWindow, CloseAsksAboutUnsavedChanges)
{
    ScratchFolder folder("close-command");
    const fs::path file = folder / "fourpages.pdf";
    fs::copy_file(kFourPages, file);
    const std::string before = FileBytes(file);
    PDFDocument* document = OpenFile(file);
    ASSERT_NE(document, nullptr);
    document->Modify(true);
    Store().RefreshAll();
    const auto isOpen = [&] {
        const wxList& documents = wxDocManager::GetDocumentManager()->GetDocuments();
        return documents.Find(document) != nullptr;
    };

    // Cancel keeps the document open; No closes it unsaved.
    wxTEST_DIALOG(Store().Execute(57602), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(document->IsModified());
    wxTEST_DIALOG(Store().Execute(57602), wxExpectModal<wxMessageDialog>(wxID_NO));
    Pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(FileBytes(file), before);
}

TEST_F(FileAndViewCommandsWindow, OnePageLeavesNowhereToGo)
{
    PDFDocument* document = OpenFile(kCorpus / "pikepdf_pikepdf/image-mono-inline.pdf");
    ASSERT_NE(document, nullptr);
    Store().RefreshAll();
    EXPECT_EQ(PageFieldText(), " (1 of 1)");
    for (uint32_t id : {2313u, 2312u, 1920u, 1921u, kGoToPage})
        EXPECT_FALSE(Store().Get(id)->IsEnabled()) << id;
    EXPECT_FALSE(ViewControl(kNext)->IsEnabled());
}

TEST_F(FileAndViewCommandsWindow, PaneAndModeCommandsToggleTheFrameAndTheView)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView* view = document->GetFirstDocumentView();
    Store().RefreshAll();
    MainFrameWindow& frame = Frame();
    for (const auto& [command, pane] : {std::pair{57636u, 60408u}, std::pair{2407u, 4603u}}) {
        SCOPED_TRACE(command);
        const bool before = frame.IsPaneShown(pane);
        Store().Execute(command);
        EXPECT_EQ(frame.IsPaneShown(pane), !before);
        Store().Execute(command);
        EXPECT_EQ(frame.IsPaneShown(pane), before);
    }

    // Hand, then Copy takes over, then Copy again leaves both.
    Store().Execute(2306);
    EXPECT_EQ(view->GetMode(), Zelk::App::kModeHand);
    EXPECT_TRUE(Store().Get(2306)->IsChecked());
    Store().Execute(2307);
    EXPECT_EQ(view->GetMode(), Zelk::App::kModeTextCopy);
    EXPECT_FALSE(Store().Get(2306)->IsChecked());
    EXPECT_TRUE(Store().Get(2307)->IsChecked());
    Store().Execute(2307);
    EXPECT_EQ(view->GetMode(), Zelk::App::kModeSelect);
    EXPECT_FALSE(Store().Get(2307)->IsChecked());
}

TEST_F(FileAndViewCommandsWindow, GoToPageFollowsThePageLabels)
{
    // Labels "zero", i to v, then 6 to 9 on ten pages; fourpages has none.
    const fs::path labelled = kCorpus / "qpdf_qpdf/fax-decode-parms.pdf";
    const struct
    {
        const fs::path* file;
        const char16_t* typed;
        int32_t page;
        const char* shown;
    } cases[] = {
        {&labelled, u"iii", 4, "iii (4 of 10)"}, {&labelled, u"6", 7, "6 (7 of 10)"},
        {&labelled, u"3", 7, "6 (7 of 10)"},     {&labelled, u"11", 7, "6 (7 of 10)"},
        {&labelled, u"-1", 7, "6 (7 of 10)"},    {&labelled, u"abc", 7, "6 (7 of 10)"},
        {&kFourPages, u"3", 3, " (3 of 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file->filename().string() + " " + Zelk::CUString(std::u16string(c.typed)).ToUtf8());
        PDFDocument* document = OpenFile(*c.file);
        ASSERT_NE(document, nullptr);
        DocumentView* view = document->GetFirstDocumentView();
        Store().Refresh(kGoToPage);
        Store().Get(kGoToPage)->Execute(Zelk::App::TextParams(c.typed));
        Pump(std::chrono::milliseconds(20));
        EXPECT_EQ(view->FindCurrentPage(), c.page);
        EXPECT_EQ(PageFieldText(), c.shown);
    }
}

namespace {

// A batch dialog whose worker waits for the progress dialog, reports half-way and closes it.
class ScriptedBatchDialog final : public BatchImportDialog
{
public:
    bool Run() override
    {
        steps.push_back("Run");
        return ok;
    }
    Zelk::Thread& GetWorker() override { return m_worker; }
    void Start(Zelk::ManualResetEvent& ready, std::shared_ptr<Zelk::App::ProgressLink> progress) override
    {
        steps.push_back("Start");
        m_ready = &ready;
        m_link = std::move(progress);
        m_worker.Start();
    }
    void OpenResults() override
    {
        steps.push_back(m_worker.IsRunning() ? "OpenResults early" : "OpenResults");
    }

    bool ok = true;
    std::vector<std::string> steps;
    bool reported = false;

private:
    Zelk::ManualResetEvent* m_ready = nullptr;
    std::shared_ptr<Zelk::App::ProgressLink> m_link;
    ZelkTest::Worker m_worker{[this](ZelkTest::Worker& self) -> uint32_t {
        if (!m_ready->Wait(self.GetStopFlag()))
            return 1;
        reported = m_link->IsConnected();
        m_link->SetProgress(50.0f);
        m_link->Close();
        return 0;
    }};
};

// Ticks "Don't show this message again" (or not), notes the message and closes it with OK.
class RefusalAnswer final : public wxExpectModalBase<wxDialog, RefusalAnswer>
{
public:
    RefusalAnswer(bool switchOff, wxString& text) : m_switchOff(switchOff), m_text(&text) {}

protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* box = dynamic_cast<wxCheckBox*>(child))
                box->SetValue(m_switchOff);
            else if (auto* label = dynamic_cast<wxStaticText*>(child))
                *m_text = label->GetLabel();
        }
        return wxID_OK;
    }

private:
    bool m_switchOff;
    wxString* m_text;
};

// Answers every message box with the answer given, noting its text; lets the other dialogs run.
class MessageAnswers final : public wxModalDialogHook
{
public:
    explicit MessageAnswers(int answer) : m_answer(answer) { Register(); }
    ~MessageAnswers() override { Unregister(); }

    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        if (!message)
            return wxID_NONE;
        texts.push_back(message->GetMessage().utf8_string());
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// A batch whose worker converts until it is stopped, or gives up after a while on its own.
class EndlessBatchDialog final : public BatchImportDialog
{
public:
    bool Run() override { return true; }
    Zelk::Thread& GetWorker() override { return m_worker; }
    void Start(Zelk::ManualResetEvent& ready, std::shared_ptr<Zelk::App::ProgressLink>) override
    {
        m_ready = &ready;
        m_worker.Start();
    }
    void OpenResults() override { openedWhileRunning = m_worker.IsRunning(); }

    std::atomic<bool> stopped{false};
    bool openedWhileRunning = false;

private:
    Zelk::ManualResetEvent* m_ready = nullptr;
    ZelkTest::Worker m_worker{[this](ZelkTest::Worker& self) -> uint32_t {
        if (!m_ready->Wait(self.GetStopFlag()))
            return 1;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!self.IsStopRequested() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped = self.IsStopRequested();
        return 0;
    }};
};

} // namespace

TEST(SaveDialog, AsksBeforeTheAddedExtensionNamesAFileThatExists)
{
    ScratchFolder folder("save-dialog");
    WriteFile(folder / "copy.pdf", "kept");
    // The save dialog answers with the typed names in turn (empty: Cancel) and notes its proposals.
    std::vector<std::string> typed;
    std::vector<std::string> proposals;
    FileDialogs dialogs([&](const std::string& proposed, const std::u16string& filter) {
        EXPECT_EQ(filter, u"PDF Files (*.pdf)|*.pdf");
        proposals.push_back(proposed);
        std::string answer = typed.empty() ? std::string() : typed.front();
        if (!typed.empty())
            typed.erase(typed.begin());
        return answer;
    });
    const Zelk::App::SaveFileRequest request{u"PDF Files (*.pdf)", u"*.pdf", (folder / "proposed").string(),
                                             "pdf"};
    const std::string copy = (folder / "copy").string();
    std::string path;

    // A name without extension that, extended, names no file is taken without a question.
    typed = {(folder / "fresh").string()};
    path = dialogs.AskSavePath(request);
    EXPECT_EQ(path, (folder / "fresh.pdf").string());

    // Yes replaces the file; No goes back to the dialog, which proposes the extended name; Cancel
    // there gives nothing.
    typed = {copy};
    wxTEST_DIALOG(path = dialogs.AskSavePath(request), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(path, (folder / "copy.pdf").string());
    typed = {copy, (folder / "other").string()};
    proposals.clear();
    wxTEST_DIALOG(path = dialogs.AskSavePath(request), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(path, (folder / "other.pdf").string());
    EXPECT_EQ(proposals,
              (std::vector<std::string>{(folder / "proposed").string(), (folder / "copy.pdf").string()}));
    typed = {copy, ""};
    wxTEST_DIALOG(path = dialogs.AskSavePath(request), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(path, "");
    EXPECT_EQ(ReadFile(folder / "copy.pdf"), "kept");
}

// Save As of a name typed without extension where the name with ".pdf" is a file: the question
// names that file; No keeps it byte for byte and shows the dialog again, Yes replaces it.
TEST_F(FileAndViewCommandsWindow, SaveAsAsksBeforeReplacingTheFileTheAddedExtensionNames)
{
    ScratchFolder folder("save-as-replace");
    const fs::path original = folder / "Report.pdf";
    fs::copy_file(kFourPages, original);
    const fs::path victim = folder / "victim.pdf";
    fs::copy_file(kCorpus / "Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf", victim);
    const std::string kept = ReadFile(victim);
    FileDialogs dialogs;
    std::vector<std::string> proposals;
    std::vector<std::string> typed;
    dialogs.SetSaveAsChooser([&](const Zelk::App::SaveAsRequest&, const std::string& proposed) {
        proposals.push_back(proposed);
        const std::string answer = typed.empty() ? std::string() : typed.front();
        if (!typed.empty())
            typed.erase(typed.begin());
        return Zelk::App::SaveAsAnswer{answer, Zelk::App::kSaveAsPdf};
    });
    const struct Restore
    {
        Zelk::App::FileCommandServices* previous = Zelk::App::GetFileCommandServices();
        ~Restore() { Zelk::App::SetFileCommandServices(previous); }
    } restore;
    Zelk::App::SetFileCommandServices(&dialogs);
    PDFDocument* document = OpenFile(original);
    ASSERT_NE(document, nullptr);
    Store().RefreshAll();

    typed = {(folder / "victim").string()};
    {
        MessageAnswers no(wxID_NO);
        Store().Execute(kSaveAs);
        EXPECT_EQ(no.texts,
                  std::vector<std::string>{victim.string() + " already exists. Do you want to replace it?"});
    }
    EXPECT_EQ(proposals, (std::vector<std::string>{(folder / "Report Copy").string(), victim.string()}));
    EXPECT_EQ(ReadFile(victim), kept);
    EXPECT_EQ(document->GetFilename().utf8_string(), original.string());

    typed = {(folder / "victim").string()};
    {
        MessageAnswers yes(wxID_YES);
        Store().Execute(kSaveAs);
        EXPECT_EQ(yes.texts.size(), 1u);
    }
    EXPECT_NE(ReadFile(victim), kept);
    EXPECT_EQ(PeerPageCount(victim), "4");
    EXPECT_EQ(document->GetFilename().utf8_string(), victim.string());
}

TEST(BatchImport, TheWorkerRunsUnderAProgressDialogAndTheResultsOpenAfterIt)
{
    ScriptedBatchDialog dialog;
    RunBatchImport(dialog);
    EXPECT_EQ(dialog.steps, (std::vector<std::string>{"Run", "Start", "OpenResults"}));
    EXPECT_TRUE(dialog.reported);

    ScriptedBatchDialog cancelled;
    cancelled.ok = false;
    RunBatchImport(cancelled);
    EXPECT_EQ(cancelled.steps, std::vector<std::string>{"Run"});
}

// Escape in the batch's progress dialog stops the conversions and waits for them, as Stop does.
TEST(BatchImport, EscapeStopsTheWorkerBeforeTheResultsOpen)
{
    EndlessBatchDialog dialog;
    struct PressEscape final : wxModalDialogHook
    {
        PressEscape() { Register(); }
        ~PressEscape() override { Unregister(); }
        int Enter(wxDialog* shown) override
        {
            if (auto* progress = dynamic_cast<Zelk::App::ProgressDialog*>(shown))
                progress->CallAfter([progress] {
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    key.SetEventObject(progress);
                    progress->GetEventHandler()->ProcessEvent(key);
                });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
    } escape;
    RunBatchImport(dialog);
    EXPECT_TRUE(dialog.stopped);
    EXPECT_FALSE(dialog.openedWhileRunning);
}

TEST(PermissionPrompt, ShowsTheRefusalAndItsCheckBoxSwitchesItOff)
{
    Zelk::App::PermissionGate gate(&PermissionPromptDialog::Shared());
    gate.Init(Zelk::App::kInitialPermissions & ~Zelk::App::kPermitPrint, false);
    wxString shown;
    wxTEST_DIALOG(EXPECT_FALSE(gate.IsAllowed(Zelk::App::PermissionOperation::Print, true)),
                  RefusalAnswer(false, shown));
    EXPECT_EQ(shown, "Printing is not allowed");
    EXPECT_TRUE(gate.ShouldPrompt(Zelk::App::PermissionOperation::Print));
    wxTEST_DIALOG(gate.IsAllowed(Zelk::App::PermissionOperation::Print, true), RefusalAnswer(true, shown));
    EXPECT_FALSE(gate.ShouldPrompt(Zelk::App::PermissionOperation::Print));
}

TEST_F(FileAndViewCommandsWindow, SaveAsWordWritesADocAndOpensIt)
{
    if (Zelk::App::OfficeConverter::FindOnPath("soffice").empty())
        GTEST_SKIP() << "LibreOffice (soffice) not installed";
    ScratchFolder folder("export-word");
    const fs::path noted = folder / "opened.txt";
    const std::string path = PutOpenerOnPath(folder, noted);
    ScriptedFileServices services;
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    Store().RefreshAll();

    // Save As, the Word type, the name "out".
    services.saveAsType = Zelk::App::kSaveAsWord;
    services.answer = (folder / "out").string();
    // The progress dialog is photographed once it shows (the LibreOffice conversion keeps it up).
    class Photographer final : public wxModalDialogHook
    {
    public:
        explicit Photographer(fs::path shot) : m_shot(std::move(shot)) { Register(); }
        ~Photographer() override { Unregister(); }
        std::vector<std::string> titles;

    protected:
        int Enter(wxDialog* dialog) override
        {
            titles.push_back(dialog->GetTitle().utf8_string());
            if (titles.size() == 1)
                dialog->CallAfter([this, dialog] {
                    Pump(std::chrono::milliseconds(150));
                    TakeScreenshot(m_shot, dialog->GetScreenRect());
                });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}

    private:
        fs::path m_shot;
    };
    auto photographer = std::make_unique<Photographer>(folder / "word-export-progress.png");
    Store().Execute(kSaveAs);
    const std::vector<std::string> titles = photographer->titles;
    photographer.reset();
    ::setenv("PATH", path.c_str(), 1);

    ASSERT_EQ(services.saveAsRequests.size(), 1u);
    EXPECT_NE(services.saveAsRequests[0].filter.find("MS Word Files (*.doc, *.docx)|*.doc;*.docx"),
              std::string::npos);
    EXPECT_EQ(titles, std::vector<std::string>{"Convert to Microsoft Word Document"});
    EXPECT_TRUE(services.messages.empty());
    const fs::path written = folder / "out.doc";
    const ProcessResult kind = RunProcess({"file", "-b", written.string()}, 60);
    EXPECT_NE(kind.output.find("Composite Document File V2"), std::string::npos) << kind.output;
    for (int wait = 0; wait < 100 && !fs::exists(noted); ++wait)
        Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(FileBytes(noted), written.string() + "\n");
    EXPECT_TRUE(fs::exists(folder / "word-export-progress.png"));
}

namespace {

// Answers every message box with the button given and notes its text and caption; other dialogs
// (the save's progress) run as they are.
class AnsweredMessages final : public wxModalDialogHook
{
public:
    explicit AnsweredMessages(int answer) : m_answer(answer) { Register(); }
    ~AnsweredMessages() override { Unregister(); }

    std::vector<std::string> shown;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        if (!message)
            return wxID_NONE;
        shown.push_back(message->GetTitle().utf8_string() + ": " + message->GetMessage().utf8_string());
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

} // namespace

TEST_F(FileAndViewCommandsWindow, SendAsksToSaveANewDocumentFirst)
{
    constexpr uint32_t kSend = 57612;
    ScratchFolder folder("mail-command");
    RecordingProgram client("xdg-email");
    ScriptedFileServices services;

    Store().Execute(2452);
    Pump(std::chrono::milliseconds(50));
    Store().RefreshAll();
    ASSERT_TRUE(Store().Get(kSend)->IsEnabled());
    const std::string question = "Zelk PDF: Need to save document first to perform this operation. Continue?";
    {
        AnsweredMessages cancel(wxID_CANCEL);
        Store().Execute(kSend);
        EXPECT_EQ(cancel.shown, std::vector<std::string>{question});
    }
    EXPECT_TRUE(services.requests.empty());
    {
        AnsweredMessages ok(wxID_OK);
        services.answer = (folder / "mailed.pdf").string();
        Store().Execute(kSend);
        EXPECT_EQ(ok.shown, std::vector<std::string>{question});
    }
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_TRUE(QpdfAccepts(folder / "mailed.pdf"));
    // The mail client gets a private copy of the saved file, under its plain name.
    const std::vector<std::string> arguments = client.WaitForArguments();
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], "--attach");
    EXPECT_EQ(fs::path(arguments[2]).filename(), "mailed.pdf");
    EXPECT_EQ(ReadFile(arguments[2]), ReadFile(folder / "mailed.pdf"));

    // Without xdg-email on PATH nothing happens, and no box tells of it.
    {
        ScopedEnvironment nowhere("PATH", (folder / "nothing").string());
        AnsweredMessages none(wxID_OK);
        Store().Execute(kSend);
        Pump(std::chrono::milliseconds(100));
        EXPECT_TRUE(none.shown.empty());
    }
    EXPECT_FALSE(fs::exists(client.Record()));
}

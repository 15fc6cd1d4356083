// The ribbon's drawing tools used as a person uses them, with the pointer and keys on the program's
// own windows: the stamp chosen in the stamp gallery (by a click, then by the arrow keys and Enter)
// is the stamp a drag places; Pencil draws a stroke that is saved as one ink annotation other
// readers draw; Digital Signature, a drag, the signing dialog's Sign and a name for the copy make
// a signed copy that pdfsig finds valid; Combine opens its result at once, laid out and with its
// bookmarks; the line colour button shows the colour chosen and the status bar no letter tile.
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/bars/GalleryWindow.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/bars/RibbonWindow.h"
#include "app/commands/bars/StatusBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "app/commands/core/ribbon/RibbonModel.h"
#include "app/operations/CombineFilesDialog.h"
#include "app/operations/SignDlg.h"
#include "app/panes/BookmarkDialog.h"
#include "app/view/core/DocumentViewCore.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kStamp = 2417;
constexpr uint32_t kPencil = 2388;
constexpr uint32_t kDigitalSignature = 2366;
constexpr uint32_t kDraft = 12;
constexpr uint32_t kSold = 8;

Zelk::App::ActionStore& Store()
{
    return Zelk::App::ActionStore::Instance();
}

// A press at the first page point, the pointer moved in steps to the second, released there.
void DragOnPage(DocumentView& view, Zelk::Point from, Zelk::Point to)
{
    const ClientPoint start = view.GetCore().PagePointToClientByIndex(0, from);
    const ClientPoint end = view.GetCore().PagePointToClientByIndex(0, to);
    wxUIActionSimulator pointer;
    pointer.MouseMove(view.ClientToScreen(wxPoint(start.x, start.y)));
    Pump(5);
    pointer.MouseDown();
    Pump(5);
    for (int step = 1; step <= 10; ++step) {
        pointer.MouseMove(view.ClientToScreen(
            wxPoint(start.x + (end.x - start.x) * step / 10, start.y + (end.y - start.y) * step / 10)));
        Pump(3);
    }
    pointer.MouseUp();
    Pump(10);
}

// The objects of the file whose dictionary holds the text, as mutool prints each on one line.
std::vector<std::string> ObjectsWith(const fs::path& file, const std::string& text)
{
    const ProcessResult shown = RunProcess({"mutool", "show", file.string(), "grep"}, 60);
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    std::vector<std::string> found;
    std::istringstream lines(shown.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// The stamp split button of the ribbon's Comment group.
Zelk::App::BarControl* StampButton()
{
    Zelk::App::RibbonBar* ribbon = RibbonBarCreator::Instance().GetRibbon();
    if (!ribbon || !ribbon->FindTab(Zelk::App::kReviewTab))
        return nullptr;
    return ribbon->FindTab(Zelk::App::kReviewTab)->FindGroup(2241)->GetControls().FindControl(kStamp);
}

// Opens the stamp gallery as its drop-down arrow does, under the top left of the view.
GalleryPopup* OpenStampGallery(DocumentView& view)
{
    Zelk::App::BarControl* button = StampButton();
    if (!button)
        return nullptr;
    Frame().OpenRibbonGallery(*button, wxRect(view.GetScreenPosition(), wxSize(40, 20)));
    PumpUntil([] { return GalleryPopup::GetOpen() && GalleryPopup::GetOpen()->IsShownOnScreen(); });
    return GalleryPopup::GetOpen();
}

// Answers the signing as a person does: the signing dialog comes up and its Sign is pressed; the
// save dialog that names the signed copy is answered with the path.
class SigningAnswers final : public wxModalDialogHook
{
public:
    explicit SigningAnswers(std::string path) : m_path(std::move(path)) { Register(); }
    ~SigningAnswers() override
    {
        Unregister();
        if (m_typist.joinable())
            m_typist.join();
    }

    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxFileDialog*>(dialog)) {
            // The toolkit's own save dialog (which comes here once more as a plain dialog): the
            // path typed into its name field, then Enter.
            if (m_typist.joinable())
                return wxID_NONE;
            ++saveDialogs;
            m_typist = std::thread([path = m_path] {
                const ProcessResult found = RunProcess(
                    {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Select a file$"}, 30);
                const std::string window = found.output.substr(0, found.output.find('\n'));
                RunProcess({"xdotool", "windowactivate", "--sync", window}, 30);
                RunProcess({"xdotool", "type", "--delay", "5", path}, 30);
                // The field may take the first Enter for its completion of the name: Enter again
                // while the dialog is still there.
                for (int tries = 0; tries < 10; ++tries) {
                    RunProcess({"xdotool", "key", "Return"}, 30);
                    if (RunProcess({"xdotool", "sleep", "0.3", "search", "--onlyvisible", "--name",
                                    "^Select a file$"},
                                   30)
                            .output.empty())
                        break;
                }
            });
            return wxID_NONE;
        }
        if (auto* sign = dynamic_cast<SignDlg*>(dialog)) {
            ++signDialogs;
            sign->CallAfter([sign] {
                wxWindow* button = sign->FindWindow(wxID_OK);
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(button);
                button->ProcessWindowEvent(click);
            });
        }
        return wxID_NONE;
    }

    int signDialogs = 0;
    int saveDialogs = 0;

private:
    std::string m_path;
    std::thread m_typist;
};

// Combines the files as a person does in the combine dialog: listed, Combine, the output named,
// "Combine is complete" answered, the dialog closed.
class CombineAnswers final : public wxModalDialogHook
{
public:
    CombineAnswers(std::vector<fs::path> files, fs::path output)
        : m_files(std::move(files)), m_output(std::move(output))
    {
        Register();
    }
    ~CombineAnswers() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxMessageDialog*>(dialog)) {
            ++messages;
            return wxID_OK;
        }
        auto* combine = dynamic_cast<CombineFilesDialog*>(dialog);
        if (!combine)
            return wxID_NONE;
        for (const fs::path& file : m_files)
            combine->GetList().Add(file.string());
        combine->RefreshList();
        combine->SetOutputChooser([this](const std::string&) { return m_output.string(); });
        combine->Combine();
        PumpUntil([&] { return !combine->IsBusy(); }, std::chrono::seconds(20));
        return wxID_CANCEL;
    }

    int messages = 0;

private:
    std::vector<fs::path> m_files;
    fs::path m_output;
};

class ReviewToolsWindow : public FrameTest
{
};

} // namespace

TEST_F(ReviewToolsWindow, TheStampGalleryPlacesTheStampChosenByMouseOrKeys)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    ASSERT_TRUE(PumpUntil([&] { return !view.GetPlacements().empty(); }));

    // DRAFT clicked in the gallery, which shows its stamps in two columns.
    GalleryPopup* gallery = OpenStampGallery(view);
    ASSERT_NE(gallery, nullptr);
    const Zelk::App::GalleryLayout& layout = gallery->GetList().GetLayout();
    ASSERT_GE(layout.items.size(), 2u);
    EXPECT_EQ(layout.items[1].y, layout.items[0].y) << "the second stamp beside the first";
    EXPECT_GT(layout.items[1].x, layout.items[0].x);
    const wxRect draft = gallery->GetItemScreenRect(5);
    wxUIActionSimulator pointer;
    pointer.MouseMove(draft.GetPosition() + wxPoint(draft.width / 2, draft.height / 2));
    Pump(5);
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return GalleryPopup::GetOpen() == nullptr; }));
    EXPECT_EQ(Frame().GetSelectedStamp(), kDraft);
    EXPECT_EQ(view.GetMode(), Zelk::App::kModeStamp);
    DragOnPage(view, {100, 700}, {300, 620});

    // SOLD reached with the arrow keys from the checked DRAFT (ten items on) and taken with Enter.
    gallery = OpenStampGallery(view);
    ASSERT_NE(gallery, nullptr);
    gallery->GetList().SetFocus();
    Pump(5);
    wxUIActionSimulator keys;
    for (int step = 0; step < 10; ++step) {
        keys.Char(WXK_RIGHT);
        Pump(2);
    }
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([] { return GalleryPopup::GetOpen() == nullptr; }));
    EXPECT_EQ(Frame().GetSelectedStamp(), kSold);
    DragOnPage(view, {100, 400}, {300, 320});

    ScratchFolder folder("stamp-gallery");
    const fs::path saved = folder / "stamped.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    const std::vector<std::string> stamps = ObjectsWith(saved, "/Subtype/Stamp");
    ASSERT_EQ(stamps.size(), 2u);
    std::string names;
    for (const std::string& stamp : stamps)
        names += stamp.substr(stamp.find("/Name/"), 11) + ";";
    EXPECT_NE(names.find("/Name/Draft"), std::string::npos) << names;
    EXPECT_NE(names.find("/Name/Sold"), std::string::npos) << names;
}

TEST_F(ReviewToolsWindow, PencilDrawsOneInkThatOtherReadersDraw)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    ASSERT_TRUE(PumpUntil([&] { return !view.GetPlacements().empty(); }));

    Store().Refresh(kPencil);
    ASSERT_TRUE(Store().Get(kPencil)->IsEnabled());
    Store().Execute(kPencil);
    EXPECT_EQ(view.GetMode(), Zelk::App::kModePencil);
    EXPECT_TRUE(Store().Get(kPencil)->IsChecked());
    DragOnPage(view, {100, 600}, {400, 400});
    // Leaving the tool hands the stroke over at once.
    Store().Execute(kPencil);
    EXPECT_EQ(view.GetMode(), Zelk::App::kModeSelect);
    EXPECT_TRUE(document->IsModified());

    ScratchFolder folder("pencil-tool");
    const fs::path saved = folder / "inked.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    EXPECT_EQ(ObjectsWith(saved, "/Subtype/Ink").size(), 1u);
    const fs::path drawn = folder / "inked.png";
    ASSERT_EQ(RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", drawn.string(), saved.string(), "1"}, 60)
                  .exitCode,
              0);
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(drawn.string(), wxBITMAP_TYPE_PNG));
    // The stroke runs from (100, 600) to (400, 400) in page space: red near its middle.
    int red = 0;
    const int height = picture.GetHeight();
    for (int x = 230; x < 270; ++x)
        for (int y = height - 520; y < height - 480; ++y)
            if (picture.GetRed(x, y) > 180 && picture.GetGreen(x, y) < 90 && picture.GetBlue(x, y) < 90)
                ++red;
    EXPECT_GT(red, 3);
}

TEST_F(ReviewToolsWindow, DigitalSignatureSignsACopyThatPdfsigFindsValid)
{
    ScratchFolder data("signature-tool-data");
    const ScopedEnvironment dataHome("XDG_DATA_HOME", data.Path().string());
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    ASSERT_TRUE(PumpUntil([&] { return !view.GetPlacements().empty(); }));

    Store().Refresh(kDigitalSignature);
    ASSERT_TRUE(Store().Get(kDigitalSignature)->IsEnabled());
    Store().Execute(kDigitalSignature);
    EXPECT_EQ(view.GetMode(), Zelk::App::kModeSignatureField);

    ScratchFolder folder("signature-tool");
    const fs::path copy = folder / "signed.pdf";
    // An empty store offers the test ID, chosen; Sign, then the copy's name.
    {
        SigningAnswers answers(copy.string());
        DragOnPage(view, {100, 700}, {300, 640});
        PumpUntil([&] { return fs::exists(copy); }, std::chrono::seconds(20));
        EXPECT_EQ(answers.signDialogs, 1);
        EXPECT_EQ(answers.saveDialogs, 1);
    }
    EXPECT_EQ(view.GetMode(), Zelk::App::kModeSelect);
    ASSERT_TRUE(fs::exists(copy));
    const ProcessResult checked = RunProcess({"pdfsig", copy.string()}, 60);
    EXPECT_NE(checked.output.find("Signature is Valid."), std::string::npos)
        << checked.output << checked.errorOutput;
}

// The combined file opens at once in a tab of its own: titled by its name, laid out, with its
// bookmarks (an entry per source, the outlined file's own under its entry) in the bookmarks bar.
// Two files with bookmarks combined while a third, with bookmarks of its own, is open: the result's
// tab comes up titled, laid out and painted with nothing clicked, switched or repainted by the
// test; the bookmarks pane shows the result's two entries (not the other document's items), which
// open with the arrow keys onto the files' own bookmarks, as mutool lists them in the saved file.
TEST_F(ReviewToolsWindow, CombineOpensItsResultLaidOutWithItsBookmarks)
{
    ASSERT_NE(OpenFile(kCorpus / "pikepdf_pikepdf/outlines.pdf"), nullptr);
    const fs::path second = kCorpus / "mozilla_pdf.js/file_pdfjs_test.pdf";
    ScratchFolder folder("combine-result");
    const fs::path output = folder / "combined.pdf";
    {
        CombineAnswers answers({kOutlineFile, second}, output);
        Store().Execute(2374);
        EXPECT_EQ(answers.messages, 1) << "Combine is complete";
    }
    DocumentView* view = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            view = dynamic_cast<DocumentView*>(Frame().GetActiveDocumentView());
            return view && Frame().GetTitle() == "Zelk PDF - combined.pdf" && !view->GetPlacements().empty() &&
                   view->IsPaintCurrent();
        },
        std::chrono::seconds(20)))
        << "the result is not the active tab, laid out and painted";
    EXPECT_EQ(view->GetPlacements().front().pageIndex, 0);
    // What the screen shows is the result's first page as zelktool draws it at the view's zoom. The
    // page's links have no appearance: the view frames them in their colour as poppler does, where
    // zelktool, like mutool, draws nothing, so the comparison is made with the comments hidden.
    view->SetCommentsHidden(true);
    const int dpi = static_cast<int>(std::lround(view->GetZoom() * 96.0f / 100.0f));
    ExpectScreenShowsPageOne(*view, output, dpi, "combine-result.png");
    view->SetCommentsHidden(false);

    BookmarkDialog& pane = Frame().GetBookmarkDialog();
    EXPECT_TRUE(Frame().IsPaneShown(MainFrameWindow::kBookmarksBar));
    EXPECT_EQ(pane.GetView(), view);
    ASSERT_EQ(pane.GetTitles(), (std::vector<std::string>{"pdflatex-outline", "file_pdfjs_test"}));
    // The second entry opened, then the first: Down, Right, Up, Right on the focused tree.
    pane.GetTreeView()->SetFocus();
    Pump(std::chrono::milliseconds(50));
    wxUIActionSimulator keys;
    for (const int key : {WXK_DOWN, WXK_RIGHT, WXK_UP, WXK_RIGHT}) {
        keys.Char(key);
        Pump(std::chrono::milliseconds(30));
    }
    const std::vector<std::string> titles = pane.GetTitles();
    const ProcessResult listed = RunProcess({"mutool", "show", output.string(), "outline"}, 60);
    ASSERT_EQ(listed.exitCode, 0) << listed.errorOutput;
    // Each line of mutool's listing: an item's open mark, its depth in tabs and its title.
    std::vector<std::string> peer;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        peer.push_back(line.substr(0, line.find('\t', line.find('"'))));
    ASSERT_EQ(peer.size(), 2u + 9u + 17u) << listed.output;
    ASSERT_EQ(titles.size(), peer.size());
    EXPECT_EQ(peer[0], "+\t\"pdflatex-outline\"");
    EXPECT_EQ(peer[1], "|\t\t\"Foo\"");
    EXPECT_EQ(peer[10], "+\t\"file_pdfjs_test\"");
    EXPECT_EQ(peer[11], "|\t\t\"Mozilla automated testing\"");
    EXPECT_EQ(titles[1], "Foo");
    EXPECT_EQ(titles[9], "Baz");
    EXPECT_EQ(titles[10], "file_pdfjs_test");
    EXPECT_EQ(titles[11], "Mozilla automated testing");
    EXPECT_EQ(titles[27], "So which do I use already?");
}

// After green is chosen for the line colour, the colour button's bar is green (it was red); at a
// zoom that no fit choice matches, the status bar shows no letter tile for the fit choice.
TEST_F(ReviewToolsWindow, TheColourButtonShowsTheChosenColourAndTheStatusBarNoLetterTile)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    RibbonWindow* ribbon = RibbonBarCreator::Instance().GetRibbonWindow();
    ASSERT_NE(ribbon, nullptr);
    ASSERT_TRUE(ribbon->SelectTab(Zelk::App::kReviewTab));
    Pump(std::chrono::milliseconds(100));
    constexpr unsigned long kGreen = 0x50B000; // 0, 176, 80 in Windows order
    Store().Get(2421)->Execute(Zelk::App::Params<unsigned long>(kGreen));
    Store().Get(2573)->Execute(Zelk::App::Params<int>(150));
    Pump(std::chrono::milliseconds(200));

    wxRect button;
    for (const auto& [id, rect] : ribbon->GetControlRects())
        if (id == 2421)
            button = rect;
    ASSERT_FALSE(button.IsEmpty());
    ScratchFolder folder("colour-button");
    ASSERT_TRUE(TakeScreenshot(folder / "colour.png", button));
    RgbPicture shot;
    std::string error;
    ASSERT_TRUE(ReadPng((folder / "colour.png").string(), shot, error)) << error;
    int green = 0;
    int red = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* pixel = shot.Pixel(x, y);
            green += pixel[0] < 60 && pixel[1] > 140 && pixel[2] < 120;
            red += pixel[0] > 180 && pixel[1] < 80 && pixel[2] < 80;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(red, 0);

    wxStatusBar* bar = Frame().GetStatusBarCreator().GetStatusBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(TakeScreenshot(folder / "status.png", bar->GetScreenRect()));
    RgbPicture status;
    ASSERT_TRUE(ReadPng((folder / "status.png").string(), status, error)) << error;
    // The letter tiles' blue, 0x2E6FC8.
    int tile = 0;
    for (int y = 0; y < status.height; ++y)
        for (int x = 0; x < status.width; ++x) {
            const uint8_t* pixel = status.Pixel(x, y);
            tile += std::abs(pixel[0] - 0x2E) + std::abs(pixel[1] - 0x6F) + std::abs(pixel[2] - 0xC8) < 30;
        }
    EXPECT_LT(tile, 10);
}

// The comment, tool, clip, crop and insert-image commands on the program's own view: the tools
// take the view into their modes as one group of radio buttons; hiding comments takes a stamp off
// the screen and greys the tools, showing them brings it back; clip and crop over a picture
// selected on the page enter and leave their modes (clipping showing the ribbon's Edit tab), and a
// crop ended with its frame untouched records no edit; a picture chosen in the insert dialog
// reaches the saved file as pdfimages lists it, and undo takes it out again.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/operations/FileDialogs.h"
#include "app/panes/core/BookmarkManager.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/interactive/annotations/Annotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const fs::path kPictureFile = kCorpus / "Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf";

// Command ids as the action store knows them. The tests look up and execute commands by these
// numbers alone, so they have to match the store's.
constexpr uint32_t kSnapshot = 2411;
constexpr uint32_t kSticker = 2300;
constexpr uint32_t kHighlight = 2336;
constexpr uint32_t kLink = 2378;
constexpr uint32_t kStamp = 2417;
constexpr uint32_t kWidth = 2419;
constexpr uint32_t kColour = 2421;
constexpr uint32_t kHideComments = 2577;
constexpr uint32_t kInsertImage = 2380;
constexpr uint32_t kClip = 2572;
constexpr uint32_t kCrop = 2586;
// The commands whose check marks count as a mode. The hide-comments command is left out on purpose
// of the comparison: it can be checked while no mode is on.
const std::vector<uint32_t> kModeCommands{2306, 2307, kSnapshot, kSticker, kHighlight, kLink, kStamp, 2560,
                                          2561, 2562, 2563,      2564,     2565,       2566,  kClip,  kCrop};

Zelk::App::ActionStore& Store()
{
    return Zelk::App::ActionStore::Instance();
}

// Returns the checked ids in the order of kModeCommands. Comparing the whole vector shows both
// that the expected command is checked and that no other one in the list is. An id without an
// action in the store is skipped and so reads as unchecked.
std::vector<uint32_t> CheckedModeCommands()
{
    std::vector<uint32_t> checked;
    for (uint32_t id : kModeCommands)
        if (Store().Get(id) && Store().Get(id)->IsChecked())
            checked.push_back(id);
    return checked;
}

// Paints the view again and waits until every visible page came from a current image.
std::vector<unsigned char> Repainted(DocumentView& view)
{
    // Refresh only marks the view as needing paint and Update paints it at once; the short pump
    // then handles the events this leaves behind. Reading the bytes before IsPaintCurrent answers
    // true could catch a page drawn from an outdated image and upset the byte comparisons in the
    // tests. A timeout fails the test, but the bytes are still returned.
    view.Refresh(false);
    view.Update();
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(PumpUntil([&] { return view.IsPaintCurrent(); }, std::chrono::seconds(20)));
    return PaintedPageBytes(view);
}

// Adds nothing to FrameTest; it gives these tests a suite name of their own.
class AnnotationCommandsWindow : public FrameTest
{
};

} // namespace

TEST_F(AnnotationCommandsWindow, TheToolsAreOneGroupOfRadioButtons)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    // Each row gives the command to execute, then the mode and the checked commands expected after
    // it. The rows run in sequence on one view, so each starts from the state the previous one
    // left and they can't be reordered freely. Executing the link, stamp or snapshot command a
    // second time in a row returns to mode 0, while a repeated sticker command stays in mode 3.
    const struct
    {
        uint32_t command;
        int32_t mode;
        std::vector<uint32_t> checked;
    } steps[] = {
        {kStamp, 6, {kStamp}},       {kSticker, 3, {kSticker}},
        {kSticker, 3, {kSticker}},   {kHighlight, 4, {kHighlight}},
        {kLink, 5, {kLink}},         {kLink, 0, {}},
        {kStamp, 6, {kStamp}},       {kStamp, 0, {}},
        {kSnapshot, 2, {kSnapshot}}, {kHighlight, 4, {kHighlight}},
        {kSnapshot, 2, {kSnapshot}}, {kSnapshot, 0, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        Store().Refresh(step.command);
        ASSERT_TRUE(Store().Get(step.command)->IsEnabled());
        Store().Execute(step.command);
        EXPECT_EQ(view.GetMode(), step.mode);
        // No refresh comes between Execute and this check, so the check marks must already be
        // current when Execute returns.
        EXPECT_EQ(CheckedModeCommands(), step.checked);
    }
}

TEST_F(AnnotationCommandsWindow, HidingCommentsTakesTheStampOffTheScreenAndGreysTheTools)
{
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    const std::vector<unsigned char> plain = Repainted(view);
    ASSERT_NE(view.CreateStampAtPoint(0, Zelk::Point(100, 500)), nullptr);
    const std::vector<unsigned char> stamped = Repainted(view);
    // Guards the comparisons further down: if the stamp did not show at all, finding the plain
    // page again after hiding comments would prove nothing.
    EXPECT_NE(stamped, plain);
    const wxRect client(view.ClientToScreen(wxPoint(0, 0)), view.GetClientSize());
    ShootScreen(client, "stamp-shown");

    // Turns the stamp tool on first, so that hiding comments has a mode to end: 6 before, 0 after.
    Store().Execute(kStamp);
    ASSERT_EQ(view.GetMode(), 6);
    Store().Refresh(kHideComments);
    Store().Execute(kHideComments);
    EXPECT_TRUE(view.AreCommentsHidden());
    EXPECT_EQ(view.GetMode(), 0);
    EXPECT_TRUE(Store().Get(kHideComments)->IsChecked());
    // The braced list needs a single element type. The constants are uint32_t, so the bare ids
    // carry a u suffix; without it the type can't be deduced and the loop does not compile.
    for (uint32_t id : {kSticker, kHighlight, kLink, kStamp, 2560u, 2566u, kWidth, kColour})
        EXPECT_FALSE(Store().Get(id)->IsEnabled()) << id;
    EXPECT_EQ(Repainted(view), plain) << "the page without its stamp";
    ShootScreen(client, "stamp-hidden");

    Store().Execute(kHideComments);
    EXPECT_FALSE(view.AreCommentsHidden());
    for (uint32_t id : {kSticker, kHighlight, kLink, kStamp, 2560u, 2566u, kWidth, kColour})
        EXPECT_TRUE(Store().Get(id)->IsEnabled()) << id;
    // Equal bytes mean that the stamp came back exactly as it was first painted, in the same place
    // and with the same look.
    EXPECT_EQ(Repainted(view), stamped);
}

TEST_F(AnnotationCommandsWindow, ClipAndCropOverASelectedPictureEnterAndLeaveTheirModes)
{
    PDFDocument* document = OpenFile(kPictureFile);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    Zelk::Page& page = *document->GetEngineDocument()->GetPage(0);
    const std::vector<Zelk::RasterImage*> pictures =
        ElementsOf<Zelk::RasterImage>(page, Zelk::kElementRasterImage);
    ASSERT_FALSE(pictures.empty());
    // Selects the first picture without any mouse input, by handing the view's core an editable
    // frame built around it. The core takes ownership of the frame. The refresh comes last so that
    // the commands' enabled states are worked out with the picture already selected.
    const auto select = [&] {
        auto frame = std::make_unique<GraphicObjectsTransformer>(view.GetDocument(), 0, *pictures[0]);
        frame->SetEditable(true);
        view.GetCore().SetTransformer(std::move(frame));
        Store().RefreshAll();
    };

    select();
    ASSERT_TRUE(Store().Get(kCrop)->IsEnabled());
    Store().Execute(kCrop);
    // Entering the crop mode exchanges the selection's frame for a crop frame, which is why the
    // transformer type is checked along with the mode.
    EXPECT_EQ(view.GetMode(), 19);
    EXPECT_EQ(view.GetTransformerType(), Zelk::App::kCropTransformer);
    EXPECT_TRUE(view.IsTransformerEditable());
    EXPECT_EQ(CheckedModeCommands(), std::vector<uint32_t>{kCrop});
    Repainted(view);
    ShootScreen(wxRect(view.ClientToScreen(wxPoint(0, 0)), view.GetClientSize()), "crop-frame");

    // The same command leaves the mode. The ordinary frame must return, still editable, so that
    // the picture stays selected.
    Store().Execute(kCrop);
    EXPECT_EQ(view.GetMode(), 0);
    EXPECT_EQ(view.GetTransformerType(), Zelk::App::kGraphicObjectsTransformer);
    EXPECT_TRUE(view.IsTransformerEditable());
    EXPECT_TRUE(CheckedModeCommands().empty());
    EXPECT_FALSE(view.CanUndo()) << "an untouched frame records nothing";
    EXPECT_FALSE(document->IsModified());

    // Clipping brings the Edit tab forward, whichever tab showed.
    RibbonWindow* ribbon = RibbonBarCreator::Instance().GetRibbonWindow();
    ASSERT_NE(ribbon, nullptr);
    // Starts from a tab other than Edit; otherwise the check after the clip command would pass
    // even if the command switched nothing.
    ASSERT_TRUE(ribbon->SelectTab(Zelk::App::kViewTab));
    select();
    ASSERT_TRUE(Store().Get(kClip)->IsEnabled());
    Store().Execute(kClip);
    EXPECT_EQ(view.GetMode(), 16);
    EXPECT_EQ(CheckedModeCommands(), std::vector<uint32_t>{kClip});
    EXPECT_EQ(ribbon->GetCurrentTabId(), Zelk::App::kEditTab);
    Store().Execute(kClip);
    EXPECT_EQ(view.GetMode(), 0);
    EXPECT_TRUE(CheckedModeCommands().empty());
}

namespace {

// A 600 x 450 PNG of one colour at 600 dots per inch (its pHYs chunk), written by Python's own
// zlib.
void WritePng(const fs::path& path)
{
    // Each chunk is its length, its type, its data and a CRC over type and data. Each row starts
    // with filter byte 0, followed by 600 three-byte pixels. The resolution is stored per metre:
    // 23622 × 0.0254 is about 600 dots per inch. The doubled backslashes leave the escapes for
    // Python to read, and the path goes in as an argument, so it needs no quoting inside the
    // script.
    const std::string script =
        "import struct,sys,zlib\n"
        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
        "rows=b''.join(b'\\0'+b'\\x20\\x80\\xc0'*600 for _ in range(450))\n"
        "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'"
        "+chunk(b'IHDR',struct.pack('>IIBBBBB',600,450,8,2,0,0,0))"
        "+chunk(b'pHYs',struct.pack('>IIB',23622,23622,1))"
        "+chunk(b'IDAT',zlib.compress(rows))+chunk(b'IEND',b''))\n";
    const ProcessResult written = RunProcess({"python3", "-S", "-c", script, path.string()}, 60);
    // A fatal assertion returns from this function only; the calling test carries on after it.
    ASSERT_EQ(written.exitCode, 0) << written.errorOutput;
}

// The lines of pdfimages -list for the images of the size.
std::vector<std::string> ListedImages(const fs::path& file, const std::string& width,
                                      const std::string& height)
{
    const ProcessResult listed = RunProcess({"pdfimages", "-list", file.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::vector<std::string> found;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        // The first five columns are page, number, type, width and height. The heading and the
        // dashed line don't have "image" in the third column and drop out, as do soft masks, which
        // pdfimages lists as "smask".
        std::istringstream fields(line);
        std::string page, number, type, w, h;
        fields >> page >> number >> type >> w >> h;
        if (type == "image" && w == width && h == height)
            found.push_back(line);
    }
    return found;
}

} // namespace

TEST_F(AnnotationCommandsWindow, InsertImagePlacesTheChosenPictureAsOneUndoableStep)
{
    ScratchFolder folder("insert-image-command");
    const fs::path picture = folder / "swatch.png";
    WritePng(picture);
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();

    // The dialog answered by its hook; the program's own dialogs come back afterwards.
    Zelk::App::FileCommandServices* own = Zelk::App::GetFileCommandServices();
    // The hook passed to the constructor answers an empty string; the picture's path comes from
    // the open chooser set below, which also keeps the filter it was offered for a later check.
    FileDialogs answering([](const std::string&, const std::u16string&) { return std::string(); });
    std::string offered;
    answering.SetOpenChooser([&](const std::string& filter) {
        offered = filter;
        return picture.string();
    });
    Zelk::App::SetFileCommandServices(&answering);
    // Runs twice, once to be undone and once to be saved, with the same checks after each
    // insertion. An assertion that fails in here ends only the lambda.
    const auto insert = [&] {
        Store().Refresh(kInsertImage);
        ASSERT_TRUE(Store().Get(kInsertImage)->IsEnabled());
        Store().Execute(kInsertImage);
        EXPECT_EQ(view.GetTransformerType(), Zelk::App::kGraphicObjectsTransformer)
            << "the picture is selected";
        EXPECT_TRUE(view.CanUndo());
        EXPECT_TRUE(document->IsModified());
    };
    insert();
    EXPECT_TRUE(offered.starts_with("All images (*.bmp;*.jpg;*.jpeg;*.png;*.gif)|")) << offered;

    // Undone (a save ends the record, so before it), the saved file has no picture.
    view.Undo();
    const fs::path undone = folder / "undone.pdf";
    ASSERT_TRUE(document->SaveTo(undone.string()));
    // The swatch is recognised in the listing by its size of 600 × 450.
    EXPECT_TRUE(ListedImages(undone, "600", "450").empty());

    insert();
    // The installed pointer refers to the local object answering, so the program's own services
    // have to be back before that object goes out of scope.
    Zelk::App::SetFileCommandServices(own);
    Repainted(view);
    ShootScreen(wxRect(view.ClientToScreen(wxPoint(0, 0)), view.GetClientSize()), "inserted-picture");
    const fs::path saved = folder / "with-picture.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    // All its pixels, shown one to one at the view's zoom: the same resolution both ways.
    const std::vector<std::string> listed = ListedImages(saved, "600", "450");
    ASSERT_EQ(listed.size(), 1u);
    std::istringstream fields(listed[0]);
    // Splits the line at white space. Counted from 0, columns 12 and 13 are the horizontal and
    // vertical resolution, hence the check for at least 14 columns before they are read. Different
    // values would mean that the picture was stretched in one direction.
    std::vector<std::string> columns{std::istream_iterator<std::string>(fields), {}};
    ASSERT_GE(columns.size(), 14u) << listed[0];
    EXPECT_EQ(columns[12], columns[13]) << listed[0];
    // qpdf exits with 0 only if it found neither errors nor warnings in the file.
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}, 60).exitCode, 0);
}

// Attachments opens the frame's attachments bar and closes it again.
TEST_F(AnnotationCommandsWindow, AttachmentsTogglesTheAttachmentsBar)
{
    constexpr uint32_t kAttachments = 2400;
    constexpr uint32_t kAttachmentsBar = 60407;
    ASSERT_NE(OpenFile(kAttachmentFile), nullptr);
    Store().Refresh(kAttachments);
    ASSERT_TRUE(Store().Get(kAttachments)->IsEnabled());
    // The bar may be open or closed when the test starts, so both checks compare with this first
    // state. Executing the command twice leaves the bar as it was found.
    const bool shown = Frame().IsPaneShown(kAttachmentsBar);
    Store().Execute(kAttachments);
    EXPECT_EQ(Frame().IsPaneShown(kAttachmentsBar), !shown);
    Store().Execute(kAttachments);
    EXPECT_EQ(Frame().IsPaneShown(kAttachmentsBar), shown);
}

// A picture that every page shows at one place, selected on the first page, becomes one
// header/footer block of all pages under the retain's progress dialog, through the manager every
// opened document has; saved and opened again, the block comes back from the pages' artifacts.
TEST_F(AnnotationCommandsWindow, RetainAsHeaderMakesABlockOfAPictureEveryPageShows)
{
    constexpr uint32_t kRetainAsHeader = 2574;
    ScratchFolder folder("retain-as-header-command");
    std::vector<std::string> contents;
    // Only the number in the text differs from page to page. The matrix places the picture 40 wide
    // and 30 high with its lower left corner at (100, 150), so it covers x from 100 to 140 and y
    // from 150 to 180 on all four pages.
    for (int i = 0; i < 4; ++i)
        contents.push_back("BT /F1 10 Tf 1 0 0 1 90 100 Tm (" + std::to_string(i + 1) +
                           ") Tj ET q 40 0 0 30 100 150 cm /Im1 Do Q");
    PDFDocument* document = OpenFile(HeaderPagesPdf(folder / "four.pdf", contents));
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    Zelk::Document& engine = *document->GetEngineDocument();
    ASSERT_NE(document->Commands().GetColontitleMng(), nullptr);
    Zelk::ZelkColontitleMng& manager = *document->Commands().GetColontitleMng();
    EXPECT_EQ(manager.GetBlockCount(), 0);

    // The at(0) call throws when the first page has no picture, which fails the test instead of
    // reading past the end of an empty vector.
    Zelk::RasterImage* picture =
        ElementsOf<Zelk::RasterImage>(*engine.GetPage(0), Zelk::kElementRasterImage).at(0);
    auto frame = std::make_unique<GraphicObjectsTransformer>(view.GetDocument(), 0, *picture);
    frame->SetEditable(true);
    view.GetCore().SetTransformer(std::move(frame));
    Store().Refresh(kRetainAsHeader);
    ASSERT_TRUE(Store().Get(kRetainAsHeader)->IsEnabled());
    Store().Execute(kRetainAsHeader);
    // Checked straight after Execute with no pumping in between, so the command must not return
    // before the retain has finished.
    ASSERT_EQ(manager.GetBlockCount(), 1);
    EXPECT_EQ(manager.GetBlock(0)->GetMode(), Zelk::Colontitle::kAllPages);
    EXPECT_EQ(manager.GetBlock(0)->GetImageCount(), 1);
    // The pointer was taken from the page before the command ran; the manager has to recognise
    // that same element as part of its block.
    EXPECT_NE(manager.FindByElement(picture), nullptr);
    // The pages no longer hold the picture themselves.
    for (int32_t page = 1; page < 4; ++page)
        EXPECT_TRUE(ElementsOf<Zelk::RasterImage>(*engine.GetPage(page), Zelk::kElementRasterImage).empty())
            << page;

    const fs::path saved = folder / "saved.pdf";
    ASSERT_TRUE(document->SaveTo(saved.string()));
    PDFDocument* again = OpenFile(saved);
    ASSERT_NE(again, nullptr);
    Zelk::Document& reopened = *again->GetEngineDocument();
    // Fetches all the pages before the manager is asked for its blocks, because the block is
    // rebuilt from what the pages hold.
    for (int32_t page = 0; page < 4; ++page)
        ASSERT_NE(reopened.GetPage(page), nullptr);
    ASSERT_NE(again->Commands().GetColontitleMng(), nullptr);
    EXPECT_EQ(again->Commands().GetColontitleMng()->GetBlockCount(), 1);
}

namespace {

// An edit recorded by a recorder that says nothing else about it.
class SilentEdit final : public Zelk::RollableAction
{
public:
    SilentEdit() : RollableAction(true, 0) {}
    // Do and Undo change nothing, so when such an edit is pushed, the changed mark can only come
    // from the recording itself.
    void Do(Zelk::Document*) override {}
    void Undo(Zelk::Document*) override {}
};

} // namespace

// Whatever records an edit that Undo can take back marks the document changed, so that closing
// asks to save it: the header retain (whose worker records it), the page commands, a bookmark, a
// form field made by a recorder that marks nothing itself, and a record made on another thread.
TEST_F(AnnotationCommandsWindow, EveryEditUndoCanTakeBackMarksTheDocumentChanged)
{
    constexpr uint32_t kRetainAsHeader = 2574;
    ScratchFolder folder("undo-marks-changed");
    std::vector<std::string> contents;
    for (int i = 0; i < 4; ++i)
        contents.push_back("BT /F1 10 Tf 1 0 0 1 90 100 Tm (" + std::to_string(i + 1) +
                           ") Tj ET q 40 0 0 30 100 150 cm /Im1 Do Q");
    PDFDocument* document = OpenFile(HeaderPagesPdf(folder / "four.pdf", contents));
    ASSERT_NE(document, nullptr);
    DocumentView& view = *document->GetFirstDocumentView();
    Zelk::Document& engine = *document->GetEngineDocument();
    ASSERT_NE(document->Commands().GetColontitleMng(), nullptr);
    Zelk::ZelkColontitleMng& manager = *document->Commands().GetColontitleMng();
    ASSERT_NE(manager.GetUndoHistory(), nullptr);
    // The history in which all the edits below are counted. The text field and the two bare
    // records are given it directly; the other edits have to reach it by their own way.
    Zelk::UndoHistory& history = *manager.GetUndoHistory();

    // The edits run in turn on the same document, so their order matters. The header retain needs
    // the picture still on page 0, and page index 3 exists only until the deletion, which leaves
    // three pages. The field made afterwards goes on page 0.
    const struct
    {
        const char* edit;
        std::function<void()> run;
    } edits[] = {
        {"retain as header",
         [&] {
             Zelk::RasterImage* picture =
                 ElementsOf<Zelk::RasterImage>(*engine.GetPage(0), Zelk::kElementRasterImage).at(0);
             auto frame = std::make_unique<GraphicObjectsTransformer>(view.GetDocument(), 0, *picture);
             frame->SetEditable(true);
             view.GetCore().SetTransformer(std::move(frame));
             Store().Refresh(kRetainAsHeader);
             Store().Execute(kRetainAsHeader);
         }},
        {"rotate a page",
         [&] {
             view.RotatePages(std::vector<Zelk::App::PageRange>{{1, 1}}, 90);
         }},
        {"move a page",
         [&] {
             view.MovePages(std::vector<Zelk::App::PageRange>{{0, 0}}, 2);
         }},
        {"delete a page",
         [&] {
             view.DeletePages(std::vector<Zelk::App::PageRange>{{3, 3}});
         }},
        {"add a bookmark", [&] { view.GetBookmarks().AddChild(nullptr); }},
        {"make a text field",
         [&] {
             // A cast to a reference throws std::bad_cast if the view's manager is of another
             // type, so the test can't go on with a wrong object.
             auto& widgets = dynamic_cast<GUIWidgetAnnotationsManager&>(view.GetWidgetAnnotationsManager());
             ASSERT_TRUE(CreateField(widgets, document->Commands(), 0, FieldKind::Text,
                                     Zelk::Rectangle::ConstructFromValues(50, 530, 250, 500), &history));
         }},
        {"a record made on another thread",
         [&] { std::thread([&] { history.Push(std::make_unique<SilentEdit>()); }).join(); }},
        {"a record made on this thread", [&] { history.Push(std::make_unique<SilentEdit>()); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.edit);
        // Clears the mark before each edit; otherwise the mark left by the first one would let all
        // the later ones pass.
        document->Modify(false);
        const int32_t recorded = history.Count();
        edit.run();
        // Tells an edit that did nothing apart from one that was recorded but left the document
        // unmarked. Only the second case is what this test is about.
        ASSERT_GT(history.Count(), recorded) << "the edit recorded no step";
        // Waits up to five seconds with events running, so a mark that arrives after the push has
        // returned, as it may from another thread, still counts.
        EXPECT_TRUE(PumpUntil([&] { return document->IsModified(); }, std::chrono::seconds(5)));
        EXPECT_TRUE(view.CanUndo());
    }
}

// The image commands against fakes of the frame, the view, the file dialog and the dialogs: the
// picture dialog and where its answer goes, the resolution presets over a selected image of a real
// picture, the custom resolution on a page of a real document, and the gate's refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/ImageCommands.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "engine/content/images/Image.h"
#include "engine/document/pages/Page.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"
#include "tests/support/commands/CommandsOnActiveView.h"

using namespace Zelk::App;

namespace {

constexpr uint32_t kInsertImage = 2380;
constexpr uint32_t kCopyOriginal = 2402;
constexpr uint32_t kPrintPreset = 2545;
constexpr uint32_t kOfficePreset = 2546;
constexpr uint32_t kWebPreset = 2547;
constexpr uint32_t kCustomResolution = 2548;
// Printing and annotations allowed, modifying and copying not.
constexpr int32_t kReadOnly = 0x4 | 0x20;

// An open dialog that answers with the path set (empty: cancelled) and keeps the filter it was
// given.
class OpenDialogServices : public FileCommandServices, public ZelkTest::CallLog
{
public:
    std::string AskOpenPath(std::string_view filter) override
    {
        Record("AskOpenPath");
        offered = filter;
        return answer;
    }
    std::string AskSavePath(const SaveFileRequest&) override { return {}; }
    void ShowMessage(uint32_t) override { Record("ShowMessage"); }
    void RunPrintSetup() override {}
    void RunCombineFiles() override {}
    void RunBatchImport() override {}

    std::string answer;
    std::string offered;
};

// The commands over an active view, with the file dialog and the dialogs answered by fakes.
class ImageCommandsTest : public ::testing::Test, public ZelkTest::CommandsOnActiveView
{
protected:
    ImageCommandsTest()
    {
        SetFileCommandServices(&files);
        SetCommandDialogs(&dialogs);
    }
    ~ImageCommandsTest() override
    {
        SetFileCommandServices(nullptr);
        SetCommandDialogs(nullptr);
    }

    // An editable graphic-object selection of the picture.
    void SelectImage(Zelk::Image& picture)
    {
        view.transformerType = kGraphicObjectsTransformer;
        view.transformerEditable = true;
        view.selectedImage = &picture;
        view.resampledImage = &picture;
        view.selectedImageObject = PictureOnFirstPage();
        view.transformerPage = 0;
    }
    // The picture element of the first page of the six-page document.
    Zelk::GraphicsObject* PictureOnFirstPage()
    {
        return ZelkTest::ElementsOf<Zelk::RasterImage>(pages.PageAt(0), Zelk::kElementRasterImage).at(0);
    }

    ZelkTest::FakeCommandDialogs dialogs;
    OpenDialogServices files;
    ZelkTest::HeaderBlockFixture pages;
};

} // namespace

TEST(ImageResolution, IsTheHorizontalResolutionRoundedHalfAwayFromZero)
{
    const std::shared_ptr<Zelk::Image> picture = Zelk::Image::Create(2, 2, Zelk::PixelFormat::Argb32);
    const struct
    {
        float x, y;
        long rounded;
    } cases[] = {{300.0f, 72.0f, 300},
                 {299.5f, 600.0f, 300},
                 {299.49f, 300.0f, 299},
                 {150.5f, 1.0f, 151},
                 {95.5f, 96.0f, 96}};
    for (const auto& c : cases) {
        picture->SetResolution(c.x, c.y);
        EXPECT_EQ(ImageResolutionOf(*picture), c.rounded) << c.x;
    }
}

TEST_F(ImageCommandsTest, PresetsAreCheckedAtTheirResolutionAndEnabledAboveIt)
{
    const std::shared_ptr<Zelk::Image> picture = Zelk::Image::Create(8, 8, Zelk::PixelFormat::Argb32);
    SelectImage(*picture);
    struct State
    {
        bool checked, enabled;
    };
    const struct
    {
        float dpi;
        State print, office, web;
    } cases[] = {
        {300.0f, {true, false}, {false, true}, {false, true}},
        {299.5f, {true, false}, {false, true}, {false, true}},
        {96.0f, {false, false}, {false, false}, {true, false}},
        {600.0f, {false, true}, {false, true}, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        picture->SetResolution(c.dpi, c.dpi);
        const std::pair<uint32_t, State> presets[] = {
            {kPrintPreset, c.print}, {kOfficePreset, c.office}, {kWebPreset, c.web}};
        for (const auto& [id, state] : presets) {
            store.Refresh(id);
            EXPECT_EQ(Command(id).IsChecked(), state.checked) << id;
            EXPECT_EQ(Command(id).IsEnabled(), state.enabled) << id;
            EXPECT_TRUE(Command(id).IsVisible()) << id;
        }
    }

    // From 600: the office preset lowers to 150 once; then it is checked and does nothing more.
    picture->SetResolution(600.0f, 600.0f);
    Execute(kOfficePreset);
    EXPECT_EQ(view.calls, std::vector<std::string>{"ChangeImageResolution(150)"});
    EXPECT_TRUE(Command(kOfficePreset).IsChecked());
    EXPECT_FALSE(Command(kOfficePreset).IsEnabled());
    // The other presets were told: print stays live, web as well.
    EXPECT_TRUE(Command(kWebPreset).IsEnabled());
    EXPECT_FALSE(Command(kPrintPreset).IsEnabled());
    view.calls.clear();
    Execute(kOfficePreset);
    Command(kOfficePreset).Enable();
    Command(kOfficePreset).Execute(DefaultParams());
    EXPECT_TRUE(view.calls.empty()) << "a preset at the image's resolution changes nothing";

    // Without an editable image selection every preset is off and keeps its checked state.
    for (const auto& [change, name] : std::vector<std::pair<std::function<void()>, const char*>>{
             {[&] { view.transformerEditable = false; }, "not editable"},
             {[&] { view.transformerType = kMultiSelectionTransformer; }, "a multi-selection"},
             {[&] { view.selectedImage = nullptr; }, "no image"}}) {
        SCOPED_TRACE(name);
        SelectImage(*picture);
        change();
        store.Refresh(kOfficePreset);
        EXPECT_FALSE(Command(kOfficePreset).IsEnabled());
        EXPECT_TRUE(Command(kOfficePreset).IsChecked());
    }

    // A document that forbids modifying: the preset is refused with its message and nothing changes.
    SelectImage(*picture);
    picture->SetResolution(600.0f, 600.0f);
    view.gate.Init(kReadOnly, false);
    view.calls.clear();
    store.Refresh(kPrintPreset);
    Command(kPrintPreset).Execute(DefaultParams());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(prompt.shown, std::vector<int32_t>{23});
}

TEST_F(ImageCommandsTest, InsertImageOffersThePictureTypesAndInsertsTheChosenFile)
{
    const struct
    {
        const char* name;
        std::string answer;
        std::vector<std::string> viewCalls;
    } cases[] = {
        {"chosen", "/tmp/pictures/sea & sky.png", {"InsertImageFromFile(/tmp/pictures/sea & sky.png)"}},
        {"cancelled", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        files.calls.clear();
        files.answer = c.answer;
        Execute(kInsertImage);
        EXPECT_EQ(view.calls, c.viewCalls);
        EXPECT_EQ(files.calls, std::vector<std::string>{"AskOpenPath"}) << "no message on cancel";
        EXPECT_TRUE(prompt.shown.empty());
    }
    EXPECT_EQ(files.offered, "All images (*.bmp;*.jpg;*.jpeg;*.png;*.gif)|*.bmp;*.jpg;*.jpeg;*.png;*.gif|"
                             "Bitmap image (*.bmp)|*.bmp|JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
                             "GIF image (*.gif)|*.gif|PNG image (*.png)|*.png");

    // Only in mode 0.
    view.mode = kModeStamp;
    store.Refresh(kInsertImage);
    EXPECT_FALSE(Command(kInsertImage).IsEnabled());
    view.mode = kModeSelect;

    // Refused: the message once, no dialog; switched off, the command is off.
    prompt.showAgain = false;
    view.gate.Init(kReadOnly, false);
    files.calls.clear();
    Execute(kInsertImage);
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(prompt.shown, std::vector<int32_t>{10});
    EXPECT_FALSE(Command(kInsertImage).IsEnabled()) << "it refreshed itself after the refusal";
}

TEST_F(ImageCommandsTest, CopyOriginalImageCopiesAtTheImagesOwnSizeWhenCopyingIsAllowed)
{
    Execute(kCopyOriginal);
    EXPECT_EQ(view.calls, std::vector<std::string>{"CopySelectedImage(true)"});
    view.calls.clear();
    view.gate.Init(kReadOnly, false);
    Execute(kCopyOriginal);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(prompt.shown, std::vector<int32_t>{6});
}

TEST_F(ImageCommandsTest, CustomResolutionFlagsThePageAndTheDocumentOnlyWhenTheDialogLowersIt)
{
    ASSERT_TRUE(pages.opened);
    const std::shared_ptr<Zelk::Image> picture = Zelk::Image::Create(8, 8, Zelk::PixelFormat::Argb32);
    document.engineDocument = &pages.document;

    const struct
    {
        const char* name;
        bool loaded;
        int32_t page;
        bool dialogOk;
        bool dialogShown;
        bool changed;
    } cases[] = {
        // A page once flagged stays flagged: the one change comes last.
        {"cancelled", true, 0, false, true, false},
        {"a page the document lacks", true, 6, true, false, false},
        {"a selection without a page", true, -1, true, false, false},
        {"a document that did not load", false, 0, true, false, false},
        {"lowered", true, 0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zelk::Page& page = pages.PageAt(0);
        SelectImage(*picture);
        view.transformerPage = c.page;
        document.loaded = c.loaded;
        dialogs.imageResolutionOk = c.dialogOk;
        dialogs.calls.clear();
        document.calls.clear();
        view.calls.clear();
        Execute(kCustomResolution);
        EXPECT_EQ(dialogs.Called("RunImageResolution"), c.dialogShown);
        EXPECT_EQ(page.IsModified(), c.changed);
        EXPECT_EQ(document.Called("SetModifiedFlag(true)"), c.changed);
        EXPECT_EQ(view.Called("Update"), c.changed);
    }

    // Refused: the message, and the command refreshes itself (off once the message is switched off).
    document.loaded = true;
    view.transformerPage = 0;
    prompt.showAgain = false;
    view.gate.Init(kReadOnly, false);
    dialogs.calls.clear();
    Execute(kCustomResolution);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(prompt.shown, std::vector<int32_t>{23});
    EXPECT_FALSE(Command(kCustomResolution).IsEnabled());
}

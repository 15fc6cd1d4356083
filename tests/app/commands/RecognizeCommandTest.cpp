// The recognize command against fakes of the frame, the view and the dialogs: it is offered only
// for a selected image while copying may be asked for, and runs the dialog on that image only when
// the gate allows copying.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "engine/content/images/Image.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

constexpr uint32_t kRecognize = 2404;
// Printing allowed, copying not; and copying (0x10) as well.
constexpr int32_t kCopyRefused = 0x4;
constexpr int32_t kCopyAllowed = 0x4 | 0x10;

} // namespace

TEST(RecognizeCommand, RunsTheDialogOnTheSelectedImageWhenCopyingIsAllowed)
{
    const std::shared_ptr<Zelk::Image> picture = Zelk::Image::Create(4, 4, Zelk::PixelFormat::Argb32);
    struct Case
    {
        const char* name;
        bool active;
        bool selected;
        int32_t permissions;
        bool enabled;
        std::vector<std::string> dialogs;
    };
    const Case cases[] = {
        {"a selected image", true, true, kCopyAllowed, true, {"RunRecognize"}},
        {"nothing selected", true, false, kCopyAllowed, false, {}},
        {"copying refused", true, true, kCopyRefused, true, {}},
        {"no active view", false, true, kCopyAllowed, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionStore store(GetCommandTable());
        ZelkTest::FakeCommandHost host;
        ZelkTest::FakePDFDocument document;
        ZelkTest::FakeDocumentView view;
        view.document = &document;
        document.firstView = &view;
        view.selectedImage = c.selected ? picture.get() : nullptr;
        view.gate.Init(c.permissions, false);
        host.Activate(c.active ? &view : nullptr);
        ZelkTest::FakeCommandDialogs dialogs;
        SetCommandDialogs(&dialogs);

        store.Refresh(kRecognize);
        EXPECT_EQ(store.Get(kRecognize)->IsEnabled(), c.enabled);
        store.Get(kRecognize)->Execute({});
        EXPECT_EQ(dialogs.calls, c.dialogs);
        SetCommandDialogs(nullptr);
    }
}

// A save's result code decides what the user is told and what becomes of the document; the
// progress dialog shows each stage's text and closes once the save has ended.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/operations/core/SaveController.h"
#include "engine/objects/base/Exceptions.h"

using namespace Zelk::App;
using Zelk::CAString;
using Zelk::CZelk_Exception;
using Zelk::DocumentInfoDefaults;

namespace {

// A window side that answers a scripted result and records the document's state and messages.
class FakeSaveHost final : public SaveHost
{
public:
    bool HasMainWindow() const override { return mainWindow; }
    void ApplySecuritySettings() override
    {
        // Throws as the engine does when it refuses the settings; the controller has to catch it
        // and pass its text to ShowError.
        if (refuseSecurity)
            throw CZelk_Exception(1, CAString("Bad permissions"));
    }
    bool StartSave(const std::string& path, const DocumentInfoDefaults&) override
    {
        // Noted even when the start is then refused, so an empty list means that the controller
        // never got as far as asking.
        started.push_back(path);
        return startSucceeds;
    }
    uint32_t RunSave(std::string_view fileName) override
    {
        // Copied, since a string_view does not own its characters.
        ranName = std::string(fileName);
        // Runs once: a save started from inside does not run it again.
        if (const std::function<void()> once = std::exchange(during, nullptr))
            once();
        return result;
    }
    std::string GetSaveError() const override { return "disk full"; }
    std::string GetEnginePath() const override { return "/tmp/zelk-saved.tmp"; }
    void ShowMessage(uint32_t textId, std::string_view detail) override
    {
        // The number alone, or number and detail joined by a colon: "504" and "504:disk full" are
        // different outcomes for the tests.
        messages.push_back(std::to_string(textId) + (detail.empty() ? "" : ":" + std::string(detail)));
    }
    void ShowError(std::string_view text) override { errors.emplace_back(text); }
    void SetModified(bool value) override { modified = value; }
    void RefreshCommands(std::span<const uint32_t> commands) override
    {
        // The span only borrows the caller's array, so its numbers are copied in their order.
        refreshed.assign(commands.begin(), commands.end());
    }
    void TakePath(const std::string& value) override { path = value; }
    void CloseDocument() override { open = false; }
    void EndSave() override { ++endSaves; }

    bool mainWindow = true;
    bool refuseSecurity = false;
    bool startSucceeds = true;
    uint32_t result = 0;
    // Called from inside RunSave, which lets a test act while the controller is in the middle of a
    // save.
    std::function<void()> during;
    std::vector<std::string> started;
    std::string ranName;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<uint32_t> refreshed;
    // Starts as a changed document, so that false afterwards can only come from the controller.
    bool modified = true;
    std::string path = "/docs/Report.pdf";
    bool open = true;
    int endSaves = 0;
};

} // namespace

TEST(SaveController, EachResultToItsMessageAndDocumentState)
{
    const std::string kPath = "/docs/Report.pdf";
    const struct
    {
        // Unsigned, as the top bit is used. That bit adds message 506 and closes the document,
        // after the message of the low bits: 0x80000001 gives 503, then 506. Result 5 is the
        // exception: with or without the top bit it tells 505, moves the document to the engine's
        // path and keeps it open.
        uint32_t result;
        bool saved;
        std::vector<std::string> messages;
        const char* path;
        bool modified;
        bool open;
    } cases[] = {
        {0, true, {}, "/docs/Report.pdf", false, true},
        {1, false, {"503"}, "/docs/Report.pdf", true, true},
        {2, false, {"504"}, "/docs/Report.pdf", true, true},
        {3, false, {}, "/docs/Report.pdf", true, true},
        {4, false, {"504"}, "/docs/Report.pdf", true, true},
        {5, false, {"505"}, "/tmp/zelk-saved.tmp", false, true},
        {6, false, {"503"}, "/docs/Report.pdf", true, true},
        {7, false, {"504:disk full"}, "/docs/Report.pdf", true, true},
        {0x80000000u, false, {"506"}, "/docs/Report.pdf", false, false},
        {0x80000001u, false, {"503", "506"}, "/docs/Report.pdf", false, false},
        {0x80000005u, false, {"505"}, "/tmp/zelk-saved.tmp", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        FakeSaveHost host;
        host.result = c.result;
        // Host and controller are made anew for each row, so no message or state carries over.
        SaveController controller;
        EXPECT_EQ(controller.Save(host, kPath, {}), c.saved);
        // RunSave is given the bare file name, while StartSave gets the full path.
        EXPECT_EQ(host.ranName, "Report.pdf");
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.path, c.path);
        EXPECT_EQ(host.modified, c.modified);
        EXPECT_EQ(host.open, c.open);
        // A document that stays open has its views laid out again; a closed one has none.
        EXPECT_EQ(host.endSaves, c.open ? 1 : 0);
        // Only a successful save refreshes commands; the two numbers are compared in the order
        // they were handed over.
        EXPECT_EQ(host.refreshed, c.saved ? std::vector<uint32_t>({57644, 57643}) : std::vector<uint32_t>());
        EXPECT_FALSE(controller.IsSaving());
    }
}

TEST(SaveController, SavesNothingWithoutWindowOrWhileASaveRuns)
{
    FakeSaveHost host;
    host.mainWindow = false;
    SaveController controller;
    EXPECT_FALSE(controller.Save(host, "/docs/a.pdf", {}));
    EXPECT_TRUE(host.started.empty());

    // A second save asked for while the first one runs answers false and tells nothing.
    host.mainWindow = true;
    // Starts as true, so that false later proves the inner call ran and was refused.
    bool second = true;
    // The same controller is asked again from within its own RunSave. Only "/docs/a.pdf" may then
    // be in the started list, and the outer save still has to succeed.
    host.during = [&] { second = controller.Save(host, "/docs/b.pdf", {}); };
    EXPECT_TRUE(controller.Save(host, "/docs/a.pdf", {}));
    EXPECT_FALSE(second);
    EXPECT_EQ(host.started, std::vector<std::string>{"/docs/a.pdf"});
    EXPECT_TRUE(host.messages.empty());

    // A save thread that does not start: the document is left as it was, nothing is said.
    FakeSaveHost busy;
    busy.startSucceeds = false;
    SaveController busyController;
    EXPECT_FALSE(busyController.Save(busy, "/docs/a.pdf", {}));
    // EndSave is called once even though the save never ran, which the empty ranName shows.
    EXPECT_EQ(busy.endSaves, 1);
    EXPECT_TRUE(busy.ranName.empty());
    EXPECT_TRUE(busy.messages.empty());
    EXPECT_TRUE(busy.modified);
}

TEST(SaveController, RefusedSecurityIsShownAndNothingSaved)
{
    FakeSaveHost host;
    host.refuseSecurity = true;
    SaveController controller;
    EXPECT_FALSE(controller.Save(host, "/docs/a.pdf", {}));
    // The security settings are applied before the save is started, so a refusal leaves nothing
    // begun.
    EXPECT_TRUE(host.started.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    // Searched for and not compared, as the shown text may hold more than the message itself.
    EXPECT_NE(host.errors[0].find("Bad permissions"), std::string::npos);
    // The exception must not leave the controller marked as saving, or its next Save would be
    // refused.
    EXPECT_FALSE(controller.IsSaving());
}

TEST(SaveController, FileNameIsAfterTheLastSlash)
{
    // A dot in a folder's name plays no part. Without a slash the whole text is the name, and a
    // path that ends in a slash has an empty one.
    EXPECT_EQ(SaveFileName("/home/u/my.docs/Report.pdf"), "Report.pdf");
    EXPECT_EQ(SaveFileName("Report.pdf"), "Report.pdf");
    EXPECT_EQ(SaveFileName("/tmp/"), "");
}

TEST(SaveController, ProgressTicks)
{
    const struct
    {
        int32_t stage;
        float percentage;
        bool close;
        // Text and bar are optional independently of each other: stage 12 has no text but still
        // moves the bar to 5, while 101 at stage 0 gives text 450 and no bar.
        std::optional<uint32_t> status;
        std::optional<int32_t> bar;
    } cases[] = {
        {0, 0.0f, false, 450, 0},
        {1, 40.5f, false, 451, 40},
        {2, 10.0f, false, 452, 10},
        {3, 0.0f, false, 453, 0},
        {4, 0.0f, false, 454, 0},
        {5, 0.0f, false, 455, 0},
        {6, 99.0f, false, 456, 99},
        {7, 100.0f, false, 457, 100},
        {8, 3.0f, false, 508, 3},
        {9, 100.0f, false, 458, 100},
        {6, 101.0f, true, std::nullopt, std::nullopt},
        {0, 101.0f, true, 450, std::nullopt},
        {12, 5.0f, false, std::nullopt, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.percentage);
        // Up to 100 the dialog stays open and the bar takes the whole part, 40 for 40.5; the rows
        // with 101 ask it to close. The texts run from 450 to 457 for stages 0 to 7, then stage 8
        // has 508 and stage 9 has 458, so the number cannot be had by adding the stage to 450.
        const SaveProgressTick tick = DescribeSaveProgress(c.stage, c.percentage);
        EXPECT_EQ(tick.close, c.close);
        EXPECT_EQ(tick.statusText, c.status);
        EXPECT_EQ(tick.percentage, c.bar);
    }
}

// The user's default printer, read from and written for a private CUPS scheduler of the test's.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/Errors.h"
#include "platform/printers/DefaultPrinter.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;

TEST(DefaultPrinter, FollowsTheUsersChoiceInTheirOwnOptions)
{
    if (!ZelkTest::CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    ZelkTest::ScratchFolder home("printer-home");
    // HOME points at the scratch folder before the first printer call, so the choice is written to
    // .cups/lpoptions under it and not to the options of whoever runs the test.
    ZelkTest::ScopedEnvironment homeVariable("HOME", home.Path().string());
    ZelkTest::CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    // The machine may or may not have this file already, so its presence is noted here and
    // compared afterwards; the test asks only that setting a default does not change it.
    const bool systemOptions = std::filesystem::exists("/etc/cups/lpoptions");

    EXPECT_EQ(DefaultPrinterQueue(), ZelkTest::CupsScheduler::kQueue);
    EXPECT_EQ(SetDefaultPrinterQueue(ZelkTest::CupsScheduler::kStoppedQueue), 0u);
    EXPECT_EQ(DefaultPrinterQueue(), ZelkTest::CupsScheduler::kStoppedQueue);
    // The choice is the user's: in their lpoptions, not the system's.
    EXPECT_NE(ZelkTest::ReadFile(home / ".cups" / "lpoptions").find("Default ZelkStopped"),
              std::string::npos);
    EXPECT_EQ(std::filesystem::exists("/etc/cups/lpoptions"), systemOptions);

    // Unknown and empty names give the same error, and the read that follows shows that a refused
    // name leaves the earlier choice standing.
    EXPECT_EQ(SetDefaultPrinterQueue("NoSuchQueue"), Zelk::Com::ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(SetDefaultPrinterQueue(""), Zelk::Com::ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(DefaultPrinterQueue(), ZelkTest::CupsScheduler::kStoppedQueue);
}

// The add-ins' settings client is made once per process: a failed creation is kept and raised
// again, without a second attempt, even after the print server came up.
#include <gtest/gtest.h>

#include "office/addin/Settings.h"
#include "tests/office/addin/OfficeHostFixture.h"
#include "tests/support/Environment.h"

using namespace ZelkTest;

namespace {
class SettingsClientTest : public OfficeHostTest
{
};
} // namespace

TEST_F(SettingsClientTest, AFailedCreationIsKeptForTheProcess)
{
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (scratch / "run").c_str());
    const ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    try {
        Zelk::Addin::GetPDFSettings();
        FAIL() << "made without a server";
    } catch (const Zelk::Office::ComError& error) {
        EXPECT_EQ(static_cast<uint32_t>(error.Result()), 0x80070002u);
        EXPECT_EQ(error.Interface(), Zelk::Velmora::IID_IPDFSettings);
    }
    StartSettingsServer();
    try {
        Zelk::Addin::GetPDFSettings();
        FAIL() << "made a second time";
    } catch (const Zelk::Office::ComError& error) {
        EXPECT_EQ(static_cast<uint32_t>(error.Result()), 0x80070002u);
    }
    EXPECT_EQ(server->Connections(), 0);
}

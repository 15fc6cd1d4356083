#include <gtest/gtest.h>

#include "app/shell/core/Profile.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;

// The tables are constant data: a static constructor of any file finds them (and can register a
// handler), and so does a singleton's destructor after main has returned.
TEST(StartupStatics, TextsAreThereBeforeMainAndUntilTheLastSingletonIsGone)
{
    ZelkTest::ShellFolders folders;
    const ZelkTest::ProcessResult result = ZelkTest::RunProcess({ZELK_TEXTS_PEER_PATH}, 60);
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "static: German\nhandler: Deutsch\nmain: Englisch\nexit: Deutsch\n");
    EXPECT_EQ(GetProfileInt(kSettingsSection, kLanguageEntry, -1), kLanguageGerman);
}

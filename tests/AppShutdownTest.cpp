#include <gtest/gtest.h>

#include "app/Shutdown.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "res/Constants.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

TEST(AppShutdownTest, ClosingDuringASearchStoresThePageAndWaitsForTheSearchThread) {
    test::ScriptedPrompt prompt;
    test::OnlineTestEnv env;
    // The search is still fetching the version file when the program closes.
    env.PutVersionFile("[CURRENT_APP_VERSION]\n0x101\n[FILE_CODES_DATABASE]\n" +
                       env.Server().Url("/codes.db") + "\n");
    env.Server().SetFault("/KobaltrixGBA.txt", test::HttpTestServer::Fault::Slow, 1500);
    TheVersionInfo().loaded = 0;

    MessageQueue window;
    StartOrRedirectSearch("zel", kSearchCodes, &window);
    ASSERT_TRUE(HasOnlineWorker());
    ShutDownProgram(2);

    EXPECT_FALSE(HasOnlineWorker());
    std::vector<WindowMessage> posted = window.History();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().id, WM_ONLINE_SEARCH_DONE);
    EXPECT_EQ(env.Server().RequestCount("/KobaltrixGBA.txt"), 1u);

    auto key = RegistryKey::Open(env.Dir() + "settings.reg", kRegistryKeyPath);
    ASSERT_TRUE(key);
    const RegValue* page = key->Query("Start Page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->dword, 2u);

    SearchRunning = 0;
    AppClosing = 0;
    TheVersionInfo().loaded = 0;
}

}  // namespace
}  // namespace kx

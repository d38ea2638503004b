/*
 * Tests ShutDownProgram while an online search thread is still running. Closing must abort
 * transfers, wait for the worker to end, leave WM_ONLINE_SEARCH_DONE as the last message posted to
 * the window's queue, and store the page passed to it as "Start Page" in the settings file. Each
 * test finishes by clearing the same globals (allowing transfers again and resetting
 * SearchRunning, AppClosing and loaded) so that the next test starts from a fresh state.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
    // The codes list is served 1500 ms late, so the search is still waiting on it when the program
    // closes.
    env.Server().SetFault("/KobaltrixGBA.txt", test::HttpTestServer::Fault::Slow, 1500);
    // Clearing loaded makes the search fetch the version file again instead of reusing an earlier
    // one.
    TheVersionInfo().loaded = 0;

    MessageQueue window;
    StartOrRedirectSearch("zel", kSearchCodes, &window);
    ASSERT_TRUE(HasOnlineWorker());
    // Closing aborts the transfer at once: close only once the search is waiting on it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for up to 20 s until the slow request has reached the server. Without this wait,
    // closing could come before the fetch and the request count of 1 below would not hold.
    while (env.Server().RequestCount("/KobaltrixGBA.txt") == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ShutDownProgram(2);

    EXPECT_FALSE(HasOnlineWorker());
    std::vector<WindowMessage> posted = window.History();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().id, WM_ONLINE_SEARCH_DONE);
    // Exactly one request: the aborted fetch is not tried again.
    EXPECT_EQ(env.Server().RequestCount("/KobaltrixGBA.txt"), 1u);

    auto key = RegistryKey::Open(env.Dir() + "settings.reg", kRegistryKeyPath);
    ASSERT_TRUE(key);
    const RegValue* page = key->Query("Start Page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->dword, 2u);

    AllowTransfers();
    SearchRunning = 0;
    AppClosing = 0;
    TheVersionInfo().loaded = 0;
}

// A version server that takes the connection (the system accepts it into the backlog) and never
// answers.
class SilentServer {
  public:
    // A zeroed address has port 0, so the system chooses a free loopback port, which getsockname
    // then reads back. If any step fails, the port stays 0, and the test checks for that. The
    // server listens but never accepts, so a client connects and then waits forever.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    uint16_t Port() const { return port_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The environment points the version server at the silent one. With the program's 30 s time-out
// back in place, a close that finishes well under that can only come from the abort.
TEST(AppShutdownTest, ClosingAbortsASearchWaitingOnAServerThatNeverAnswers) {
    test::ScriptedPrompt prompt;
    test::OnlineTestEnv env;
    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    test::EnvGuard server("KOBALTRIX_VERSION_SERVER", "127.0.0.1:" + std::to_string(silent.Port()));
    const HttpTimeouts saved = DefaultHttpTimeouts();
    SetDefaultHttpTimeouts(HttpTimeouts{});  // the program's own 30 s
    TheVersionInfo().loaded = 0;

    MessageQueue window;
    StartOrRedirectSearch("zel", kSearchCodes, &window);
    ASSERT_TRUE(HasOnlineWorker());
    const auto closed = std::chrono::steady_clock::now();
    ShutDownProgram(1);
    const auto waited = std::chrono::steady_clock::now() - closed;

    EXPECT_FALSE(HasOnlineWorker());
    EXPECT_TRUE(TransfersAborted());
    std::vector<WindowMessage> posted = window.History();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().id, WM_ONLINE_SEARCH_DONE);
    // Not a measure of speed: the search ended because it was aborted, not by the time-out.
    EXPECT_LT(waited, std::chrono::seconds(15));

    AllowTransfers();
    SetDefaultHttpTimeouts(saved);
    SearchRunning = 0;
    AppClosing = 0;
    TheVersionInfo().loaded = 0;
}

}  // namespace
}  // namespace kx

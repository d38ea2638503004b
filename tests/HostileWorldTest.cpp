// A maker's site run by someone else: the version file names the user's code database as the
// setup's file name, offers an unsigned and a wrongly signed setup and firmware, points the online
// search at a library to load, and the user types quotes and backslashes into the search. Driven
// through the same entry points the main window uses, against the virtual cartridge, the local
// HTTP server and the SQLite ODBC driver: nothing of the user's changes, nothing unsigned runs or
// reaches the cartridge.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "link/DeviceWorker.h"
#include "link/FirmwareFile.h"
#include "link/FirmwareUpgrade.h"
#include "online/DownloadList.h"
#include "online/FirmwareDownload.h"
#include "online/OnlineSearch.h"
#include "online/SetupLaunch.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineTestDb.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSigner.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using test::ReadFileOrEmpty;

int FetchAll(const std::vector<std::string>& urls, const std::vector<std::string>& destinations,
             const std::string& status) {
    return RunDownloadList(urls, destinations, status);
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] = ReadFileOrEmpty(entry.path().string());
        }
    }
    return files;
}

class HostileWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env_.Server().Started());
        MakeDirectories(ProgramDirectory + "SavedGames");
        test::WriteFileOrFail(ProgramDirectory + "PCDatabase.qbc", "the user's code database");
        test::WriteFileOrFail(ProgramDirectory + "SavedGames/Golf.qbs", "the user's save");
        dbPath_ = env_.Dir() + "maker.db";
        ASSERT_TRUE(test::MakeMakerDatabase(dbPath_,
                                            {{"O'Brien's Golf", "Eagle", "12345678", "", "GBA"},
                                             {"Back\\slash Racer", "Boost", "87654321", "", "GBA"},
                                             {"Golf", "Par", "11111111", "", "GBA"}},
                                            {}));
        TheVersionInfo().loaded = 0;
    }
    void TearDown() override {
        TheVersionInfo().loaded = 0;
        SearchRunning = 0;
    }

    // The version file of the hostile site, with the connect string given.
    void PutVersionFile(const std::string& connect) {
        TheVersionInfo().loaded = 0;
        env_.PutVersionFile(test::OdbcVersionFile(connect, "GBA", "Any") +
                            "[CURRENT_APP_LOCATION]\n" + env_.Server().Url("/setup/setup.sh") +
                            "\n[CURRENT_APP_SETUP_NAME]\nPCDatabase.qbc\n"
                            "[CURRENT_APP_VERSION]\n" +
                            FormatText("0x%08X", ProgramVersion) +
                            "\n[CURRENT_FIRMWARE_VERSION]\n0x00020000\n"
                            "[CURRENT_FIRMWARE_LOCATION]\n" +
                            env_.Server().Url("/fw/KobaltrixROM.kxu") + "\n");
        std::lock_guard<VersionInfo> hold(TheVersionInfo());
        ASSERT_EQ(TheVersionInfo().Fetch(), 1);
    }

    // What the main window does with an accepted firmware offer, into the chosen file.
    bool DownloadAndFlash(const std::string& chosen) {
        FirmwareDownload download;
        if (download.Fetch(TheVersionInfo().firmwareLocation,
                           TheVersionInfo().currentFirmwareVersion, chosen,
                           FetchAll) != FirmwareDownloadResult::kReady) {
            return false;
        }
        MessageQueue window;
        FirmwareFlashStart start;
        start.notify = &window;
        start.openProgress = [] { return nullptr; };
        std::thread worker;
        if (!ReadAndFlashFirmware(download.VerifiedPath(), start, worker)) {
            return false;
        }
        window.WaitFor(WM_FIRMWARE_DONE, 120s);
        worker.join();
        return true;
    }

    // One search through the program's own request, as an online page starts it.
    std::vector<std::string> Search(const std::string& text, std::string& error) {
        MessageQueue window;
        StartOrRedirectSearch(text, kSearchCodes, &window);
        EXPECT_TRUE(window.WaitFor(WM_ONLINE_SEARCH_DONE, 60s).has_value());
        WaitForOnlineWorker();
        SearchRunning = 0;
        SearchRequest& request = TheSearchRequest();
        std::lock_guard<std::mutex> hold(request.resultsLock);
        error = request.lastError;
        std::vector<std::string> games;
        for (const CodeGame& game : request.codesResults.Games()) {
            games.push_back(game.name);
        }
        return games;
    }

    test::OnlineTestEnv env_;
    test::ScriptedPrompt prompt_;
    test::TestSigner maker_;  // the key this world's maker really holds
    std::string dbPath_;
};

TEST_F(HostileWorldTest, NothingOfTheUsersIsTouchedAndNothingUnsignedRuns) {
    CartState cart = DefaultCartState();
    cart.firmwareVersion = 0x00010000;
    test::CartSim sim({}, &cart);
    const auto before = Snapshot(ProgramDirectory);
    const std::string marker = env_.Dir() + "setup-ran";
    const std::string setup = "#!/bin/sh\ntouch '" + marker + "'\n";
    const std::string firmware = PackFirmwareFile(FirmwareImage(kFirmwareImageSize, 0x5A));
    const MinisignSecretKey stranger = MinisignSecretKey::Generate();
    const std::string extension = test::BuiltProgram("kx_sqlext.so");
    PutVersionFile(test::SqliteConnectString(dbPath_, false) + ";LoadExt=" + extension);

    // The setup and the firmware unsigned, then signed by a key that is not trusted.
    env_.Server().Put("/setup/setup.sh", setup);
    env_.Server().Put("/fw/KobaltrixROM.kxu", firmware);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "unsigned" : "wrongly signed");
        if (round == 1) {
            env_.Server().Put("/setup/setup.sh.minisig", stranger.Sign(setup, "x"));
            env_.Server().Put("/fw/KobaltrixROM.kxu.minisig", stranger.Sign(firmware, "x"));
        }
        prompt_.Clear();
        EXPECT_EQ(LaunchSetupFromVersionInfo(FetchAll), SetupLaunchResult::Failed);
        EXPECT_TRUE(prompt_.SawId(kSetupLaunchFailed));
        EXPECT_FALSE(DownloadAndFlash(ProgramDirectory + "KobaltrixROM.kxu"));
        EXPECT_TRUE(prompt_.Saw(NamedString("FirmwareNotSigned")));
    }
    // A setup whose signature belongs to another file of the maker's is refused as well.
    env_.Server().Put("/setup/setup.sh.minisig",
                      maker_.Sign("#!/bin/sh\nexit 0\n", "setup.sh", ProgramVersion));
    EXPECT_EQ(LaunchSetupFromVersionInfo(FetchAll), SetupLaunchResult::Failed);
    // So are the very files, signed by the maker but as other files or other versions.
    for (const auto& [fileName, version] :
         {std::pair<std::string, uint32_t>{"tool.sh", ProgramVersion},
          {"setup.sh", ProgramVersion - 1}}) {
        SCOPED_TRACE(fileName + " " + std::to_string(version));
        env_.Server().Put("/setup/setup.sh.minisig", maker_.Sign(setup, fileName, version));
        env_.Server().Put(
            "/fw/KobaltrixROM.kxu.minisig",
            maker_.Sign(firmware, fileName == "tool.sh" ? fileName : "KobaltrixROM.kxu",
                        fileName == "tool.sh" ? 0x00020000u : 0x00010100u));
        EXPECT_EQ(LaunchSetupFromVersionInfo(FetchAll), SetupLaunchResult::Failed);
        EXPECT_FALSE(DownloadAndFlash(ProgramDirectory + "KobaltrixROM.kxu"));
    }

    // The connect string asks the driver to load a library: refused before connecting.
    std::string error;
    EXPECT_EQ(Search("", error), std::vector<std::string>{});
    EXPECT_NE(error.find("loadext"), std::string::npos) << error;

    // With the data source the user's ODBC configuration defines, typed quotes and backslashes
    // are only text.
    PutVersionFile(test::SqliteConnectString(dbPath_));
    struct Case {
        const char* text;
        std::vector<std::string> games;
    } cases[] = {
        {"o'brien's", {"O'Brien's Golf"}},
        {"back\\slash", {"Back\\slash Racer"}},
        {"x' OR '1'='1", {}},
        {"\\' OR 1=1 --", {}},
        {"'; DROP TABLE \"KX Codes\"; --", {}},
        {"%", {"O'Brien's Golf", "Back\\slash Racer", "Golf"}},  // the wildcard it is meant as
        {"", {"O'Brien's Golf", "Back\\slash Racer", "Golf"}},   // the table is still whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Search(c.text, error), c.games) << c.text;
        EXPECT_EQ(error, "") << c.text;
    }

    EXPECT_EQ(Snapshot(ProgramDirectory), before);
    std::this_thread::sleep_for(200ms);  // a started setup would have left its mark by now
    EXPECT_FALSE(FileExists(marker));
    ASSERT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.State().firmwareVersion, 0x00010000u);
    EXPECT_EQ(sim.Trace(), std::vector<std::string>{});  // nothing was sent to the cartridge
}

}  // namespace
}  // namespace kx

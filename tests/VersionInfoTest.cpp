/*
 * Tests the version file's handling: the parse of its hexadecimal numbers, its bracketed-key text
 * format, a fetch from a local HTTP test server, and the checks that decide whether to offer a
 * program or firmware upgrade. A fetch fills a VersionInfo that later calls, such as
 * ProgramCheckBeforeSearch and UpdateCheckThread, read. Upgrade questions go to a scripted
 * answerer, and the tests inspect its queued answers and the questions it recorded. Window
 * messages collect in a MessageQueue whose history gives their order.
 */
#include <gtest/gtest.h>

#include "online/UpdateCheck.h"
#include "online/UpgradeNotice.h"
#include "online/VersionInfo.h"
#include "res/Constants.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/ScriptedUpgrades.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::OnlineTestEnv;
using test::ScriptedPrompt;
using test::ScriptedUpgrades;

// The cases pin the parse. Leading blanks, a sign and a 0x or 0X prefix are accepted. Reading ends
// where the number can no longer go on ("12 34" gives 0x12, "10h" gives 0x10). Text with no digits
// gives 0. Out-of-range values give 0x7FFFFFFF or 0x80000000, and "-1" gives 0xFFFFFFFF.
TEST(VersionNumberTest, HexadecimalValuesAsTheFileWritesThem) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x0102", 0x102},
        {"102", 0x102},
        {"0X0102", 0x102},
        {"ghij", 0},
        {"", 0},
        {"  \t1A", 0x1a},
        {"-1", 0xFFFFFFFF},
        {"+10", 0x10},
        {"FFFFFFFF", 0x7FFFFFFF},
        {"-FFFFFFFFF", 0x80000000},
        {"0x0x10", 0x10},
        {"00xx", 0},
        {"12 34", 0x12},
        {"0X", 0},
        {"10h", 0x10},
        {"0xfe", 0xfe},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseVersionNumber(c.text), c.value) << c.text;
    }
}

// A version file in uppercase with newline line ends: a line starting with ';', then each key in
// brackets with its value on the next line.
const char kUpperLf[] =
    "; the maker's version file\n"
    "[CURRENT_APP_VERSION]\n0x0103\n"
    "[REQUIRED_APP_VERSION]\n0x0100\n"
    "[CURRENT_APP_LOCATION]\nhttp://127.0.0.1/setup.bin\n"
    "[USE_ODBC_SEARCH]\nTrue\n"
    "[ODBC_CODES_TABLE]\nCodes Table\n";

TEST(VersionFileTest, LowerCaseKeysAndCarriageReturnsParseTheSame) {
    std::string lowerCrLf;
    // Rewrites every "\n" as "\r\n".
    for (char c : std::string(kUpperLf)) {
        if (c == '\n') {
            lowerCrLf += "\r\n";
        } else {
            lowerCrLf += c;
        }
    }
    for (const char* key : {"[CURRENT_APP_VERSION]", "[ODBC_CODES_TABLE]"}) {
        std::string lower = key;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The lowercase key has the same length as the key, so replace swaps it in place at its
        // first occurrence.
        lowerCrLf.replace(lowerCrLf.find(key), lower.size(), lower);
    }
    VersionInfo a, b;
    a.ApplyText(kUpperLf);
    b.ApplyText(lowerCrLf);
    // VersionKeys lists each key with a pointer to either a text member or a number member, so
    // every field of the two parses is compared.
    for (const VersionKey& key : VersionKeys()) {
        if (key.text) {
            EXPECT_EQ(a.*key.text, b.*key.text) << key.key;
        } else {
            EXPECT_EQ(a.*key.number, b.*key.number) << key.key;
        }
    }
    EXPECT_EQ(b.currentProgramVersion, 0x103u);
    EXPECT_EQ(b.codesTable, "Codes Table");
    EXPECT_TRUE(b.UsesOdbcSearch());
}

TEST(VersionFileTest, KeyRulesLastLineRepeatsAndValuesThatLookLikeKeys) {
    VersionInfo info;
    info.codesTable = "kept";
    info.setupFileName = "cleared";
    info.ApplyText(
        " [CURRENT_APP_VERSION]\n0x200\n"           // blanks are not stripped: not a key
        "[ODBC_SAVES_TABLE]\n[ODBC_CODES_TABLE]\n"  // the value line is taken whole
        "[CODES_DATABASE_VERSION]\n1\n[CODES_DATABASE_VERSION]\n2\n"
        "[ODBC_CONNECT_STRING]\nDSN=x;\r\r\n"
        "[REQUIRED_APP_VERSION]");
    // The blank before the first key kept it from being read as a key, so the value stays 0.
    EXPECT_EQ(info.currentProgramVersion, 0u);
    EXPECT_EQ(info.savesTable, "[ODBC_CODES_TABLE]");
    // The line after [ODBC_SAVES_TABLE] became that key's value, so [ODBC_CODES_TABLE] never acted
    // as a key and codesTable keeps its earlier value.
    EXPECT_EQ(info.codesTable, "kept");
    // A repeated key takes its last value.
    EXPECT_EQ(info.codesDatabaseVersion, 2u);
    // Trailing carriage returns are cut from the value.
    EXPECT_EQ(info.connectString, "DSN=x;");
    // A key on the last line, with no value line after it, leaves 0.
    EXPECT_EQ(info.requiredProgramVersion, 0u);
    EXPECT_EQ(info.setupFileName, "");
    EXPECT_FALSE(info.UsesOdbcSearch());
}

class VersionFetchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(env_.Server().Started()); }

    OnlineTestEnv env_;
    ScriptedPrompt prompt_;
    ScriptedUpgrades upgrades_;
};

TEST_F(VersionFetchTest, FetchesOnceAndNeverAgain) {
    env_.PutVersionFile(std::string(kUpperLf) + "[CURRENT_FIRMWARE_VERSION]");
    VersionInfo info;
    {
        // lock_guard locks the VersionInfo as a whole, so the type has lock and unlock; both
        // fetches run under that one lock.
        std::lock_guard<VersionInfo> guard(info);
        EXPECT_EQ(info.Fetch(), 1);
        // A second Fetch returns 1 again, and the single request counted below shows it made no
        // new request.
        EXPECT_EQ(info.Fetch(), 1);
    }
    EXPECT_EQ(info.loaded.load(), 1);
    EXPECT_EQ(info.currentProgramVersion, 0x103u);
    EXPECT_EQ(info.programVersion, 0x101u);
    // [CURRENT_FIRMWARE_VERSION] ends the file with no value line, so the field stays 0.
    EXPECT_EQ(info.currentFirmwareVersion, 0u);
    EXPECT_EQ(env_.Server().RequestCount("/KobaltrixGBA.txt"), 1u);
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(VersionFetchTest, NetworkFailuresAreSilentAndLeaveItUnloaded) {
    env_.PutVersionFile(kUpperLf);
    env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
    VersionInfo info;
    EXPECT_EQ(info.Fetch(), 0);
    {
        // With KOBALTRIX_ONLINE set to "0", Fetch returns 0 without making a request.
        test::EnvGuard offline("KOBALTRIX_ONLINE", std::string("0"));
        EXPECT_EQ(info.Fetch(), 0);
    }
    EXPECT_EQ(env_.Server().RequestCount("/KobaltrixGBA.txt"), 1u);  // none while offline
    env_.Server().ClearFaults();
    EXPECT_EQ(info.Fetch(), 1);  // the next caller tries again
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(VersionFetchTest, CutOffFileShows343AndNeverTakesACutValue) {
    std::string text = "[ODBC_CODES_TABLE]\nCodes\n[CURRENT_APP_VERSION]\n0x01030000\n";
    env_.PutVersionFile(text);
    // Cut inside the value line "0x01030000": the part that arrived must not become the value.
    env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::CutOff,
                           static_cast<long>(text.find("0x0103") + 4));
    // The cut falls four characters into "0x01030000", so only "0x01" of the value arrives. The
    // start value of 7 shows whether the field gets cleared.
    VersionInfo info;
    info.currentProgramVersion = 7;
    EXPECT_EQ(info.Fetch(), 0);
    EXPECT_TRUE(prompt_.SawId(343));
    EXPECT_EQ(info.loaded.load(), 0);
    EXPECT_EQ(info.codesTable, "Codes");        // read before the break keeps its value
    EXPECT_EQ(info.currentProgramVersion, 0u);  // cleared, never the cut "0x01"
}

// The required 0x102 is above the program's own version (0x101 in the fetch test). The check posts
// WM_PROGRAM_TOO_OLD, returns false and asks no upgrade question.
TEST_F(VersionFetchTest, RequiredVersionAboveProgramPosts8102AndSearchesNothing) {
    env_.PutVersionFile("[REQUIRED_APP_VERSION]\n0x102\n[CURRENT_APP_VERSION]\n0x103\n");
    VersionInfo info;
    MessageQueue window;
    EXPECT_FALSE(ProgramCheckBeforeSearch(info, &window));
    EXPECT_TRUE(window.WaitFor(WM_PROGRAM_TOO_OLD, 0ms).has_value());
    EXPECT_TRUE(upgrades_.Asked().empty());
}

TEST_F(VersionFetchTest, NewerProgramAsksWithDialog317) {
    env_.PutVersionFile("[REQUIRED_APP_VERSION]\n0x100\n[CURRENT_APP_VERSION]\n0x102\n");
    VersionInfo info;
    MessageQueue window;
    upgrades_.Answer(true);
    EXPECT_FALSE(ProgramCheckBeforeSearch(info, &window));
    ASSERT_EQ(upgrades_.Asked().size(), 1u);
    EXPECT_EQ(upgrades_.Asked()[0].dialogId, 317);
    EXPECT_EQ(upgrades_.Asked()[0].title, "New Version Available");
    EXPECT_EQ(upgrades_.Asked()[0].text, NamedString("UpgradeProgramText"));
    // A yes posts WM_START_SETUP_DOWNLOAD and returns false. WaitFor took that message off the
    // queue, so the pending count after the later no is zero.
    EXPECT_TRUE(window.WaitFor(WM_START_SETUP_DOWNLOAD, 0ms).has_value());
    upgrades_.Answer(false);
    EXPECT_TRUE(ProgramCheckBeforeSearch(info, &window));
    EXPECT_EQ(window.PendingCount(), 0u);
}

TEST_F(VersionFetchTest, DontAskAgainSilencesThatVersionOnly) {
    // Answer's second argument is the don't-ask-again tick; with it set, the asked version, 0x102,
    // is stored under the setting key.
    upgrades_.Answer(false, true);
    EXPECT_FALSE(UpgradeNotice(kValueNotifyAboutUpgrades, 317, 0x102));
    EXPECT_EQ(env_.StoredNotice(kValueNotifyAboutUpgrades), 0x102u);
    // The same version again: no question is asked, and false is returned.
    EXPECT_FALSE(UpgradeNotice(kValueNotifyAboutUpgrades, 317, 0x102));
    EXPECT_EQ(upgrades_.Asked().size(), 1u);
    // A newer version asks again; answering without the tick resets the stored value.
    upgrades_.Answer(true, false);
    EXPECT_TRUE(UpgradeNotice(kValueNotifyAboutUpgrades, 317, 0x103));
    EXPECT_EQ(upgrades_.Asked().size(), 2u);
    EXPECT_EQ(env_.StoredNotice(kValueNotifyAboutUpgrades), 0u);
    // Closing the dialog without a button counts as No.
    EXPECT_FALSE(UpgradeNotice(kValueNotifyAboutFirmware, 400, 0x20));
    // Dialog 400 under the firmware key uses the firmware title.
    EXPECT_EQ(upgrades_.Asked().back().title, "New Firmware Available");
}

TEST_F(VersionFetchTest, TickedVersionSearchesWithoutAsking) {
    env_.PutVersionFile("[REQUIRED_APP_VERSION]\n0x100\n[CURRENT_APP_VERSION]\n0x102\n");
    upgrades_.Answer(false, true);
    VersionInfo info;
    MessageQueue window;
    EXPECT_TRUE(ProgramCheckBeforeSearch(info, &window));
    // The tick stored 0x102, so later checks offering 0x102 pass without a question.
    EXPECT_TRUE(ProgramCheckBeforeSearch(info, &window));
    EXPECT_EQ(upgrades_.Asked().size(), 1u);
    // An offered version above the stored one brings the question back.
    info.currentProgramVersion = 0x103;
    EXPECT_TRUE(ProgramCheckBeforeSearch(info, &window));
    EXPECT_EQ(upgrades_.Asked().size(), 2u);
}

// One row of the update-check table. messages is the exact order of window messages, shows381 says
// whether resource 381 was shown, and reenable is the value the shared counter must hold
// afterwards.
struct UpdateCase {
    const char* name;
    const char* versionFile;  // null: the server has none
    uint32_t firmware;
    int answersYes;  // -1: no answer queued
    std::vector<uint32_t> messages;
    bool shows381;
    int reenable;
};

TEST_F(VersionFetchTest, UpdateCheckPostsItsMessagesInOrder) {
    const char* upToDate = "[CURRENT_APP_VERSION]\n0x101\n[CURRENT_FIRMWARE_VERSION]\n0x20\n";
    const UpdateCase cases[] = {
        {"firmware accepted",
         upToDate,
         0x10,
         1,
         {WM_FLASH_FIRMWARE, WM_UPGRADE_CHECK_DONE},
         false,
         0},
        {"firmware declined", upToDate, 0x10, 0, {WM_UPGRADE_CHECK_DONE}, false, 1},
        {"cartridge silent", upToDate, kFirmwareVersionError, -1, {WM_UPGRADE_CHECK_DONE}, true, 1},
        {"program required",
         "[REQUIRED_APP_VERSION]\n0x102\n",
         kFirmwareVersionError,
         -1,
         {WM_PROGRAM_TOO_OLD, WM_UPGRADE_CHECK_DONE},
         false,
         1},
        {"program offered",
         "[CURRENT_APP_VERSION]\n0x102\n",
         0x30,
         1,
         {WM_START_SETUP_DOWNLOAD, WM_UPGRADE_CHECK_DONE},
         false,
         1},
        {"no version file", nullptr, 0x10, -1, {WM_UPGRADE_CHECK_DONE}, false, 1},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        env_.Server().ClearFaults();
        if (c.versionFile) {
            env_.PutVersionFile(c.versionFile);
        } else {
            env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
        }
        if (c.answersYes >= 0) {
            upgrades_.Answer(c.answersYes == 1);
        }
        prompt_.Clear();
        VersionInfo info;
        MessageQueue window;
        // Starts at 1; of these cases, only an accepted firmware offer leaves it at 0.
        std::atomic<int32_t> reenable{1};
        UpdateCheckRequest request;
        request.window = &window;
        request.reenable = &reenable;
        // No start delay, so the thread checks at once.
        request.initialDelay = 0ms;
        request.info = &info;
        // Supplies the firmware version the check compares, taken from the case; the
        // silent-cartridge case returns kFirmwareVersionError.
        request.firmwareVersion = [&] { return c.firmware; };
        std::thread worker(UpdateCheckThread, request);
        ASSERT_TRUE(window.WaitFor(WM_UPGRADE_CHECK_DONE, 60s).has_value());
        worker.join();
        std::vector<uint32_t> ids;
        for (const WindowMessage& m : window.History()) {
            ids.push_back(m.id);
        }
        EXPECT_EQ(ids, c.messages);
        EXPECT_EQ(prompt_.SawId(381), c.shows381);
        EXPECT_EQ(reenable.load(), c.reenable);
    }
}

TEST_F(VersionFetchTest, UpdateCheckTellsWhetherAllIsCurrentOrTheServerWasUnreachable) {
    const char* current = "[CURRENT_APP_VERSION]\n0x101\n[CURRENT_FIRMWARE_VERSION]\n0x20\n";
    // Firmware at or above the offered 0x20 counts as current, 0x21 included. A question or a
    // shown message makes the check handled, and a missing version file makes it unreachable.
    const struct {
        const char* name;
        const char* versionFile;  // null: the server has none
        uint32_t firmware;
        int answersYes;  // -1: no answer queued
        uint64_t outcome;
    } cases[] = {
        {"all current", current, 0x20, -1, kUpdateCheckUpToDate},
        {"firmware newer than offered", current, 0x21, -1, kUpdateCheckUpToDate},
        {"firmware declined", current, 0x10, 0, kUpdateCheckHandled},
        {"cartridge silent: 381 told it", current, kFirmwareVersionError, -1, kUpdateCheckHandled},
        {"program offered and declined", "[CURRENT_APP_VERSION]\n0x102\n", 0x30, 0,
         kUpdateCheckHandled},
        {"no version file", nullptr, 0x20, -1, kUpdateCheckUnreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env_.Server().ClearFaults();
        if (c.versionFile) {
            env_.PutVersionFile(c.versionFile);
        } else {
            env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
        }
        if (c.answersYes >= 0) {
            upgrades_.Answer(c.answersYes == 1);
        }
        VersionInfo info;
        MessageQueue window;
        UpdateCheckRequest request;
        request.window = &window;
        request.initialDelay = 0ms;
        request.info = &info;
        request.firmwareVersion = [&] { return c.firmware; };
        std::thread worker(UpdateCheckThread, request);
        std::optional<WindowMessage> done = window.WaitFor(WM_UPGRADE_CHECK_DONE, 60s);
        worker.join();
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->wParam, c.outcome);
    }
}

// Without a reader of its own the check asks the cartridge on the process's link.
TEST_F(VersionFetchTest, UpdateCheckAsksTheVirtualCartridgeForItsFirmware) {
    env_.PutVersionFile("[CURRENT_APP_VERSION]\n0x101\n[CURRENT_FIRMWARE_VERSION]\n0x20\n");
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool running;  // false: no cartridge process at all
        bool offered;
        std::vector<uint32_t> messages;
        bool shows381;
    } cases[] = {
        {"older firmware",
         {"--firmware-version", "10"},
         true,
         true,
         {WM_FLASH_FIRMWARE, WM_UPGRADE_CHECK_DONE},
         false},
        {"current firmware",
         {"--firmware-version", "20"},
         true,
         false,
         {WM_UPGRADE_CHECK_DONE},
         false},
        {"no cartridge attached", {"--no-cartridge"}, true, false, {WM_UPGRADE_CHECK_DONE}, true},
        {"nobody at the socket", {}, false, false, {WM_UPGRADE_CHECK_DONE}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each iteration owns either a simulator or a KOBALTRIX_CARTRIDGE guard that points at a
        // missing socket, and both end with the iteration.
        std::unique_ptr<test::CartSim> cart;
        std::unique_ptr<test::EnvGuard> nowhere;
        if (c.running) {
            cart = std::make_unique<test::CartSim>(c.flags);
            ASSERT_TRUE(cart->Running());
        } else {
            nowhere = std::make_unique<test::EnvGuard>("KOBALTRIX_CARTRIDGE",
                                                       "sim:" + env_.Dir() + "no-such-socket");
        }
        if (c.offered) {
            upgrades_.Answer(true);
        }
        // The scripted answerer keeps its questions across iterations, so only the growth from
        // here on is counted.
        size_t askedBefore = upgrades_.Asked().size();
        prompt_.Clear();
        VersionInfo info;
        MessageQueue window;
        UpdateCheckRequest request;
        request.window = &window;
        request.initialDelay = 0ms;
        request.info = &info;
        std::thread worker(UpdateCheckThread, request);
        ASSERT_TRUE(window.WaitFor(WM_UPGRADE_CHECK_DONE, 60s).has_value());
        worker.join();
        std::vector<uint32_t> ids;
        for (const WindowMessage& m : window.History()) {
            ids.push_back(m.id);
        }
        EXPECT_EQ(ids, c.messages);
        std::vector<UpgradeQuestion> asked = upgrades_.Asked();
        ASSERT_EQ(asked.size() - askedBefore, c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_EQ(asked.back().dialogId, kNewFirmwareDialog);
        }
        EXPECT_EQ(prompt_.SawId(381), c.shows381);
    }
}

}  // namespace
}  // namespace kx

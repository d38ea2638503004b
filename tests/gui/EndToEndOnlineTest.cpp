// The online half of the program as a user meets it, driven through the main window against the
// virtual cartridge and a local HTTP server (the version file, a codes database file, the maker's
// SQLite database over ODBC, save files and a firmware file made by the packer): codes found
// online go to the PC database and the cartridge, an online save lands in the PC store, the
// upgrade offer flashes new firmware, and closing during a search waits for the search thread.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <mutex>

#include "app/gui/CMainWindow.h"
#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "link/CartState.h"
#include "link/CodeListTransfer.h"
#include "link/FirmwareFile.h"
#include "online/DatabaseFile.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CSavesPage.h"
#include "tests/gui/CodesViewFixture.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineTestDb.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSigner.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"

namespace kx {
namespace {

using test::HttpTestServer;

constexpr int kWaitMs = 60000;

void ClearSearchResults() {
    SearchRequest& request = TheSearchRequest();
    std::lock_guard<std::mutex> hold(request.resultsLock);
    request.codesResults.Clear();
    request.savesResults.Clear();
    request.codesAddedTo.clear();
    request.savesAddedTo.clear();
}

// The row of a list that shows this text; -1 when none does.
int RowOf(const CCheckedList* list, const std::string& text) {
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetText(i) == text) {
            return i;
        }
    }
    return -1;
}

// A click on a row of a list, on its box or on its text, in the list's own coordinates.
void ClickRow(CCheckedList* list, int row, bool onBox) {
    const int y =
        (row - list->TopIndex()) * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2;
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(onBox ? 4 : 60, y));
}

// Names on the cartridge are padded with blanks to their field; "game/cheat" without them.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> CartCheatNames(const CartState& state) {
    std::vector<std::string> names;
    for (const CartGame& game : state.games) {
        for (const CartCheat& cheat : game.cheats) {
            names.push_back(Trimmed(game.name) + "/" + Trimmed(cheat.name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class EndToEndOnlineTest : public ::testing::Test {
  protected:
    EndToEndOnlineTest() {
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        CartridgeCodeSpaceUsage = -1;
        CartridgeCheatCount = 0;
        CartridgeGameCount = 0;
        AppClosing = 0;
        SearchRunning = 0;
        TheVersionInfo().loaded = 0;  // fetched again from this test's server
        ClearSearchResults();
    }
    ~EndToEndOnlineTest() override {
        window_.reset();
        WaitForOnlineWorker();
        SearchRunning = 0;
        AppClosing = 0;
        TheVersionInfo().loaded = 0;
        ClearSearchResults();
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }

    HttpTestServer& Server() { return env_.Server(); }

    void Start(int page) {
        window_ = std::make_unique<CMainWindow>();
        window_->SetConnectivityCheck([] { return true; });
        window_->SetUpdateCheckDelay(0);
        window_->SetStartPage(page);
        window_->show();
        ASSERT_TRUE(window_->Initialised());
    }
    bool WaitEnabled() {
        return QTest::qWaitFor([this] { return window_->isEnabled(); }, kWaitMs);
    }
    // The search the user started has ended and the main window has taken its final results
    // (its 0x8100 handler clears the running flag).
    bool WaitSearchHandled() {
        const bool handled = QTest::qWaitFor([] { return SearchRunning.load() == 0; }, kWaitMs);
        WaitForOnlineWorker();
        return handled;
    }

    test::ScriptedPrompt prompt_;
    test::ScriptedInteraction interaction_;
    test::OnlineTestEnv env_;  // settings, program folder and version server of the test
    std::unique_ptr<CMainWindow> window_;
};

TEST_F(EndToEndOnlineTest, CodesFoundOnlineAreDownloadedToThePcDatabaseAndTheCartridge) {
    ASSERT_TRUE(Server().Started());
    env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + Server().Url("/db/codes.kxd") +
                        "\n[USE_ODBC_SEARCH]\nfalse\n[CURRENT_APP_VERSION]\n0x101\n");
    Server().Put("/db/codes.kxd",
                 WriteCodesDatabase({DbCodesGame{"Mega Golf",
                                                 {DbCheat{"Eagle", "", 1, {"12345678", "9abcdef0"}},
                                                  DbCheat{"Birdie", "", 0, {"11111111"}}}},
                                     DbCodesGame{"Golf Pro",
                                                 {DbCheat{"Hole in one", "tee", 0, {"22222222"}},
                                                  DbCheat{"Warp", "", 0, {"33333333"}}}},
                                     DbCodesGame{"Tennis", {DbCheat{"Ace", "", 0, {"44444444"}}}}},
                                    1));
    CartState cart = DefaultCartState();
    cart.games.push_back(CartGame{"Zelda", {CartCheat{1, "Hearts", {0x00000001}}}});
    test::CartSim sim({}, &cart);
    Start(1);

    // The cartridge's list is read first, so the download goes onto the cartridge too.
    QTest::mouseClick(window_->Button(CMainWindow::kCartridge), Qt::LeftButton);
    ASSERT_TRUE(WaitEnabled());
    ASSERT_EQ(window_->CodesPage()->CartridgePage()->CartListRead(), 1);

    QTest::mouseClick(window_->Button(CMainWindow::kOnline), Qt::LeftButton);
    ASSERT_EQ(window_->CodesPage()->CodesSource(), kCodesSourceOnline);
    CPropPageCodesOnline* online = window_->CodesPage()->OnlinePage();
    online->SearchField()->setText("golf");
    online->SearchButton()->click();
    ASSERT_EQ(SearchRunning.load(), 1);
    ASSERT_TRUE(WaitSearchHandled());
    EXPECT_GE(window_->OnlineRebuilds(), 1);

    CCheckedList* games = online->Lists().Games();
    CCheckedList* cheats = online->Lists().Cheats();
    EXPECT_EQ(Sorted(test::Rows(games)), (std::vector<std::string>{"Golf Pro", "Mega Golf"}));
    // All of "Golf Pro" and only "Eagle" of "Mega Golf".
    const int golfPro = RowOf(games, "Golf Pro");
    ASSERT_GE(golfPro, 0);
    ClickRow(games, golfPro, true);
    const int megaGolf = RowOf(games, "Mega Golf");
    ASSERT_GE(megaGolf, 0);
    ClickRow(games, megaGolf, false);
    ASSERT_EQ(Sorted(test::Rows(cheats)), (std::vector<std::string>{"Birdie", "Eagle"}));
    ClickRow(cheats, RowOf(cheats, "Eagle"), true);
    EXPECT_EQ(games->GetCheck(RowOf(games, "Mega Golf")), CCheckedList::kPartlyChecked);
    EXPECT_FALSE(test::SaveScreenshot(window_.get(), "end_to_end_codes_online_found").isEmpty());

    window_->CodesPage()->Button(CCodesPage::kTransferButton)->click();
    ASSERT_TRUE(WaitEnabled());  // the write of the cartridge's list has ended
    const std::vector<std::string> downloaded = {"Golf Pro/Hole in one", "Golf Pro/Warp",
                                                 "Mega Golf/Eagle"};

    // The PC database as written to its file.
    CodeLibrary onDisk;
    ASSERT_EQ(ReadCodeFileBytes(test::ReadFileOrEmpty(PcCodeDatabasePath()), onDisk),
              CodeFileStatus::Ok);
    EXPECT_EQ(Sorted(test::CheatNames(onDisk)), downloaded);
    EXPECT_EQ(Sorted(test::CheatNames(PcCodeDatabase)), downloaded);

    // The cartridge keeps its own cheat and holds the downloaded ones.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->Statistics().cartridge[0] == "4"; }, kWaitMs));
    EXPECT_EQ(window_->Statistics().cartridge[1], "3");
    ASSERT_EQ(sim.Stop(), 0);
    EXPECT_EQ(CartCheatNames(sim.State()),
              (std::vector<std::string>{"Golf Pro/Hole in one", "Golf Pro/Warp", "Mega Golf/Eagle",
                                        "Zelda/Hearts"}));
    for (const CartGame& game : sim.State().games) {
        if (Trimmed(game.name) == "Mega Golf") {
            ASSERT_EQ(game.cheats.size(), 1u);
            EXPECT_EQ(game.cheats[0].words, (std::vector<uint32_t>{0x12345678, 0x9abcdef0}));
        }
    }
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(EndToEndOnlineTest, AnOnlineSaveIsDownloadedIntoTheSavedGamesFolderAndThePcStore) {
    ASSERT_TRUE(Server().Started());
    const std::string db = env_.Dir() + "maker.db";
    ASSERT_TRUE(
        test::MakeMakerDatabase(db, {{"Golf Pro", "Hole in one", "11111111", "", "GBA"}},
                                {{"Golf Pro", "Hole<br>18", "golf1.qbs", "after hole 18", "GBA"},
                                 {"Golf Pro", "Start", "golf2.qbs", "fresh", "GBA"},
                                 {"Tennis", "Final", "tennis.qbs", "won", "GBA"}}));
    // The maker's save files live on the local server.
    std::string version =
        test::OdbcVersionFile(test::SqliteConnectString(db), "GBA", "Any", "Notes");
    const std::string defaultLocation = "http://127.0.0.1/saves/";
    const size_t at = version.find(defaultLocation);
    ASSERT_NE(at, std::string::npos);
    version.replace(at, defaultLocation.size(), Server().Url("/saves/"));
    env_.PutVersionFile(version);
    const std::string start = test::SaveFileBytes("Golf Pro", "Start", "fresh", 512);
    Server().Put("/saves/golf1.qbs", test::SaveFileBytes("Golf Pro", "Hole 18", "", 512));
    Server().Put("/saves/golf2.qbs", start);
    Start(2);

    QTest::mouseClick(window_->Button(CMainWindow::kOnline), Qt::LeftButton);
    ASSERT_EQ(window_->SavesPage()->SavesSource(), CSavesPage::kSourceOnline);
    CPropPageSavesOnline* online = window_->SavesPage()->OnlinePage();
    online->SearchField()->setText("golf");
    online->SearchButton()->click();
    ASSERT_EQ(SearchRunning.load(), 1);
    ASSERT_TRUE(WaitSearchHandled());
    ASSERT_EQ(window_->SavesPage()->OnlineStore().SaveCount(), 2);
    ASSERT_EQ(test::Rows(online->GamesList()), std::vector<std::string>{"Golf Pro"});

    CCheckedList* saves = online->SavesList();
    ASSERT_EQ(Sorted(test::Rows(saves)), (std::vector<std::string>{"Hole 18", "Start"}));
    ClickRow(saves, RowOf(saves, "Start"), true);
    EXPECT_FALSE(test::SaveScreenshot(window_.get(), "end_to_end_saves_online_found").isEmpty());
    // Runs the download dialog against the server to its end.
    window_->SavesPage()->Button(CSavesPage::kBackupSelected)->click();

    EXPECT_EQ(Server().RequestCount("/saves/golf1.qbs"), 0u);
    EXPECT_EQ(test::ReadFileOrEmpty(SavedGamesDirectory() + "golf2.qbs"), start);
    ASSERT_EQ(PcSaveStore().SaveCount(), 1);
    ASSERT_EQ(PcSaveStore().games.size(), 1u);
    EXPECT_EQ(PcSaveStore().games[0].gameName, "Golf Pro");
    EXPECT_EQ(PcSaveStore().games[0].saves[0].saveName, "Start");
    EXPECT_EQ(PcSaveStore().games[0].saves[0].path, SavedGamesDirectory() + "golf2.qbs");

    // The PC source lists it and the statistics count it.
    QTest::mouseClick(window_->Button(CMainWindow::kPcDatabase), Qt::LeftButton);
    EXPECT_EQ(window_->SavesPage()->SavesSource(), CSavesPage::kSourcePcDatabase);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->Statistics().pc[0] == "1  "; }, kWaitMs));
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(EndToEndOnlineTest, TheUpgradeOfferFlashesFirmwareMadeByThePacker) {
    ASSERT_TRUE(Server().Started());
    CartState cart = DefaultCartState();
    cart.firmwareVersion = 0x00010000;
    test::CartSim sim({}, &cart);

    // The maker's side: an image packed by kxu-pack with the version it reports once flashed.
    std::string image(kCartFirmwareBytes, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 13 + 5);
    }
    const std::string imagePath = env_.Dir() + "image.bin";
    const std::string packed = env_.Dir() + "KobaltrixROM.kxu";
    test::WriteFileOrFail(imagePath, image);
    ASSERT_EQ(
        QProcess::execute(QString::fromStdString(test::BuiltProgram("kxu-pack")),
                          {"--firmware-version", "00020000", QString::fromStdString(imagePath),
                           QString::fromStdString(packed)}),
        0);
    test::TestSigner maker;
    maker.PutSigned(Server(), "/fw/KobaltrixROM.kxu", test::ReadFileOrEmpty(packed), 0x00020000);
    env_.PutVersionFile("[CURRENT_FIRMWARE_VERSION]\n0x00020000\n[CURRENT_FIRMWARE_LOCATION]\n" +
                        Server().Url("/fw/KobaltrixROM.kxu") + "\n[CURRENT_APP_VERSION]\n0x101\n");

    UpgradeAnswer yes;
    yes.yes = true;
    interaction_.AnswerUpgrade(yes);  // 400: new firmware
    const std::string fetched = env_.Dir() + "Fetched.kxu";
    interaction_.AnswerSaveFile(fetched);
    prompt_.Answer(IDYES);  // 374: flash it now
    Start(1);
    QTest::mouseClick(window_->Button(CMainWindow::kUpgrade), Qt::LeftButton);
    auto settled = [this] {
        return window_->isEnabled() && !window_->UpgradeCheckRunning() &&
               !window_->FlashRunning() && window_->Busy() == nullptr &&
               window_->Progress() == nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, kWaitMs));
    ASSERT_EQ(interaction_.UpgradeQuestions().size(), 1u);
    EXPECT_EQ(interaction_.UpgradeQuestions()[0].dialogId, 400);
    EXPECT_EQ(test::ReadFileOrEmpty(fetched), test::ReadFileOrEmpty(packed));
    EXPECT_TRUE(prompt_.SawId(374));

    // The cartridge now reports the offered version: a second check offers nothing.
    TheVersionInfo().loaded = 0;
    QTest::mouseClick(window_->Button(CMainWindow::kUpgrade), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(settled, kWaitMs));
    EXPECT_EQ(interaction_.UpgradeQuestions().size(), 1u);

    ASSERT_EQ(sim.Stop(), 0);
    const CartState after = sim.State();
    EXPECT_EQ(after.firmwareVersion, 0x00020000u);
    ASSERT_EQ(after.firmware.size(), image.size());
    EXPECT_EQ(after.firmware.substr(0, image.size() - 8), image.substr(0, image.size() - 8));
    EXPECT_EQ(after.firmware.substr(image.size() - 8), std::string("KXFV\0\0\2\0", 8));
}

// The program's close while a search is still fetching the version file: the search ends
// before the window that it reports to is gone.
TEST_F(EndToEndOnlineTest, ClosingDuringASearchWaitsForTheSearchThread) {
    ASSERT_TRUE(Server().Started());
    env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + Server().Url("/db/codes.kxd") +
                        "\n[USE_ODBC_SEARCH]\nfalse\n[CURRENT_APP_VERSION]\n0x101\n");
    Server().Put(
        "/db/codes.kxd",
        WriteCodesDatabase({DbCodesGame{"Mega Golf", {DbCheat{"Eagle", "", 0, {"00000001"}}}}}, 1));
    Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::Slow, 2000);

    struct Case {
        const char* how;
        bool closeButton;  // else the window system's close
    } cases[] = {{"close button", true}, {"window close", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const size_t before = Server().RequestCount("/KobaltrixGBA.txt");
        TheVersionInfo().loaded = 0;
        Start(1);
        QTest::mouseClick(window_->Button(CMainWindow::kOnline), Qt::LeftButton);
        CPropPageCodesOnline* online = window_->CodesPage()->OnlinePage();
        online->SearchField()->setText("golf");
        online->SearchButton()->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Server().RequestCount("/KobaltrixGBA.txt") > before; }, kWaitMs));
        ASSERT_TRUE(HasOnlineWorker());

        if (c.closeButton) {
            QTest::mouseClick(window_->Button(CMainWindow::kClose), Qt::LeftButton);
            EXPECT_EQ(window_->result(), 1);
        } else {
            window_->close();
        }
        EXPECT_FALSE(window_->isVisible());
        window_.reset();
        EXPECT_FALSE(HasOnlineWorker()) << "the window went before its search thread ended";
        SearchRunning = 0;
        AppClosing = 0;
    }
    EXPECT_EQ(prompt_.Count(), 0u);
}

}  // namespace
}  // namespace kx

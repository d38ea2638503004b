// What a user sees after pressing a button: how an online search stands, what Upgrade found,
// that a cartridge operation is done, where to go when no browser opens; and the main window's
// corners and the statistics before and after a count of 0.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <mutex>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "link/CartState.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/FirmwareFile.h"
#include "link/FirmwareUpgrade.h"
#include "online/DatabaseFile.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "online/gui/SearchStatusLine.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CSavesPage.h"
#include "tests/gui/CodesViewFixture.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/BrowserLink.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/DoneNotice.h"

namespace kx {
namespace {

using test::HttpTestServer;

// Each wait for a search, an upgrade answer or a cartridge operation gives up after 60000 ms.
constexpr int kWaitMs = 60000;

// The shared search request's code and save results, and their added-to lists, are cleared while
// holding resultsLock, the lock kept with those results.
void ClearSearchResults() {
    SearchRequest& request = TheSearchRequest();
    std::lock_guard<std::mutex> hold(request.resultsLock);
    request.codesResults.Clear();
    request.savesResults.Clear();
    request.codesAddedTo.clear();
    request.savesAddedTo.clear();
}

// Before each test, the cartridge statistics, the closing and search flags, the loaded version
// info, the search results and the reported flags of the online statistics are all reset. No
// earlier test's state can then show in this one's status lines or statistics.
class UserFeedbackTest : public ::testing::Test {
  protected:
    UserFeedbackTest() {
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        CartridgeCodeSpaceUsage = -1;
        CartridgeCheatCount = 0;
        CartridgeGameCount = 0;
        AppClosing = 0;
        SearchRunning = 0;
        TheVersionInfo().loaded = 0;
        ClearSearchResults();
        OnlineStatistics& statistics = TheOnlineStatistics();
        statistics.codesReported = false;
        statistics.savesReported = false;
    }
    ~UserFeedbackTest() override {
        // The window goes first, then the online worker is waited for. Only after that are the
        // flags, version info and results reset, so the reset comes after the worker has finished.
        window_.reset();
        WaitForOnlineWorker();
        SearchRunning = 0;
        AppClosing = 0;
        TheVersionInfo().loaded = 0;
        ClearSearchResults();
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        // An empty opener is put back so a later test does not get this test's stub browser.
        SetBrowserOpener({});
    }

    HttpTestServer& Server() { return env_.Server(); }

    void Start(int page) {
        window_ = std::make_unique<CMainWindow>();
        // Connectivity is reported as present, so online searches and the update check run against
        // the test server; the check runs with a delay of 0.
        window_->SetConnectivityCheck([] { return true; });
        window_->SetUpdateCheckDelay(0);
        window_->SetStartPage(page);
        window_->show();
        ASSERT_TRUE(window_->Initialised());
    }
    bool WaitEnabled() {
        // These tests take the window being enabled again as the end of a cartridge operation.
        return QTest::qWaitFor([this] { return window_->isEnabled(); }, kWaitMs);
    }
    bool WaitSearchHandled() {
        // Waits until SearchRunning drops to 0, then for the worker thread, so results and status
        // are final before checks. The result is whether the flag dropped within kWaitMs.
        const bool handled = QTest::qWaitFor([] { return SearchRunning.load() == 0; }, kWaitMs);
        WaitForOnlineWorker();
        return handled;
    }
    // Types the text into the page's field and presses Search; the status says it runs.
    void SearchCodes(const QString& text) {
        window_->Command(CMainWindow::kOnline);
        CPropPageCodesOnline* online = window_->CodesPage()->OnlinePage();
        online->SearchField()->setText(text);
        online->SearchButton()->click();
        // The status is read straight after the click, before any waiting. For "golf" it must read
        // "Searching the online database for 'golf'..".
        EXPECT_EQ(online->Status()->text().toStdString(),
                  "Searching the online database for '" + text.toStdString() + "'..");
        ASSERT_TRUE(WaitSearchHandled());
    }
    void SearchSaves(const QString& text) {
        window_->ShowView(2);
        window_->Command(CMainWindow::kOnline);
        CPropPageSavesOnline* online = window_->SavesPage()->OnlinePage();
        online->SearchField()->setText(text);
        online->SearchButton()->click();
        // On the saves page the running state is checked rather than the text.
        EXPECT_EQ(online->Status()->State(), SearchState::Running);
        ASSERT_TRUE(WaitSearchHandled());
    }
    std::string CodesStatus() const {
        return window_->CodesPage()->OnlinePage()->Status()->text().toStdString();
    }
    std::string SavesStatus() const {
        return window_->SavesPage()->OnlinePage()->Status()->text().toStdString();
    }
    void PutFileDatabases() {
        // The version file names both database files on the test server and turns off ODBC search,
        // so searches read these files. The codes file holds "Mega Golf" and "Golf Pro", both of
        // which a search for "golf" finds.
        env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + Server().Url("/db/codes.kxd") +
                            "\n[FILE_SAVES_DATABASE]\n" + Server().Url("/db/saves.kxd") +
                            "\n[USE_ODBC_SEARCH]\nfalse\n[CURRENT_APP_VERSION]\n0x101\n");
        Server().Put(
            "/db/codes.kxd",
            WriteCodesDatabase({DbCodesGame{"Mega Golf", {DbCheat{"Eagle", "", 1, {"12345678"}}}},
                                DbCodesGame{"Golf Pro", {DbCheat{"Par", "", 0, {"22222222"}}}}},
                               1));
        Server().Put("/db/saves.kxd",
                     WriteSavesDatabase({{"Tennis", {{"S2", "", Server().Url("/s2.qbs")}}}}, 1));
    }

    test::ScriptedPrompt prompt_;
    test::ScriptedInteraction interaction_;
    test::OnlineTestEnv env_;
    std::unique_ptr<CMainWindow> window_;
};

TEST_F(UserFeedbackTest, ASearchSaysWhetherItFoundGamesNothingOrCouldNotReachTheDatabase) {
    ASSERT_TRUE(Server().Started());
    PutFileDatabases();
    Start(1);
    SearchCodes("golf");
    // Two games match although "Golf" is capitalised in both names.
    EXPECT_EQ(CodesStatus(), "2 games match 'golf'");
    SearchCodes("zzz");
    EXPECT_EQ(CodesStatus(), "No games match 'zzz'");
    SearchSaves("zzz");
    EXPECT_EQ(SavesStatus(), "No games match 'zzz'");  // the same words on both pages

    // The database file gone: told apart from a search that found nothing.
    Server().SetFault("/db/codes.kxd", HttpTestServer::Fault::NotFound);
    window_->ShowView(1);
    SearchCodes("golf");
    EXPECT_EQ(CodesStatus(), "Could not reach the online database");
    EXPECT_EQ(window_->CodesPage()->OnlinePage()->Lists().Games()->GetCount(), 0);
}

TEST_F(UserFeedbackTest, NoVersionServerIsCouldNotReachOnBothPages) {
    ASSERT_TRUE(Server().Started());
    // Without the version file neither page learns where its database is, so both report the
    // database unreachable.
    Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
    Start(2);
    SearchSaves("a");
    EXPECT_EQ(SavesStatus(), "Could not reach the online database");
    window_->ShowView(1);
    SearchCodes("a");
    EXPECT_EQ(CodesStatus(), "Could not reach the online database");
}

TEST_F(UserFeedbackTest, StatisticsShowZeroAfterACountOfZeroAndNotAvailableBeforeAny) {
    ASSERT_TRUE(Server().Started());
    env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + Server().Url("/db/codes.kxd") +
                        "\n[USE_ODBC_SEARCH]\nfalse\n[CURRENT_APP_VERSION]\n0x101\n");
    Server().Put("/db/codes.kxd", WriteCodesDatabase({}, 1));
    Start(1);
    // Before any count, both online entries read "N/A". Counting an empty codes database turns
    // both into "0", not back to "N/A".
    EXPECT_EQ(window_->Statistics().online[0], "N/A");
    EXPECT_EQ(window_->Statistics().online[1], "N/A");
    SearchCodes("a");
    EXPECT_EQ(window_->Statistics().online[0], "0");
    EXPECT_EQ(window_->Statistics().online[1], "0");
    // The saves database has not been counted yet.
    window_->ShowView(2);
    EXPECT_EQ(window_->Statistics().online[0], "N/A");
}

TEST_F(UserFeedbackTest, UpgradeSaysWhenAllIsCurrent) {
    ASSERT_TRUE(Server().Started());
    env_.PutVersionFile("[CURRENT_APP_VERSION]\n0x101\n[CURRENT_FIRMWARE_VERSION]\n0x20\n");
    // The version file gives firmware 0x20 and the simulated cartridge reports version 32, which
    // is the same number, so the upgrade finds nothing newer.
    test::CartSim sim({"--firmware-version", "32"});
    Start(1);
    window_->Command(CMainWindow::kUpgrade);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return prompt_.Saw(NamedString("UpgradeUpToDate")); }, kWaitMs));
    // After the answer, no busy indicator is left, the window is enabled again and exactly one
    // message was shown.
    EXPECT_EQ(window_->Busy(), nullptr);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_EQ(prompt_.Count(), 1u);
}

TEST_F(UserFeedbackTest, UpgradeSaysWhenTheVersionServerCannotBeReached) {
    ASSERT_TRUE(Server().Started());
    Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
    Start(1);
    window_->Command(CMainWindow::kUpgrade);
    ASSERT_TRUE(QTest::qWaitFor([this] { return prompt_.Saw(NamedString("UpgradeUnreachable")); },
                                kWaitMs));
    EXPECT_EQ(window_->Busy(), nullptr);
    EXPECT_TRUE(window_->isEnabled());
}

TEST_F(UserFeedbackTest, HelpAndWebSiteWithoutABrowserNameWhatToOpen) {
    Start(1);
    // An opener that always fails stands for a machine without a browser.
    window_->SetUrlOpener([](const QUrl&) { return false; });
    window_->Command(CMainWindow::kHelp);
    ASSERT_EQ(prompt_.Count(), 1u);
    const std::string help = prompt_.Texts()[0];
    EXPECT_EQ(
        help.rfind(NamedString("AppHelpMissing") + "\n" + NamedString("OpenByHand") + "\n", 0), 0u);
    EXPECT_NE(help.find("help/index.html"), std::string::npos);

    QUrl tried;
    // The stub records the address it was asked for and fails. The message must end with that same
    // address, which must be a web address.
    SetBrowserOpener([&tried](const QUrl& url) {
        tried = url;
        return false;
    });
    for (int view : {1, 2}) {
        SCOPED_TRACE(view);
        prompt_.Clear();
        window_->ShowView(view);
        CSkinButton* webSite = view == 1 ? window_->CodesPage()->Button(CCodesPage::kWebSiteButton)
                                         : window_->SavesPage()->Button(CSavesPage::kWebSite);
        webSite->click();
        ASSERT_EQ(prompt_.Count(), 1u);
        EXPECT_EQ(prompt_.Texts()[0], NamedString("WebSiteNoBrowser") + "\n" +
                                          NamedString("OpenByHand") + "\n" +
                                          tried.toString().toStdString());
        EXPECT_TRUE(tried.toString().startsWith("http"));
    }
}

TEST_F(UserFeedbackTest, FlashAndSaveBackupSayWhenTheyAreDoneWithoutABox) {
    test::CartSim sim;
    Start(2);
    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    // The default simulated cartridge yields exactly one save. The notice text names that save and
    // its game, and no message box appears.
    ASSERT_EQ(PcSaveStore().SaveCount(), 1);
    DoneNotice* notice = DoneNotice::Of(window_.get());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const SaveGame& stored = PcSaveStore().games[0];
    EXPECT_EQ(notice->text().toStdString(),
              FormatText(NamedString("SaveBackedUpNotice").c_str(),
                         stored.saves[0].saveName.c_str(), stored.gameName.c_str()));
    EXPECT_FALSE(notice->Problem());
    EXPECT_TRUE(window_->rect().contains(notice->geometry()));
    EXPECT_EQ(prompt_.Count(), 0u);
    EXPECT_FALSE(test::SaveScreenshot(window_.get(), "done_notice").isEmpty());
    // It goes by itself.
    EXPECT_TRUE(
        QTest::qWaitFor([notice] { return !notice->isVisible(); }, DoneNotice::kShownMs * 3));

    FirmwareImage image(kFirmwareImageSize, 0x3C);
    test::WriteFileOrFail(env_.Dir() + "New.kxu", PackFirmwareFile(image));
    // A Yes is queued as the answer to the next prompt before flashing.
    prompt_.Answer(IDYES);
    ASSERT_TRUE(window_->ReadAndFlashFirmware(env_.Dir() + "New.kxu"));
    ASSERT_TRUE(WaitEnabled());
    EXPECT_TRUE(notice->isVisible());
    // The second notice uses the version GetFirmwareVersion reports after the flash.
    EXPECT_EQ(notice->text().toStdString(),
              FormatText(NamedString("FirmwareDoneVersionNotice").c_str(), GetFirmwareVersion()));
}

TEST_F(UserFeedbackTest, AFailedBackupSaysItsFailureAndNothingIsDone) {
    test::EnvGuard noCartridge("KOBALTRIX_CARTRIDGE", "sim:" + env_.Dir() + "no-cartridge");
    Start(2);
    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    // With no cartridge the window shows message 384. The notice is either never created or not
    // visible.
    EXPECT_TRUE(prompt_.SawId(384));
    DoneNotice* notice = DoneNotice::Of(window_.get());
    EXPECT_TRUE(notice == nullptr || !notice->isVisible());
}

// The cartridge ends both without a word of the Parts: the window says what happened in the
// notice place, in the look of a problem, and never that the work was done.
TEST_F(UserFeedbackTest, ABackupWithNoGameInsertedSaysSoAndStoresNothing) {
    test::CartSim sim({"--no-game"});
    Start(2);
    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    EXPECT_EQ(PcSaveStore().SaveCount(), 0);
    EXPECT_EQ(prompt_.Count(), 0u);
    DoneNotice* notice = DoneNotice::Of(window_.get());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // The problem look is asserted, and the text is the no-game string instead of a done message.
    EXPECT_TRUE(notice->Problem());
    EXPECT_EQ(notice->text().toStdString(), NamedString("BackupNoGame"));
}

// The link falls silent half-way through the image: a message says the firmware was not
// completely written and what to do; no notice says the upgrade is done.
TEST_F(UserFeedbackTest, AFlashBrokenOffHalfWaySaysWhatToDo) {
    // The simulated link stops after 100. The single message must equal FlashBrokeOffText for the
    // file and contain the advice and the file name.
    test::CartSim sim({"--stop-after", "100"});
    Start(1);
    const std::string path = env_.Dir() + "Half.kxu";
    test::WriteFileOrFail(path, PackFirmwareFile(FirmwareImage(kFirmwareImageSize, 0x3C)));
    ASSERT_TRUE(window_->ReadAndFlashFirmware(path));
    ASSERT_TRUE(WaitEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return prompt_.Count() == 1; }, kWaitMs));
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{FlashBrokeOffText(path)});
    const std::string words = prompt_.Texts()[0];
    for (const char* part :
         {"not completely written", "Keep it connected", "run the upgrade again", "Half.kxu"}) {
        EXPECT_NE(words.find(part), std::string::npos) << part;
    }
    DoneNotice* notice = DoneNotice::Of(window_.get());
    EXPECT_TRUE(notice == nullptr || !notice->isVisible());
}

TEST_F(UserFeedbackTest, TheWindowsCornersAreSmoothWhenCompositedAndMaskedElsewhere) {
    Start(1);
    // Offscreen nothing composites: today's mask.
    EXPECT_FALSE(window_->TranslucentCorners());
    EXPECT_EQ(window_->mask(), window_->Shape());

    window_->UseTranslucentCorners(true);
    EXPECT_TRUE(window_->mask().isEmpty());
    EXPECT_TRUE(window_->testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = window_->grab().toImage();
    // With translucent corners there is no mask. The corner pixel is fully transparent and the
    // centre fully opaque.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    // Along the arc of the top-left corner some pixels are partly covered: a smooth edge.
    int partial = 0;
    // Walks the diagonal from the top-left corner for 30 pixels. Any alpha strictly between 0 and
    // 255 shows an edge that was smoothed rather than cut.
    for (int i = 0; i < 30; ++i) {
        const int alpha = qAlpha(image.pixel(i, i));
        partial += alpha > 0 && alpha < 255 ? 1 : 0;
    }
    EXPECT_GE(partial, 1);
    test::SaveScreenshot(window_.get(), "main_window_translucent_corners");

    window_->UseTranslucentCorners(false);
    // Turning translucency off brings the mask back to the window's shape.
    EXPECT_EQ(window_->mask(), window_->Shape());
}

using CodesDoneTest = test::CodesViewFixture;

TEST_F(CodesDoneTest, BackupAndRestoreOfCodesSayWhenTheyAreDone) {
    CartState state = test::CartWith({{"Alpha", {"Lives"}}});
    test::CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("Beta", test::MakeCheat("Jump", {"00000004"}));
    Show(kCodesSourceCartridge);  // the list is read
    ClickBox(View().CartridgePage()->Lists().Games(), 0);
    // The backup runs without a worker, so its notice is checked at once. Visibility is judged
    // against the notice's parent, not the whole screen.
    Press(CCodesPage::kTransferButton);  // backup to the PC database, no worker
    DoneNotice* notice = DoneNotice::Of(&View());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(notice->parentWidget()));
    EXPECT_EQ(notice->text().toStdString(),
              FormatText(NamedString("CodesBackedUpNotice").c_str(), 1u));

    // The notice is hidden first, so its showing again below can only come from the restore.
    notice->hide();
    Show(kCodesSourcePcDatabase);
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 0);  // Beta/Jump
    Press(CCodesPage::kTransferButton);                      // restore: the list is written
    // The restore writes through a worker, so the notice is checked only after the worker ends.
    ASSERT_TRUE(WaitForWorker());
    EXPECT_TRUE(notice->isVisibleTo(notice->parentWidget()));
    // The counts the write sent, as the statistics show them.
    ASSERT_GE(CartridgeCheatCount.load(), 1u);
    EXPECT_EQ(notice->text().toStdString(),
              FormatText(NamedString("CodesWrittenNotice").c_str(), CartridgeGameCount.load(),
                         CartridgeCheatCount.load()));
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(CodesDoneTest, ARestoreAnsweredByAnErrorSaysNoDone) {
    PcCodeDatabase.AddCheat("Beta", test::MakeCheat("Jump", {"00000004"}));
    {
        // The simulated cartridge lives only inside this block. It is gone when the restore tries
        // to write.
        CartState state = test::CartWith({{"Alpha", {"Lives"}}});
        test::CartSim sim({}, &state);
        Show(kCodesSourceCartridge);
    }
    // The cartridge has gone before the write.
    Show(kCodesSourcePcDatabase);
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 0);
    Press(CCodesPage::kTransferButton);
    ASSERT_TRUE(WaitForWorker());
    // The write fails with message 384, and no done notice is visible.
    EXPECT_TRUE(prompt_.SawId(384));
    DoneNotice* notice = DoneNotice::Of(&View());
    EXPECT_TRUE(notice == nullptr || !notice->isVisibleTo(notice->parentWidget()));
}

}  // namespace
}  // namespace kx

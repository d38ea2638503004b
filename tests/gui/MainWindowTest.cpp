// The main window driven in-process: views and sources, opened and dropped files, the meter, the
// activity bars, the statistics, the online results, firmware and the upgrade check against the
// virtual cartridge and a local HTTP server, help, and pictures of every view and source.

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <mutex>
#include <thread>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "link/CartState.h"
#include "link/CodeListTransfer.h"
#include "link/FirmwareFile.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/gui/CSavesPage.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowScript.h"
#include "tests/support/CartSim.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSigner.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/QtMessageTarget.h"

namespace kx {
namespace {

using test::ScriptedPrompt;
using test::TempDir;

// Longer than the worker test's limit, since cartridge, network and flash jobs run behind these
// waits.
constexpr int kWaitMs = 60000;

// Creates the parent folder (everything before the last '/') and writes a file with one game
// holding one cheat of two codes. It returns the path so the call can sit inside an expression; a
// failed save is recorded by `EXPECT_TRUE` but the test goes on.
std::string MakeCodeFile(const std::string& path, const std::string& game,
                         const std::string& cheatName) {
    MakeDirectories(path.substr(0, path.rfind('/')));
    CodeLibrary library;
    Cheat cheat;
    cheat.name = cheatName;
    cheat.codes = {"0123abcd", "4567ef01"};
    library.AddCheat(game, cheat);
    EXPECT_TRUE(library.SaveCodeFile(path));
    return path;
}

// Builds a backup-version record filled with 0x5A bytes. `dataLength` and `checksum` are both
// computed from that data, so the fields agree with the bytes written.
std::string MakeSaveFile(const std::string& path, const std::string& game,
                         const std::string& saveName) {
    MakeDirectories(path.substr(0, path.rfind('/')));
    SaveRecord record;
    record.magic = kSaveMagic;
    record.version = kSaveVersionBackup;
    record.gameName = game;
    record.saveName = saveName;
    record.notes = "Before the last boss";
    record.data.assign(20 + 512, 0x5A);
    record.dataLength = static_cast<uint32_t>(record.data.size());
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    test::WriteFileOrFail(path, SerializeSaveFile(record));
    return path;
}

// Byte i is (i*7 + seed) truncated to 8 bits; seed 3 gives 3, 10, 17, and so on. Different seeds
// give different images, so a test can tell which one reached the cartridge.
FirmwareImage MakeImage(uint8_t seed) {
    FirmwareImage image(kFirmwareImageSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return image;
}

// Each test gets its own program folder and starts from empty PC databases, reset cartridge
// counters and cleared closing and search flags. The window is built only after all of these are
// set.
class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest()
        : savedDirectory_(ProgramDirectory),
          cartridge_("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        // These are the values the statistics test reads as "N/A" on a fresh window.
        CartridgeCodeSpaceUsage = -1;
        CartridgeCheatCount = 0;
        CartridgeGameCount = 0;
        AppClosing = 0;
        SearchRunning = 0;
        window_ = std::make_unique<CMainWindow>();
        // Read at each call, so a test can change `connected_` while the window runs, as the meter
        // test does.
        window_->SetConnectivityCheck([this] { return connected_; });
    }
    ~MainWindowTest() override {
        // The window is destroyed first, while the test's folder and globals are still in place;
        // the globals are restored only after that.
        window_.reset();
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        SearchRunning = 0;
    }

    // The start page is set before `show()`, the point at which the starting view is applied in
    // the tests below. `Initialised` is asserted so later steps act on a fully built window.
    void Show(int startPage = 1) {
        window_->SetStartPage(startPage);
        window_->show();
        ASSERT_TRUE(window_->Initialised());
    }

    // A disabled window marks a running operation. Returns false after `kWaitMs`, and callers
    // `ASSERT` on it.
    bool WaitEnabled() {
        return QTest::qWaitFor([this] { return window_->isEnabled(); }, kWaitMs);
    }

    ScriptedPrompt prompt_;
    TempDir dir_;
    std::string savedDirectory_;
    test::EnvGuard cartridge_;  // no cartridge unless a test starts the virtual one
    bool connected_ = false;
    std::unique_ptr<CMainWindow> window_;
};

// A highlight of 2 marks the current choice and 1 every other. The cartridge tooltip switches
// between ids 366 and 365 with the view, and the window keeps 760×550.
TEST_F(MainWindowTest, StartsOnTheStoredPageAndSwitchesViewsWithTheirBitmapsAndHighlights) {
    Show(2);
    EXPECT_EQ(window_->CurrentView(), 2);
    EXPECT_TRUE(window_->SavesPage()->isVisible());
    EXPECT_FALSE(window_->CodesPage()->isVisible());
    EXPECT_EQ(window_->Highlighted(CMainWindow::kSaves), 2);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kCodes), 1);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kPcDatabase), 2);
    EXPECT_EQ(window_->Button(CMainWindow::kCartridge)->toolTip().toStdString(), TooltipText(366));

    QTest::mouseClick(window_->Button(CMainWindow::kCodes), Qt::LeftButton);
    EXPECT_EQ(window_->CurrentView(), 1);
    EXPECT_TRUE(window_->CodesPage()->isVisible());
    EXPECT_FALSE(window_->SavesPage()->isVisible());
    EXPECT_EQ(window_->Highlighted(CMainWindow::kCodes), 2);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kSaves), 1);
    EXPECT_EQ(window_->Button(CMainWindow::kCartridge)->toolTip().toStdString(), TooltipText(365));
    EXPECT_EQ(window_->width(), 760);
    EXPECT_EQ(window_->height(), 550);

    for (int id : {CMainWindow::kCartridge, CMainWindow::kOnline, CMainWindow::kPcDatabase}) {
        QTest::mouseClick(window_->Button(id), Qt::LeftButton);
        ASSERT_TRUE(WaitEnabled());  // the cartridge source reads the cartridge's list
        // The source index is the button's offset from `kCartridge`: cartridge, PC database and
        // online give 0, 1 and 2. The name table of the pictures test uses the same order.
        EXPECT_EQ(window_->CodesPage()->CodesSource(), id - CMainWindow::kCartridge);
        for (int other :
             {CMainWindow::kCartridge, CMainWindow::kPcDatabase, CMainWindow::kOnline}) {
            EXPECT_EQ(window_->Highlighted(other), other == id ? 2 : 1);
        }
    }
    // A stored page that is neither 1 nor 2 opens the codes view.
    CMainWindow other;
    other.SetStartPage(7);
    other.show();
    EXPECT_EQ(other.CurrentView(), 1);
}

// The fixture's cartridge path does not exist, so the backup fails. Even so, the view must end on
// the PC source, the worker must be finished, prompt 384 must have been shown and nothing stored.
TEST_F(MainWindowTest, CartridgeButtonOfTheSavesViewBacksUpAndEndsOnThePcSourceEvenWhenItFails) {
    Show(2);
    window_->Command(CMainWindow::kOnline);
    ASSERT_EQ(window_->SavesPage()->SavesSource(), 2);
    window_->Command(CMainWindow::kCartridge);
    EXPECT_EQ(window_->SavesPage()->SavesSource(), 1);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kPcDatabase), 2);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kCartridge), 1);
    ASSERT_TRUE(WaitEnabled());
    EXPECT_FALSE(window_->SavesPage()->WorkerRunning());
    EXPECT_TRUE(prompt_.SawId(384));
    EXPECT_EQ(PcSaveStore().SaveCount(), 0);
}

// With the virtual cartridge the backup stores one save. In the saves view the PC count carries
// two trailing spaces ("1  "). It is waited for, since the statistics change after the backup
// completes.
TEST_F(MainWindowTest, CartridgeButtonOfTheSavesViewStoresTheInsertedGamesSave) {
    test::CartSim sim;
    Show(2);
    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    EXPECT_EQ(PcSaveStore().SaveCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->Statistics().pc[0] == "1  "; }, kWaitMs));
    EXPECT_EQ(window_->SavesPage()->SavesSource(), 1);
}

// The endings are given in upper and mixed case (`.QBC`, `.QbS`). The code file is merged into the
// PC database and written to its path, and the save file switches to the saves view. An unknown
// ending changes nothing and asks nothing.
TEST_F(MainWindowTest, OpenedFilesGoByTheirEndingIgnoringCase) {
    Show(1);
    const std::string codes = MakeCodeFile(dir_.File("In/CODES.QBC"), "Golden Sun", "Coins");
    window_->HandleOpenedFile(codes);
    EXPECT_EQ(window_->CurrentView(), 1);
    EXPECT_EQ(window_->CodesPage()->CodesSource(), 1);
    ASSERT_EQ(PcCodeDatabase.Games().size(), 1u);
    EXPECT_TRUE(FileExists(PcCodeDatabasePath()));

    const std::string save = MakeSaveFile(dir_.File("In/Zelda.QbS"), "Zelda", "Dungeon 4");
    window_->HandleOpenedFile(save);
    EXPECT_EQ(window_->CurrentView(), 2);
    EXPECT_EQ(window_->SavesPage()->SavesSource(), 1);
    EXPECT_EQ(window_->Highlighted(CMainWindow::kPcDatabase), 2);
    EXPECT_EQ(PcSaveStore().SaveCount(), 1);

    test::WriteFileOrFail(dir_.File("In/readme.txt"), "hello");
    window_->HandleOpenedFile(dir_.File("In/readme.txt"));
    EXPECT_EQ(window_->CurrentView(), 2);
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Files are handled in drop order: the save file, then the code file, then the firmware file of
// the wrong length. The view therefore ends on codes, and no flash starts and no prompt appears.
TEST_F(MainWindowTest, ADropOfThreeFilesIsHandledInOrderAndEndsOnTheLastCodeOrSaveView) {
    Show(1);
    const std::string save = MakeSaveFile(dir_.File("Drop/Metroid.qbs"), "Metroid", "Sector 3");
    const std::string codes = MakeCodeFile(dir_.File("Drop/More.qbc"), "Metroid", "Missiles");
    // A firmware file of the wrong length is ignored without a word.
    test::WriteFileOrFail(dir_.File("Drop/Upgrade.KXU"), std::string(131081, 'x'));

    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(save)),
                   QUrl::fromLocalFile(QString::fromStdString(codes)),
                   QUrl::fromLocalFile(QString::fromStdString(dir_.File("Drop/Upgrade.KXU")))});
    QDropEvent drop(QPointF(380, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's event handler, as the platform's drop would arrive.
    static_cast<QObject*>(window_.get())->event(&drop);
    delete mime;

    EXPECT_EQ(PcSaveStore().SaveCount(), 1);
    EXPECT_EQ(PcCodeDatabase.Games().size(), 1u);
    EXPECT_EQ(window_->CurrentView(), 1);  // the code file came after the save file
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_FALSE(window_->FlashRunning());
    EXPECT_EQ(prompt_.Count(), 0u);
}

// A disabled window stands for a running operation. The handed-over file is held back: nothing is
// imported within 400 ms, and it is imported once the window is enabled again.
TEST_F(MainWindowTest, AHandedOverFileWaitsWhileACartridgeOperationRuns) {
    Show(1);
    const std::string codes = MakeCodeFile(dir_.File("In/Handed.qbc"), "Kirby", "Max Lives");
    window_->setEnabled(false);  // as while a worker runs
    window_->HandleInstanceRequest(InstanceRequest{kInstanceOpenFile, codes});
    QTest::qWait(400);
    EXPECT_TRUE(PcCodeDatabase.Games().empty());
    window_->setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return PcCodeDatabase.Games().size() == 1; }, kWaitMs));
    EXPECT_EQ(PcCodeDatabase.Games()[0].name, "Kirby");
}

// Press at (12,60) and move to (52,90): the window must move by (52-12, 90-60) = (40,30). A press
// at (100,515), inside the content rectangle, must leave the position unchanged.
TEST_F(MainWindowTest, DraggingOutsideTheContentMovesTheWindowAndInsideDoesNot) {
    Show(1);
    const QPoint start = window_->pos();
    QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 60));
    // The global position is mapped before the window moves, as a real move event would carry it.
    QMouseEvent move(QEvent::MouseMove, QPointF(52, 90), window_->mapToGlobal(QPointF(52, 90)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &move);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(52, 90));
    EXPECT_EQ(window_->pos(), start + QPoint(40, 30));

    // The statistics panel lies inside the content rectangle: no drag starts there.
    const QPoint moved = window_->pos();
    QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 515));
    QMouseEvent inside(QEvent::MouseMove, QPointF(150, 520),
                       window_->mapToGlobal(QPointF(150, 520)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &inside);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 520));
    EXPECT_EQ(window_->pos(), moved);
}

// Without a connection the meter falls to 0. Calling `Tick101` directly counts the fall in ticks
// rather than waiting for the timer, and with a connection the meter climbs back to 7.
TEST_F(MainWindowTest, MeterFallsToEmptyWithoutAConnectionAndClimbsWithOne) {
    Show(1);
    window_->SetMeterLevel(7);
    connected_ = false;
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->MeterLevel() == 0; }, kWaitMs));
    // Seven ticks of the 50 ms timer are enough.
    window_->SetMeterLevel(7);
    for (int tick = 0; tick < 7; ++tick) {
        window_->Tick101();
    }
    EXPECT_EQ(window_->MeterLevel(), 0);
    connected_ = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->MeterLevel() == 7; }, kWaitMs));
}

// The cartridge columns read "N/A" until its counters are set and `Tick113` redraws them. In the
// saves view the cartridge column is not drawn and the PC count gains two trailing spaces ("0"
// becomes "0  ").
TEST_F(MainWindowTest, StatisticsReadNotAvailableBeforeAnyTransfer) {
    Show(1);
    for (const std::string& text : window_->Statistics().cartridge) {
        EXPECT_EQ(text, "N/A");
    }
    EXPECT_EQ(window_->Statistics().pc[0], "0");
    CartridgeCheatCount = 5;
    CartridgeGameCount = 2;
    CartridgeCodeSpaceUsage = 12697;
    window_->Tick113();
    EXPECT_EQ(window_->Statistics().cartridge[0], "5");
    EXPECT_EQ(window_->Statistics().cartridge[1], "2");
    EXPECT_EQ(window_->Statistics().cartridge[2], "10.00");
    window_->ShowView(2);
    EXPECT_FALSE(window_->Statistics().cartridgeDrawn);
    EXPECT_EQ(window_->Statistics().pc[0], "0  ");
}

// While a search runs, each `Tick113` adds one to the activity count. A partial result rebuilds
// the online list only if the last rebuild was at least 200 ms ago. A finished search always
// rebuilds, clears the activity and `SearchRunning`, and after that partial results are ignored.
TEST_F(MainWindowTest, OnlineResultsAreRebuiltAtMostEveryTwoHundredMillisecondsWhileSearching) {
    Show(1);
    window_->Command(CMainWindow::kOnline);
    // The request outlives the test, so its results are emptied under its lock at the end.
    SearchRequest& request = TheSearchRequest();
    {
        std::lock_guard<std::mutex> hold(request.resultsLock);
        // As the search adds a result: the store and the list of where it went.
        request.codesResults.Clear();
        ++request.codesGeneration;
        request.codesResults.AddCheat("Advance Wars", Cheat{"Max Funds", 0, 0, {"11112222"}, ""});
        request.codesAddedTo = {0};
    }
    SearchRunning = 1;
    window_->Tick113();
    EXPECT_EQ(window_->ActivityCount(), 1);
    window_->Tick113();
    EXPECT_EQ(window_->ActivityCount(), 2);

    // Posts and then flushes the posted events, so each message is handled before the next
    // assertion.
    auto post = [this](uint32_t id) {
        window_->Target()->Post(WindowMessage{id, 0, kSearchCodes, {}});
        QCoreApplication::sendPostedEvents(window_.get());
    };
    post(WM_ONLINE_SEARCH_PARTIAL);
    EXPECT_EQ(window_->OnlineRebuilds(), 1);
    EXPECT_EQ(window_->CodesPage()->OnlineResults().Games().size(), 1u);
    post(WM_ONLINE_SEARCH_PARTIAL);  // too soon after the last one
    EXPECT_EQ(window_->OnlineRebuilds(), 1);
    post(WM_ONLINE_SEARCH_DONE);
    EXPECT_EQ(window_->OnlineRebuilds(), 2);
    EXPECT_EQ(window_->ActivityCount(), 0);
    EXPECT_EQ(SearchRunning.load(), 0);
    post(WM_ONLINE_SEARCH_PARTIAL);  // no search runs any more
    EXPECT_EQ(window_->OnlineRebuilds(), 2);

    {
        std::lock_guard<std::mutex> hold(request.resultsLock);
        request.savesResults.Clear();
        SaveEntry save;
        save.saveName = "All stars";
        save.path = "http://127.0.0.1:1/saves/kirby.qbs";
        request.savesResults.AddEntry("Kirby", save);
        ++request.savesGeneration;
        request.savesAddedTo = {0};
    }
    // A finished saves search fills the saves page's online store from `savesResults`.
    window_->Target()->Post(WindowMessage{WM_ONLINE_SEARCH_DONE, 0, kSearchSaves, {}});
    QCoreApplication::sendPostedEvents(window_.get());
    EXPECT_EQ(window_->SavesPage()->OnlineStore().SaveCount(), 1);
    std::lock_guard<std::mutex> hold(request.resultsLock);
    request.codesResults.Clear();
    request.savesResults.Clear();
    request.codesAddedTo.clear();
    request.savesAddedTo.clear();
}

// The opened file starts the flash at once: the window is disabled and a progress dialog exists.
// When the window is enabled again the dialog is gone, prompt 374 (answered yes) has been seen and
// the cartridge holds the image.
TEST_F(MainWindowTest, DroppedFirmwareIsFlashedIntoTheCartridge) {
    test::CartSim sim;
    Show(1);
    const FirmwareImage image = MakeImage(3);
    test::WriteFileOrFail(dir_.File("New.kxu"), PackFirmwareFile(image));
    prompt_.Answer(IDYES);
    window_->HandleOpenedFile(dir_.File("New.kxu"));
    EXPECT_TRUE(window_->FlashRunning());
    EXPECT_FALSE(window_->isEnabled());
    ASSERT_NE(window_->Progress(), nullptr);
    ASSERT_TRUE(WaitEnabled());
    EXPECT_EQ(window_->Progress(), nullptr);
    EXPECT_TRUE(prompt_.SawId(374));
    sim.Stop();
    EXPECT_EQ(sim.State().firmware, std::string(image.begin(), image.end()));
}

// One bit flipped at byte 100 of the packed file. No virtual cartridge is started, so the file's
// own check must refuse it: the call returns false, prompt 378 is shown and the window stays
// enabled.
TEST_F(MainWindowTest, FirmwareRejectedByItsCheckLeavesTheWindowEnabled) {
    Show(1);
    FirmwareImage image = MakeImage(9);
    std::string bytes = PackFirmwareFile(image);
    bytes[100] = static_cast<char>(bytes[100] ^ 0x01);
    test::WriteFileOrFail(dir_.File("Bad.kxu"), bytes);
    EXPECT_FALSE(window_->ReadAndFlashFirmware(dir_.File("Bad.kxu")));
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_TRUE(prompt_.SawId(378));
}

// No save answer is queued, so the script answers as if cancelled. The one recorded request shows
// the dialog's start path, extension, pipe-separated filter and overwrite question, and no file
// was fetched.
TEST_F(MainWindowTest, CancellingTheFirmwareSaveDialogLeavesTheWindowEnabledAndNothingFetched) {
    test::MainWindowScript script;
    Show(1);
    window_->DownloadAndFlashFirmware();
    EXPECT_TRUE(window_->isEnabled());
    ASSERT_EQ(script.SaveRequests().size(), 1u);
    const FileDialogRequest request = script.SaveRequests()[0];
    EXPECT_EQ(request.initialPath, ProgramDirectory + "KobaltrixROM.kxu");
    EXPECT_EQ(request.defaultExtension, "kxu");
    EXPECT_EQ(request.filter,
              "Kobaltrix for GBA Firmware (*.kxu)|*.kxu|Quarnibus 2 Codes (*.kxu)|*.kxu||");
    EXPECT_TRUE(request.promptOverwrite);
    EXPECT_FALSE(FileExists(ProgramDirectory + "KobaltrixROM.kxu"));
}

// The local server serves a version file naming the firmware's version and location, plus the
// firmware signed with that same version. The queued answers accept the upgrade, give the save
// path and confirm the flash. The click disables the window and shows the busy dialog at once. The
// test waits until the check, the flash and the busy dialog are all over.
TEST_F(MainWindowTest, UpgradeCheckOffersFirmwareThenDownloadsAndFlashesIt) {
    test::CartSim sim;
    TempDir www;
    test::HttpTestServer server(www.Path());
    ASSERT_TRUE(server.Started());
    test::EnvGuard versionServer("KOBALTRIX_VERSION_SERVER", server.HostPort());
    test::EnvGuard online("KOBALTRIX_ONLINE", "1");
    const FirmwareImage image = MakeImage(42);
    test::TestSigner maker;
    maker.PutSigned(server, "/fw/KobaltrixROM.kxu", PackFirmwareFile(image), 0x00020000);
    server.Put("/KobaltrixGBA.txt",
               "[CURRENT_FIRMWARE_VERSION]\n0x00020000\n"
               "[CURRENT_FIRMWARE_LOCATION]\n" +
                   server.Url("/fw/KobaltrixROM.kxu") + "\n[CURRENT_APP_VERSION]\n0x101\n");
    // Cleared before and after, so no test uses version info loaded by another.
    TheVersionInfo().loaded = 0;

    test::MainWindowScript script;
    script.AnswerUpgrade(true);
    script.AnswerSaveFile(dir_.File("Fetched.kxu"));
    prompt_.Answer(IDYES);
    // Set before `Show`, so the check starts without delay once the window is up.
    window_->SetUpdateCheckDelay(0);
    Show(1);
    QTest::mouseClick(window_->Button(CMainWindow::kUpgrade), Qt::LeftButton);
    EXPECT_FALSE(window_->isEnabled());
    EXPECT_NE(window_->Busy(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_->isEnabled() && !window_->UpgradeCheckRunning() &&
                   !window_->FlashRunning() && window_->Busy() == nullptr;
        },
        kWaitMs));
    ASSERT_EQ(script.UpgradeQuestions().size(), 1u);
    EXPECT_EQ(script.UpgradeQuestions()[0].dialogId, 400);
    EXPECT_EQ(test::ReadFileOrEmpty(dir_.File("Fetched.kxu")), PackFirmwareFile(image));
    EXPECT_TRUE(prompt_.SawId(374));
    sim.Stop();
    EXPECT_EQ(sim.State().firmware, std::string(image.begin(), image.end()));
    TheVersionInfo().loaded = 0;
}

// The same offer, but the firmware is put on the server without a signature and the cartridge
// holds an older version. It is fetched once and refused with the "FirmwareNotSigned" text.
// Nothing is saved at the chosen path, the final flash question is never asked, and the cartridge
// keeps its version and bytes.
TEST_F(MainWindowTest, UnsignedFirmwareOfferedOnlineIsNeverFlashed) {
    CartState cart = DefaultCartState();
    cart.firmwareVersion = 0x00010000;
    test::CartSim sim({}, &cart);
    TempDir www;
    test::HttpTestServer server(www.Path());
    ASSERT_TRUE(server.Started());
    test::EnvGuard versionServer("KOBALTRIX_VERSION_SERVER", server.HostPort());
    test::EnvGuard online("KOBALTRIX_ONLINE", "1");
    server.Put("/fw/KobaltrixROM.kxu", PackFirmwareFile(MakeImage(7)));
    server.Put("/KobaltrixGBA.txt",
               "[CURRENT_FIRMWARE_VERSION]\n0x00020000\n"
               "[CURRENT_FIRMWARE_LOCATION]\n" +
                   server.Url("/fw/KobaltrixROM.kxu") + "\n[CURRENT_APP_VERSION]\n0x101\n");
    TheVersionInfo().loaded = 0;

    test::MainWindowScript script;
    script.AnswerUpgrade(true);
    script.AnswerSaveFile(dir_.File("Fetched.kxu"));
    window_->SetUpdateCheckDelay(0);
    Show(1);
    QTest::mouseClick(window_->Button(CMainWindow::kUpgrade), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_->isEnabled() && !window_->UpgradeCheckRunning() &&
                   !window_->FlashRunning() && window_->Busy() == nullptr;
        },
        kWaitMs));
    EXPECT_EQ(server.RequestCount("/fw/KobaltrixROM.kxu"), 1u);
    EXPECT_TRUE(prompt_.Saw(NamedString("FirmwareNotSigned")));
    EXPECT_FALSE(prompt_.SawId(374));  // the flash never asked its final question
    EXPECT_FALSE(FileExists(dir_.File("Fetched.kxu")));
    sim.Stop();
    EXPECT_EQ(sim.State().firmwareVersion, 0x00010000u);
    EXPECT_EQ(sim.State().firmware, cart.firmware);
    TheVersionInfo().loaded = 0;
}

// The setup is a shell script signed with `ProgramVersion + 1`; when run, it writes a marker file.
// The three `VersionInfo` fields changed here are saved first and restored at the end.
TEST_F(MainWindowTest, ProgramUpgradeDownloadsAndStartsTheSetupAndTheWindowEndsWithOne) {
    TempDir www;
    test::HttpTestServer server(www.Path());
    ASSERT_TRUE(server.Started());
    test::EnvGuard online("KOBALTRIX_ONLINE", "1");
    TempDir marks;
    test::TestSigner maker;
    maker.PutSigned(server, "/setup/KobaltrixSetup.sh",
                    "#!/bin/sh\necho started > '" + marks.File("ran") + "'\n", ProgramVersion + 1);
    VersionInfo& info = TheVersionInfo();
    const std::string savedLocation = info.programLocation;
    const std::string savedName = info.setupFileName;
    const uint32_t savedVersion = info.currentProgramVersion;
    info.programLocation = server.Url("/setup/KobaltrixSetup.sh");
    info.setupFileName = "KobaltrixSetup.sh";
    info.currentProgramVersion = ProgramVersion + 1;
    Show(1);

    // Told that this version is too old, the user declines: nothing is fetched.
    prompt_.Answer(IDNO);
    // Flushed at once, so the declined question (id 270) has been answered before the server's
    // request count is checked.
    window_->Target()->Post(WindowMessage{WM_PROGRAM_TOO_OLD, 0, 0, {}});
    QCoreApplication::sendPostedEvents(window_.get());
    EXPECT_TRUE(prompt_.SawId(270));
    EXPECT_EQ(server.RequestCount("/setup/KobaltrixSetup.sh"), 0u);
    EXPECT_TRUE(window_->isVisible());

    // The accepted upgrade fetches the signed setup into a private folder (never the program
    // folder), starts it and ends.
    window_->Target()->Post(WindowMessage{WM_START_SETUP_DOWNLOAD, 0, 0, {}});
    QCoreApplication::sendPostedEvents(window_.get());
    EXPECT_TRUE(window_->SetupStarted());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), 1);
    EXPECT_FALSE(FileExists(ProgramDirectory + "KobaltrixSetup.sh"));
    // The script runs apart from the test, so its marker is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileExists(marks.File("ran")); }, kWaitMs));
    info.programLocation = savedLocation;
    info.setupFileName = savedName;
    info.currentProgramVersion = savedVersion;
}

// A version file that names the user's code database as the setup's file and offers a setup the
// maker did not sign: 342, the program goes on, the database keeps its bytes.
TEST_F(MainWindowTest, AnUnsignedSetupNamedLikeTheCodeDatabaseIsRefused) {
    TempDir www;
    test::HttpTestServer server(www.Path());
    ASSERT_TRUE(server.Started());
    test::EnvGuard online("KOBALTRIX_ONLINE", "1");
    TempDir marks;
    test::TestSigner maker;  // trusted, but this setup carries no signature
    server.Put("/setup/PCDatabase.qbc", "#!/bin/sh\necho started > '" + marks.File("ran") + "'\n");
    // The database's bytes are read before the download, so the check below shows the refused
    // setup left it untouched.
    const std::string database = ProgramDirectory + "PCDatabase.qbc";
    const std::string before = test::ReadFileOrEmpty(database);
    VersionInfo& info = TheVersionInfo();
    const std::string savedLocation = info.programLocation;
    const std::string savedName = info.setupFileName;
    const uint32_t savedVersion = info.currentProgramVersion;
    info.programLocation = server.Url("/setup/PCDatabase.qbc");
    info.setupFileName = "PCDatabase.qbc";
    info.currentProgramVersion = ProgramVersion + 1;
    Show(1);
    window_->Target()->Post(WindowMessage{WM_START_SETUP_DOWNLOAD, 0, 0, {}});
    QCoreApplication::sendPostedEvents(window_.get());
    EXPECT_EQ(server.RequestCount("/setup/PCDatabase.qbc"), 1u);
    EXPECT_TRUE(prompt_.SawId(342));
    EXPECT_FALSE(window_->SetupStarted());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(test::ReadFileOrEmpty(database), before);
    // Gives a started script time to write its marker, so the marker's absence shows nothing ran.
    QTest::qWait(200);
    EXPECT_FALSE(FileExists(marks.File("ran")));
    info.programLocation = savedLocation;
    info.setupFileName = savedName;
    info.currentProgramVersion = savedVersion;
}

TEST_F(MainWindowTest, HelpOpensTheShippedIndexPage) {
    QUrl opened;
    // Replaces opening the URL, so the test sees the URL and nothing outside the test is opened.
    window_->SetUrlOpener([&](const QUrl& url) {
        opened = url;
        return true;
    });
    Show(1);
    QTest::mouseClick(window_->Button(CMainWindow::kHelp), Qt::LeftButton);
    ASSERT_TRUE(opened.isLocalFile());
    EXPECT_TRUE(opened.toLocalFile().endsWith("help/index.html"));
    const std::string page = test::ReadFileOrEmpty(opened.toLocalFile().toStdString());
    // The shipped page is read from disk and must mention "udev".
    EXPECT_NE(page.find("udev"), std::string::npos);
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Escape leaves the window shown, while the close button hides it with result 1.
TEST_F(MainWindowTest, EscapeDoesNotCloseAndTheCloseButtonEndsWithOne) {
    Show(1);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(window_->isVisible());
    QTest::mouseClick(window_->Button(CMainWindow::kClose), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), 1);
}

// Fills every source with content: a cartridge game with two cheats, two PC games, and two save
// files loaded into the PC store. The meter is set to 5. Pictures are named after view and source,
// such as `main_window_saves_pc`, and each saved picture's path must be non-empty.
TEST_F(MainWindowTest, PicturesOfBothViewsAndEverySource) {
    CartState cart = DefaultCartState();
    cart.games.push_back(CartGame{
        "Golden Sun",
        {CartCheat{1, "Max Coins", {0x0a1b2c3d}}, CartCheat{1, "Walk Through Walls", {0x1234}}}});
    test::CartSim sim({}, &cart);
    PcCodeDatabase.AddCheat("Golden Sun", Cheat{"Max Coins", 0, 0, {"0a1b2c3d"}, ""});
    PcCodeDatabase.AddCheat("Metroid Fusion", Cheat{"Infinite Missiles", 0, 0, {"12345678"}, ""});
    MakeSaveFile(SavedGamesDirectory() + "Zelda.qbs", "Zelda Minish Cap", "Dungeon 4");
    MakeSaveFile(SavedGamesDirectory() + "Kirby.qbs", "Kirby", "All stars");
    PcSaveStore().LoadDirectory(PcSaveStorePattern());
    Show(1);
    window_->SetMeterLevel(5);
    const char* names[] = {"cartridge", "pc", "online"};
    for (int view = 1; view <= 2; ++view) {
        window_->ShowView(view);
        for (int source = 0; source < 3; ++source) {
            if (view == 2 && source == 0) {
                continue;  // that button starts a backup; the saves view has no such source
            }
            window_->Command(CMainWindow::kCartridge + source);
            ASSERT_TRUE(WaitEnabled());
            const QString name =
                QString("main_window_%1_%2").arg(view == 1 ? "codes" : "saves").arg(names[source]);
            EXPECT_FALSE(test::SaveScreenshot(window_.get(), name).isEmpty());
        }
    }
}

}  // namespace
}  // namespace kx

// What a user meets in the first minutes that the page tests, each from its own empty state,
// did not see: the lists after start-up, the cartridge's list when coming back to the codes view,
// where progress windows and questions appear and which is on top, and downloads that fail.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodesListPair.h"
#include "online/gui/DownloadDialog.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesPCDatabase.h"
#include "saves/gui/CSavesPage.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/BusyWindow.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/SkinMessageBox.h"

namespace kx {
namespace {

constexpr int kWaitMs = 60000;

class MainWindowUseTest : public ::testing::Test {
  protected:
    MainWindowUseTest()
        : savedDirectory_(ProgramDirectory),
          cartridge_("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }
    ~MainWindowUseTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }

    // The stores as the program loads them at start: after the window was built.
    void LoadStores() {
        Cheat cheat;
        cheat.name = "Max Seeds";
        cheat.codes = {"8000d000", "000003e7"};
        PcCodeDatabase.AddCheat("Meadow Farm", cheat);
        SaveRecord record;
        record.magic = kSaveMagic;
        record.version = kSaveVersionBackup;
        record.gameName = "Dungeon Quest";
        record.saveName = "Final dungeon";
        record.data.assign(20 + 64, 0x11);
        record.dataLength = static_cast<uint32_t>(record.data.size());
        record.checksum = SaveChecksum(record.data.data(), record.data.size());
        test::WriteFileOrFail(SavedGamesDirectory() + "dq.qbs", SerializeSaveFile(record));
        PcSaveStore().LoadDirectory(PcSaveStorePattern());
        PcSaveStore().SortStore();
    }

    bool WaitEnabled(CMainWindow& window) {
        return QTest::qWaitFor([&] { return window.isEnabled(); }, kWaitMs);
    }

    test::ScriptedPrompt prompt_;
    test::TempDir dir_;
    std::string savedDirectory_;
    test::EnvGuard cartridge_;
};

TEST_F(MainWindowUseTest, ListsShowWhatWasLoadedAfterTheWindowWasBuiltWhicheverViewComesFirst) {
    for (int startPage : {1, 2}) {
        SCOPED_TRACE(startPage);
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        CMainWindow window;  // built first, as the program does
        window.SetStartPage(startPage);
        LoadStores();
        window.show();
        CCheckedList* codeGames = window.CodesPage()->PcDatabasePage()->Lists().Games();
        ASSERT_EQ(codeGames->GetCount(), 1);
        EXPECT_EQ(codeGames->GetText(0), "Meadow Farm");
        CCheckedList* saveGames = window.SavesPage()->PcDatabasePage()->GamesList();
        ASSERT_EQ(saveGames->GetCount(), 1);
        EXPECT_EQ(saveGames->GetText(0), "Dungeon Quest");
    }
}

TEST_F(MainWindowUseTest, ComingBackToTheCodesViewOnTheCartridgeSourceReadsTheCartridgeAgain) {
    test::CartSim sim;
    test::EnvGuard cartridge("KOBALTRIX_CARTRIDGE", sim.CartridgeSetting());
    CMainWindow window;
    window.show();
    window.Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled(window));
    CPropPageCodesKobaltrix* cartridgePage = window.CodesPage()->CartridgePage();
    ASSERT_EQ(cartridgePage->CartListRead(), 1);
    const size_t packets = sim.Trace().size();

    window.Command(CMainWindow::kSaves);
    ASSERT_TRUE(WaitEnabled(window));
    // What was read before is forgotten here, as if another cartridge had been put in.
    cartridgePage->CartList().Clear();
    window.Command(CMainWindow::kCodes);
    EXPECT_TRUE(cartridgePage->WorkerStarted());
    ASSERT_TRUE(WaitEnabled(window));
    EXPECT_GT(sim.Trace().size(), packets);
    EXPECT_EQ(cartridgePage->CartListRead(), 1);
}

TEST_F(MainWindowUseTest, ProgressWindowsAndQuestionsAreCentredAndQuestionsComeOnTop) {
    CMainWindow window;
    window.show();
    window.move(40, 30);
    const QPoint centre = window.geometry().center();

    ProgressDialog progress("Kobaltrix");
    EXPECT_LE((progress.geometry().center() - centre).manhattanLength(), 2);
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    BusyWindow busy;
    EXPECT_LE((busy.geometry().center() - centre).manhattanLength(), 2);

    // A question raised while they are open: on top as they are, centred, and given the focus.
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_LE((box->geometry().center() - centre).manhattanLength(), 2);
        inspected = true;
        static_cast<QDialog*>(box)->done(IDOK);
    });
    EXPECT_EQ(SkinMessageBox::Show("DO NOT PROGRAM if power light is RED", MB_YESNO, nullptr),
              IDOK);
    EXPECT_TRUE(inspected);
}

// A download that fails, however it fails, ends with a message naming the file and the dialog
// closed as cancelled; nothing is left behind.
TEST_F(MainWindowUseTest, AFailedDownloadSaysWhichFileAndEndsTheDialogAsCancelled) {
    test::OnlineTestEnv env;
    test::EnvGuard online("KOBALTRIX_ONLINE", "1");
    ASSERT_TRUE(env.Server().Started());
    env.Server().Put("/files/lost.kxu", std::string(50000, 'x'));
    env.Server().Put("/files/cut.kxu", std::string(50000, 'y'));
    env.Server().SetFault("/files/lost.kxu", test::HttpTestServer::Fault::NotFound);
    env.Server().SetFault("/files/cut.kxu", test::HttpTestServer::Fault::CutOff, 20000);
    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"lost.kxu", env.Server().Url("/files/lost.kxu")},
        {"cut.kxu", env.Server().Url("/files/cut.kxu")},
        {"refused.kxu", "http://127.0.0.1:1/refused.kxu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_.Clear();
        const std::string destination = dir_.File(c.name);
        DownloadDialog dialog({c.url}, {destination}, "");
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(dialog.Run(), DownloadDialog::kCancel);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(prompt_.Count(), 1u);
        EXPECT_NE(prompt_.Texts()[0].find(c.name), std::string::npos) << prompt_.Texts()[0];
        EXPECT_FALSE(FileExists(destination));
        EXPECT_FALSE(FileExists(destination + ".part"));
    }
}

}  // namespace
}  // namespace kx

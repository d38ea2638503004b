// The views as a user drives them through the main window, against the virtual cartridge: read
// the cartridge's codes, back them up, restore from the PC database; back up the inserted game's
// save and restore it.

#include <gtest/gtest.h>

#include <QTest>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "link/CartState.h"
#include "link/CodeListTransfer.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesPCDatabase.h"
#include "saves/gui/CSavesPage.h"
#include "tests/gui/MainWindowScript.h"
#include "tests/support/CartSim.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"

namespace kx {
namespace {

constexpr int kWaitMs = 60000;

// Points the global ProgramDirectory at a temporary folder and restores it afterwards. The PC
// database and save store are emptied at both ends, so no test sees another test's data.
class EndToEndViewsTest : public ::testing::Test {
  protected:
    EndToEndViewsTest() : savedDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        CartridgeCodeSpaceUsage = -1;
    }
    // The window goes first, so whatever it does as it closes still uses the test's folder.
    ~EndToEndViewsTest() override {
        window_.reset();
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }

    // The connectivity check reports no network, so these tests stay offline.
    void Start(int page) {
        window_ = std::make_unique<CMainWindow>();
        window_->SetConnectivityCheck([] { return false; });
        window_->SetStartPage(page);
        window_->show();
    }
    bool WaitEnabled() {
        return QTest::qWaitFor([this] { return window_->isEnabled(); }, kWaitMs);
    }

    test::ScriptedPrompt prompt_;
    test::MainWindowScript script_;
    test::TempDir dir_;
    std::string savedDirectory_;
    std::unique_ptr<CMainWindow> window_;
};

TEST_F(EndToEndViewsTest, CartridgeCodesAreReadBackedUpAndRestoredFromThePcDatabase) {
    CartState cart = DefaultCartState();
    cart.games.push_back(CartGame{
        "Golden Sun",
        {CartCheat{1, "Max Coins", {0x0a1b2c3d}}, CartCheat{1, "Max Level", {0x00000063}}}});
    test::CartSim sim({}, &cart);
    Start(1);

    // Reading the cartridge fills its list. The statistics then give 2 cheats in slot 0 and 1 game
    // in slot 1.
    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    CPropPageCodesKobaltrix* cartridge = window_->CodesPage()->CartridgePage();
    ASSERT_EQ(cartridge->CartList().Games().size(), 1u);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->Statistics().cartridge[0] == "2"; }, kWaitMs));
    EXPECT_EQ(window_->Statistics().cartridge[1], "1");

    // Backup Checked copies the ticked cheats into the PC database and writes it.
    cartridge->CartList().ToggleAllChecks();
    // On the cartridge source, this button backs the ticked cheats up into the PC database and
    // writes its file.
    window_->CodesPage()->Button(CCodesPage::kTransferButton)->click();
    ASSERT_TRUE(WaitEnabled());
    ASSERT_EQ(PcCodeDatabase.Games().size(), 1u);
    EXPECT_EQ(PcCodeDatabase.Games()[0].cheats.size(), 2u);
    EXPECT_TRUE(FileExists(PcCodeDatabasePath()));

    // Restore Checked from the PC database writes the cartridge's list.
    window_->Command(CMainWindow::kPcDatabase);
    // The game is added straight into the global database after the switch to the PC source. With
    // every entry ticked, the button writes them all to the cartridge, so the game count goes from
    // 1 to 2.
    PcCodeDatabase.AddCheat("Metroid Fusion", Cheat{"Infinite Missiles", 0, 0, {"12345678"}, ""});
    PcCodeDatabase.ToggleAllChecks();
    window_->CodesPage()->Button(CCodesPage::kTransferButton)->click();
    ASSERT_TRUE(WaitEnabled());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window_->Statistics().cartridge[1] == "2"; }, kWaitMs));
    // The simulator is stopped before its state is read.
    sim.Stop();
    CartState after = sim.State();
    ASSERT_EQ(after.games.size(), 2u);
    EXPECT_EQ(after.games[1].name, "Metroid Fusion      ");  // padded to 20 bytes on the wire
    // Golden Sun's two cheats plus Metroid Fusion's one make three.
    EXPECT_EQ(after.games[0].cheats.size() + after.games[1].cheats.size(), 3u);
}

TEST_F(EndToEndViewsTest, TheInsertedGamesSaveIsBackedUpAndRestored) {
    CartState cart = DefaultCartState();
    test::CartSim sim({}, &cart);
    Start(2);

    window_->Command(CMainWindow::kCartridge);
    ASSERT_TRUE(WaitEnabled());
    // Reading the cartridge from the saves page backs up the inserted game's save, so the PC store
    // holds one save and the view switches to the PC source.
    ASSERT_EQ(PcSaveStore().SaveCount(), 1);
    EXPECT_EQ(window_->SavesPage()->SavesSource(), CSavesPage::kSourcePcDatabase);

    // The game's save changes on the cartridge; restoring the backup brings the old one back.
    sim.Stop();
    CartState changed = sim.State();
    const std::string original = changed.save;
    ASSERT_FALSE(original.empty());
    changed.save.assign(original.size(), '\x11');
    test::CartSim again({}, &changed);

    CPropPageSavesPCDatabase* pc = window_->SavesPage()->PcDatabasePage();
    pc->GamesList()->SetCurSel(0);
    pc->SavesList()->SetCurSel(0);
    // With the first game and save selected on the PC source, this button writes that save back to
    // the cartridge.
    window_->SavesPage()->Button(CSavesPage::kBackupSelected)->click();
    ASSERT_TRUE(WaitEnabled());
    again.Stop();
    EXPECT_EQ(again.State().save, original);
}

}  // namespace
}  // namespace kx

// The saves view as the user drives it: the buttons per source, the commands on the checked
// saves, the download of online saves from a local HTTP server, and the cartridge operations
// against the virtual cartridge.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>

#include "link/CartState.h"
#include "link/SaveTransfer.h"
#include "online/OnlineSearch.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CPropPageSavesPCDatabase.h"
#include "saves/gui/CSavesPage.h"
#include "saves/gui/SavesLayout.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SavesTestSupport.h"
#include "tests/support/CartSim.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/OnlineResults.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/SavesHttpTransfer.h"
#include "tests/support/ScriptedInteraction.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"

namespace kx {
namespace {

using test::ClickListItem;
using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::SaveFileBytes;
using test::ScriptedPrompt;
using test::WriteFileOrFail;

// Processes events until the condition holds or a generous time has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any waiting. Each turn then pumps events for up to 20 ms and
    // waits 10 ms, so messages that worker threads post to the page get delivered between checks.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

// Same three-field wrapper as the online page's tests, which keeps the result lists readable.
test::ResultSave Result(const std::string& game, const std::string& save, const std::string& url) {
    return test::ResultSave{game, save, url};
}

// dir_ supplies a temporary program folder with its SavedGames directory, and prompt_ and
// interaction_ record and answer message boxes and dialogs. page_ is declared last, so it is
// destroyed before the store it points at.
class SavesPageTest : public ::testing::Test {
  protected:
    SavesPageTest() { store_.LoadDirectory(dir_.SavedGames() + "*.qbs"); }

    // Loads the store from the SavedGames folder and opens the page on it.
    CSavesPage& Open() {
        // Clearing first matters because the constructor already loaded the folder, and a second
        // load on top would list saves twice.
        store_.Clear();
        store_.LoadDirectory(dir_.SavedGames() + "*.qbs");
        // The page gets a null parent and the store's address, and any page from an earlier Open
        // is replaced.
        page_ = std::make_unique<CSavesPage>(nullptr, &store_);
        page_->show();
        return *page_;
    }

    // These read the PC database subpage of page_, so they are valid only after Open.
    CCheckedList* Games() { return page_->PcDatabasePage()->GamesList(); }
    CCheckedList* Saves() { return page_->PcDatabasePage()->SavesList(); }

    test::SavesProgramDir dir_;
    ScriptedPrompt prompt_;
    test::ScriptedInteraction interaction_;
    SaveStore store_;
    std::unique_ptr<CSavesPage> page_;
};

TEST_F(SavesPageTest, ButtonsFollowTheSource) {
    CSavesPage& page = Open();
    // Source 1 is the PC database view, the one a freshly opened page starts on.
    EXPECT_EQ(page.SavesSource(), 1);
    CSkinButton* getFromCart = page.Button(CSavesPage::kGetFromCart);
    EXPECT_FALSE(getFromCart->isEnabled());
    EXPECT_EQ(getFromCart->State(), 0) << "drawn blank";
    // The cartridge button sits in slot 4 and import sits in slot 3. Tooltips come from string ids
    // 27 and 31 on this source.
    EXPECT_EQ(getFromCart->geometry(), SavesLayout::ButtonSlot(4)) << "swapped with 1021";
    EXPECT_EQ(page.Button(CSavesPage::kImportSaves)->geometry(), SavesLayout::ButtonSlot(3));
    EXPECT_EQ(page.Button(CSavesPage::kBackupSelected)->toolTip().toStdString(), LoadString(27));
    EXPECT_EQ(getFromCart->toolTip().toStdString(), LoadString(31));
    EXPECT_TRUE(page.PcDatabasePage()->isVisible());

    // On the online source the delete, send and import buttons are disabled, while backup stays
    // enabled with tooltip 28.
    page.ShowSource(2);
    EXPECT_EQ(page.SavesSource(), 2);
    EXPECT_TRUE(page.OnlinePage()->isVisible());
    EXPECT_FALSE(page.PcDatabasePage()->isVisible());
    for (int id :
         {CSavesPage::kDeleteChecked, CSavesPage::kSendChecked, CSavesPage::kImportSaves}) {
        EXPECT_FALSE(page.Button(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(page.Button(CSavesPage::kBackupSelected)->isEnabled());
    EXPECT_EQ(page.Button(CSavesPage::kBackupSelected)->toolTip().toStdString(), LoadString(28));
    EXPECT_EQ(page.OnlinePage()->GamesList()->toolTip().toStdString(), LoadString(11));

    // Returning to source 1 re-enables delete, but the cartridge button stays off. An out-of-range
    // source such as 7 leaves the current one in place.
    page.ShowSource(1);
    EXPECT_TRUE(page.Button(CSavesPage::kDeleteChecked)->isEnabled());
    EXPECT_FALSE(getFromCart->isEnabled()) << "disabled for good";
    page.ShowSource(7);
    EXPECT_EQ(page.SavesSource(), 1) << "an unknown source changes nothing";
}

// With no checked save, send raises no menu and delete asks nothing, and the one save stays in the
// store.
TEST_F(SavesPageTest, WithNothingCheckedSendShowsNoMenuAndDeleteAsksNothing) {
    dir_.PutSave("a.qbs", "Alpha", "One");
    CSavesPage& page = Open();
    page.OnCommand(CSavesPage::kSendChecked);
    page.OnCommand(CSavesPage::kDeleteChecked);
    EXPECT_TRUE(interaction_.Menus().empty());
    EXPECT_EQ(prompt_.Count(), 0u);
    EXPECT_EQ(store_.SaveCount(), 1);
}

// Both files are named s.qbs in different folders, and the dialog answer puts a missing path
// between them to check that a failure does not stop the rest.
TEST_F(SavesPageTest, ImportTakesTheFilesInDialogOrderThenRefreshesOnce) {
    CSavesPage& page = Open();
    std::string first = dir_.File("one/s.qbs");
    std::string second = dir_.File("two/s.qbs");
    std::filesystem::create_directories(dir_.File("one"));
    std::filesystem::create_directories(dir_.File("two"));
    WriteFileOrFail(first, SaveFileBytes("Zelda", "Dungeon"));
    WriteFileOrFail(second, SaveFileBytes("Advance Wars", "Start"));
    interaction_.AnswerOpenFiles({first, dir_.File("missing.qbs"), second});

    page.OnCommand(CSavesPage::kImportSaves);
    // A single dialog serves the whole import: multiple selection, the qbs extension and filter,
    // and the page's own initial name.
    ASSERT_EQ(interaction_.FileRequests().size(), 1u);
    const FileDialogRequest request = interaction_.FileRequests()[0];
    EXPECT_TRUE(request.allowMultiple);
    EXPECT_EQ(request.defaultExtension, "qbs");
    EXPECT_EQ(request.filter, "Kobaltrix for GBA Saves (*.qbs)|*.qbs||");
    EXPECT_EQ(request.initialPath, page.ImportInitialName());

    // The first file in the dialog's order took the name; the second got a free one beside it.
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(dir_.SavedGames() + "s.qbs", record));
    EXPECT_EQ(record.gameName, "Zelda");
    ASSERT_TRUE(ReadSaveFile(dir_.SavedGames() + "s_1.qbs", record));
    EXPECT_EQ(record.gameName, "Advance Wars");
    EXPECT_EQ(prompt_.Count(), 1u) << "257 for the missing file, the others imported";
    // Exactly one pause is recorded for the whole batch, matching the one refresh afterwards.
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{300, 0}}));
    ASSERT_EQ(Games()->GetCount(), 2);
    EXPECT_EQ(Games()->GetText(0), "Advance Wars") << "refreshed and sorted";
    EXPECT_EQ(Games()->GetText(1), "Zelda");
}

// Ticking the game's box checks both saves. The target folder string ends in "/" so the page has
// to join names onto it without adding a second separator.
TEST_F(SavesPageTest, SendToAFolderEndingInASeparatorDoesNotDoubleIt) {
    std::string a = dir_.PutSave("a.qbs", "Alpha", "One");
    std::string b = dir_.PutSave("b.qbs", "Alpha", "Two");
    CSavesPage& page = Open();
    ClickListItem(Games(), 0, true);  // the game's box: both saves
    std::string out = dir_.File("out/");
    std::filesystem::create_directories(out);
    interaction_.AnswerPopupMenu(1);  // "File"
    interaction_.AnswerBrowseFolder(out);

    page.OnCommand(CSavesPage::kSendChecked);
    ASSERT_EQ(interaction_.Menus().size(), 1u);
    // The send menu offers Email then File, and the queued answer 1 picks File, which then asks
    // for a folder.
    EXPECT_EQ(interaction_.Menus()[0], (std::vector<std::string>{"Email", "File"}));
    EXPECT_EQ(ReadFileOrEmpty(out + "a.qbs"), ReadFileOrEmpty(a));
    EXPECT_EQ(ReadFileOrEmpty(out + "b.qbs"), ReadFileOrEmpty(b));
    // One {150, 20} pause is recorded per copied file, two here.
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{150, 20}, {150, 20}}));
}

// FakeMailProgram records each launch of the mail program with its arguments and the bytes of the
// attached files. Only Alpha's two saves are ticked, so Beta's save must not be attached.
TEST_F(SavesPageTest, EmailAttachesEveryCheckedSaveAndReportsAFailure) {
    test::FakeMailProgram mail;
    std::string a = dir_.PutSave("a.qbs", "Alpha", "One");
    std::string b = dir_.PutSave("b.qbs", "Alpha", "Two");
    dir_.PutSave("c.qbs", "Beta", "Unchecked");
    CSavesPage& page = Open();
    ClickListItem(Games(), 0, true);
    interaction_.AnswerPopupMenu(0);  // "Email"

    page.OnCommand(CSavesPage::kSendChecked);
    std::vector<test::MailCall> calls = mail.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(test::OptionValue(calls[0].arguments, "--subject"), LoadString(352));
    // The attachments follow the list order a then b, and the recorded bytes match the saved
    // files.
    EXPECT_EQ(test::OptionValues(calls[0].arguments, "--attach"), (std::vector<std::string>{a, b}));
    EXPECT_EQ(calls[0].attachmentBytes,
              (std::vector<std::string>{ReadFileOrEmpty(a), ReadFileOrEmpty(b)}));
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{500, 0}}));
    EXPECT_EQ(prompt_.Count(), 0u);

    // A nonzero exit from the mail program turns the next send into one warning, string 274 with
    // the exclamation icon.
    mail.SetExitCode(1);
    interaction_.AnswerPopupMenu(0);
    page.OnCommand(CSavesPage::kSendChecked);
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, LoadString(274));
    EXPECT_EQ(prompt_.Shown()[0].type, static_cast<unsigned>(MB_ICONEXCLAMATION));
}

TEST_F(SavesPageTest, DeleteAfterTheSortRemovesTheFileOfTheCheckedSave) {
    // File names run against the save names, so the sort changes the order of the entries.
    std::string zFile = dir_.PutSave("1.qbs", "Alpha", "Zulu");
    std::string aFile = dir_.PutSave("2.qbs", "Alpha", "Able");
    CSavesPage& page = Open();
    // "Able" comes from 2.qbs but sorts first, so list index 1 is "Zulu" in 1.qbs. Deleting by
    // list index rather than file order would remove the wrong file.
    ASSERT_EQ(Saves()->GetText(0), "Able");
    ClickListItem(Saves(), 1, true);  // "Zulu"
    prompt_.Answer(IDYES);

    page.OnCommand(CSavesPage::kDeleteChecked);
    ASSERT_EQ(prompt_.Count(), 1u);
    // The confirmation is string 273 followed by a summary counting saves and games and naming
    // each checked save under its game.
    EXPECT_EQ(prompt_.Shown()[0].text,
              LoadString(273) + "\n\n1 game-save in 1 game:\n    Alpha: Zulu");
    EXPECT_FALSE(FileExists(zFile));
    EXPECT_TRUE(FileExists(aFile));
    ASSERT_EQ(Saves()->GetCount(), 1);
    EXPECT_EQ(Saves()->GetText(0), "Able");
    // After the delete only "Able" is listed, and with no save ticked the game's box shows 0.
    EXPECT_EQ(Games()->GetCheck(0), 0);
}

TEST_F(SavesPageTest, DownloadFetchesTheCheckedSavesAndLeavesOutUnsafeNames) {
    // The online switch is set through the environment for this test only. The server serves files
    // from a temporary root, and the page is given the test HTTP transfer factory so downloads go
    // to it.
    EnvGuard online("KOBALTRIX_ONLINE", "1");
    test::TempDir root;
    test::HttpTestServer server(root.Path());
    ASSERT_TRUE(server.Started());
    server.Put("/s/fresh.qbs", SaveFileBytes("Metroid", "Fresh"));
    server.Put("/s/taken.qbs", SaveFileBytes("Metroid", "Other"));
    server.Put("/s/old.XPO", SaveFileBytes("Metroid", "Old", "", 24, 0x000F0001));
    std::string taken = dir_.PutSave("taken.qbs", "Kirby", "Mine");
    std::string takenBytes = ReadFileOrEmpty(taken);
    CSavesPage& page = Open();
    page.SetDownloadTransferFactory(test::SavesHttpTransferFactory());
    page.ShowSource(2);
    // Metroid's rows cover a plain file, a URL ending in "/", a name that clashes with the local
    // taken.qbs, and an .XPO old-format file. Zelda's row stays unticked because only Metroid's
    // box is clicked.
    page.SetOnlineResults(
        test::SavesResults({Result("Metroid", "Fresh", server.Url("/s/fresh.qbs")),
                            Result("Metroid", "Folder", server.Url("/s/")),
                            Result("Metroid", "Other", server.Url("/s/taken.qbs")),
                            Result("Metroid", "Old", server.Url("/s/old.XPO")),
                            Result("Zelda", "Unticked", server.Url("/s/none.qbs"))}));
    CCheckedList* onlineGames = page.OnlinePage()->GamesList();
    ASSERT_EQ(onlineGames->GetText(0), "Metroid");
    ClickListItem(onlineGames, 0, true);

    page.OnCommand(CSavesPage::kBackupSelected);  // runs the download dialog to its end

    // Neither the folder URL nor the unticked Zelda row is ever requested from the server.
    EXPECT_EQ(server.RequestCount("/s/"), 0u) << "a URL ending in / is left out";
    EXPECT_EQ(server.RequestCount("/s/none.qbs"), 0u);
    std::string folder = dir_.SavedGames();
    EXPECT_EQ(ReadFileOrEmpty(folder + "fresh.qbs"), SaveFileBytes("Metroid", "Fresh"));
    // The clash leaves the local taken.qbs untouched and stores the download as taken_1.qbs. The
    // .XPO file keeps its name with ".qbs" added.
    EXPECT_EQ(ReadFileOrEmpty(taken), takenBytes) << "an existing save is never replaced";
    EXPECT_EQ(ReadFileOrEmpty(folder + "taken_1.qbs"), SaveFileBytes("Metroid", "Other"));
    EXPECT_TRUE(FileExists(folder + "old.XPO.qbs"));
    std::vector<std::string> names;
    for (const SaveGame& game : store_.games) {
        for (const SaveEntry& save : game.saves) {
            names.push_back(game.gameName + "/" + save.saveName);
        }
    }
    // Kirby's local save comes first, then the three fetched Metroid saves in the order of the
    // listed results.
    EXPECT_EQ(names, (std::vector<std::string>{"Kirby/Mine", "Metroid/Fresh", "Metroid/Old",
                                               "Metroid/Other"}))
        << "added in the order of the results as listed";
    EXPECT_EQ(page.SavesSource(), 2) << "the PC page is rebuilt when next shown";
}

// With nothing ticked the backup command adds no save and leaves no modal dialog open.
TEST_F(SavesPageTest, DownloadWithNothingCheckedDoesNothing) {
    CSavesPage& page = Open();
    page.ShowSource(2);
    page.SetOnlineResults(
        test::SavesResults({Result("Metroid", "Fresh", "http://127.0.0.1:1/s/fresh.qbs")}));
    page.OnCommand(CSavesPage::kBackupSelected);
    EXPECT_EQ(store_.SaveCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SavesPageTest, ABackupEndsOnThePcDatabaseFromAnySourceWithTheNewSaveListed) {
    // CartSim stands in for the cartridge with the default state, so the backup worker has
    // something to read.
    CartState state = DefaultCartState();
    test::CartSim sim({}, &state);
    CSavesPage& page = Open();
    page.ShowSource(2);

    page.StartCartridgeBackup();
    // While the worker runs the page itself is disabled, and WaitUntil lets its completion message
    // arrive.
    EXPECT_TRUE(page.WorkerRunning());
    EXPECT_FALSE(page.isEnabled()) << "its window is disabled while the worker runs";
    ASSERT_TRUE(WaitUntil([&page] { return !page.WorkerRunning(); }));
    EXPECT_TRUE(page.isEnabled());
    // A finished backup returns the page to source 1 even though it started on the online source.
    // The new save is listed under the cartridge's game name with a data length of 8192 + 20.
    EXPECT_EQ(page.SavesSource(), 1);
    ASSERT_EQ(Games()->GetCount(), 1);
    EXPECT_EQ(Games()->GetText(0), "KX DEMO GAME");
    ASSERT_EQ(store_.games[0].saves.size(), 1u);
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(store_.games[0].saves[0].path, record));
    EXPECT_EQ(record.dataLength, 8192u + 20);

    // A 4099 that arrives while the online source is shown switches back as well.
    page.ShowSource(2);
    // A hand-posted completion with kBackupDone reaches the page only through the event loop,
    // hence the wait on the source.
    page.Target()->Post(WindowMessage{WM_WORKER_DONE, CSavesPage::kBackupDone, 0, {}});
    ASSERT_TRUE(WaitUntil([&page] { return page.SavesSource() == 1; }));
}

TEST_F(SavesPageTest, ARestoreRunsThroughTheWorkerAndAnUnknownCodeIsReported) {
    CartState state = DefaultCartState();
    test::CartSim sim({}, &state);
    SaveRecord record;
    // The record holds the cartridge's own header followed by an 8192-byte image of 0x5A. On the
    // PC source, with the first save selected, the backup command runs a restore of it.
    record.version = kSaveVersionBackup;
    record.gameName = "KX DEMO GAME";
    record.saveName = "Before the boss";
    record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
    std::string image(8192, '\x5A');
    record.data.insert(record.data.end(), image.begin(), image.end());
    ASSERT_TRUE(WriteSaveFile(dir_.SavedGames() + "boss.qbs", record));
    CSavesPage& page = Open();
    prompt_.Answer(IDYES);

    page.OnCommand(CSavesPage::kBackupSelected);
    ASSERT_NE(page.Progress(), nullptr);
    ASSERT_TRUE(WaitUntil([&page] { return !page.WorkerRunning(); }));
    EXPECT_TRUE(page.isEnabled());
    // Apart from the confirmation answered yes, the only prompt is the one the worker raises.
    ASSERT_EQ(prompt_.Count(), 1u) << "the worker's own question";
    // The simulator is stopped before its state is read and compared with the restored image.
    sim.Stop();
    EXPECT_EQ(sim.State().save, image);

    // An unknown completion code such as 0x1234 is reported as string 291 with message type 0.
    page.Target()->Post(WindowMessage{WM_WORKER_DONE, 0x1234, 0, {}});
    ASSERT_TRUE(WaitUntil([this] { return prompt_.Count() == 2; }));
    EXPECT_EQ(prompt_.Shown()[1].text, LoadString(291));
    EXPECT_EQ(prompt_.Shown()[1].type, 0u);
}

TEST_F(SavesPageTest, ARestoreFollowsTheSettingsAndListsTheKeptSaveAtOnce) {
    // The first case has no values, which keeps a backup before restore and does not verify. The
    // second turns the backup off and the verify on.
    struct Case {
        const char* values;  // the settings' values of the two restore options
        bool kept;
        bool verified;
    };
    for (const Case& c :
         {Case{"", true, false},
          Case{
              "\"Backup Before Restore\"=dword:00000000\n\"Verify After Restore\"=dword:00000001\n",
              false, true}}) {
        test::WriteFileOrFail(dir_.File("settings.reg"),
                              std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Morvanta\\"
                                          "Kobaltrix for GBA]\n") +
                                  c.values);
        // The guard points the settings at this iteration's file only for the duration of the loop
        // body.
        test::EnvGuard settings("KOBALTRIX_REGISTRY", dir_.File("settings.reg"));
        CartState state = DefaultCartState();
        test::CartSim sim({}, &state);
        // SavedGames is emptied each round so every iteration starts with the single save written
        // below.
        std::filesystem::remove_all(dir_.SavedGames());
        MakeDirectories(dir_.SavedGames());
        SaveRecord record;
        record.version = kSaveVersionBackup;
        record.gameName = GameNameOfHeader(state.gameHeader);
        record.saveName = "Before the boss";
        record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
        record.data.insert(record.data.end(), 8192, '\x5A');
        ASSERT_TRUE(WriteSaveFile(dir_.SavedGames() + "boss.qbs", record));
        CSavesPage& page = Open();
        ClickListItem(Games(), 0, false);
        ClickListItem(Saves(), 0, false);
        // Clearing drops the previous round's prompts, so Count and Texts describe this restore
        // only.
        prompt_.Clear();
        prompt_.Answer(IDYES);
        page.OnCommand(CSavesPage::kBackupSelected);
        ASSERT_TRUE(WaitUntil([&page] { return !page.WorkerRunning(); }));
        ASSERT_EQ(prompt_.Count(), 1u);
        EXPECT_EQ(prompt_.Texts()[0].find("will be kept") != std::string::npos, c.kept);
        // A kept backup must appear in the store and in the saves list as soon as the worker ends,
        // with no reload.
        EXPECT_EQ(store_.SaveCount(), c.kept ? 2 : 1);
        EXPECT_EQ(Saves()->GetCount(), c.kept ? 2 : 1) << "listed at once";
        EXPECT_EQ(page.LastRestoreVerified(), c.verified);
        sim.Stop();
        EXPECT_EQ(sim.State().save, std::string(8192, '\x5A'));
    }
}

// Renders the PC source with one save ticked and then the online source, and each image file must
// come out non-empty.
TEST_F(SavesPageTest, Screenshots) {
    dir_.PutSave("a.qbs", "Golden Sun", "Before the boss");
    // This save is written with the old-format version, so its list entry carries the marker in
    // the picture.
    dir_.PutSave("b.qbs", "Golden Sun", "Old export", 0x000F0001);
    dir_.PutSave("c.qbs", "Metroid Fusion", "Sector 3");
    dir_.PutSave("d.qbs", "Advance Wars", "Campaign 12");
    CSavesPage& page = Open();
    ClickListItem(Games(), 1, false);
    ClickListItem(Saves(), 0, true);
    EXPECT_FALSE(test::SaveScreenshot(&page, "saves_page_pc_database").isEmpty());

    page.ShowSource(2);
    page.SetOnlineResults(
        test::SavesResults({Result("Golden Sun", "100% complete", "http://127.0.0.1/a.qbs"),
                            Result("Golden Sun", "Old format", "http://127.0.0.1/b.XPO"),
                            Result("Kirby", "All doors", "http://127.0.0.1/c.qbs")}));
    ClickListItem(page.OnlinePage()->SavesList(), 0, true);
    EXPECT_FALSE(test::SaveScreenshot(&page, "saves_page_online").isEmpty());
}

}  // namespace
}  // namespace kx

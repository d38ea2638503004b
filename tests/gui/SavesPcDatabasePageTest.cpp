// The PC database page of the saves view: check states of games and saves, the context menu,
// the arrow keys, the rename and the save details editors, the old-format marker.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <algorithm>

#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "saves/RawSave.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesPCDatabase.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SavesTestSupport.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/ScriptedInteraction.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

using test::ClickListItem;
using test::DoubleClickListItem;
using test::ScriptedPrompt;

// Version value used to write old-format saves; the rename test checks that a converted save keeps
// it.
constexpr uint32_t kOldFormat = 0x000F0001;

class SavesPcDatabasePageTest : public ::testing::Test {
  protected:
    // Each Open reloads the store from SavedGames and builds a fresh page, and OnShow fills the
    // lists after show.
    CPropPageSavesPCDatabase& Open() {
        store_.Clear();
        store_.LoadDirectory(dir_.SavedGames() + "*.qbs");
        page_ = std::make_unique<CPropPageSavesPCDatabase>(store_);
        page_->show();
        page_->OnShow();
        return *page_;
    }
    CCheckedList* Games() { return page_->GamesList(); }
    CCheckedList* Saves() { return page_->SavesList(); }

    // sendEvent delivers the context menu synchronously at (20, 5), so the queued menu answer is
    // used before RightClick returns.
    void RightClick(QWidget* list) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                                list->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(list, &event);
    }

    test::SavesProgramDir dir_;
    ScriptedPrompt prompt_;
    test::ScriptedInteraction interaction_;
    SaveStore store_;
    std::unique_ptr<CPropPageSavesPCDatabase> page_;
};

// With no games, both lists have no selection (-1). Double clicks on row 0 raise no rename or
// details editor, and a refresh of the empty store must still go through.
TEST_F(SavesPcDatabasePageTest, AnEmptyStoreGivesEmptyListsWithoutSelection) {
    CPropPageSavesPCDatabase& page = Open();
    EXPECT_EQ(Games()->GetCount(), 0);
    EXPECT_EQ(Saves()->GetCount(), 0);
    EXPECT_EQ(Games()->GetCurSel(), -1);
    EXPECT_EQ(Saves()->GetCurSel(), -1);
    DoubleClickListItem(Games(), 0);
    DoubleClickListItem(Saves(), 0);
    EXPECT_TRUE(interaction_.GameNameRequests().empty());
    EXPECT_TRUE(interaction_.SaveDetailsRequests().empty());
    page.RefreshSaves();
}

TEST_F(SavesPcDatabasePageTest, TheGameBoxChecksAllItsSavesAndTheLastSaveCompletesTheGame) {
    dir_.PutSave("a.qbs", "Alpha", "One");
    dir_.PutSave("b.qbs", "Alpha", "Two");
    dir_.PutSave("c.qbs", "Alpha", "Three");
    dir_.PutSave("d.qbs", "Beta", "Only");
    Open();
    // The first game is selected on open, which lists Alpha's three saves.
    ASSERT_EQ(Games()->GetCurSel(), 0);
    ASSERT_EQ(Saves()->GetCount(), 3);

    ClickListItem(Games(), 0, true);
    EXPECT_EQ(Games()->GetCheck(0), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Saves()->GetCheck(i), 1) << i;
        EXPECT_EQ(store_.games[0].saves[static_cast<size_t>(i)].checked, 1);
    }

    // Unticking one of three saves sets the game to partly checked (2), both in the list and in
    // the store's checkState.
    ClickListItem(Saves(), 1, true);  // one unchecked: partly checked
    EXPECT_EQ(Games()->GetCheck(0), 2);
    EXPECT_EQ(store_.games[0].checkState, 2);
    ClickListItem(Saves(), 1, true);  // the last unchecked one checked again
    EXPECT_EQ(Games()->GetCheck(0), 1);
    // Every save was ticked, so clicking each once clears them all.
    for (int i = 0; i < 3; ++i) {
        ClickListItem(Saves(), i, true);
    }
    EXPECT_EQ(Games()->GetCheck(0), 0) << "all unchecked";

    // A plain click on another game selects it without ticking, and its first save becomes
    // selected.
    ClickListItem(Games(), 1, false);  // another game: its saves, the first selected
    EXPECT_EQ(page_->CurrentGame(), 1);
    ASSERT_EQ(Saves()->GetCount(), 1);
    EXPECT_EQ(Saves()->GetText(0), "Only");
    EXPECT_EQ(Saves()->GetCurSel(), 0);
}

TEST_F(SavesPcDatabasePageTest, SelectAllToggleOverEitherList) {
    dir_.PutSave("a.qbs", "Alpha", "One");
    dir_.PutSave("b.qbs", "Alpha", "Two");
    dir_.PutSave("c.qbs", "Beta", "Only");
    Open();
    // Three answers of item 0 serve the first three right-clicks. The fourth right-click has none
    // queued, which counts as a dismissed menu.
    interaction_.AnswerPopupMenu(0);
    interaction_.AnswerPopupMenu(0);
    interaction_.AnswerPopupMenu(0);

    // On the saves list the toggle covers only Alpha's two saves, and Beta stays at 0.
    RightClick(Saves());  // only the current game
    ASSERT_EQ(interaction_.Menus().size(), 1u);
    EXPECT_EQ(interaction_.Menus()[0],
              (std::vector<std::string>{"(De)Select All", "Export Raw Save Images..",
                                        "Import Raw Save Image for the Inserted Game..",
                                        "Import Raw Save Image for This Game.."}));
    EXPECT_EQ(store_.CheckedSaveCount(), 2);
    EXPECT_EQ(Games()->GetCheck(0), 1);
    EXPECT_EQ(Games()->GetCheck(1), 0);

    // On the games list the toggle ticks everything if any save is unticked, and clears everything
    // otherwise.
    RightClick(Games());  // not all checked: all of them
    EXPECT_EQ(store_.CheckedSaveCount(), 3);
    EXPECT_EQ(Games()->GetCheck(1), 1);
    RightClick(Games());  // all checked: none
    EXPECT_EQ(store_.CheckedSaveCount(), 0);
    EXPECT_EQ(Saves()->GetCheck(0), 0);

    RightClick(Saves());  // dismissed menu
    EXPECT_EQ(store_.CheckedSaveCount(), 0);
}

TEST_F(SavesPcDatabasePageTest, RawImagesLeaveAndEnterThroughTheContextMenu) {
    dir_.PutSave("a.qbs", "Alpha", "One");
    dir_.PutSave("b.qbs", "Alpha", "One!");
    Open();
    // Several checked saves go to a folder, one image each under its own name.
    interaction_.AnswerPopupMenu(0);
    RightClick(Games());
    ASSERT_EQ(store_.CheckedSaveCount(), 2);
    std::string folder = dir_.File("out");
    ASSERT_TRUE(MakeDirectories(folder));
    interaction_.AnswerPopupMenu(1);
    interaction_.AnswerBrowseFolder(folder);
    RightClick(Saves());
    EXPECT_TRUE(FileExists(folder + "/Alpha - One.sav"));
    // The second save's image is written as "Alpha - One (2).sav" instead of taking the first
    // one's name.
    EXPECT_TRUE(FileExists(folder + "/Alpha - One (2).sav"));
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(dir_.SavedGames() + "a.qbs", record));
    // An exported image is the stored data with the first kGameHeaderIdSize bytes dropped.
    std::string expected(record.data.begin() + kGameHeaderIdSize, record.data.end());
    std::string written;
    ASSERT_TRUE(ReadWholeFile(folder + "/Alpha - One.sav", written));
    EXPECT_EQ(written, expected);

    // An image stored as a save of the selected save's game: the size differs from the
    // game's saves, so it is asked first.
    std::string sav = dir_.File("emulator.sav");
    ASSERT_TRUE(WriteFileAtomically(sav, std::string(8192, 'e')));
    // Item 3 imports for the selected save's game. The 8192-byte file differs in size from Alpha's
    // saves, so one confirmation comes first, answered yes, and the store grows to three.
    interaction_.AnswerPopupMenu(3);
    interaction_.AnswerOpenFiles({sav});
    prompt_.Answer(IDYES);
    RightClick(Saves());
    EXPECT_EQ(store_.SaveCount(), 3);
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(interaction_.FileRequests().back().filter, "Raw game-save images (*.sav)|*.sav||");
}

TEST_F(SavesPcDatabasePageTest, EepromImagesOfferTheSwappedOrderInTheirDialogs) {
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = "Alpha";
    record.saveName = "Eeprom";
    // The header is kGameHeaderIdSize bytes of 'H' followed by 512 image bytes of i * 5 cut to 8
    // bits, so the blocks differ and a swap is visible.
    record.data.assign(kGameHeaderIdSize, 'H');
    for (int i = 0; i < 512; ++i) {
        record.data.push_back(static_cast<uint8_t>(i * 5));
    }
    ASSERT_TRUE(WriteSaveFile(dir_.SavedGames() + "e.qbs", record));
    std::string image(record.data.begin() + kGameHeaderIdSize, record.data.end());
    dir_.PutSave("s.qbs", "Beta", "Tiny");  // a 4-byte image: no byte order to choose
    Open();
    ClickListItem(Games(), 0, false);
    ClickListItem(Saves(), 0, false);

    std::string out = dir_.File("swapped.sav");
    interaction_.AnswerPopupMenu(1);
    interaction_.AnswerSaveFile(out);
    // Ticking the dialog's check box asks for the swapped block order, so the file must equal
    // SwapEepromBlocks of the image.
    interaction_.AnswerCheckBox(true);
    RightClick(Saves());
    EXPECT_EQ(interaction_.FileRequests().back().checkBoxText, NamedString("RawSaveSwapOption"));
    std::string swapped = image;
    SwapEepromBlocks(swapped);
    EXPECT_EQ(test::ReadFileOrEmpty(out), swapped);

    // Read back in the same order, it is the save's own image again.
    interaction_.AnswerPopupMenu(3);
    interaction_.AnswerOpenFiles({out});
    interaction_.AnswerCheckBox(true);
    RightClick(Saves());
    FileDialogRequest request = interaction_.FileRequests().back();
    // The import dialog decides per file size whether to show the check box: yes for 512 and 8192
    // + 16, no for 32768.
    ASSERT_TRUE(request.checkBoxForSize);
    EXPECT_TRUE(request.checkBoxForSize(512));
    EXPECT_TRUE(request.checkBoxForSize(8192 + 16));
    EXPECT_FALSE(request.checkBoxForSize(32768));
    std::vector<std::string> images;
    for (const SaveGame& game : store_.games) {
        for (const SaveEntry& save : game.saves) {
            SaveRecord stored;
            ASSERT_TRUE(ReadSaveFile(save.path, stored));
            images.emplace_back(stored.data.begin() + kGameHeaderIdSize, stored.data.end());
        }
    }
    // Reading back with the swap on undoes the export's swap, so two stored saves carry the
    // original image.
    EXPECT_EQ(std::count(images.begin(), images.end(), image), 2) << "the original and the import";

    ClickListItem(Games(), 1, false);
    ClickListItem(Saves(), 0, false);
    interaction_.AnswerPopupMenu(1);
    interaction_.AnswerSaveFile(dir_.File("tiny.sav"));
    RightClick(Saves());
    // The 4-byte save shows no check box text, and its export is written as 4 bytes.
    EXPECT_TRUE(interaction_.FileRequests().back().checkBoxText.empty());
    EXPECT_EQ(test::ReadFileOrEmpty(dir_.File("tiny.sav")).size(), 4u);
}

TEST_F(SavesPcDatabasePageTest, ArrowKeysMoveBetweenTheLists) {
    dir_.PutSave("a.qbs", "Alpha", "One");
    Open();
    // Keyboard focus only moves inside the active window, so the test waits for activation before
    // the key clicks.
    page_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    Games()->setFocus();
    QTest::keyClick(Games(), Qt::Key_Right);
    EXPECT_TRUE(Saves()->hasFocus());
    QTest::keyClick(Saves(), Qt::Key_Left);
    EXPECT_TRUE(Games()->hasFocus());
}

TEST_F(SavesPcDatabasePageTest, RenamingToTheSameOrAnEmptyNameChangesNothing) {
    std::string path = dir_.PutSave("a.qbs", "Alpha", "One");
    std::string before = test::ReadFileOrEmpty(path);
    Open();
    // The three answers are the same name, an empty name and a cancelled dialog. Each editor opens
    // with "Alpha", and none of them rewrites the file.
    interaction_.AnswerGameName(std::string("Alpha"));
    interaction_.AnswerGameName(std::string(""));
    interaction_.AnswerGameName(std::nullopt);
    for (int i = 0; i < 3; ++i) {
        DoubleClickListItem(Games(), 0);
    }
    EXPECT_EQ(interaction_.GameNameRequests(),
              (std::vector<std::string>{"Alpha", "Alpha", "Alpha"}));
    EXPECT_EQ(test::ReadFileOrEmpty(path), before);
    EXPECT_EQ(Games()->GetText(0), "Alpha");
}

TEST_F(SavesPcDatabasePageTest, RenamingAnOldFormatSaveWritesAQbsFileTheStoreFollows) {
    std::string old = dir_.File("SavedGames/legacy.xpo");
    test::WriteFileOrFail(old, test::SaveFileBytes("Alpha", "Legacy", "", 24, kOldFormat));
    std::string plain = dir_.PutSave("b.qbs", "Alpha", "Plain");
    dir_.PutSave("c.qbs", "Beta", "Other");
    store_.Clear();
    store_.LoadDirectory(dir_.SavedGames() + "*.qbs");
    // The .xpo file does not match the *.qbs pattern, so it is added to the store by path. It
    // sorts before "Plain" and carries the marker.
    store_.AddSaveFile(old);  // downloaded this run: not listed by the pattern
    page_ = std::make_unique<CPropPageSavesPCDatabase>(store_);
    page_->show();
    page_->OnShow();
    ASSERT_EQ(Saves()->GetCount(), 2);
    EXPECT_EQ(Saves()->GetText(0), std::string("Legacy") + CCheckedList::kOldFormatMarker);
    EXPECT_EQ(Saves()->GetText(1), "Plain");

    interaction_.AnswerGameName(std::string("Zeta"));
    DoubleClickListItem(Games(), 0);

    std::string converted = dir_.SavedGames() + "legacy.qbs";
    // Renaming the game rewrites the old file as legacy.qbs with the new name and the old version,
    // and removes the .xpo. The plain save of the game is renamed too.
    EXPECT_FALSE(FileExists(old));
    ASSERT_TRUE(FileExists(converted));
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(converted, record));
    EXPECT_EQ(record.gameName, "Zeta");
    EXPECT_EQ(record.version, kOldFormat);
    ASSERT_TRUE(ReadSaveFile(plain, record));
    EXPECT_EQ(record.gameName, "Zeta");
    ASSERT_EQ(store_.games.size(), 2u);
    // "Zeta" now sorts after "Beta", so the game moves to index 1 with the converted path, and the
    // page's selection follows it.
    EXPECT_EQ(store_.games[1].gameName, "Zeta");
    EXPECT_EQ(store_.games[1].saves[0].path, converted);
    EXPECT_EQ(page_->CurrentGame(), 1) << "the renamed game stays selected";
    EXPECT_EQ(Games()->GetText(1), "Zeta");
    EXPECT_EQ(Games()->GetCurSel(), 1);
}

TEST_F(SavesPcDatabasePageTest, EditingDetailsMovesTheSaveToItsNewGame) {
    std::string path = dir_.PutSave("a.qbs", "Alpha", "One", 0x000F0000, "old notes");
    dir_.PutSave("b.qbs", "Beta", "Other");
    Open();
    // The first answer renames the save and moves it to Beta. Alpha had no other save, so only
    // Beta is left, now with two saves. The second answer has an empty save name.
    interaction_.AnswerSaveDetails(SaveDetailsFields{"Renamed", "Beta", "new notes"});
    interaction_.AnswerSaveDetails(SaveDetailsFields{"", "Beta", "x"});

    DoubleClickListItem(Saves(), 0);
    ASSERT_EQ(interaction_.SaveDetailsRequests().size(), 1u);
    // The editor opens with the save's current name, game and notes.
    EXPECT_EQ(interaction_.SaveDetailsRequests()[0].saveName, "One");
    EXPECT_EQ(interaction_.SaveDetailsRequests()[0].gameName, "Alpha");
    EXPECT_EQ(interaction_.SaveDetailsRequests()[0].notes, "old notes");
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(path, record));
    EXPECT_EQ(record.saveName, "Renamed");
    EXPECT_EQ(record.notes, "new notes");
    ASSERT_EQ(Games()->GetCount(), 1);
    EXPECT_EQ(Games()->GetText(0), "Beta");
    EXPECT_EQ(Saves()->GetCount(), 2);

    std::string before = test::ReadFileOrEmpty(path);
    DoubleClickListItem(Saves(), 0);  // an empty save name is refused silently
    EXPECT_EQ(test::ReadFileOrEmpty(path), before);
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(SavesPcDatabasePageTest, Screenshot) {
    dir_.PutSave("a.qbs", "Golden Sun", "Before the boss");
    dir_.PutSave("b.qbs", "Golden Sun", "Old export", kOldFormat);
    dir_.PutSave("c.qbs", "Metroid Fusion", "Sector 3");
    Open();
    ClickListItem(Saves(), 0, true);
    // Ticks the first save and renders the page, with the old-format save showing its marker. The
    // image file must come out non-empty.
    EXPECT_FALSE(test::SaveScreenshot(page_.get(), "saves_pc_database_page").isEmpty());
}

}  // namespace
}  // namespace kx

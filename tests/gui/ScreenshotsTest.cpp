// Pictures of the dialogs and controls as a person sees them, saved into the build tree.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstdlib>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodeEntryDialog.h"
#include "codes/gui/CodesListPair.h"
#include "online/gui/DownloadDialog.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/BusyWindow.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GameNameDialog.h"
#include "ui/gui/SaveDetailsDialog.h"
#include "ui/gui/Skin.h"
#include "ui/gui/SkinMessageBox.h"
#include "ui/gui/UpgradeDialog.h"

namespace kx {
namespace {

// Only the first picture's returned path is checked. The other two dialogs are saved without
// looking at the result.
TEST(ScreenshotsTest, Dialogs) {
    CodeEntryFields fields;
    fields.gameName = "Golden Sun";
    fields.cheatName = "Infinite Coins";
    fields.codes = {"0a1b2c3d", "4e5f6071", "82930000"};
    fields.notes = "Press L+R in the menu.";
    CodeEntryDialog entry(fields);
    entry.show();
    // Selecting code row 1 and typing into the input puts the dialog in a mid-edit state for the
    // picture.
    entry.CodeList()->setCurrentRow(1);
    entry.CodeInput()->setText("deadbeef");
    EXPECT_FALSE(test::SaveScreenshot(&entry, "code_entry_dialog").isEmpty());

    GameNameDialog name("Castlevania");
    name.show();
    test::SaveScreenshot(&name, "game_name_dialog");

    SaveDetailsDialog details(SaveDetailsFields{"Before the boss", "Metroid Fusion",
                                                "Sector 3, full missiles.\nSecond line."});
    details.show();
    test::SaveScreenshot(&details, "save_details_dialog");
}

TEST(ScreenshotsTest, ListsAndButtons) {
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, Skin::WindowColor());
    panel.setPalette(palette);
    panel.resize(560, 300);
    // The two lists sit side by side in the 560-wide panel: games at x 150 and cheats at x 350.
    // Each is 190 wide, so the cheats list ends at x 540.
    auto* games = new CCheckedList(&panel, QRect(150, 20, 190, 182), 104, true);
    auto* cheats = new CCheckedList(&panel, QRect(350, 20, 190, 182), 105, true);
    cheats->LoadBitmaps(365, 366, 251, 252, 253);
    const char* names[] = {"Advance Wars",   "Boktai",         "Castlevania",   "Doom",
                           "F-Zero",         "Golden Sun",     "Kirby",         "Mario Kart",
                           "Metroid Fusion", "Pokemon Ruby",   "Sonic Advance", "Tony Hawk",
                           "Wario Ware",     "Yoshi's Island", "Zelda Minish"};
    for (const char* n : names) {
        games->AddString(n);
    }
    // Check values 1 and 2 here, and 1 and 3 on the cheats list below, put several check states
    // into one picture.
    games->SetCheck(1, 1);
    games->SetCheck(2, 2);
    games->SetCurSel(5);
    cheats->AddString("Infinite HP");
    cheats->AddString("Max Coins");
    // Appending kOldFormatMarker to the text puts the list's old-format look into the picture.
    cheats->AddString(std::string("Old save") + CCheckedList::kOldFormatMarker);
    cheats->AddString("Status row");
    cheats->SetCheck(0, 1);
    cheats->SetCheck(3, 3);
    // Each entry's three ids go to SetBitmaps in order, and its state and hover flag go to
    // SetState. The last entry, with no caption and state 0, shows that state beside the others.
    const struct {
        const char* caption;
        int n, h, p, state;
        bool hover;
    } buttons[] = {{"Backup Checked", 190, 189, 188, 1, false},
                   {"Delete Checked", 193, 192, 191, 1, true},
                   {"Send Checked", 212, 211, 210, 2, true},
                   {"Manual Entry", 198, 205, 204, 1, false},
                   {"Import Codes", 203, 202, 201, 1, false},
                   {"Web Site", 207, 214, 213, 1, false},
                   {"", 190, 189, 188, 0, false}};
    // Buttons are 24 high and stacked 26 apart from y 20. The seventh starts at 20 + 6*26 = 176
    // and ends at 200, inside the 300-high panel.
    int y = 20;
    for (const auto& b : buttons) {
        auto* button = new CSkinButton(&panel);
        button->setText(b.caption);
        button->SetBitmaps(b.n, b.h, b.p);
        button->setGeometry(20, y, 113, 24);
        button->SetState(b.state, b.hover);
        y += 26;
    }
    auto* source = new CSkinButton(&panel);
    source->setText("PC Database");
    source->SetBitmaps(236, 235, 234);
    source->setGeometry(150, 220, 128, 35);
    // SetTextRect gives the caption its own rectangle inside these wider buttons.
    source->SetTextRect(QRect(10, 10, 105, 12));
    source->SetState(2, false);
    auto* online = new CSkinButton(&panel);
    online->setText("Online");
    online->SetBitmaps(227, 226, 225);
    online->setGeometry(290, 220, 156, 35);
    online->SetTextRect(QRect(10, 10, 133, 12));
    online->SetState(1, true);
    panel.show();
    test::SaveScreenshot(&panel, "checked_lists_and_buttons");
}

// Every window of the program, at the scale it runs at (QT_SCALE_FACTOR=2 gives the "_2x"
// pictures), with the keyboard's focus where a user would see it.
TEST(ScreenshotsTest, EveryWindowAtThisScale) {
    // Only an exact "2" selects the _2x suffix. An unset variable or any other factor, such as
    // 1.5, gives _1x.
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const QString suffix = scale != nullptr && QString(scale) == "2" ? "_2x" : "_1x";
    // shoot shows the window and waits 50 ms for it to paint. It then saves it under the window_
    // prefix and scale suffix, and hides it so the next window is pictured alone.
    auto shoot = [&](QWidget* window, const char* name) {
        window->show();
        QTest::qWait(50);
        EXPECT_FALSE(test::SaveScreenshot(window, QString("window_") + name + suffix).isEmpty());
        window->hide();
    };
    // The cartridge variable names a sim path the test never creates, so the main window starts
    // without a device.
    test::ScriptedPrompt prompt;
    test::TempDir dir;
    test::EnvGuard cartridge("KOBALTRIX_CARTRIDGE", "sim:" + dir.File("no-cartridge"));
    // The global ProgramDirectory is saved and pointed at the temporary folder, with a SavedGames
    // folder in it, before the main window is built.
    const std::string savedDirectory = ProgramDirectory;
    ProgramDirectory = dir.Path();
    MakeDirectories(SavedGamesDirectory());
    // The PC database starts empty and gets one cheat under each of three games, so the codes view
    // has rows. Clearing the save store leaves the saves view empty.
    PcCodeDatabase = CodeLibrary();
    for (const char* game : {"Meadow Farm", "Starfall Racer", "Dungeon Quest"}) {
        Cheat cheat;
        cheat.name = "Max Seeds";
        cheat.codes = {"8000d000", "000003e7"};
        PcCodeDatabase.AddCheat(game, cheat);
    }
    PcSaveStore().Clear();
    {
        // The window is scoped to this block so it is destroyed before the globals are put back
        // below.
        CMainWindow window;
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        CCheckedList* games = window.CodesPage()->PcDatabasePage()->Lists().Games();
        // TabFocusReason makes the list show the focus a user tabbing to it would see.
        games->setFocus(Qt::TabFocusReason);
        shoot(&window, "codes_view_focused_list");
        // shoot hid the window, so it is shown again before switching to view 2.
        window.show();
        window.ShowView(2);
        shoot(&window, "saves_view");
    }
    // Resetting the database and restoring ProgramDirectory keeps later tests from seeing this
    // test's games and folder.
    PcCodeDatabase = CodeLibrary();
    ProgramDirectory = savedDirectory;

    CodeEntryFields fields;
    fields.gameName = "Starfall Racer";
    fields.cheatName = "Infinite Boost";
    fields.codes = {"80003a10", "000000ff"};
    fields.notes = "Hold R";
    CodeEntryDialog entry(fields);
    shoot(&entry, "code_entry");
    fields.viewOnly = true;
    // The same fields with viewOnly set give the read-only form of the dialog as a second picture.
    CodeEntryDialog view(fields);
    shoot(&view, "code_view");
    GameNameDialog name("Meadow Farm");
    shoot(&name, "game_name");
    SaveDetailsDialog details(SaveDetailsFields{"Slot 1", "Dungeon Quest", "Before the dragon"});
    shoot(&details, "save_details");
    UpgradeQuestion question;
    question.title = "New firmware";
    question.text = "A new firmware for your Kobaltrix is ready. Download and install it now?";
    UpgradeDialog upgrade(question);
    shoot(&upgrade, "upgrade_offer");
    // MB_YESNO with MB_DEFBUTTON2 asks with Yes and No and makes the second button the default.
    SkinMessageBox ask(
        "Are you sure you want to delete these codes from your PC Database?\n\n"
        "1 code in 1 game:\n    Meadow Farm: Max Seeds",
        MB_YESNO | MB_DEFBUTTON2);
    shoot(&ask, "delete_question");
    SkinMessageBox told("Your Kobaltrix holds the new code list.", MB_OK);
    shoot(&told, "message");
    DownloadDialog download({}, {}, "Downloading saves");
    shoot(&download, "download");
    ProgressDialog progress("Kobaltrix");
    shoot(&progress, "progress");
    BusyWindow busy;
    shoot(&busy, "busy");
}

}  // namespace
}  // namespace kx

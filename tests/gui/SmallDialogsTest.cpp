// The game name and save details dialogs, the splash window, the upgrade questions and the busy
// window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <thread>

#include "app/gui/QtInteraction.h"
#include "platform/Interaction.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/BusyWindow.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GameNameDialog.h"
#include "ui/gui/SaveDetailsDialog.h"
#include "ui/gui/SplashWindow.h"
#include "ui/gui/UpgradeDialog.h"

namespace kx {
namespace {

TEST(GameNameDialogTest, TwentyCharactersAreAcceptedAndTwentyOneRefused) {
    test::ScriptedPrompt prompt;
    GameNameDialog dialog("Old name");
    dialog.show();
    EXPECT_EQ(dialog.Edit()->text(), "Old name");
    // With 21 characters, Return shows prompt 376 and the dialog stays open. The text is left as
    // typed, and Name still gives the old name.
    dialog.Edit()->setText(QString(21, 'a'));
    QTest::keyClick(dialog.Edit(), Qt::Key_Return);
    EXPECT_TRUE(prompt.SawId(376));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Edit()->text(), QString(21, 'a'));
    EXPECT_EQ(dialog.Name(), "Old name");
    // With 20 characters, the same Return accepts the dialog and Name gives the new text.
    dialog.Edit()->setText(QString(20, 'a'));
    QTest::keyClick(dialog.Edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), std::string(20, 'a'));
}

TEST(SaveDetailsDialogTest, OkReturnsTheThreeTexts) {
    SaveDetailsFields fields{"Save 01", "Golden Sun", "Before the boss"};
    SaveDetailsDialog dialog(fields);
    dialog.show();
    EXPECT_EQ(dialog.SaveNameEdit()->text(), "Save 01");
    dialog.SaveNameEdit()->setText("");
    // The two bytes in the edit come back as the single byte \xe9 in Fields, so Fields converts
    // the notes out of UTF-8.
    dialog.NotesEdit()->setPlainText(QString::fromUtf8("Caf\xc3\xa9\nline two"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Fields().saveName, "");  // the caller checks for empty names
    EXPECT_EQ(dialog.Fields().gameName, "Golden Sun");
    EXPECT_EQ(dialog.Fields().notes, "Caf\xe9\nline two");
}

TEST(SplashWindowTest, ShowsOnceAtATimeAndOnlyWhenEnabled) {
    // With splashes disabled, ShowSplash shows nothing, which is checked through Current.
    SplashWindow::EnableSplash(false);
    SplashWindow::ShowSplash(nullptr);
    EXPECT_EQ(SplashWindow::Current(), nullptr);
    SplashWindow::EnableSplash(true);
    SplashWindow::ShowSplash(nullptr);
    SplashWindow* first = SplashWindow::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    test::SaveScreenshot(first, "splash_window");
    // A second ShowSplash while one is up keeps the same window.
    SplashWindow::ShowSplash(nullptr);
    EXPECT_EQ(SplashWindow::Current(), first);
    // It closes itself after three seconds; then a new one may be shown.
    EXPECT_TRUE(QTest::qWaitFor([] { return SplashWindow::Current() == nullptr; }, 20000));
    SplashWindow::ShowSplash(nullptr);
    EXPECT_NE(SplashWindow::Current(), nullptr);
    // Deleting the window directly also clears Current, so Current follows the window's lifetime,
    // not only its closing.
    delete SplashWindow::Current();
    EXPECT_EQ(SplashWindow::Current(), nullptr);
    // Splashes are disabled again so later tests do not get one.
    SplashWindow::EnableSplash(false);
}

TEST(UpgradeDialogTest, ButtonsReadTheBoxAndOtherClosingCountsAsNo) {
    struct Case {
        int button;  // 0: closed another way
        bool tick;
        bool yes;
        bool dontAsk;
    };
    // The box counts when Yes (6) or No (7) is clicked, but closing any other way gives no and
    // ignores the box. For a button, result() equals its number.
    const Case cases[] = {{6, true, true, true},
                          {7, true, false, true},
                          {7, false, false, false},
                          {0, true, false, false}};
    for (const Case& c : cases) {
        UpgradeDialog dialog(UpgradeQuestion{400, "", ""});
        dialog.show();
        // A question whose first field is 400 is titled "New Firmware Available". The next test's
        // 317 gives "New Version Available".
        EXPECT_EQ(dialog.windowTitle(), "New Firmware Available");
        dialog.DontAskBox()->setChecked(c.tick);
        if (c.button == 6) {
            QTest::mouseClick(dialog.YesButton(), Qt::LeftButton);
        } else if (c.button == 7) {
            QTest::mouseClick(dialog.NoButton(), Qt::LeftButton);
        } else {
            dialog.reject();
        }
        EXPECT_EQ(dialog.Answer().yes, c.yes);
        EXPECT_EQ(dialog.Answer().dontAskAgain, c.dontAsk);
        if (c.button != 0) {
            EXPECT_EQ(dialog.result(), c.button);
        }
    }
}

TEST(UpgradeDialogTest, TheUpdateCheckThreadAsksThroughTheInteraction) {
    QtInteraction interaction;
    // done is atomic because the worker sets it while the GUI thread reads it.
    std::atomic<bool> done{false};
    UpgradeAnswer answer;
    // AskUpgrade blocks the worker while the dialog runs on the GUI thread. WhenModalOpens answers
    // it there, and qWaitFor keeps the event loop going so it can open.
    test::WhenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<UpgradeDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "New Version Available");
        dialog->DontAskBox()->setChecked(true);
        test::SaveScreenshot(dialog, "upgrade_dialog_317");
        QTest::mouseClick(dialog->YesButton(), Qt::LeftButton);
    });
    std::thread worker([&] {
        answer = interaction.AskUpgrade(UpgradeQuestion{317, "", ""});
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    // The join comes before answer is read, because the worker writes it.
    worker.join();
    EXPECT_TRUE(answer.yes);
    EXPECT_TRUE(answer.dontAskAgain);
}

TEST(BusyWindowTest, TheFrameCounterWrapsFrom15To0) {
    BusyWindow busy;
    busy.show();
    // From a fresh window, 15 ticks reach frame 15 and the sixteenth wraps to 0, so there are 16
    // frames.
    for (int i = 0; i < 15; ++i) {
        busy.Tick();
    }
    EXPECT_EQ(busy.Frame(), 15);
    test::SaveScreenshot(&busy, "busy_window");
    busy.Tick();
    EXPECT_EQ(busy.Frame(), 0);
    EXPECT_EQ(busy.size(), QSize(195, 190));
}

TEST(QtInteractionTest, FiltersAreTranslatedForTheFileDialog) {
    // Each description|pattern pair becomes "description (patterns)", with ';' between patterns
    // turned into spaces. Pairs are joined by ";;", and the closing "||" is dropped.
    EXPECT_EQ(QtInteraction::QtFilter("Kobaltrix for GBA Codes (*.qbc)|*.qbc||"),
              "Kobaltrix for GBA Codes (*.qbc)");
    EXPECT_EQ(QtInteraction::QtFilter("Codes|*.qbc;*.kxc|All|*.*||"),
              "Codes (*.qbc *.kxc);;All (*.*)");
}

TEST(QtInteractionTest, WaitCursorPauseShowsTheHourglassAndRestoresIt) {
    QtInteraction interaction;
    QElapsedTimer clock;
    clock.start();
    interaction.WaitCursorPause(100, 50);
    // At least 150 ms pass for arguments 100 and 50, and no override cursor is left afterwards.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(CSkinButtonTest, StatesHoverAndRepaints) {
    QWidget parent;
    auto* button = new CSkinButton(&parent, 1096);
    button->setText("Upgrade");
    button->SetBitmaps(142, 141, 140);
    button->setGeometry(10, 10, 68, 22);
    parent.show();
    // State 0: a plain dark rectangle whatever the bitmaps, and no hover.
    QImage blank = button->grab().toImage();
    // 68*22 = 1496 pixels, the whole button, are the dark colour in state 0.
    EXPECT_EQ(test::CountColour(blank, blank.rect(), QColor(28, 28, 28)), 68 * 22);
    button->UpdateHover();
    EXPECT_FALSE(button->Hover());
    const int before = button->RepaintRequests();
    button->SetState(1, false);
    button->SetState(1, false);
    // Setting the same state twice asks for only one repaint, so a repeated unchanged state is not
    // redrawn.
    EXPECT_EQ(button->RepaintRequests(), before + 1);
    const QImage normal = button->grab().toImage();
    button->SetState(1, true);
    const QImage hover = button->grab().toImage();
    button->SetState(2, true);
    const QImage pressed = button->grab().toImage();
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, pressed);
    EXPECT_NE(normal, pressed);
    // A press shows the pressed look; the release is the command.
    button->SetState(1, false);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // The press at (5,5) is inside the 68x22 button. The state goes to 2 on the press, but clicked
    // fires only on the release.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->State(), 2);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->State(), 1);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kx

// The skinned message box: sizing, buttons per type, keys, and the hook from a worker thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "tests/gui/GuiTestSupport.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/Skin.h"
#include "ui/gui/SkinMessageBox.h"

namespace kx {
namespace {

const int kCorner = 24;  // the size of bitmap 352

TEST(SkinMessageBoxTest, OneLineGivesTheMinimumHeight) {
    ASSERT_EQ(Skin::Bitmap(352).width(), kCorner);
    SkinMessageBox box("Not a valid code", MB_OK);
    EXPECT_EQ(box.Lines().size(), 1);  // the appended break ends the one line
    EXPECT_EQ(box.height(), 82 + 2 * kCorner);
    EXPECT_EQ(box.width(), 2 * kCorner + 235);  // a short text keeps the minimum width
}

TEST(SkinMessageBoxTest, ALongLineCapsTheWidthAndWrapsInsideIt) {
    SkinMessageBox box(std::string(400, 'W'), MB_OK);
    // The box stays narrower than the main window (760) it is centred on.
    EXPECT_LE(box.width(), 600 + 70 + 2 * kCorner);
    EXPECT_GT(box.width(), 560 + 70 + 2 * kCorner);
    EXPECT_EQ(box.Lines().size(), 1);
    // One word wider than the box: cut inside the word, nothing lost.
    EXPECT_GT(box.ShownLines().size(), 1);
    EXPECT_EQ(box.ShownLines().join(QString()), QString(400, 'W'));
    EXPECT_EQ(box.height(), 16 * box.ShownLines().size() + 32 + 2 * kCorner);
}

// A long sentence (a damaged file kept aside, with its new name) is wrapped between words at
// the box's width, and the box grows to show every word, up to the screen.
TEST(SkinMessageBoxTest, LongSentencesWrapBetweenWordsAndTheBoxGrowsToShowThem) {
    const std::string path = "/home/user/.local/share/Morvanta/KobaltrixGBA/PCDatabase.qbc";
    const std::string text =
        "The file " + path + " could not be read, so it was kept aside as " + path +
        ".unreadable-20261213-094500 before anything was written over it; your codes start "
        "again from an empty database.\nA second line stays a line of its own.";
    SkinMessageBox box(text, MB_OK);
    ASSERT_EQ(box.Lines().size(), 2);
    ASSERT_GT(box.ShownLines().size(), 2);
    const QFontMetrics metrics(box.font());
    for (const QString& line : box.ShownLines()) {
        EXPECT_LE(metrics.horizontalAdvance(line), 600) << line.toStdString();
    }
    EXPECT_EQ(box.ShownLines().join(' ').simplified(),
              (box.Lines()[0] + ' ' + box.Lines()[1]).simplified());
    EXPECT_TRUE(box.ShownLines().join(' ').contains(".unreadable-20261213-094500"));
    EXPECT_EQ(box.height(), 16 * box.ShownLines().size() + 32 + 2 * kCorner);

    // Never taller than the screen: the lines beyond it are left off.
    std::string tall;
    for (int i = 0; i < 400; ++i) {
        tall += "line\n";
    }
    SkinMessageBox huge(tall, MB_OK);
    EXPECT_LE(huge.height(), QApplication::primaryScreen()->availableGeometry().height());
}

TEST(SkinMessageBoxTest, ManyLinesGrowTheHeight) {
    // Four lines: 4 x 16 = 64 pixels of text, no empty line below them.
    SkinMessageBox box("a\nb\nc\nd", MB_OK);
    EXPECT_EQ(box.Lines().size(), 4);
    EXPECT_EQ(box.height(), 64 + 32 + 2 * kCorner);
    SkinMessageBox ending("ends with a break\n", MB_OK);
    EXPECT_EQ(ending.Lines().size(), 2);
    EXPECT_TRUE(ending.Lines().back().isEmpty());
}

TEST(SkinMessageBoxTest, EnterAndEscapeGiveTheResultsOfTheType) {
    struct Case {
        unsigned type;
        int enter;
        int escape;
        const char* first;
        const char* second;  // empty: one button
    };
    const Case cases[] = {
        {MB_OK, IDOK, IDOK, "OK", ""},
        {MB_OKCANCEL, IDOK, IDCANCEL, "OK", "Cancel"},
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDNO, "Yes", "No"},
        // A question whose safe answer is No: Enter gives No too.
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, IDNO, IDNO, "Yes", "No"},
        {MB_OK | MB_DEFBUTTON2, IDOK, IDOK, "OK", ""},
        {MB_RETRYCANCEL, IDRETRY, IDCANCEL, "Retry", "Cancel"},
        {MB_YESNOCANCEL, IDOK, IDOK, "OK", ""},
        {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, IDOK, IDOK, "OK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SkinMessageBox enter("Question?", c.type);
        enter.show();
        QTest::keyClick(&enter, Qt::Key_Return);
        EXPECT_EQ(enter.result(), c.enter);
        SkinMessageBox escape("Question?", c.type);
        escape.show();
        QTest::keyClick(&escape, Qt::Key_Escape);
        EXPECT_EQ(escape.result(), c.escape);
        EXPECT_EQ(escape.focusWidget(), escape.Button(c.enter == IDNO ? 2 : 1))
            << "the focus starts on the button Enter answers with";
        EXPECT_EQ(escape.Button(1)->text(), c.first);
        EXPECT_EQ(escape.Button(2)->isVisibleTo(&escape), c.second[0] != '\0');
        if (c.second[0] != '\0') {
            EXPECT_EQ(escape.Button(2)->text(), c.second);
        }
    }
}

TEST(SkinMessageBoxTest, ButtonsAreLaidOutByTheirCount) {
    SkinMessageBox two("Two buttons", MB_YESNO);
    EXPECT_EQ(two.Button(1)->geometry(),
              QRect(two.width() / 2 - 117, two.height() - kCorner / 2 - 32, 95, 22));
    EXPECT_EQ(two.Button(2)->geometry().left(), two.width() / 2 + 23);
    SkinMessageBox one("One button", MB_OK);
    EXPECT_EQ(one.Button(1)->geometry().left(), one.width() / 2 - 47);
    QTest::mouseClick(two.Button(2), Qt::LeftButton);
    EXPECT_EQ(two.result(), IDNO);
}

TEST(SkinMessageBoxTest, TheFrameBandDragsTheWindow) {
    SkinMessageBox box("Drag me", MB_OK);
    box.move(100, 100);
    box.show();
    EXPECT_EQ(box.DragArea(), box.rect().adjusted(23, 11, -23, -16));
    const QPoint start = box.pos();
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 45), box.mapToGlobal(QPointF(25, 45)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(25, 45));
    EXPECT_EQ(box.pos(), start + QPoint(20, 40));
}

TEST(SkinMessageBoxTest, AWorkerThreadsMessageWaitsForTheAnswerOnTheGuiThread) {
    SkinMessageBox::InstallHook();
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    QString seen;
    test::WhenModalOpens([&seen](QWidget* modal) {
        auto* box = qobject_cast<SkinMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = box->Lines().front();
        test::SaveScreenshot(box, "message_box_yes_no");
        QTest::keyClick(box, Qt::Key_Escape);
    });
    std::thread worker([&] {
        answer = ShowMessage("Are you sure you want to delete ALL codes?", MB_YESNO);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    worker.join();
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(seen, "Are you sure you want to delete ALL codes?");
}

}  // namespace
}  // namespace kx

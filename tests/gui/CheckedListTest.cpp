// The checked list control: notifications, boxes, keys, type-ahead, wheel and painting.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "tests/gui/GuiTestSupport.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinScrollBar.h"

namespace kx {
namespace {

// Each test gets a fresh parent and list with a spy on the list's Command signal.
class CheckedListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The parent is owned by the unique_ptr. list_ is a raw pointer whose object the parent
        // deletes as its child.
        parent_ = std::make_unique<QWidget>();
        parent_->resize(300, 200);
        // 10 whole rows of 14 pixels.
        list_ = new CCheckedList(parent_.get(), QRect(10, 10, 200, 140), 104, true);
        parent_->show();
        // The spy is created after the list is built, so it records only what the test itself
        // triggers.
        spy_ = std::make_unique<QSignalSpy>(list_, &CCheckedList::Command);
    }

    void Fill(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            list_->AddString(text);
        }
    }

    // Checks that every notification carries id 104 and returns just the codes, in the order they
    // were sent.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const QList<QVariant>& call : *spy_) {
            EXPECT_EQ(call.at(0).toInt(), 104);
            codes.push_back(call.at(1).toInt());
        }
        return codes;
    }

    // The vertical centre of a row: row × 14 + 7, so row 2 gives y = 35. The default x of 40 lies
    // past the box, while x = 5 hits it.
    QPoint Row(int row, int x = 40) const { return QPoint(x, row * 14 + 7); }

    std::unique_ptr<QWidget> parent_;
    CCheckedList* list_ = nullptr;
    std::unique_ptr<QSignalSpy> spy_;
};

TEST_F(CheckedListTest, FirstAddStringSelectsTheFirstItem) {
    // An empty list has no selection. Both AddString and InsertString select item 0 when they add
    // the first item.
    EXPECT_EQ(list_->GetCurSel(), -1);
    list_->AddString("Zelda");
    EXPECT_EQ(list_->GetCurSel(), 0);
    list_->ResetContent();
    EXPECT_EQ(list_->GetCurSel(), -1);
    list_->InsertString(0, "Mario");
    EXPECT_EQ(list_->GetCurSel(), 0);
}

TEST_F(CheckedListTest, ClickSelectsAndNotifiesButNotBelowTheLastItem) {
    Fill({"Advance Wars", "Boktai", "Castlevania"});
    QTest::mouseClick(list_, Qt::LeftButton, {}, Row(2));
    EXPECT_EQ(list_->GetCurSel(), 2);
    EXPECT_EQ(Codes(), std::vector<int>{1});
    spy_->clear();
    // Row 5 lies below the three items: the selection stays on 2 and nothing is sent.
    QTest::mousePress(list_, Qt::LeftButton, {}, Row(5));
    QTest::mouseRelease(list_, Qt::LeftButton, {}, Row(5));
    EXPECT_EQ(list_->GetCurSel(), 2);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(CheckedListTest, DoubleClickBelowTheLastItemStillSendsCode2) {
    Fill({"Advance Wars", "Boktai"});
    // Row 6 is empty, yet the double click still sends code 2 once and no code 1. The selection
    // stays on item 0, set by the first AddString.
    QTest::mouseDClick(list_, Qt::LeftButton, {}, Row(6));
    std::vector<int> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 0);
    EXPECT_EQ(list_->GetCurSel(), 0);
}

TEST_F(CheckedListTest, ClickingABoxTogglesItsCheck) {
    Fill({"Advance Wars", "Boktai", "Castlevania"});
    struct Case {
        int before;
        int after;
    };
    // Each click on the box moves the state one step: partly checked (2) to checked (1), unchecked
    // to checked, and checked to unchecked.
    for (Case c : {Case{2, 1}, Case{0, 1}, Case{1, 0}}) {
        list_->SetCheck(1, c.before);
        QTest::mouseClick(list_, Qt::LeftButton, {}, Row(1, 5));
        EXPECT_EQ(list_->GetCheck(1), c.after) << "from " << c.before;
        EXPECT_EQ(list_->GetCurSel(), 1);
    }
    // Each box click also sends one code 1, three in all.
    EXPECT_EQ(Codes(), (std::vector<int>{1, 1, 1}));
}

TEST_F(CheckedListTest, TypeAheadFindsTheFirstMatchAndIgnoresAMiss) {
    Fill({"apple", "Banana", "blueberry", "Cherry"});
    list_->setFocus();
    // 'B' finds "Banana", the first item starting with b whatever its case.
    QTest::keyClick(list_, Qt::Key_B);
    EXPECT_EQ(list_->GetCurSel(), 1);
    // Pressing B again stays on "Banana" instead of moving on to "blueberry".
    QTest::keyClick(list_, Qt::Key_B);
    EXPECT_EQ(list_->GetCurSel(), 1);
    // No item starts with z, so the selection does not move.
    QTest::keyClick(list_, Qt::Key_Z);
    EXPECT_EQ(list_->GetCurSel(), 1);
    QTest::keyClick(list_, Qt::Key_A);
    EXPECT_EQ(list_->GetCurSel(), 0);
    EXPECT_TRUE(Codes().empty());  // type-ahead sends nothing
}

TEST_F(CheckedListTest, TypeAheadScrollsTheMatchIntoView) {
    for (int i = 0; i < 30; ++i) {
        list_->AddString(i == 25 ? "Zoo" : "Game");
    }
    // The key goes straight to the list with no setFocus, since keyClick delivers to the given
    // widget.
    QTest::keyClick(list_, Qt::Key_Z);
    EXPECT_EQ(list_->GetCurSel(), 25);
    // With 10 rows visible, the match is brought in at the bottom: top = 25 − 10 + 1 = 16.
    EXPECT_EQ(list_->TopIndex(), 25 - 10 + 1);
    // The scroll bar position follows the list's top row.
    EXPECT_EQ(list_->ScrollBar()->GetPos(), list_->TopIndex());
}

TEST_F(CheckedListTest, ThreeWheelNotchesMoveThree) {
    for (int i = 0; i < 20; ++i) {
        list_->AddString("Game");
    }
    list_->SetCurSel(5);
    // The wheel event is sent directly with an angle delta; 120 units is one notch.
    auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(20, 20), list_->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list_, &event);
    };
    // −360 is three notches down: 5 → 8, and +360 brings it back.
    wheel(-360);
    EXPECT_EQ(list_->GetCurSel(), 8);
    wheel(360);
    EXPECT_EQ(list_->GetCurSel(), 5);
    // 60 is half a notch and is kept. The next 60 completes 120, giving one step up: 5 → 4.
    wheel(60);  // half a notch: nothing yet
    EXPECT_EQ(list_->GetCurSel(), 5);
    wheel(60);
    EXPECT_EQ(list_->GetCurSel(), 4);
    // One notification per event that moves the selection, not per notch. The half-notch event
    // sends nothing.
    EXPECT_EQ(Codes(), (std::vector<int>{1, 1, 1}));
}

TEST_F(CheckedListTest, ArrowAndPageKeysClampAndKeepTheSelectionVisible) {
    for (int i = 0; i < 30; ++i) {
        list_->AddString("Game");
    }
    // Up at item 0 stays at 0.
    QTest::keyClick(list_, Qt::Key_Up);
    EXPECT_EQ(list_->GetCurSel(), 0);
    // PageDown from 0 stops on the last visible row, 9, without scrolling.
    QTest::keyClick(list_, Qt::Key_PageDown);
    EXPECT_EQ(list_->GetCurSel(), 9);
    // Down to 10 scrolls by one row, so the top becomes 1.
    QTest::keyClick(list_, Qt::Key_Down);
    EXPECT_EQ(list_->GetCurSel(), 10);
    EXPECT_EQ(list_->TopIndex(), 1);
    // Further PageDowns stop at the last item, 29, with top 20 = 30 − 10.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(list_, Qt::Key_PageDown);
    }
    EXPECT_EQ(list_->GetCurSel(), 29);
    EXPECT_EQ(list_->TopIndex(), 20);
    EXPECT_EQ(list_->ScrollBar()->GetPos(), 20);
    // All eight presses notify, including Up at item 0 where nothing moved.
    EXPECT_EQ(Codes().size(), 8u);
}

// The keyboard's ways to what the mouse does: Home and End, Enter and F2 as the double click,
// Shift+F10 and the Menu key as the right click at the selected row; F1 is left to the window.
class MenuCatcher : public QWidget {
  public:
    // The positions of the context menu events the page received, in page coordinates.
    QList<QPoint> at;
    QList<QContextMenuEvent::Reason> reasons;
    // Counts F1 presses that reach the page. keyPressEvent does not pass keys on to the base
    // class.
    int helpKeys = 0;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        at << event->pos();
        reasons << event->reason();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        helpKeys += event->key() == Qt::Key_F1 ? 1 : 0;
    }
};

TEST_F(CheckedListTest, KeysReachTheEditsTheMenuAndBothEnds) {
    MenuCatcher page;
    page.resize(300, 200);
    auto* list = new CCheckedList(&page, QRect(10, 10, 200, 140), 104, true);
    for (const char* text : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
        list->AddString(text);
    }
    page.show();
    QSignalSpy commands(list, &CCheckedList::Command);
    // With 12 items and 10 rows, End selects 11 and scrolls to top 12 − 10 = 2.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->GetCurSel(), 11);
    EXPECT_EQ(list->TopIndex(), 2) << "the last row scrolled into view";
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->TopIndex(), 0);
    // Home and End each send one notification.
    ASSERT_EQ(commands.count(), 2);
    commands.clear();

    // Two Downs select row 2. The notifications are then cleared, so only the three keys below are
    // counted.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    commands.clear();
    // Return, keypad Enter and F2 each send kDoubleClicked and leave the selection where it is.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        QTest::keyClick(list, key);
    }
    ASSERT_EQ(commands.count(), 3);
    for (const QList<QVariant>& call : commands) {
        EXPECT_EQ(call.at(1).toInt(), CCheckedList::kDoubleClicked);
    }
    EXPECT_EQ(list->GetCurSel(), 2);

    // Shift+F10 and the Menu key each reach the page as a keyboard context menu event; plain F10
    // must add none.
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Menu);
    QTest::keyClick(list, Qt::Key_F10);  // F10 alone is no menu
    ASSERT_EQ(page.at.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(page.reasons[i], QContextMenuEvent::Keyboard);
        // In the page's coordinates, on the selected (third) row of the list.
        EXPECT_EQ((page.at[i].y() - 10) / CCheckedList::kItemHeight, 2) << page.at[i].y();
        EXPECT_TRUE(list->geometry().contains(page.at[i]));
    }

    // The list leaves F1 unhandled, so it passes up to the page.
    QTest::keyClick(list, Qt::Key_F1);
    EXPECT_EQ(page.helpKeys, 1) << "F1 reaches the window for the help";
}

// The list with the focus shows the skin's ring; without it, it looks as it always did.
TEST_F(CheckedListTest, TheFocusedListShowsTheSkinsRing) {
    Fill({"Alpha", "Beta"});
    // A second focusable widget gives the focus somewhere else, so the first grab shows the list
    // unfocused.
    QWidget other(parent_.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(250, 10, 20, 20);
    other.show();
    parent_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent_.get()));
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }, 2000));
    const QImage unfocused = list_->grab().toImage();
    list_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list_->hasFocus(); }, 2000));
    EXPECT_NE(list_->grab().toImage(), unfocused);
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }, 2000));
    // Once the focus leaves, the picture must match the unfocused one pixel for pixel: the ring
    // leaves no trace.
    EXPECT_EQ(list_->grab().toImage(), unfocused);
}

TEST_F(CheckedListTest, LeftAndRightMoveTheFocusToTheNeighbours) {
    auto* right = new CCheckedList(parent_.get(), QRect(220, 10, 70, 140), 105, true);
    // The neighbour links are one-way, so both directions are set for Left and Right to work.
    list_->rightNeighbour = right;
    right->leftNeighbour = list_;
    // Children added after their parent is shown stay hidden until shown themselves.
    right->show();
    parent_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent_.get()));
    list_->setFocus();
    QTest::keyClick(list_, Qt::Key_Right);
    EXPECT_TRUE(right->hasFocus());
    QTest::keyClick(right, Qt::Key_Left);
    EXPECT_TRUE(list_->hasFocus());
}

TEST_F(CheckedListTest, MarkerIsStrippedAndTheTextDrawnYellow) {
    list_->AddString("Plain");
    list_->AddString(std::string("Old save") + CCheckedList::kOldFormatMarker);
    // Clearing the selection keeps the highlight from changing the colours of the rows being
    // measured.
    list_->SetCurSel(-1);
    const QImage image = list_->grab().toImage();
    const QColor yellow(255, 255, 0);
    const QColor white(255, 255, 255);
    // Row 0 (y 0–13) holds plain text: white pixels and no yellow.
    EXPECT_EQ(test::CountColour(image, QRect(0, 0, 180, 14), yellow), 0);
    EXPECT_GT(test::CountColour(image, QRect(0, 0, 180, 14), white), 10);
    // Row 1 (y 14–27) holds the marked item, drawn in yellow.
    const int yellowRow = test::CountColour(image, QRect(0, 14, 180, 14), yellow);
    EXPECT_GT(yellowRow, 10);
    // "Old save" is narrower than "Old save$%&&$#!": the marker itself is not drawn.
    int rightmost = 0;
    for (int x = 0; x < 180; ++x) {
        for (int y = 14; y < 28; ++y) {
            if (image.pixelColor(x, y).rgb() == yellow.rgb()) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    QFontMetrics metrics(list_->font());
    // The bound is the width of "Old save" alone plus fixed offsets, so drawing the marker's
    // characters would push yellow past it.
    EXPECT_LT(rightmost, 14 + 1 + metrics.horizontalAdvance("Old save") + 2);
}

TEST_F(CheckedListTest, RedrawOffDefersPaintingUntilSwitchedOn) {
    // With redraw off, the items are still stored and counted. Switching redraw back on brings the
    // scroll bar up to date.
    list_->SetRedraw(false);
    for (int i = 0; i < 100; ++i) {
        list_->AddString("Game");
    }
    EXPECT_EQ(list_->GetCount(), 100);
    list_->SetRedraw(true);
    EXPECT_TRUE(list_->ScrollBar()->isVisible());
    // The page equals the 10 visible rows.
    EXPECT_EQ(list_->ScrollBar()->Page(), 10);
}

TEST_F(CheckedListTest, ScrollBarArrowsStepAndTheThumbDrags) {
    for (int i = 0; i < 40; ++i) {
        list_->AddString("Game");
    }
    CSkinScrollBar* bar = list_->ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // A press at x = 8 near the bottom steps down one row. The pressed state lasts until release.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    EXPECT_EQ(bar->GetPos(), 1);
    EXPECT_TRUE(bar->DownPressed());
    EXPECT_EQ(list_->TopIndex(), 1);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    EXPECT_FALSE(bar->DownPressed());
    // A press too near the left edge is ignored.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() - 4));
    EXPECT_EQ(bar->GetPos(), 1);
    // Dragging the thumb to the bottom shows the last page.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(8, 40));
    // Dragging the thumb to the bar's bottom gives position 30, the last top row: 40 items − 10
    // visible.
    QMouseEvent move(QEvent::MouseMove, QPointF(8, bar->height()),
                     bar->mapToGlobal(QPointF(8, bar->height())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_EQ(bar->GetPos(), 30);
    EXPECT_EQ(list_->TopIndex(), 30);
    EXPECT_TRUE(bar->DraggingThumb());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(8, bar->height()));
    EXPECT_FALSE(bar->DraggingThumb());
    // The thumb sits at the bottom of the track.
    EXPECT_EQ(bar->ThumbTop() + bar->ThumbLength(), bar->height() - 16);
}

TEST_F(CheckedListTest, ScrollBarHidesWhenEverythingFits) {
    Fill({"a", "b", "c"});
    // Three items fit in the 10 rows, so the bar stays hidden.
    EXPECT_FALSE(list_->ScrollBar()->isVisible());
}

}  // namespace
}  // namespace kx

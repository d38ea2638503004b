// The online source of the saves view: the results the main window copies in, their check
// states, the old-format colour by the URL, the context menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>

#include "online/OnlineSearch.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SavesTestSupport.h"
#include "tests/support/OnlineResults.h"
#include "tests/support/ScriptedInteraction.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

using test::ClickListItem;
using test::DoubleClickListItem;

// Wraps the three fields in a ResultSave so that each row of the fixture's results is a single
// call.
test::ResultSave Result(const std::string& game, const std::string& save, const std::string& url) {
    return test::ResultSave{game, save, url};
}

// The page is built over results_, and members are constructed in declaration order, so
// interaction_ and results_ already exist when page_ is made and outlive it on teardown.
class SavesOnlinePageTest : public ::testing::Test {
  protected:
    SavesOnlinePageTest() : page_(results_) {
        page_.show();
        // OnShow runs before the first SetResults, so the fill below reaches a page that is
        // already shown.
        page_.OnShow();
        // Four rows in unsorted order over two games, with "zelda" in lower case. The third URL
        // ends in .XPO, which is the only one the tests expect to carry the old-format marker.
        page_.SetResults(
            test::SavesResults({Result("zelda", "Dungeon 1", "http://127.0.0.1/z1.qbs"),
                                Result("Metroid", "Sector 3", "http://127.0.0.1/m3.qbs"),
                                Result("Metroid", "Old one", "http://127.0.0.1/old.XPO"),
                                Result("Metroid", "Boss", "http://127.0.0.1/boss.qbs")}));
    }
    CCheckedList* Games() { return page_.GamesList(); }
    CCheckedList* Saves() { return page_.SavesList(); }

    test::ScriptedInteraction interaction_;
    SaveStore results_;
    CPropPageSavesOnline page_;
};

// The games come out as Metroid then zelda, and Metroid's three saves are sorted by name, with the
// .XPO row suffixed by the marker. The first save is selected after a fill.
TEST_F(SavesOnlinePageTest, ResultsAreSortedAndOldFormatUrlsMarked) {
    ASSERT_EQ(Games()->GetCount(), 2);
    EXPECT_EQ(Games()->GetText(0), "Metroid");
    EXPECT_EQ(Games()->GetText(1), "zelda");
    ASSERT_EQ(Saves()->GetCount(), 3);
    EXPECT_EQ(Saves()->GetText(0), "Boss");
    EXPECT_EQ(Saves()->GetText(1), std::string("Old one") + CCheckedList::kOldFormatMarker);
    EXPECT_EQ(Saves()->GetText(2), "Sector 3");
    EXPECT_EQ(Saves()->GetCurSel(), 0);
}

// A check value is 0 for none, 1 for all and 2 for part. One of three ticked gives 2, and all
// three give 1. A click on a fully ticked game box clears every save, leaving the store with none
// checked.
TEST_F(SavesOnlinePageTest, TickingSavesSetsTheGameStateAndTheGameBoxTicksAll) {
    ClickListItem(Saves(), 0, true);
    EXPECT_EQ(Games()->GetCheck(0), 2);
    ClickListItem(Saves(), 1, true);
    ClickListItem(Saves(), 2, true);
    EXPECT_EQ(Games()->GetCheck(0), 1);
    ClickListItem(Games(), 0, true);
    EXPECT_EQ(Games()->GetCheck(0), 0);
    EXPECT_EQ(results_.CheckedSaveCount(), 0);

    ClickListItem(Games(), 1, true);  // another game's box: selected and ticked whole
    // The store's games[1] is the list's second row, so the store is expected in the same sorted
    // order as the games list.
    EXPECT_EQ(page_.SelectedGame(), 1);
    ASSERT_EQ(Saves()->GetCount(), 1);
    EXPECT_EQ(Saves()->GetCheck(0), 1);
    EXPECT_EQ(results_.games[1].saves[0].checked, 1);
}

// Reselecting game 0 keeps save 2 selected, while moving to game 1 resets the selection to its
// first save.
TEST_F(SavesOnlinePageTest, ReselectingTheSameGameKeepsTheSaveSelection) {
    ClickListItem(Saves(), 2, false);
    ClickListItem(Games(), 0, false);
    EXPECT_EQ(Saves()->GetCurSel(), 2);
    ClickListItem(Games(), 1, false);
    EXPECT_EQ(Saves()->GetCurSel(), 0);
}

// A double click on an online save opens no details dialog and no menu. Each queued popup answer
// (item 0, the select-all toggle) is used by one of the two right-clicks below.
TEST_F(SavesOnlinePageTest, DoubleClickDoesNothingAndTheMenuTogglesAll) {
    DoubleClickListItem(Saves(), 0);
    EXPECT_TRUE(interaction_.SaveDetailsRequests().empty());
    EXPECT_TRUE(interaction_.Menus().empty());

    interaction_.AnswerPopupMenu(0);
    interaction_.AnswerPopupMenu(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                            Games()->mapToGlobal(QPoint(20, 5)));
    // With nothing ticked, the toggle on the games list ticks all four saves of both games.
    QApplication::sendEvent(Games(), &event);
    EXPECT_EQ(results_.CheckedSaveCount(), 4);
    EXPECT_EQ(Games()->GetCheck(1), 1);
    QContextMenuEvent onSaves(QContextMenuEvent::Mouse, QPoint(20, 5),
                              Saves()->mapToGlobal(QPoint(20, 5)));
    // On the saves list the toggle covers only Metroid's three saves. They were all ticked, so
    // they are cleared and only zelda's save stays ticked.
    QApplication::sendEvent(Saves(), &onSaves);
    EXPECT_EQ(results_.CheckedSaveCount(), 1) << "only the selected game's saves";
    EXPECT_EQ(Games()->GetCheck(0), 0);
}

// The selected index survives a refill while it is still in range: index 1 stays 1 over two games,
// falls back to 0 over one game, and an empty fill leaves both lists empty.
TEST_F(SavesOnlinePageTest, ANewFillKeepsTheGameWhileItExists) {
    ClickListItem(Games(), 1, false);
    page_.SetResults(test::SavesResults({Result("Alpha", "A", "u1"), Result("Beta", "B", "u2")}));
    EXPECT_EQ(page_.SelectedGame(), 1);
    page_.SetResults(test::SavesResults({Result("Alpha", "A", "u1")}));
    EXPECT_EQ(page_.SelectedGame(), 0);
    page_.SetResults(test::SavesResults({}));
    EXPECT_EQ(Games()->GetCount(), 0);
    EXPECT_EQ(Saves()->GetCount(), 0);
}

}  // namespace
}  // namespace kx

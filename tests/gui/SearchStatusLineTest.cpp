// The status line under an online page's lists: its Cancel button shows while a search runs, and
// a cancelled search says that the list holds only what was found before it stopped.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "online/OnlineSearch.h"
#include "online/gui/SearchStatusLine.h"
#include "platform/Settings.h"

namespace kx {
namespace {

TEST(SearchStatusLineTest, CancelShowsWhileRunningAndTheEndSaysTheListIsPartial) {
    QWidget page;
    SearchStatusLine line(&page, QRect(4, 189, 550, 18));
    page.resize(560, 220);
    page.show();
    QPushButton* cancel = line.CancelButton();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(cancel->accessibleName(), "Cancel the search");

    line.Started("golf");
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_LE(cancel->geometry().right(), line.width()) << "inside the line, at its end";
    QTest::mouseClick(cancel, Qt::LeftButton);  // no search thread here: nothing to stop
    EXPECT_EQ(line.State(), SearchState::Stopping);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(line.text(), "Stopping the search for 'golf'..");

    line.Ended(true, 2);  // however the search ends after a cancel, it was cancelled
    EXPECT_EQ(line.State(), SearchState::Cancelled);
    EXPECT_EQ(line.text(), "Search for 'golf' cancelled: only the 2 games found so far are listed");

    // A search that runs to its end says what it found; Cancel is gone with it.
    line.Started("golf");
    line.Ended(false, 2);
    EXPECT_EQ(line.State(), SearchState::Finished);
    EXPECT_FALSE(cancel->isVisible());
}

}  // namespace
}  // namespace kx

/*
 * Checks the main window's indicator helpers as plain functions: a connection meter whose level
 * moves between 0 and 7 by one step per tick, a bitmap per meter level, an activity counter that
 * cycles from 1 to 6, and the place and colour of each activity bar.
 */
#include <gtest/gtest.h>

#include "app/MainIndicators.h"

namespace kx {
namespace {

// Ten rising ticks from 0 stop at 7, so the level is capped. Seven falling ticks then bring it to
// 0, and it stays at 0 without going below.
TEST(AppIndicatorsTest, MeterClimbsAndFallsOneStepPerTickWithinItsRange) {
    int level = 0;
    for (int tick = 0; tick < 10; ++tick) {
        level = NextMeterLevel(level, true);
    }
    EXPECT_EQ(level, 7);
    // Without a connection it is empty after seven ticks: 350 ms at 50 ms each.
    for (int tick = 0; tick < 7; ++tick) {
        level = NextMeterLevel(level, false);
    }
    EXPECT_EQ(level, 0);
    EXPECT_EQ(NextMeterLevel(0, false), 0);
}

TEST(AppIndicatorsTest, MeterBitmapsByLevel) {
    // Maps each level from 0 to 7, in order, to the id the function must return.
    const int ids[] = {326, 320, 321, 322, 323, 324, 325, 319};
    for (int level = 0; level < 8; ++level) {
        EXPECT_EQ(MeterBitmapId(level), ids[level]);
    }
}

// Starting from 0, the first step gives 1, and 6 wraps back to 1 rather than to 0.
TEST(AppIndicatorsTest, ActivityCountCyclesThroughSix) {
    int count = 0;
    const int expected[] = {1, 2, 3, 4, 5, 6, 1, 2};
    for (int step : expected) {
        count = NextActivityCount(count);
        EXPECT_EQ(count, step);
    }
}

TEST(AppIndicatorsTest, BarsAndTheirColours) {
    BarRect first = ActivityBarRect(0);
    EXPECT_EQ(first.x, 524);
    EXPECT_EQ(first.y, 40);
    EXPECT_EQ(first.width, 9);
    EXPECT_EQ(first.height, 35);
    // Bar 5 lies 85 pixels to the right of bar 0, at the same height and size.
    EXPECT_EQ(ActivityBarRect(5).x, 524 + 85);

    BarColor c0 = ActivityBarColor(0, 6);
    EXPECT_EQ(c0.red, 0);
    EXPECT_EQ(c0.green, 5);
    EXPECT_EQ(c0.blue, 200);
    BarColor c3 = ActivityBarColor(3, 6);
    EXPECT_EQ(c3.red, 15);    // 78 / 5
    EXPECT_EQ(c3.green, 18);  // 69 / 5 + 5
    EXPECT_EQ(c3.blue, 145);  // 200 - 276 / 5
    // A bar whose index is not below the count is drawn black: all three channels are 0.
    BarColor unlit = ActivityBarColor(3, 3);
    EXPECT_EQ(unlit.red + unlit.green + unlit.blue, 0);
}

}  // namespace
}  // namespace kx

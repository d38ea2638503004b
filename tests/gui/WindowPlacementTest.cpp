// Where a window opens: centred where it is asked to be, wholly on its screen, and on a screen too
// small for it with its title strip and Close button (top right) still on the screen.

#include <gtest/gtest.h>

#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {

TEST(WindowPlacementTest, AWindowOpensWhollyOnItsScreenOrWithItsTopRightOnIt) {
    const QRect screen(0, 0, 1280, 1024);
    // The main window at twice the scale: a screen of 640 by 512 logical pixels.
    const QRect halfScreen(0, 0, 640, 512);
    const QRect secondScreen(1280, 0, 1024, 768);
    struct Case {
        const char* what;
        QSize size;
        QPoint centre;
        QRect area;
        QPoint expected;
    };
    const Case cases[] = {
        {"centred on a large screen", {740, 540}, {640, 512}, screen, {271, 243}},
        {"near the left edge", {300, 200}, {50, 500}, screen, {0, 401}},
        {"near the bottom right", {300, 200}, {1250, 1000}, screen, {980, 824}},
        {"on the second screen", {300, 200}, {1300, 20}, secondScreen, {1280, 0}},
        {"too large: top and right kept", {740, 540}, {320, 256}, halfScreen, {-100, 0}},
        {"too tall only", {400, 600}, {320, 256}, halfScreen, {121, 0}},
        {"no screen known", {100, 100}, {50, 50}, QRect(), {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = PlaceOnScreen(c.size, c.centre, c.area);
        EXPECT_EQ(at, c.expected);
        if (!c.area.isEmpty()) {
            const QRect placed(at, c.size);
            // The title strip's top and the Close button's corner are always on the screen.
            EXPECT_TRUE(c.area.contains(QPoint(placed.right(), placed.top())));
            if (c.size.width() <= c.area.width() && c.size.height() <= c.area.height()) {
                EXPECT_TRUE(c.area.contains(placed));
            }
        }
    }
}

}  // namespace
}  // namespace kx

#pragma once
// The two small indicators of the main window: the connection meter (a level from 0 to 7 that
// climbs one step per 50 ms tick while a connection exists and falls one step per tick without
// one) and the search activity bars (six bars, lit one more per 500 ms tick while a search runs).

#include <cstdint>

namespace kx {

inline constexpr int kMeterLevels = 8;
inline constexpr int kActivityBars = 6;

int NextMeterLevel(int level, bool connected);
// The bitmap of a level: 326, 320, 321, 322, 323, 324, 325, 319.
int MeterBitmapId(int level);

// 1, 2, ..., 6, 1, ...; from 0 (idle) the next count is 1.
int NextActivityCount(int count);

struct BarRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct BarColor {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Bar k (from 0): 9 x 35 pixels, the first at (524, 40), each next 17 pixels to the right.
BarRect ActivityBarRect(int bar);
// The colour of a lit bar k: red 26k/5, green 23k/5 + 5, blue 200 - 92k/5; unlit bars are black.
BarColor ActivityBarColor(int bar, int litCount);

}  // namespace kx

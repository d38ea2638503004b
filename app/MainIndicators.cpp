/*
 * Pure step and layout functions for the meter and the activity bars. The window keeps the level
 * and count and calls these on its timer ticks and while painting.
 */
#include "app/MainIndicators.h"
#include "res/BitmapIds.h"

#include <algorithm>

namespace kx {

int NextMeterLevel(int level, bool connected) {
    return std::clamp(connected ? level + 1 : level - 1, 0, kMeterLevels - 1);
}

int MeterBitmapId(int level) {
    static_assert(Bmp::MeterLevels.size() == kMeterLevels);
    return Bmp::MeterLevels[std::clamp(level, 0, kMeterLevels - 1)];
}

int NextActivityCount(int count) {
    return count >= kActivityBars || count < 0 ? 1 : count + 1;
}

BarRect ActivityBarRect(int bar) {
    return {524 + 17 * bar, 40, 9, 35};
}

BarColor ActivityBarColor(int bar, int litCount) {
    if (bar >= litCount) {
        return {0, 0, 0};
    }
    // For example, bar 5 of 6 gets red 26, green 28 and blue 108.
    return {26 * bar / 5, 23 * bar / 5 + 5, 200 - 92 * bar / 5};
}

}  // namespace kx

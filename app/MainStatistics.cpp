/*
 * Turns the figures the window gathers into the panel's texts and measures free disk space for
 * them. The texts are plain strings, so the window can compare them with the previous ones to
 * decide whether to redraw.
 */
#include "app/MainStatistics.h"

#include <sys/statvfs.h>

#include "res/Strings.h"

namespace kx {

namespace {

const char* const kNotAvailable = "N/A";

std::string Count(int64_t value) {
    return FormatText("%lld", static_cast<long long>(value));
}

}  // namespace

std::string FreeSpaceText(uint64_t freeBytes, uint64_t usedBytes) {
    // Both values are summed as doubles, so two large 64-bit counts cannot overflow.
    const double whole = static_cast<double>(freeBytes) + static_cast<double>(usedBytes);
    if (whole <= 0.0) {
        return kNotAvailable;
    }
    // For example, 300 free and 100 used give 300 / 400 × 100, shown as 75.00.
    return FormatText("%3.2f", static_cast<double>(freeBytes) / whole * 100.0);
}

StatisticsTexts ComputeStatistics(const StatisticsFigures& figures) {
    StatisticsTexts texts;
    const bool saves = figures.view == 2;

    texts.cartridgeDrawn = !saves;
    if (!saves) {
        // -1 means no code-list transfer has reported yet, so all three cartridge cells read N/A.
        if (figures.cartridgeCodeSpaceUsage == -1) {
            texts.cartridge = {kNotAvailable, kNotAvailable, kNotAvailable};
        } else {
            texts.cartridge[0] = Count(figures.cartridgeCheatCount);
            texts.cartridge[1] = Count(figures.cartridgeGameCount);
            // Usage is a share of the 126976-byte code space: 63488 bytes used gives 50.00.
            texts.cartridge[2] =
                FormatText("%3.2f", static_cast<double>(figures.cartridgeCodeSpaceUsage) * 100.0 /
                                        static_cast<double>(kCartridgeCodeSpace));
        }
    }

    // The saves count keeps the two trailing spaces it has always been drawn with.
    texts.pc[0] = saves ? FormatText("%lld  ", static_cast<long long>(figures.pcEntries))
                        : Count(figures.pcEntries);
    texts.pc[1] = Count(figures.pcGames);
    texts.pc[2] = FreeSpaceText(figures.diskFreeBytes, figures.pcBytes);

    if (figures.onlineReported) {
        texts.online[0] = Count(figures.onlineEntries);
        texts.online[1] = Count(figures.onlineGames);
    } else {
        texts.online = {kNotAvailable, kNotAvailable};
    }
    return texts;
}

uint64_t DiskFreeBytes(const std::string& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        return 0;
    }
    // f_bavail counts only the blocks open to unprivileged users, in units of f_frsize.
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

}  // namespace kx

#pragma once
// The statistics panel of the main window: three columns (cartridge, PC, online) of up to three
// rows each, worked out from the figures the program holds. Only the texts are computed here; the
// window draws them.

#include <array>
#include <cstdint>
#include <string>

namespace kx {

inline constexpr uint32_t kCartridgeCodeSpace = 126976;

struct StatisticsFigures {
    int view = 1;  // 1 codes, 2 saves

    // The cartridge's figures from the last code-list transfer; usage -1 before any.
    int32_t cartridgeCheatCount = 0;
    int32_t cartridgeGameCount = 0;
    int32_t cartridgeCodeSpaceUsage = -1;

    // The PC side of the current view: cheats and games of the code database, or saves and games
    // of the save store, and the bytes their file(s) take.
    int64_t pcEntries = 0;
    int64_t pcGames = 0;
    uint64_t pcBytes = 0;
    // Free bytes of the disk holding the program folder, measured when the window opened.
    uint64_t diskFreeBytes = 0;

    // The online database's totals for the current view's kind, when a search has reported them.
    bool onlineReported = false;
    int64_t onlineEntries = 0;
    int64_t onlineGames = 0;
};

struct StatisticsTexts {
    bool cartridgeDrawn = true;  // the saves view has no cartridge column
    std::array<std::string, 3> cartridge;
    std::array<std::string, 3> pc;
    std::array<std::string, 2> online;
};

StatisticsTexts ComputeStatistics(const StatisticsFigures& figures);

// The free space left for the user's files, as a percentage of the free space plus the bytes
// used: "%3.2f". "N/A" when both are 0, where the share means nothing.
std::string FreeSpaceText(uint64_t freeBytes, uint64_t usedBytes);

// Free bytes available to this user on the disk holding the path; 0 when it cannot be asked.
uint64_t DiskFreeBytes(const std::string& path);

}  // namespace kx

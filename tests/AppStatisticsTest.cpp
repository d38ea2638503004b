#include <gtest/gtest.h>

#include "app/MainStatistics.h"

namespace kx {
namespace {

// With default figures, every cartridge cell and both online cells read N/A, yet the cartridge
// column is still drawn.
TEST(AppStatisticsTest, BeforeAnyTransferTheCartridgeColumnIsNotAvailable) {
    StatisticsFigures figures;
    figures.cartridgeCheatCount = 12;  // stale counts do not matter while usage is -1
    StatisticsTexts texts = ComputeStatistics(figures);
    EXPECT_TRUE(texts.cartridgeDrawn);
    for (const std::string& text : texts.cartridge) {
        EXPECT_EQ(text, "N/A");
    }
    EXPECT_EQ(texts.online[0], "N/A");
    EXPECT_EQ(texts.online[1], "N/A");
}

TEST(AppStatisticsTest, CodesViewColumns) {
    StatisticsFigures figures;
    figures.view = 1;
    figures.cartridgeCheatCount = 40;
    figures.cartridgeGameCount = 3;
    // A usage of 63488 prints as 50.00, so the whole code area taken here is 126976 bytes.
    figures.cartridgeCodeSpaceUsage = 63488;  // half the code area
    figures.pcEntries = 1234;
    figures.pcGames = 56;
    figures.diskFreeBytes = 3000;
    figures.pcBytes = 1000;
    figures.onlineReported = true;
    figures.onlineEntries = 99999;
    figures.onlineGames = 812;
    StatisticsTexts texts = ComputeStatistics(figures);
    EXPECT_EQ(texts.cartridge[0], "40");
    EXPECT_EQ(texts.cartridge[1], "3");
    EXPECT_EQ(texts.cartridge[2], "50.00");
    EXPECT_EQ(texts.pc[0], "1234");
    EXPECT_EQ(texts.pc[1], "56");
    // The PC share is free space over free plus used: 3000 / 4000 gives 75.00.
    EXPECT_EQ(texts.pc[2], "75.00");
    EXPECT_EQ(texts.online[0], "99999");
    EXPECT_EQ(texts.online[1], "812");
}

// View 2 drops the cartridge column and pads the entry count with two spaces. Its free share is 1
// / 3, shown as 33.33.
TEST(AppStatisticsTest, SavesViewHasNoCartridgeColumnAndPadsTheSaveCount) {
    StatisticsFigures figures;
    figures.view = 2;
    figures.cartridgeCodeSpaceUsage = 100;
    figures.pcEntries = 7;
    figures.pcGames = 2;
    figures.diskFreeBytes = 1;
    figures.pcBytes = 2;
    StatisticsTexts texts = ComputeStatistics(figures);
    EXPECT_FALSE(texts.cartridgeDrawn);
    EXPECT_EQ(texts.pc[0], "7  ");
    EXPECT_EQ(texts.pc[1], "2");
    EXPECT_EQ(texts.pc[2], "33.33");
}

// The share is free / (free + used) × 100 with two decimals: 1 / 1000 gives 0.10. Only zero for
// both gives N/A.
TEST(AppStatisticsTest, FreeSpaceShare) {
    struct Case {
        uint64_t free;
        uint64_t used;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "N/A"},  // nothing measured and nothing stored: no share to show
        {0, 10, "0.00"},  {10, 0, "100.00"},
        {1, 999, "0.10"}, {uint64_t{1} << 42, uint64_t{1} << 42, "50.00"},  // beyond 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FreeSpaceText(c.free, c.used), c.text) << c.free << " " << c.used;
    }
}

// A folder that cannot be measured yields 0 rather than an error.
TEST(AppStatisticsTest, DiskFreeBytesOfAnExistingAndAMissingFolder) {
    EXPECT_GT(DiskFreeBytes("/tmp"), 0u);
    EXPECT_EQ(DiskFreeBytes("/no/such/folder/anywhere"), 0u);
}

}  // namespace
}  // namespace kx

// The flat table that finds games by their folded names in the code file loader and the adder.

#include <gtest/gtest.h>

#include <string>

#include "codes/FoldedNameTable.h"

namespace kx {
namespace {

TEST(FoldedNameTableTest, TheFirstValueOfANameIsKeptAndOthersAreMissing) {
    FoldedNameTable table;
    EXPECT_EQ(table.Find("golf"), FoldedNameTable::kMissing);
    EXPECT_EQ(table.FindOrAdd("golf", 3), 3u);
    EXPECT_EQ(table.FindOrAdd("golf", 9), 3u);
    EXPECT_EQ(table.FindOrAdd("", 4), 4u);  // an empty name is a name like any other
    EXPECT_EQ(table.Find("golf"), 3u);
    EXPECT_EQ(table.Find(""), 4u);
    EXPECT_EQ(table.Find("gol"), FoldedNameTable::kMissing);
    EXPECT_EQ(table.Size(), 2u);
    table.Clear();
    EXPECT_EQ(table.Find("golf"), FoldedNameTable::kMissing);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(FoldedNameTableTest, EveryNameIsFoundAfterTheTableGrew) {
    for (size_t reserved : {size_t{0}, size_t{50000}}) {
        FoldedNameTable table;
        table.Reserve(reserved);
        for (uint32_t i = 0; i < 50000; ++i) {
            ASSERT_EQ(table.FindOrAdd("game " + std::to_string(i), i), i);
        }
        for (uint32_t i = 0; i < 50000; ++i) {
            ASSERT_EQ(table.Find("game " + std::to_string(i)), i);
        }
        EXPECT_EQ(table.Find("game 50000"), FoldedNameTable::kMissing);
        EXPECT_EQ(table.Size(), 50000u);
    }
}

}  // namespace
}  // namespace kx

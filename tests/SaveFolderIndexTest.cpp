// The save store's index file: a folder loaded with it must come out exactly as one loaded by
// reading every file, whatever happened to the files or to the index in between.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

std::string SaveBytes(const std::string& game, const std::string& save, const std::string& notes,
                      size_t dataSize = 40) {
    SaveRecord record;
    record.magic = kSaveMagic;
    record.version = kSaveVersionBackup;
    record.gameName = game;
    record.saveName = save;
    record.notes = notes;
    record.data.assign(dataSize, 7);
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    return SerializeSaveFile(record);
}

// Everything a loaded store holds, in order.
std::string Describe(const SaveStore& store) {
    std::string text = "total " + std::to_string(store.totalBytes) + "\n";
    for (const SaveGame& game : store.games) {
        text += game.gameName + " " + std::to_string(game.checkState) + "\n";
        for (const SaveEntry& save : game.saves) {
            text += "  " + save.saveName + "|" + std::to_string(save.checked) + "|" +
                    std::to_string(save.flags) + "|" + save.path + "|" + save.notes + "|" +
                    std::to_string(save.version) + "\n";
        }
    }
    return text;
}

class SaveFolderIndexTest : public ::testing::Test {
  protected:
    SaveFolderIndexTest() {
        MakeDirectories(folder_);
        Put("a.qbs", "Golden Sun", "Start", "first");
        Put("B.qbs", "GOLDEN SUN", "Boss", "second, same game in other letters");
        Put("c.qbs", "Golden Sun", "start", "same save name: dropped");
        Put("d.qbs", "Metroid", "End", "");
        WriteFileOrFail(folder_ + "e.qbs", "not a save file at all");
        WriteFileOrFail(folder_ + "f.txt", "not matched by the pattern");
    }

    void Put(const std::string& name, const std::string& game, const std::string& save,
             const std::string& notes) {
        WriteFileOrFail(folder_ + name, SaveBytes(game, save, notes));
    }

    // Files the index may trust are those left alone for a while, as saves are before a start.
    static void LetSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(2200)); }

    // Loads with the index and checks the store and its messages against a load that reads
    // every file; returns how many files the indexed load opened.
    size_t LoadAndCompare() {
        prompt_.Clear();
        SaveStore plain;
        plain.LoadDirectory(folder_ + "*.qbs");
        std::vector<std::string> plainMessages = prompt_.Texts();
        prompt_.Clear();
        SaveStore indexed;
        indexed.LoadDirectory(folder_ + "*.qbs", index_);
        EXPECT_EQ(Describe(indexed), Describe(plain));
        EXPECT_EQ(prompt_.Texts(), plainMessages);
        EXPECT_EQ(indexed.pattern, plain.pattern);
        return indexed.filesReadByLastLoad;
    }

    TempDir dir_;
    ScriptedPrompt prompt_;
    std::string folder_ = dir_.Path() + "SavedGames/";
    std::string index_ = dir_.Path() + "SavedGames.index";
};

TEST_F(SaveFolderIndexTest, SettledFilesAreTakenFromTheIndexWithTheSameResult) {
    EXPECT_EQ(LoadAndCompare(), 5u) << "no index yet, and the files are too new to keep";
    EXPECT_EQ(LoadAndCompare(), 5u);
    LetSettle();
    EXPECT_EQ(LoadAndCompare(), 5u) << "the index is written now";
    EXPECT_TRUE(FileExists(index_));
    EXPECT_EQ(LoadAndCompare(), 0u) << "the refused file too is known, and still reported";
}

TEST_F(SaveFolderIndexTest, ChangedReplacedAddedAndRemovedFilesAreReadAgain) {
    LetSettle();
    LoadAndCompare();
    ASSERT_EQ(LoadAndCompare(), 0u);

    // The same size, another save name: only the changed time tells.
    Put("a.qbs", "Golden Sun", "Clear", "first");
    EXPECT_EQ(LoadAndCompare(), 1u);

    // Replaced by another file of the same size whose times are set back: the inode tells.
    struct stat before {};
    ASSERT_EQ(::stat((folder_ + "d.qbs").c_str(), &before), 0);
    Put("d2.tmp", "Metroid", "Eve", "");
    std::filesystem::rename(folder_ + "d2.tmp", folder_ + "d.qbs");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ + "d.qbs").c_str(), times, 0), 0);
    EXPECT_GE(LoadAndCompare(), 1u);

    Put("g.qbs", "Zelda", "Dungeon", "new");
    std::filesystem::remove(folder_ + "B.qbs");
    LoadAndCompare();
    LetSettle();
    LoadAndCompare();
    EXPECT_EQ(LoadAndCompare(), 0u);
}

TEST_F(SaveFolderIndexTest, ADamagedOrForeignIndexIsRebuiltNeverTrusted) {
    LetSettle();
    LoadAndCompare();
    ASSERT_EQ(LoadAndCompare(), 0u);
    const std::string good = ReadFileOrEmpty(index_);
    ASSERT_GT(good.size(), 40u);

    std::vector<std::string> damaged = {
        "", "garbage", good.substr(0, good.size() / 2), good.substr(0, good.size() - 1), good + "x",
    };
    for (size_t at : {size_t{0}, size_t{5}, good.size() / 3, good.size() / 2, good.size() - 3}) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        damaged.push_back(flipped);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
        WriteFileOrFail(index_, damaged[i]);
        EXPECT_EQ(LoadAndCompare(), 5u) << "damage " << i;
        EXPECT_EQ(LoadAndCompare(), 0u) << "rebuilt after damage " << i;
    }

    // The index of another folder, even with the same file names, is not this folder's.
    const std::string other = dir_.Path() + "Other/";
    std::filesystem::copy(folder_, other);
    SaveStore store;
    store.LoadDirectory(other + "*.qbs", index_);
    EXPECT_EQ(store.filesReadByLastLoad, 5u);
}

}  // namespace
}  // namespace kx

/*
 * Tests the PC code database: the global CodeLibrary PcCodeDatabase, loaded from and saved to
 * PCDatabase.qbc under ProgramDirectory. The fixture points ProgramDirectory at a temporary folder
 * and empties the database before and after each test. ScriptedPrompt records every message shown.
 * OnDisk reads the file back with ReadCodeFileBytes, so disk and memory can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;

Cheat MakeCheat(std::string name, std::vector<std::string> codes) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    return cheat;
}

class CodePcDatabaseTest : public ::testing::Test {
  protected:
    // The saved directory is restored in the destructor. Resetting the database in both places
    // keeps each test from seeing another's cheats.
    CodePcDatabaseTest() : savedDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
        PcCodeDatabase = CodeLibrary();
    }
    ~CodePcDatabaseTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
    }

    // Expecting Ok here makes a missing or unreadable file fail the calling test.
    CodeLibrary OnDisk() {
        CodeLibrary library;
        EXPECT_EQ(ReadCodeFileBytes(ReadFileOrEmpty(dir_.File("PCDatabase.qbc")), library),
                  CodeFileStatus::Ok);
        return library;
    }

    ScriptedPrompt prompt_;
    TempDir dir_;
    std::string savedDirectory_;
};

TEST_F(CodePcDatabaseTest, MissingFileAtStartShows261AndLeavesItEmpty) {
    EXPECT_EQ(PcCodeDatabasePath(), dir_.File("PCDatabase.qbc"));
    EXPECT_FALSE(LoadPcCodeDatabase());
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{"Can't open code file '" + dir_.File("PCDatabase.qbc") +
                                       "' for input"});
    EXPECT_TRUE(PcCodeDatabase.Games().empty());

    // The first write creates it, always in the current layout.
    PcCodeDatabase.AddCheat("Game", MakeCheat("c", {"00000001"}));
    EXPECT_TRUE(SavePcCodeDatabase());
    // Bytes 4 to 17 of the file hold the layout's marker text.
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("PCDatabase.qbc")).substr(4, 14), "QuarnibusCODES");
    EXPECT_EQ(OnDisk().Games(), PcCodeDatabase.Games());
    // After a save, fileBytes holds the size of what was written.
    EXPECT_EQ(PcCodeDatabase.fileBytes, ReadFileOrEmpty(dir_.File("PCDatabase.qbc")).size());
}

TEST_F(CodePcDatabaseTest, BackupOfAKnownCheatKeepsOneCopyAndRewritesTheFile) {
    PcCodeDatabase.AddCheat("Game", MakeCheat("Lives", {"00000001"}));
    ASSERT_TRUE(SavePcCodeDatabase());

    CodeLibrary cartridge;
    // The cartridge's first cheat matches the stored one ignoring case, so the copy skips it. Only
    // the second, with a new code, is appended, and the game keeps its stored spelling "Game".
    cartridge.AddCheat("GAME", MakeCheat("lives", {"00000001"}));
    cartridge.AddCheat("GAME", MakeCheat("Lives", {"00000002"}));
    cartridge.SetCheatChecked(0, 0, 1);
    cartridge.SetCheatChecked(0, 1, 1);
    CopyCheckedCheats(cartridge, PcCodeDatabase);
    ASSERT_TRUE(SavePcCodeDatabase());

    CodeLibrary disk = OnDisk();
    ASSERT_EQ(disk.Games().size(), 1u);
    EXPECT_EQ(disk.Games()[0].name, "Game");
    ASSERT_EQ(disk.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(disk.Games()[0].cheats[1].codes[0], "00000002");

    // Loaded back at the next start, everything unchecked.
    PcCodeDatabase.SetCheatChecked(0, 0, 1);
    ASSERT_TRUE(LoadPcCodeDatabase());
    EXPECT_EQ(PcCodeDatabase.CountChecked(), 0);
    EXPECT_EQ(PcCodeDatabase.Games(), disk.Games());
}

TEST_F(CodePcDatabaseTest, DeletingTheOnlyCheckedCheatOfAGameRemovesItFromTheFile) {
    PcCodeDatabase.AddCheat("Keep", MakeCheat("k", {}));
    PcCodeDatabase.AddCheat("Drop", MakeCheat("d", {}));
    PcCodeDatabase.SetCheatChecked(1, 0, 1);
    DeleteCheckedCheats(PcCodeDatabase);
    ASSERT_TRUE(SavePcCodeDatabase());
    ASSERT_EQ(OnDisk().Games().size(), 1u);
    EXPECT_EQ(OnDisk().Games()[0].name, "Keep");
}

TEST_F(CodePcDatabaseTest, FailedWriteShows263AndKeepsTheChangeInMemory) {
    // A folder that was never created makes the save fail, but the cheat added before it must stay
    // in memory.
    ProgramDirectory = dir_.File("gone/");
    PcCodeDatabase.AddCheat("Game", MakeCheat("c", {}));
    EXPECT_FALSE(SavePcCodeDatabase());
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{"Can't open code file '" + dir_.File("gone/PCDatabase.qbc") +
                                       "' for output"});
    EXPECT_EQ(PcCodeDatabase.Games().size(), 1u);
}

}  // namespace
}  // namespace kx

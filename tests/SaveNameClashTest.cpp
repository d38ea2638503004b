// A save kept on disk is always listed: a newcomer whose game and save names another save
// already has (an import, an online download, a "Save details" edit) is given a distinct save
// name, stored in its file, so this start and every later one list both.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/SavesCommands.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::SaveFileBytes;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Flattens a store into "game/save" strings in store order, games outer and saves inner, so one
// vector comparison checks both the names and their order.
std::vector<std::string> Names(const SaveStore& store) {
    std::vector<std::string> names;
    for (const SaveGame& game : store.games) {
        for (const SaveEntry& save : game.saves) {
            names.push_back(game.gameName + "/" + save.saveName);
        }
    }
    return names;
}

// Reads the save name stored inside the file rather than the store's copy of it. A failed read
// yields the marker "(unreadable)", which shows up as a plain mismatch in the expectation instead
// of stopping the test.
std::string SaveNameIn(const std::string& path) {
    SaveRecord record;
    return ReadSaveFile(path, record) ? record.saveName : "(unreadable)";
}

class SaveNameClashTest : public ::testing::Test {
  protected:
    // Each test gets a fresh program folder: ProgramDirectory is global, so it is pointed at
    // program_ here and put back in the destructor. SavedGamesDirectory and PcSaveStorePattern
    // then resolve inside the temporary folder.
    SaveNameClashTest() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = program_.Path();
        MakeDirectories(SavedGamesDirectory());
    }
    ~SaveNameClashTest() override { ProgramDirectory = oldProgramDirectory_; }

    // Plain concatenation, so SavedGamesDirectory() must already end in a separator.
    std::string Stored(const std::string& name) const { return SavedGamesDirectory() + name; }

    // What the next start lists.
    std::vector<std::string> NextStart() const {
        ScriptedPrompt quiet;
        // A new store rather than store_, so the listing reflects only what is on disk and not
        // entries added to store_ in memory. Sorting makes the order independent of directory
        // iteration.
        SaveStore next;
        next.LoadDirectory(PcSaveStorePattern());
        next.SortStore();
        return Names(next);
    }

    TempDir program_;
    TempDir outside_;
    ScriptedPrompt prompt_;
    SaveStore store_;
    std::string oldProgramDirectory_;
};

TEST_F(SaveNameClashTest, AnImportedSaveThatClashesIsListedUnderADistinctName) {
    WriteFileOrFail(Stored("Slot.qbs"), SaveFileBytes("Zelda", "Slot 1", "", 24));
    // The second file already holds "slot 1 (2)", so the first numbered name an import would try
    // is taken as well.
    WriteFileOrFail(Stored("Other.qbs"), SaveFileBytes("zelda", "slot 1 (2)", "", 24));
    store_.LoadDirectory(PcSaveStorePattern());
    const std::string source = outside_.File("Slot.qbs");
    WriteFileOrFail(source, SaveFileBytes("ZELDA", "SLOT 1", "newer", 40));

    std::string stored;
    // "SLOT 1" clashes with "Slot 1" ignoring case, and "SLOT 1 (2)" clashes with "slot 1 (2)", so
    // the stored name becomes "SLOT 1 (3)". The file name Slot.qbs is taken too, so the copy lands
    // at Slot_1.qbs.
    ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
    EXPECT_EQ(stored, Stored("Slot_1.qbs"));
    EXPECT_EQ(SaveNameIn(stored), "SLOT 1 (3)");
    // Two saves from LoadDirectory plus the import.
    EXPECT_EQ(store_.SaveCount(), 3);
    // The game is spelled as in the first file by name ("Other.qbs").
    EXPECT_EQ(NextStart(),
              (std::vector<std::string>{"zelda/Slot 1", "zelda/slot 1 (2)", "zelda/SLOT 1 (3)"}));
    // Only the newcomer's file is rewritten; the existing save keeps its bytes.
    EXPECT_EQ(ReadFileOrEmpty(Stored("Slot.qbs")), SaveFileBytes("Zelda", "Slot 1", "", 24));
}

TEST_F(SaveNameClashTest, TheCompanionsImportSeesSavesItsStoreHasNotListed) {
    // The companion imports with an empty store: the folder alone tells what is taken.
    WriteFileOrFail(Stored("a.qbs"), SaveFileBytes("Metroid", "Start", "", 24));
    const std::string source = outside_.File("b.qbs");
    // Same game and save names, but a data size of 30 instead of 24, so the bytes differ and this
    // is not a repeat import of the same save.
    WriteFileOrFail(source, SaveFileBytes("Metroid", "Start", "", 30));
    std::string stored;
    ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
    EXPECT_EQ(SaveNameIn(stored), "Start (2)");
    EXPECT_EQ(NextStart(), (std::vector<std::string>{"Metroid/Start", "Metroid/Start (2)"}));
}

TEST_F(SaveNameClashTest, ADownloadedSaveThatClashesIsListedUnderADistinctName) {
    WriteFileOrFail(Stored("Slot.qbs"), SaveFileBytes("Zelda", "Slot 1", "", 24));
    store_.LoadDirectory(PcSaveStorePattern());
    SaveStore online;
    SaveEntry entry;
    entry.saveName = "Slot 1";
    entry.checked = 1;
    entry.path = "http://127.0.0.1/saves/Slot.qbs";
    online.AddEntry("Zelda", entry);
    // The plan targets the saved-games folder, and Slot.qbs is taken there, so the single
    // destination is Slot_1.qbs.
    SaveDownloadPlan plan = PlanOnlineSaveDownloads(online, SavedGamesDirectory());
    ASSERT_EQ(plan.destinations.size(), 1u);
    EXPECT_EQ(plan.destinations[0], Stored("Slot_1.qbs"));
    // The download as the dialog leaves it: a different save under the planned name.
    const std::string downloaded = SaveFileBytes("Zelda", "Slot 1", "from the web", 50);
    WriteFileOrFail(plan.destinations[0], downloaded);

    // Adding the downloaded file rewrites its save name inside the file and adds one entry to
    // store_.
    EXPECT_EQ(AddDownloadedSaves(store_, plan).count, 1);
    EXPECT_EQ(SaveNameIn(plan.destinations[0]), "Slot 1 (2)");
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Zelda/Slot 1", "Zelda/Slot 1 (2)"}));
    EXPECT_EQ(NextStart(), (std::vector<std::string>{"Zelda/Slot 1", "Zelda/Slot 1 (2)"}));
    // Only the name changed: the data and its checksum are as they came.
    SaveRecord before;
    SaveRecord after;
    // Parses the bytes as downloaded, so data and checksum can be compared with the rewritten file
    // field by field.
    ASSERT_EQ(ParseSaveFile(downloaded, before), SaveFileStatus::kOk);
    ASSERT_TRUE(ReadSaveFile(plan.destinations[0], after));
    EXPECT_EQ(after.data, before.data);
    EXPECT_EQ(after.checksum, before.checksum);
    EXPECT_EQ(after.notes, "from the web");
}

TEST_F(SaveNameClashTest, SaveDetailsEditedIntoAClashingNameKeepBothListed) {
    WriteFileOrFail(Stored("a.qbs"), SaveFileBytes("Zelda", "Slot 1", "", 24));
    WriteFileOrFail(Stored("b.qbs"), SaveFileBytes("Zelda", "Slot 2", "", 24));
    store_.LoadDirectory(PcSaveStorePattern());
    store_.SortStore();
    ASSERT_EQ(Names(store_), (std::vector<std::string>{"Zelda/Slot 1", "Zelda/Slot 2"}));

    SaveDetailsFields fields;
    fields.gameName = "Zelda";
    fields.saveName = "slot 1";
    fields.notes = "renamed";
    std::string written;
    // Indexes 0 and 1 are game 0, save 1 ("Slot 2" after sorting). Renaming it to "slot 1" clashes
    // with "Slot 1" ignoring case, so "slot 1 (2)" is written.
    ASSERT_TRUE(EditSaveDetails(store_, 0, 1, fields, &written));
    EXPECT_EQ(SaveNameIn(written), "slot 1 (2)");
    store_.SortStore();
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Zelda/Slot 1", "Zelda/slot 1 (2)"}));
    EXPECT_EQ(NextStart(), Names(store_));

    // A save kept under its own name is no clash with itself.
    fields.saveName = "Slot 1";
    // Save 0 is "Slot 1" itself, so the edit keeps the name unchanged.
    ASSERT_TRUE(EditSaveDetails(store_, 0, 0, fields, &written));
    EXPECT_EQ(SaveNameIn(written), "Slot 1");
}

TEST_F(SaveNameClashTest, AGameRenamedIntoAnotherKeepsEverySaveListed) {
    WriteFileOrFail(Stored("a.qbs"), SaveFileBytes("Zelda", "Slot 1", "", 24));
    WriteFileOrFail(Stored("b.qbs"), SaveFileBytes("Mario", "slot 1", "", 24));
    WriteFileOrFail(Stored("c.qbs"), SaveFileBytes("Mario", "Slot 2", "", 24));
    store_.LoadDirectory(PcSaveStorePattern());
    store_.SortStore();
    ASSERT_EQ(store_.games[0].gameName, "Mario");
    // Sorted, Mario is game 0. Merging it into Zelda makes Mario's "slot 1" clash with Zelda's
    // "Slot 1", so b.qbs becomes "slot 1 (2)", while "Slot 2" has no clash and keeps its name.
    ASSERT_TRUE(RenameSaveGame(store_, 0, "Zelda"));
    EXPECT_EQ(SaveNameIn(Stored("b.qbs")), "slot 1 (2)");
    EXPECT_EQ(SaveNameIn(Stored("c.qbs")), "Slot 2");
    EXPECT_EQ(NextStart(),
              (std::vector<std::string>{"Zelda/Slot 1", "Zelda/slot 1 (2)", "Zelda/Slot 2"}));
}

// Two companions importing at the same moment, each a different save under the same file name
// and the same game and save names: both end up stored and listed.
TEST_F(SaveNameClashTest, TwoImportsStartedTogetherBothStayListed) {
    // Child processes started by std::system inherit this environment variable, so they use the
    // registry file inside program_.
    test::EnvGuard registry("KOBALTRIX_REGISTRY", program_.File("settings.reg"));
    const std::string install = "'" + test::BuiltProgram("kobaltrix-cli") + "' install '" +
                                program_.Path() + "' >/dev/null 2>&1";
    // Runs the built program's install step into program_ and requires exit status 0 before any
    // import is started.
    ASSERT_EQ(std::system(install.c_str()), 0);
    // Twelve rounds give the two processes several chances to interleave differently.
    constexpr int kPairs = 12;
    for (int pair = 0; pair < kPairs; ++pair) {
        // Empties the folder each round, so every round expects exactly "Save" and "Save (2)".
        std::filesystem::remove_all(SavedGamesDirectory());
        MakeDirectories(SavedGamesDirectory());
        std::string command;
        for (const char* side : {"a", "b"}) {
            MakeDirectories(outside_.File(side));
            const std::string source = outside_.File(std::string(side) + "/x.qbs");
            // Both sources are named x.qbs in folders a and b, so the file names clash as well as
            // the game and save names. The notes field, set to "a" or "b", tells the two saves
            // apart.
            WriteFileOrFail(source, SaveFileBytes("Race", "Save", side, 24));
            command += "'" + test::BuiltProgram("kobaltrix-cli") + "' saves import '" + source +
                       "' >/dev/null 2>&1 & ";
        }
        // Each import runs in the background with "&". The trailing wait makes std::system return
        // only after both have finished.
        command += "wait";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<std::string> listed = NextStart();
        // Whichever import finishes first keeps "Save" and the other gets "Save (2)". Streaming
        // pair labels the round that failed.
        ASSERT_EQ(listed, (std::vector<std::string>{"Race/Save", "Race/Save (2)"})) << pair;
        std::set<std::string> notes;
        for (const auto& file : std::filesystem::directory_iterator(SavedGamesDirectory())) {
            SaveRecord record;
            ASSERT_TRUE(ReadSaveFile(file.path().string(), record));
            notes.insert(record.notes);
        }
        // Both notes present proves two distinct files survived, rather than one save written
        // twice.
        EXPECT_EQ(notes, (std::set<std::string>{"a", "b"})) << pair;
    }
}

}  // namespace
}  // namespace kx

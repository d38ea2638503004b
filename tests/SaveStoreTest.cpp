/*
 * Tests SaveStore, from loading a folder of save files by pattern through duplicate handling,
 * removal, sorting, check-driven deletion, unique file naming, importing and whole-file copying.
 * Every test builds real save files with MakeSaveBytes in a temporary folder, runs the store
 * against them, and checks both the in-memory games and what remains on disk. A ScriptedPrompt
 * member captures the messages the store shows, so each test can count them or look one up by text
 * or id. SaveImportTest also points the global ProgramDirectory at a temporary folder for the
 * test's lifetime, so imports land in a saved-games folder of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Fills the data with the save name's length as every byte, so saves with different names carry
// different data. The checksum is computed over that data, so the result parses as a valid save.
// For example, "Start" with dataSize 8212 gives 8212 bytes of value 5.
std::string MakeSaveBytes(const std::string& game, const std::string& save,
                          const std::string& notes = "", size_t dataSize = 20,
                          uint32_t version = 0x000F0000) {
    SaveRecord record;
    record.magic = kSaveMagic;
    record.version = version;
    record.gameName = game;
    record.saveName = save;
    record.notes = notes;
    record.data.assign(dataSize, static_cast<uint8_t>(save.size()));
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    return SerializeSaveFile(record);
}

std::vector<std::string> Names(const SaveStore& store) {
    std::vector<std::string> names;
    for (const SaveGame& game : store.games) {
        for (const SaveEntry& save : game.saves) {
            names.push_back(game.gameName + "/" + save.saveName);
        }
    }
    return names;
}

// The store, the prompt and the folder are fresh for each test; Put writes files that
// LoadDirectory will then read.
class SaveStoreTest : public ::testing::Test {
  protected:
    // Writes a save file into the test folder and returns its path.
    std::string Put(const std::string& file, const std::string& game, const std::string& save,
                    const std::string& notes = "", size_t dataSize = 20,
                    uint32_t version = 0x000F0000) {
        std::string path = dir_.File(file);
        WriteFileOrFail(path, MakeSaveBytes(game, save, notes, dataSize, version));
        return path;
    }

    TempDir dir_;
    ScriptedPrompt prompt_;
    SaveStore store_;
};

TEST_F(SaveStoreTest, LoadDirectoryIndexesMatchingFilesIgnoringCase) {
    std::string a = Put("a.qbs", "Golden Sun", "Start", "first notes", 8212, 0x000F0001);
    // The upper-case extension still matches the lower-case pattern, and "GOLDEN SUN" joins the
    // game already spelled "Golden Sun".
    Put("B.QBS", "GOLDEN SUN", "Boss", "", 100);
    Put("c.Qbs", "Zelda", "Dungeon", "", 30);
    // The .txt file, the .qbs.bak file and the folder named folder.qbs must all be skipped.
    Put("d.txt", "Other", "Ignored");
    Put("e.qbs.bak", "Other", "Ignored");
    ASSERT_TRUE(MakeDirectories(dir_.File("folder.qbs")));
    store_.LoadDirectory(dir_.Path() + "*.qbs");

    EXPECT_EQ(store_.pattern, dir_.Path() + "*.qbs");
    EXPECT_EQ(Names(store_),
              (std::vector<std::string>{"Golden Sun/Start", "Golden Sun/Boss", "Zelda/Dungeon"}))
        << "the game keeps the spelling of the first file loaded";
    // Totals the data sizes of the files read: 8212 + 100 + 30 = 8342.
    EXPECT_EQ(store_.totalBytes, 8212u + 100 + 30);
    const SaveEntry& first = store_.games[0].saves[0];
    EXPECT_EQ(first.path, a);
    EXPECT_EQ(first.notes, "first notes");
    EXPECT_EQ(first.version, 0x000F0001u);
    EXPECT_EQ(first.flags, 1);
    EXPECT_EQ(first.checked, 0);
    EXPECT_EQ(store_.games[0].checkState, 0);
    EXPECT_EQ(prompt_.Count(), 0u);

    // Clear empties the games and resets the byte total.
    store_.Clear();
    EXPECT_TRUE(store_.games.empty());
    EXPECT_EQ(store_.totalBytes, 0u);
}

TEST_F(SaveStoreTest, DuplicateSaveNamesAreDroppedButCountedAndKeptOnDisk) {
    std::string first = Put("1.qbs", "Metroid", "Ridley", "", 50);
    // Both names match the first file's names when letter case is ignored, so the second save is
    // dropped from the listing but left on disk.
    std::string second = Put("2.qbs", "metroid", "RIDLEY", "", 70);
    store_.LoadDirectory(dir_.Path() + "*.qbs");
    ASSERT_EQ(store_.games.size(), 1u);
    ASSERT_EQ(store_.games[0].saves.size(), 1u);
    EXPECT_EQ(store_.games[0].saves[0].path, first);
    // 50 + 70 = 120, although only one entry is listed.
    EXPECT_EQ(store_.totalBytes, 120u) << "every file read counts, dropped or not";
    EXPECT_TRUE(FileExists(second));
}

TEST_F(SaveStoreTest, UnreadableFilesAreReportedAndLeftOut) {
    Put("good.qbs", "Game", "Save", "", 40);
    WriteFileOrFail(dir_.File("bad.qbs"), "not a save at all");
    std::string cut = MakeSaveBytes("Cut", "Short", "", 500);
    // Keeps 200 bytes of a file whose data alone is 500 bytes, so the file is cut short. The junk
    // file and the cut file each produce one prompt, which makes two in all.
    WriteFileOrFail(dir_.File("cut.qbs"), cut.substr(0, 200));
    store_.LoadDirectory(dir_.Path() + "*.qbs");
    EXPECT_EQ(Names(store_), std::vector<std::string>{"Game/Save"});
    EXPECT_EQ(store_.totalBytes, 40u);
    EXPECT_EQ(prompt_.Count(), 2u);
    EXPECT_TRUE(prompt_.SawId(258));
}

TEST_F(SaveStoreTest, LargeFolderComesOutInNameOrderWithEveryRefusalShown) {
    // Enough files for the scan to share them among threads, bad files spread through them, and
    // save names that come back in the same game (in other letter case) after 140 files.
    std::vector<std::pair<std::string, std::vector<std::string>>> model;  // AddEntry's rules
    uint32_t total = 0;
    for (int i = 0; i < 300; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "s%03d.qbs", i);
        // i % 50 == 7 holds for i = 7, 57, 107, 157, 207 and 257: six bad files. Those with i %
        // 100 == 7 hold junk text and the others are empty, which explains the six prompts
        // expected below.
        if (i % 50 == 7) {
            WriteFileOrFail(dir_.File(file), i % 100 == 7 ? "not a save" : "");
            continue;
        }
        std::string game = (i % 2 ? "Game " : "GAME ") + std::to_string(i % 7);
        // 140 is a multiple of 7, so files i and i + 140 fall in the same game with the same save
        // number. The later one, spelled "SAVE", is dropped unless its earlier twin was a bad
        // file.
        std::string save = (i < 140 ? "Save " : "SAVE ") + std::to_string(i % 140);
        Put(file, game, save, "", 20 + static_cast<size_t>(i));
        total += 20 + static_cast<uint32_t>(i);
        auto known = std::find_if(model.begin(), model.end(),
                                  [&](const auto& g) { return EqualsNoCase(g.first, game); });
        if (known == model.end()) {
            model.push_back({game, {save}});
        } else if (std::none_of(known->second.begin(), known->second.end(),
                                [&](const std::string& s) { return EqualsNoCase(s, save); })) {
            known->second.push_back(save);
        }
    }
    std::vector<std::string> expected;
    for (const auto& [game, saves] : model) {
        for (const std::string& save : saves) {
            expected.push_back(game + "/" + save);
        }
    }
    store_.LoadDirectory(dir_.Path() + "*.qbs");
    // Comparing with the model built in file-name order shows the result follows s000 to s299
    // however the scan divides the files among threads.
    EXPECT_EQ(Names(store_), expected);
    EXPECT_LT(expected.size(), 290u);  // some repeats were dropped
    EXPECT_EQ(store_.totalBytes, total) << "every file read counts, dropped or not";
    EXPECT_EQ(prompt_.Count(), 6u);
    EXPECT_TRUE(prompt_.SawId(258));
}

TEST_F(SaveStoreTest, AddEntryIgnoresEmptyGameNames) {
    SaveEntry entry;
    entry.saveName = "S";
    store_.AddEntry("", entry);
    EXPECT_TRUE(store_.games.empty());
    // A missing file is reported with the can't-open message and adds no game.
    store_.AddSaveFile(dir_.File("missing.qbs"));
    EXPECT_TRUE(store_.games.empty());
    EXPECT_TRUE(
        prompt_.Saw("Can't open game-save file '" + dir_.File("missing.qbs") + "' for input"));
}

TEST_F(SaveStoreTest, RemoveSaveUsesExactNames) {
    std::string mine = Put("1.qbs", "Wario", "My Save");
    std::string other = Put("2.qbs", "Wario", "Other");
    std::string last = Put("3.qbs", "Yoshi", "Only");
    store_.LoadDirectory(dir_.Path() + "*.qbs");

    // Matching is exact here, unlike loading: a different letter case in the save name or the game
    // name removes nothing. The true argument also deletes the file.
    store_.RemoveSave(true, "Wario", "my save");
    store_.RemoveSave(true, "wario", "My Save");
    EXPECT_EQ(store_.SaveCount(), 3);
    EXPECT_TRUE(FileExists(mine));

    store_.RemoveSave(true, "Wario", "My Save");
    EXPECT_FALSE(FileExists(mine));
    // Removing a game's last save removes the game too, so Yoshi disappears from the listing.
    store_.RemoveSave(false, "Yoshi", "Only");
    EXPECT_TRUE(FileExists(last)) << "kept when not asked to delete";
    EXPECT_EQ(Names(store_), std::vector<std::string>{"Wario/Other"});

    ::unlink(other.c_str());
    store_.RemoveSave(true, "Wario", "Other");  // a file already gone is not reported
    EXPECT_TRUE(store_.games.empty());
    // None of the removals, including the one whose file was already gone, showed a prompt.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(SaveStoreTest, RemoveSaveLooksOnlyInTheFirstGameOfThatName) {
    SaveEntry a;
    a.saveName = "A";
    SaveEntry b;
    b.saveName = "B";
    store_.games.push_back(SaveGame{"Same", {a}, 0});
    store_.games.push_back(SaveGame{"Same", {b}, 0});
    // Only the first "Same" game is searched, and it holds just "A", so nothing is removed.
    store_.RemoveSave(false, "Same", "B");
    EXPECT_EQ(store_.SaveCount(), 2);
}

TEST_F(SaveStoreTest, SortKeepsEachNameWithItsFileSoDeleteHitsTheRightOne) {
    std::string zeta = Put("1.qbs", "beta", "zeta");
    std::string alpha = Put("2.qbs", "beta", "Alpha");
    std::string mid = Put("3.qbs", "beta", "mid");
    Put("4.qbs", "Alpha game", "x");
    store_.LoadDirectory(dir_.Path() + "*.qbs");
    // Sorting moves each entry's path along with its name: "zeta", first on disk, ends up last.
    store_.SortStore();
    EXPECT_EQ(Names(store_),
              (std::vector<std::string>{"Alpha game/x", "beta/Alpha", "beta/mid", "beta/zeta"}));
    const SaveGame& beta = store_.games[1];
    EXPECT_EQ(beta.saves[0].path, alpha);
    EXPECT_EQ(beta.saves[2].path, zeta);

    // Index 0 of game 1 is "Alpha" after sorting. Deleting must remove alpha's file and not
    // zeta's, which held that position before the sort.
    store_.games[1].saves[0].checked = 1;  // "Alpha"
    store_.games[1].checkState = 2;
    store_.DeleteCheckedSaves();
    EXPECT_FALSE(FileExists(alpha));
    EXPECT_TRUE(FileExists(zeta));
    EXPECT_TRUE(FileExists(mid));
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Alpha game/x", "beta/mid", "beta/zeta"}));
    EXPECT_EQ(store_.games[1].checkState, 0);
}

TEST_F(SaveStoreTest, DeleteCheckedSavesRemovesWholeGamesAndClearsStates) {
    std::string a1 = Put("1.qbs", "A", "1");
    std::string a2 = Put("2.qbs", "A", "2");
    std::string b1 = Put("3.qbs", "B", "1");
    store_.LoadDirectory(dir_.Path() + "*.qbs");
    store_.games[0].saves[0].checked = 1;
    store_.games[0].saves[1].checked = 1;
    store_.games[0].checkState = 1;
    // Game B has no checked saves, yet its stale check state is reset along with the rest.
    store_.games[1].checkState = 2;  // a stale state is cleared too
    store_.DeleteCheckedSaves();
    // Every save of game A was checked, so the whole game goes and B becomes games[0].
    EXPECT_EQ(Names(store_), std::vector<std::string>{"B/1"});
    EXPECT_EQ(store_.games[0].checkState, 0);
    EXPECT_FALSE(FileExists(a1));
    EXPECT_FALSE(FileExists(a2));
    EXPECT_TRUE(FileExists(b1));
}

TEST_F(SaveStoreTest, DeleteCheckedSavesDeletesTheCheckedFileEvenUnderADuplicateGameName) {
    // A game renamed to the name of another leaves two games of one name.
    std::string first = Put("1.qbs", "Same", "One");
    std::string second = Put("2.qbs", "Same", "Two");
    SaveEntry one;
    one.saveName = "One";
    one.path = first;
    SaveEntry two;
    two.saveName = "Two";
    two.path = second;
    two.checked = 1;
    store_.games.push_back(SaveGame{"Same", {one}, 0});
    store_.games.push_back(SaveGame{"Same", {two}, 1});
    // The checked file sits in the second of two games with the same name. The test requires that
    // file to be deleted and the first game's unchecked file to stay.
    store_.DeleteCheckedSaves();
    EXPECT_FALSE(FileExists(second));
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(Names(store_), std::vector<std::string>{"Same/One"});
}

// Any unchecked save makes the toggle check everything. Only when every save is already checked
// does it clear them all. The games' check states follow the same value.
TEST_F(SaveStoreTest, ToggleAllSaveChecks) {
    struct Case {
        const char* name;
        std::vector<int> checkedBefore;  // per save, two games of two saves
        int expected;
    } cases[] = {
        {"none checked", {0, 0, 0, 0}, 1},
        {"some checked", {1, 0, 0, 1}, 1},
        {"all checked", {1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveStore store;
        for (int g = 0; g < 2; ++g) {
            SaveGame game{"G" + std::to_string(g), {}, 2};
            for (int s = 0; s < 2; ++s) {
                SaveEntry entry;
                entry.saveName = "S" + std::to_string(s);
                entry.checked = c.checkedBefore[g * 2 + s];
                game.saves.push_back(entry);
            }
            store.games.push_back(game);
        }
        store.ToggleAllSaveChecks();
        for (const SaveGame& game : store.games) {
            EXPECT_EQ(game.checkState, c.expected);
            for (const SaveEntry& save : game.saves) {
                EXPECT_EQ(save.checked, c.expected);
            }
        }
    }
    SaveStore empty;
    // An empty store is a no-op.
    empty.ToggleAllSaveChecks();
    EXPECT_TRUE(empty.games.empty());
}

TEST_F(SaveStoreTest, UniqueNameIsLettersOfBothNamesThenFourDigitsThenACounter) {
    std::string path;
    ASSERT_TRUE(
        SaveStore::MakeUniqueSaveFileName("Golden Sun!", "My save 1", path, dir_.Path(), ".qbs"));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        path, match,
        std::regex(std::regex_replace(dir_.Path(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                   R"(GoldenSuMysave1(\d\d)(\d\d)00\.qbs)")))
        << path;
    // With no number passed, the first two of the four digits are the process id modulo 100.
    EXPECT_EQ(std::stoi(match[1]), ::getpid() % 100);

    // Only ASCII letters and digits, at most 8 of each name.
    ASSERT_TRUE(SaveStore::MakeUniqueSaveFileName("\xC9t\xE9 2004: \"Le jeu\"", "", path,
                                                  dir_.Path(), ".qbs", 4207));
    // Bytes outside ASCII letters and digits are dropped, giving "t2004Lejeu", cut to 8 as
    // "t2004Lej". The empty save name adds nothing, then come 4207 and counter 00.
    EXPECT_EQ(path, dir_.Path() + "t2004Lej" + "420700.qbs");
}

TEST_F(SaveStoreTest, UniqueNameTakesTheNextFreeCounter) {
    for (int n = 0; n <= 5; ++n) {
        WriteFileOrFail(
            dir_.File("ABMysave1" + std::string("1234") + "0" + std::to_string(n) + ".qbs"), "x");
    }
    std::string path;
    ASSERT_TRUE(
        SaveStore::MakeUniqueSaveFileName("A.B", "My save 1", path, dir_.Path(), ".qbs", 1234));
    // Counters 00 to 05 are taken, so 06 is the next free one.
    EXPECT_EQ(path, dir_.File("ABMysave1123406.qbs"));

    for (int n = 6; n < 100; ++n) {
        char counter[8];
        // "%2.2d" pads to two digits, so the loop takes counters 06 to 99.
        std::snprintf(counter, sizeof counter, "%2.2d", n);
        WriteFileOrFail(dir_.File(std::string("ABMysave11234") + counter + ".qbs"), "x");
    }
    EXPECT_FALSE(
        SaveStore::MakeUniqueSaveFileName("A.B", "My save 1", path, dir_.Path(), ".qbs", 1234));
    // With all hundred counters taken the call fails, and path is left as the prefix without a
    // counter or extension.
    EXPECT_EQ(path, dir_.File("ABMysave11234"));
}

class SaveImportTest : public SaveStoreTest {
  protected:
    SaveImportTest() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = program_.Path();
        MakeDirectories(SavedGamesDirectory());
    }
    ~SaveImportTest() override { ProgramDirectory = oldProgramDirectory_; }

    std::string Stored(const std::string& name) const { return SavedGamesDirectory() + name; }

    TempDir program_;
    std::string oldProgramDirectory_;
};

TEST_F(SaveImportTest, ImportCopiesTheFileUnderItsOwnNameAndAddsIt) {
    std::string source = Put("Mario.QBS", "Mario", "World 1", "notes", 64);
    std::string stored;
    ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
    // The source file name is kept as it is, upper-case extension included, and the copy is byte
    // for byte equal.
    EXPECT_EQ(stored, Stored("Mario.QBS"));
    EXPECT_EQ(ReadFileOrEmpty(stored), ReadFileOrEmpty(source));
    EXPECT_EQ(Names(store_), std::vector<std::string>{"Mario/World 1"});
    EXPECT_EQ(store_.games[0].saves[0].path, stored);
    EXPECT_EQ(store_.totalBytes, 64u);

    SaveStore next;  // the next start still finds the upper-case name
    next.LoadDirectory(PcSaveStorePattern());
    EXPECT_EQ(Names(next), std::vector<std::string>{"Mario/World 1"});
}

// A save whose data is shorter than a game's 20-byte identification could never be restored
// nor exported: the import refuses it and says so, rather than the restore much later.
TEST_F(SaveImportTest, ASaveShorterThanTheGameHeaderIsRefusedWithAWord) {
    // Data sizes 0, 10 and 19 are each refused. Clearing the prompt per size makes Saw check only
    // that round's message.
    for (size_t size : {0u, 10u, 19u}) {
        SCOPED_TRACE(size);
        prompt_.Clear();
        std::string source = Put("Short.qbs", "Game", "Save", "", size);
        EXPECT_FALSE(store_.ImportSaveFile(source, nullptr));
        EXPECT_TRUE(prompt_.Saw(FormatText(NamedString("SaveTooShortToUse").c_str(), "Short.qbs")));
        EXPECT_TRUE(std::filesystem::is_empty(SavedGamesDirectory()));
        EXPECT_TRUE(store_.games.empty());
    }
    // Exactly 20 bytes is accepted, the boundary of the rule.
    EXPECT_TRUE(store_.ImportSaveFile(Put("Whole.qbs", "Game", "Save", "", 20), nullptr));
}

// Names are chosen in the folder's turn only: where the folder cannot be locked (here it may be
// written but not read), the import stops with a word instead of going on unlocked.
TEST(SaveImportLockTest, AFolderThatCannotBeLockedTakesNoSave) {
    if (::geteuid() != 0) {
        // Only root can switch to another user in the child.
        GTEST_SKIP() << "acting as another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    // Under /tmp, in a folder the other user can reach whatever folder the checkout is in.
    char base[] = "/tmp/kx-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    ASSERT_EQ(::chmod(base, 0755), 0);
    const std::string program = std::string(base) + "/program/";
    ASSERT_TRUE(MakeDirectories(program + "SavedGames"));
    ASSERT_EQ(::chown(program.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((program + "SavedGames").c_str(), kNobody, kNobody), 0);
    // Mode 0300 lets the owner write into and enter the folder but not list it.
    ASSERT_EQ(::chmod((program + "SavedGames").c_str(), 0300), 0);
    const std::string source = std::string(base) + "/In.qbs";
    WriteFileOrFail(source, MakeSaveBytes("Game", "Save"));
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The group is changed before the user, because once the user is switched the process
        // would no longer be allowed to change its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(3);
        }
        ScriptedPrompt prompt;
        ProgramDirectory = program;
        SaveStore store;
        bool stored = store.ImportSaveFile(source, nullptr);
        ::_exit(stored ? 1 : (prompt.Count() == 1 ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::is_empty(program + "SavedGames"));
    std::error_code error;
    // The error_code overload keeps a cleanup failure from throwing.
    std::filesystem::remove_all(base, error);
}

TEST_F(SaveImportTest, ImportNeverReplacesADifferentSave) {
    std::string existing = Stored("Kirby.qbs");
    WriteFileOrFail(existing, MakeSaveBytes("Kirby", "Old"));
    std::string source = Put("Kirby.qbs", "Kirby", "New");
    std::string stored;
    // Kirby.qbs already holds a different save, so the copy goes to Kirby_1.qbs and the original
    // keeps its bytes.
    ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
    EXPECT_EQ(stored, Stored("Kirby_1.qbs"));
    EXPECT_EQ(ReadFileOrEmpty(existing), MakeSaveBytes("Kirby", "Old"));
    EXPECT_EQ(ReadFileOrEmpty(stored), MakeSaveBytes("Kirby", "New"));

    // Again: the next free name.
    ASSERT_TRUE(MakeDirectories(dir_.File("other")));
    std::string again = Put("other/Kirby.qbs", "Kirby", "Newer");
    ASSERT_TRUE(store_.ImportSaveFile(again, &stored));
    // A third save with the same file name takes the next free suffix, Kirby_2.qbs.
    EXPECT_EQ(stored, Stored("Kirby_2.qbs"));
}

TEST_F(SaveImportTest, ImportingTheSameSaveAgainChangesNothing) {
    std::string inStore = Stored("Same.qbs");
    WriteFileOrFail(inStore, MakeSaveBytes("Same", "Save"));
    store_.LoadDirectory(PcSaveStorePattern());
    std::string copy = Put("Same.qbs", "Same", "Save");
    std::string stored;
    // Importing the folder's own file, or an identical copy from elsewhere, resolves to the
    // existing path and writes nothing new.
    for (const std::string& source : {inStore, copy}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
        EXPECT_EQ(stored, inStore);
        EXPECT_EQ(ReadFileOrEmpty(inStore), MakeSaveBytes("Same", "Save"));
        EXPECT_EQ(store_.SaveCount(), 1);
    }
    // Exactly one file is left in the saved-games folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SavedGamesDirectory()), {}), 1);
}

TEST_F(SaveImportTest, ImportRefusals) {
    std::string missing = dir_.File("missing.qbs");
    EXPECT_FALSE(store_.ImportSaveFile(missing));
    EXPECT_TRUE(prompt_.Saw("Can't open game-save file '" + missing + "' for input"));
    // A missing source produces exactly one prompt.
    EXPECT_EQ(prompt_.Count(), 1u);

    prompt_.Clear();
    std::string bad = dir_.File("bad.qbs");
    WriteFileOrFail(bad, "junk");
    EXPECT_FALSE(store_.ImportSaveFile(bad));
    EXPECT_TRUE(prompt_.SawId(258));
    // A file that is not a save is neither copied into the folder nor added to the store.
    EXPECT_FALSE(FileExists(Stored("bad.qbs")));
    EXPECT_TRUE(store_.games.empty());
}

TEST_F(SaveImportTest, ImportGivesOtherNamesTheSaveExtension) {
    std::string source = Put("backup.sav", "Game", "Save");
    std::string stored;
    ASSERT_TRUE(store_.ImportSaveFile(source, &stored));
    // A file name without the save extension gets ".qbs" appended to the whole name.
    EXPECT_EQ(stored, Stored("backup.sav.qbs"));
}

TEST_F(SaveStoreTest, CopyWholeFile) {
    std::string source = dir_.File("src.bin");
    // The bytes include a NUL and 0xFF, so the copy must be binary and must not stop at the NUL.
    std::string bytes("a\0b\xFF", 4);
    WriteFileOrFail(source, bytes);
    EXPECT_TRUE(SaveStore::CopyWholeFile(source, dir_.File("dst.bin")));
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("dst.bin")), bytes);

    WriteFileOrFail(dir_.File("empty.bin"), "");
    // An empty source counts as failure and leaves no destination file.
    EXPECT_FALSE(SaveStore::CopyWholeFile(dir_.File("empty.bin"), dir_.File("dst2.bin")));
    EXPECT_FALSE(FileExists(dir_.File("dst2.bin")));
    EXPECT_FALSE(SaveStore::CopyWholeFile(dir_.File("none.bin"), dir_.File("dst3.bin")));
    EXPECT_FALSE(SaveStore::CopyWholeFile(source, dir_.File("no/such/dst.bin")));
    // None of the failed copies showed a prompt.
    EXPECT_EQ(prompt_.Count(), 0u);
}

}  // namespace
}  // namespace kx

// The commands that had to stop growing with the square of a library's size, checked on random
// libraries against the plain algorithms they replace, which stay here as the reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codes/CodeLibrary.h"
#include "platform/Win1252.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

// "Delete Checked" by its definition: every ticked cheat taken out where it stands, a game it
// empties with it, then every game's state cleared.
void DeleteTickedOnes(CodeLibrary& library) {
    // Works on a copy of the games and rebuilds the library through its constructor from the ones
    // kept, so the reference never calls the code under test.
    std::vector<CodeGame> games = library.Games();
    std::vector<CodeGame> kept;
    for (CodeGame& game : games) {
        const size_t before = game.cheats.size();
        std::erase_if(game.cheats, [](const Cheat& cheat) { return cheat.checked == 1; });
        // Only a game that had cheats and lost all of them is dropped; a game that was empty to
        // begin with stays.
        if (game.cheats.empty() && before != 0) {
            continue;
        }
        // Every kept game has its check state reset, whether or not any of its cheats was removed.
        game.checkState = 0;
        kept.push_back(std::move(game));
    }
    library = CodeLibrary(kept);
}

// Few distinct names, spelled in several cases, so that names repeat within games and games
// repeat after in-place renames: a removal by names would then miss or take the wrong cheat.
std::string Spelling(std::mt19937& random, const std::vector<std::string>& stems) {
    // Picks a stem, then upper-cases each character with one chance in three, so one stem can come
    // out as several spellings that differ only in case.
    std::string name = stems[random() % stems.size()];
    for (char& c : name) {
        if (random() % 3 == 0) {
            // The cast to unsigned char keeps the stems' high bytes from reaching UpperChar1252 as
            // negative values.
            c = static_cast<char>(UpperChar1252(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Built straight into the games, as the pages' in-place renames can leave them: two games of
// one name, games without cheats, cheats sharing names.
CodeLibrary RandomLibrary(std::mt19937& random) {
    const std::vector<std::string> gameStems = {"zelda", "mario", "\xe9lan", "metroid", "golden"};
    const std::vector<std::string> cheatStems = {"a", "b", "inf hp", "\xe0 moi", "(m)"};
    std::vector<CodeGame> library;
    // Zero to eight games; one game in six gets no cheats at all, the rest zero to eleven.
    size_t games = random() % 9;
    for (size_t g = 0; g < games; ++g) {
        CodeGame game;
        game.name = Spelling(random, gameStems);
        // Check states of 0, 1 or 2, so the reference's reset to 0 has something to undo in most
        // games.
        game.checkState = static_cast<int32_t>(random() % 3);
        size_t cheats = random() % 6 == 0 ? 0 : random() % 12;
        for (size_t c = 0; c < cheats; ++c) {
            Cheat cheat;
            cheat.name = Spelling(random, cheatStems);
            cheat.codes = {std::to_string(random() % 4)};
            // About half the cheats are ticked, so most games mix kept and removed cheats.
            cheat.checked = random() % 2 == 0 ? 1 : 0;
            cheat.flags = static_cast<uint32_t>(random() % 2);
            game.cheats.push_back(std::move(cheat));
        }
        library.push_back(std::move(game));
    }
    return CodeLibrary(library);
}

TEST(LinearCommandsTest, DeleteCheckedCheatsRemovesExactlyTheTickedOnes) {
    std::mt19937 random(2024);
    // The fixed seed makes every round reproducible, and a failure reports its round number.
    for (int round = 0; round < 20000; ++round) {
        CodeLibrary library = RandomLibrary(random);
        CodeLibrary expected = library;
        DeleteTickedOnes(expected);
        DeleteCheckedCheats(library);
        ASSERT_EQ(library.Games(), expected.Games()) << "round " << round;
    }
}

TEST(LinearCommandsTest, DeleteCheckedCheatsKeepsTheDuplicateTestRight) {
    // Removing cheats must not leave AddCheat's index pointing at the old positions.
    CodeLibrary library;
    for (int i = 0; i < 200; ++i) {
        Cheat cheat;
        cheat.name = "Cheat " + std::to_string(i);
        cheat.codes = {"0000000" + std::to_string(i % 10)};
        // All 200 cheats go into one game named Game; their codes repeat every ten cheats, but
        // their names stay distinct.
        library.AddCheat("Game", cheat);
    }
    // Ticks positions 0, 2, 4 and so on, so the 100 cheats with odd numbers remain.
    for (size_t i = 0; i < library.Games()[0].cheats.size(); i += 2) {
        library.SetCheatChecked(0, i, 1);
    }
    DeleteCheckedCheats(library);
    ASSERT_EQ(library.Games()[0].cheats.size(), 100u);
    Cheat kept;
    kept.name = "cheat 1";
    kept.codes = {"00000001"};
    // Cheat 1 survived, so adding it again, with game and cheat names in another case, is found as
    // a duplicate.
    EXPECT_EQ(library.AddCheat("game", kept), AddCheatOutcome::Skipped);
    Cheat gone;
    gone.name = "Cheat 0";
    gone.codes = {"00000000"};
    // Cheat 0 was deleted; an index still holding the old positions would skip this add instead of
    // adding it.
    EXPECT_EQ(library.AddCheat("Game", gone), AddCheatOutcome::AddedToGame);
}

TEST(LinearCommandsTest, SortGamesOfASortedOrUnsortedLibraryIsTheStableSort) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        CodeLibrary library = RandomLibrary(random);
        // Even rounds sort first, so input that is already sorted is tested alongside random
        // order.
        if (round % 2 == 0) {
            library.SortGames();  // the already-sorted case
        }
        std::vector<CodeGame> expected = library.Games();
        // std::stable_sort is the reference: games whose names compare equal regardless of case
        // must keep their relative order.
        std::stable_sort(
            expected.begin(), expected.end(),
            [](const CodeGame& a, const CodeGame& b) { return CompareNoCase(a.name, b.name) < 0; });
        library.SortGames();
        ASSERT_EQ(library.Games(), expected);
    }
}

// Compares every field of every game and save in order, so any difference in content or in
// ordering fails the round.
bool SameStore(const SaveStore& a, const SaveStore& b) {
    if (a.games.size() != b.games.size()) {
        return false;
    }
    for (size_t g = 0; g < a.games.size(); ++g) {
        const SaveGame& x = a.games[g];
        const SaveGame& y = b.games[g];
        if (x.gameName != y.gameName || x.checkState != y.checkState ||
            x.saves.size() != y.saves.size()) {
            return false;
        }
        for (size_t s = 0; s < x.saves.size(); ++s) {
            const SaveEntry& p = x.saves[s];
            const SaveEntry& q = y.saves[s];
            if (p.saveName != q.saveName || p.checked != q.checked || p.flags != q.flags ||
                p.path != q.path || p.notes != q.notes || p.version != q.version) {
                return false;
            }
        }
    }
    return true;
}

TEST(LinearCommandsTest, SaveAdderFillsAStoreAsAddEntryDoes) {
    std::mt19937 random(99);
    const std::vector<std::string> gameStems = {"", "zelda", "mario", "\xe9lan", "golden"};
    const std::vector<std::string> saveStems = {"s1", "boss", "\xe0 la fin", "end"};
    for (int round = 0; round < 5000; ++round) {
        // A store that already holds games, two of one name among them.
        SaveStore one;
        // Zero to three games with one save each, built directly into the store, so game names can
        // already repeat before any add.
        for (size_t g = random() % 4; g > 0; --g) {
            SaveGame game{Spelling(random, {"zelda", "mario", "\xe9lan"}), {}, 0};
            game.saves.push_back(SaveEntry{Spelling(random, saveStems), 0, 1, "p", "", 0});
            one.games.push_back(std::move(game));
        }
        // other starts as an exact copy, so any difference afterwards comes from SaveAdder against
        // AddEntry.
        SaveStore other = one;
        SaveAdder adder(other);
        for (size_t i = random() % 30; i > 0; --i) {
            // The stems include the empty name, so adds under an empty game name are compared as
            // well.
            std::string game = Spelling(random, gameStems);
            SaveEntry entry{Spelling(random, saveStems),
                            static_cast<int32_t>(random() % 2),
                            1,
                            "http://x/" + std::to_string(i),
                            "n",
                            static_cast<uint32_t>(i)};
            // Both receive the same game and entry in the same order, one add at a time.
            one.AddEntry(game, entry);
            adder.Add(game, entry);
        }
        ASSERT_TRUE(SameStore(one, other)) << "round " << round;
    }
}

TEST(LinearCommandsTest, SortStoreOfASortedOrUnsortedStoreIsTheStableSort) {
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        SaveStore store;
        for (size_t g = random() % 6; g > 0; --g) {
            SaveGame game{Spelling(random, {"zelda", "mario", "\xe9lan"}), {}, 0};
            // One to five saves per game with random paths, so saves of equal names are still told
            // apart by SameStore.
            for (size_t s = 1 + random() % 5; s > 0; --s) {
                game.saves.push_back(SaveEntry{Spelling(random, {"a", "b", "c"}), 0, 1,
                                               std::to_string(random()), "", 0});
            }
            store.games.push_back(std::move(game));
        }
        if (round % 2 == 0) {
            store.SortStore();
        }
        SaveStore expected = store;
        std::stable_sort(expected.games.begin(), expected.games.end(),
                         [](const SaveGame& a, const SaveGame& b) {
                             return CompareNoCase(a.gameName, b.gameName) < 0;
                         });
        // Saves are ordered within each game after the games themselves, the two levels SortStore
        // must reproduce.
        for (SaveGame& game : expected.games) {
            std::stable_sort(game.saves.begin(), game.saves.end(),
                             [](const SaveEntry& a, const SaveEntry& b) {
                                 return CompareNoCase(a.saveName, b.saveName) < 0;
                             });
        }
        store.SortStore();
        ASSERT_TRUE(SameStore(store, expected)) << "round " << round;
    }
}

}  // namespace
}  // namespace kx

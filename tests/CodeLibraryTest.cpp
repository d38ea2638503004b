/*
 * Tests CodeLibrary's rules for adding, merging, deduplicating, removing, sorting and ticking
 * cheats, and the helpers built on it: CheatAdder, copying and deleting checked cheats, and
 * NormalizeCode. Each test builds a local library through AddCheat with MakeCheat, then inspects
 * Games() or the returned outcome code. Several tests compare two routes to the same library with
 * operator== on the game vectors: CheatAdder against one-by-one AddCheat, and an indexed duplicate
 * test against a linear scan. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeLibrary.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

// Sets only these four fields, so checked keeps Cheat's own default. The default single code
// "00000000" lets callers that care only about names pass one argument.
Cheat MakeCheat(std::string name, std::vector<std::string> codes = {"00000000"},
                std::string notes = {}, uint32_t flags = 0) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    cheat.notes = std::move(notes);
    cheat.flags = flags;
    return cheat;
}

// Collects the game names in library order, so one vector comparison checks both merging and
// ordering.
std::vector<std::string> GameNames(const CodeLibrary& library) {
    std::vector<std::string> names;
    for (const CodeGame& game : library.Games()) {
        names.push_back(game.name);
    }
    return names;
}

// Each row starts from an empty library, so a kept name always gives AddedNewGame. The rows show
// that names are cut to 20 bytes before trailing spaces are trimmed. For example, "Nineteen
// characters xxxxx" cut to 20 bytes is "Nineteen characters " with a final space, and the trim
// then leaves 19 bytes.
TEST(CodeLibraryTest, AddCheatCutsAndTrimsNamesAndRejectsEmptyOnes) {
    struct Case {
        std::string game;
        std::string cheat;
        std::string storedGame;  // empty: rejected
        std::string storedCheat;
    };
    const std::vector<Case> cases = {
        {"Twenty Five Character Nm", "Cheat", "Twenty Five Characte", "Cheat"},
        {"Nineteen characters xxxxx", "x", "Nineteen characters", "x"},  // 20th byte is a space
        {"Game  ", "Cheat   ", "Game", "Cheat"},
        {"  Lead", " lead ", "  Lead", " lead"},  // only trailing spaces go
        {"Game", "A cheat name of more than 20", "Game", "A cheat name of more"},
        {"   ", "Cheat", "", ""},
        {"Game", "    ", "", ""},
        {"", "Cheat", "", ""},
        {"Game\t", "Cheat", "Game\t", "Cheat"},  // only the space is trimmed
    };
    // A fresh library per row stops one row's game from turning the next row's add into
    // AddedToGame.
    for (const Case& c : cases) {
        CodeLibrary library;
        AddCheatOutcome outcome = library.AddCheat(c.game, MakeCheat(c.cheat));
        if (c.storedGame.empty()) {
            EXPECT_EQ(outcome, AddCheatOutcome::Rejected) << c.game << "/" << c.cheat;
            EXPECT_TRUE(library.Games().empty());
            continue;
        }
        EXPECT_EQ(outcome, AddCheatOutcome::AddedNewGame);
        ASSERT_EQ(library.Games().size(), 1u);
        EXPECT_EQ(library.Games()[0].name, c.storedGame);
        ASSERT_EQ(library.Games()[0].cheats.size(), 1u);
        EXPECT_EQ(library.Games()[0].cheats[0].name, c.storedCheat);
    }
}

// Game names are compared with a case fold over Windows-1252 bytes, not only ASCII. Each escaped
// upper/lower byte pair here is expected to match, and the stored name is the spelling added
// first.
TEST(CodeLibraryTest, GamesMergeIgnoringWindows1252CaseAndKeepTheFirstSpelling) {
    CodeLibrary library;
    library.AddCheat("Pok\xE9mon Ruby", MakeCheat("One"));
    EXPECT_EQ(library.AddCheat("POK\xC9MON RUBY", MakeCheat("Two")), AddCheatOutcome::AddedToGame);
    // The escape and "ega" are separate literals because a hex escape takes every following hex
    // digit. Written as one literal, the "e" would be read into the escape.
    EXPECT_EQ(library.AddCheat("\x8A"
                               "ega",
                               MakeCheat("A")),
              AddCheatOutcome::AddedNewGame);
    EXPECT_EQ(library.AddCheat("\x9A"
                               "EGA",
                               MakeCheat("B")),
              AddCheatOutcome::AddedToGame);
    ASSERT_EQ(library.Games().size(), 2u);
    EXPECT_EQ(library.Games()[0].name, "Pok\xE9mon Ruby");
    EXPECT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.Games()[1].name,
              "\x8A"
              "ega");
    EXPECT_EQ(library.Games()[1].cheats.size(), 2u);
}

// The stored cheat has notes "n" and flags 1. The second row shows that notes, flags, name case
// and trailing name spaces do not make a cheat new; only the folded name and the exact code list,
// order included, count. Four rows are added, so with the first cheat the game ends with 5.
TEST(CodeLibraryTest, DuplicateTestComparesNameIgnoringCaseAndCodesExactly) {
    CodeLibrary library;
    library.AddCheat("Game", MakeCheat("Inf Lives", {"0123abcd", "00000001"}, "n", 1));
    struct Case {
        Cheat cheat;
        AddCheatOutcome expected;
    };
    const std::vector<Case> cases = {
        {MakeCheat("Inf Lives", {"0123abcd", "00000001"}), AddCheatOutcome::Skipped},
        {MakeCheat("INF LIVES  ", {"0123abcd", "00000001"}, "other notes", 0),
         AddCheatOutcome::Skipped},
        {MakeCheat("Inf Lives", {"0123ABCD", "00000001"}), AddCheatOutcome::AddedToGame},
        {MakeCheat("Inf Lives", {"0123abcd"}), AddCheatOutcome::AddedToGame},
        {MakeCheat("Inf Lives", {"00000001", "0123abcd"}), AddCheatOutcome::AddedToGame},
        {MakeCheat("Empty", {}), AddCheatOutcome::AddedToGame},
        {MakeCheat("empty", {}), AddCheatOutcome::Skipped},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library.AddCheat("game", c.cheat), c.expected) << c.cheat.name;
    }
    EXPECT_EQ(library.Games()[0].cheats.size(), 5u);
}

// AddCheat stores its own copy of the cheat with checked reset to 0, while flags, codes and notes
// (CR LF included) are kept.
TEST(CodeLibraryTest, AddedCheatIsAnUncheckedDeepCopy) {
    CodeLibrary library;
    Cheat cheat = MakeCheat("Cheat", {"11111111"}, "notes\r\nmore", 1);
    cheat.checked = 1;
    library.AddCheat("Game", cheat);
    // Changing the caller's cheat after the add must leave the stored one as it was.
    cheat.codes[0] = "22222222";
    const Cheat stored = library.Games()[0].cheats[0];
    EXPECT_EQ(stored.checked, 0);
    EXPECT_EQ(stored.flags, 1u);
    EXPECT_EQ(stored.codes, std::vector<std::string>{"11111111"});
    EXPECT_EQ(stored.notes, "notes\r\nmore");

    // A cheat of the library itself added again, under another game, while the games grow.
    for (int i = 0; i < 50; ++i) {
        // The argument is read from the library's own storage while 50 new games are appended. The
        // last game must still receive the original codes, so the source has to be read intact
        // even as the game list grows.
        library.AddCheat("Other " + std::to_string(i), library.Game(0).CheatAt(0));
    }
    EXPECT_EQ(library.Games().back().cheats[0].codes, std::vector<std::string>{"11111111"});
}

// The index that large games use must give the linear test's answers: a random mix of fresh
// cheats and repeats (some differing only in case of the name or of a code line) is added one by
// one to one game and checked against a plain scan.
TEST(CodeLibraryTest, IndexedDuplicateTestAgreesWithTheLinearOne) {
    // The fixed seed replays the same 3000 steps on every run, so the index printed by a failing
    // check can be reproduced.
    std::mt19937 random(7);
    CodeLibrary library;
    std::vector<Cheat> model;
    for (int i = 0; i < 3000; ++i) {
        // pick drives both the name (pick % 100, so 100 base names) and the code count (pick % 3,
        // 0 to 2 lines), which forces many repeats. For example, pick 205 gives "Cheat 5" with one
        // code line.
        int pick = static_cast<int>(random() % 300);
        std::string name = "Cheat " + std::to_string(pick % 100);
        if (random() % 2) {
            // A lower-case first letter makes a case-only variant, which must still count as a
            // duplicate.
            name[0] = 'c';
        }
        std::vector<std::string> codes;
        for (int k = 0; k < pick % 3; ++k) {
            // About one line in eight is "0000000A". Its upper-case letter makes it differ from
            // every other line under the exact code comparison.
            codes.push_back(random() % 8 ? "0000000" + std::to_string(k) : "0000000A");
        }
        Cheat cheat = MakeCheat(name, codes);
        bool duplicate = false;
        // This is the plain linear test: a cheat repeats if any kept one has a case-folded equal
        // name and an identical code list.
        for (const Cheat& seen : model) {
            duplicate = duplicate || (EqualsNoCase(seen.name, name) && seen.codes == codes);
        }
        AddCheatOutcome outcome = library.AddCheat("Game", cheat);
        EXPECT_EQ(outcome == AddCheatOutcome::Skipped, duplicate) << i;
        if (!duplicate) {
            model.push_back(cheat);
        }
        // Halfway through, one cheat is removed so the index is exercised after the later cheats
        // shift down.
        if (i == 1500) {
            // Removal renumbers the cheats; the index must follow.
            library.RemoveCheat("Game", model[3].name);
            // RemoveCheat takes the last cheat of a name, so the model is scanned from its end. It
            // drops the last case-folded match of model[3]'s name, which need not be model[3]
            // itself.
            for (size_t m = model.size(); m-- > 0;) {
                if (EqualsNoCase(model[m].name, model[3].name)) {
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(m));
                    break;
                }
            }
        }
    }
    ASSERT_EQ(library.Games().size(), 1u);
    ASSERT_EQ(library.Games()[0].cheats.size(), model.size());
    // Beyond the count, every kept cheat must sit at the same position with the same name and
    // codes, which checks the order after the removal too.
    for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(library.Games()[0].cheats[i].name, model[i].name);
        EXPECT_EQ(library.Games()[0].cheats[i].codes, model[i].codes);
    }
}

// Each addition through CheatAdder must return the same outcome as AddCheat and leave an equal
// library. The cases include a rejected blank name, a trailing-space trim, a name with no cheat
// codes, and two long names that only match after the 20-byte cut.
TEST(CodeLibraryTest, CheatAdderGivesTheSameLibraryAsAddCheat) {
    CodeLibrary start;
    start.AddCheat("Alpha", MakeCheat("a"));
    start.AddCheat("Beta", MakeCheat("b"));
    // Renaming "Beta" to "ALPHA" gives two games whose names fold alike, so the adder must choose
    // the same one of them that AddCheat does.
    start.RenameGame(1, "ALPHA");  // an in-place rename may leave two games of one name
    const std::vector<std::pair<std::string, Cheat>> additions = {
        {"alpha", MakeCheat("x")},
        {"Gamma", MakeCheat("g")},
        {"GAMMA", MakeCheat("G", {})},
        {"alpha", MakeCheat("a")},
        {"Gamma   ", MakeCheat("g")},
        {"  ", MakeCheat("g")},
        {"Delta Delta Delta Delta", MakeCheat("d")},
        {"delta delta delta de", MakeCheat("e")},
    };
    // Both libraries start equal, so any difference at the end comes from the adding route alone.
    CodeLibrary one = start;
    CodeLibrary bulk = start;
    CheatAdder adder(bulk);
    for (const auto& [game, cheat] : additions) {
        EXPECT_EQ(adder.Add(game, cheat), one.AddCheat(game, cheat)) << game << "/" << cheat.name;
    }
    EXPECT_EQ(one.Games(), bulk.Games());
}

// Cheats for one game, with repeats that differ only in letter case or trailing spaces, code
// lists that share their first and last lines but not the middle one, and empty names.
std::vector<Cheat> MixedCheats(std::mt19937& random, size_t count) {
    std::vector<Cheat> cheats;
    for (size_t i = 0; i < count; ++i) {
        unsigned pick = static_cast<unsigned>(random() % 12);
        std::string name = std::string(random() % 2 ? "Max " : "MAX ") + std::to_string(pick);
        if (random() % 9 == 0) {
            name = random() % 2 ? "   " : "";
        } else if (random() % 5 == 0) {
            name += "  ";
        }
        // Resizing to 0 to 3 lines keeps a prefix of this list. Three-line lists therefore share
        // their first and last lines and differ only in the middle line's final digit.
        std::vector<std::string> codes = {"11111111", "2222222" + std::to_string(random() % 2),
                                          "33333333"};
        codes.resize(random() % 4);
        cheats.push_back(MakeCheat(name, codes, "n" + std::to_string(i), random() % 2));
        cheats.back().checked = 1;
    }
    return cheats;
}

// Each group goes to AddGame in one call and, cheat by cheat, to AddCheat on a twin library. The
// two libraries must be equal after every group.
TEST(CodeLibraryTest, CheatAdderAddGameGivesTheSameLibraryAsAddCheat) {
    std::mt19937 random(11);
    CodeLibrary start;
    start.AddCheat("Held", MakeCheat("Max 1", {"11111111"}));
    // Sizes on both sides of the pairwise key test, a name met again (a merge) and names that
    // every cheat loses.
    const std::vector<std::pair<std::string, size_t>> groups = {
        {"Small", 6}, {"Edge", 32},
        {"Over", 33}, {"Large", 300},
        {"held", 40}, {"SMALL", 9},
        {"  ", 5},    {"Long name cut at twenty", 50},
        {"Empty", 0}, {"Long name cut at TWENTY!", 10},
    };
    CodeLibrary one = start;
    CodeLibrary bulk = start;
    CheatAdder adder(bulk);
    for (const auto& [game, count] : groups) {
        std::vector<Cheat> cheats = MixedCheats(random, count);
        for (const Cheat& cheat : cheats) {
            one.AddCheat(game, cheat);
        }
        adder.AddGame(game, std::move(cheats));
        EXPECT_EQ(one.Games(), bulk.Games()) << game;
    }
    // Only games that end with a cheat and a new folded name appear. "held" and "SMALL" merge into
    // existing games, the blank name is rejected, and "Empty" receives no cheats. Both long names
    // cut to the same 20 bytes, so they merge into the first spelling.
    std::vector<std::string> expected = {"Held", "Small", "Edge",
                                         "Over", "Large", "Long name cut at twe"};
    EXPECT_EQ(GameNames(bulk), expected);
    // The duplicate test of a game filled whole still works for the cheats added after it.
    const Cheat first = bulk.Games()[4].cheats.front();
    // Under a case variant of the game name, the first stored cheat must be found as a duplicate,
    // while the same name with a new code line is added.
    EXPECT_EQ(bulk.AddCheat("LARGE", first), AddCheatOutcome::Skipped);
    EXPECT_EQ(bulk.AddCheat("Large", MakeCheat(first.name, {"44444444"})),
              AddCheatOutcome::AddedToGame);
}

// Three cheats in "Game" have names that fold to "same". Removal must take the last one, leaving
// the "Same" with code 11111111 first. Removing the only cheat of "Solo" must also drop that game.
TEST(CodeLibraryTest, RemoveCheatTakesTheLastOfThatNameAndEmptyGamesGo) {
    CodeLibrary library;
    library.AddCheat("Game", MakeCheat("Same", {"11111111"}));
    library.AddCheat("Game", MakeCheat("Other"));
    library.AddCheat("Game", MakeCheat("same", {"22222222"}));
    library.AddCheat("Solo", MakeCheat("Only"));
    library.AddCheat("Last", MakeCheat("L"));

    // The two outcomes tell a missing game apart from a missing cheat.
    EXPECT_EQ(library.RemoveCheat("Nope", "Same"), RemoveCheatOutcome::NoSuchGame);
    EXPECT_EQ(library.RemoveCheat("Game", "Nope"), RemoveCheatOutcome::NoSuchCheat);
    EXPECT_EQ(library.RemoveCheat("GAME", "SAME"), RemoveCheatOutcome::Removed);
    ASSERT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.Games()[0].cheats[0].codes[0], "11111111");
    EXPECT_EQ(library.Games()[0].cheats[1].name, "Other");

    EXPECT_EQ(library.RemoveCheat("solo", "only"), RemoveCheatOutcome::Removed);
    EXPECT_EQ(GameNames(library), (std::vector<std::string>{"Game", "Last"}));
}

// Each name gets cheats "c2" then "c1". Apple, Banjo and APPLE merge into earlier games, which
// leaves Zelda, banjo, apple and the 0xC9 name.
TEST(CodeLibraryTest, SortGamesIgnoresCaseIsStableAndLeavesCheatsAlone) {
    CodeLibrary library;
    for (const char* name : {"Zelda", "banjo", "apple", "Apple", "\xC9lan", "Banjo", "APPLE"}) {
        library.AddCheat(name, MakeCheat("c2"));
        library.AddCheat(name, MakeCheat("c1"));
    }
    // Apple/APPLE merged into apple; Banjo into banjo: rename in place to get equal names.
    std::vector<CodeGame> games = library.Games();
    // games[1] is "banjo" at this point, and its copy keeps the same cheats.
    games.push_back(games[1]);
    games.back().name = "BANJO";
    games.back().checkState = 2;
    // Building from a vector skips AddCheat's merging, so the library can hold two games whose
    // names fold alike.
    library = CodeLibrary(games);
    library.SortGames();
    // Equal folded names keep their earlier order (banjo before BANJO). The name starting with
    // byte 0xC9 sorts after "Zelda", so ordering goes by folded byte value.
    EXPECT_EQ(GameNames(library),
              (std::vector<std::string>{"apple", "banjo", "BANJO", "Zelda", "\xC9lan"}));
    EXPECT_EQ(library.Games()[2].checkState, 2);
    EXPECT_EQ(library.Games()[0].cheats[0].name, "c2");
}

// checkState is 1 when every cheat of a game is ticked and 0 when none is. ToggleGameChecks ticks
// all of them unless all are already ticked. Here two of three are ticked, so the first toggle
// ticks all three and the second clears them.
TEST(CodeLibraryTest, TogglesFollowTheAllCheckedRule) {
    CodeLibrary library;
    for (const char* name : {"a", "b", "c"}) {
        library.AddCheat("One", MakeCheat(name));
    }
    library.AddCheat("Two", MakeCheat("x"));
    library.SetCheatChecked(0, 0, 1);
    library.SetCheatChecked(0, 2, 1);

    library.ToggleGameChecks(0);
    EXPECT_EQ(library.CountChecked(), 3);
    EXPECT_EQ(library.Games()[0].checkState, 1);
    library.ToggleGameChecks(0);
    EXPECT_EQ(library.CountChecked(), 0);
    EXPECT_EQ(library.Games()[0].checkState, 0);
    // Index 2 is past the two games and size_t(-1) is the largest index; both calls must change
    // nothing.
    library.ToggleGameChecks(2);  // beyond the games: nothing
    library.ToggleGameChecks(static_cast<size_t>(-1));
    EXPECT_EQ(library.CountChecked(), 0);

    // Only one of the four cheats is ticked here, so ToggleAllChecks ticks all four. The
    // all-checked rule is judged across the whole library, not game by game.
    library.SetCheatChecked(1, 0, 1);
    library.ToggleAllChecks();
    EXPECT_EQ(library.CountChecked(), 4);
    EXPECT_EQ(library.Games()[0].checkState, 1);
    EXPECT_EQ(library.Games()[1].checkState, 1);
    library.ToggleAllChecks();
    EXPECT_EQ(library.CountChecked(), 0);
    EXPECT_EQ(library.Games()[1].checkState, 0);

    // An empty library must accept the toggle and still count zero.
    CodeLibrary empty;
    empty.ToggleAllChecks();
    EXPECT_EQ(empty.CountChecked(), 0);
}

// Copies go through AddCheat on the target, so they merge by folded game name, skip duplicates and
// arrive unchecked, while the source keeps its ticks.
TEST(CodeLibraryTest, CopiesAddThroughAddCheatAndLeaveTheSourceAlone) {
    CodeLibrary from;
    from.AddCheat("Game", MakeCheat("a", {"11111111"}, "note", 1));
    from.AddCheat("Game", MakeCheat("b"));
    from.AddCheat("Other", MakeCheat("c"));
    from.SetCheatChecked(0, 1, 1);
    from.SetCheatChecked(1, 0, 1);

    CodeLibrary to;
    to.AddCheat("GAME", MakeCheat("b"));  // already there: skipped
    CopyCheckedCheats(from, to);
    // Only "b" of Game and "c" of Other were ticked. "b" matches the cheat already in the target,
    // so "GAME" keeps one cheat and its own spelling.
    EXPECT_EQ(GameNames(to), (std::vector<std::string>{"GAME", "Other"}));
    EXPECT_EQ(to.Games()[0].cheats.size(), 1u);
    EXPECT_EQ(to.CountChecked(), 0);

    // CopyAllCheats then brings in "a" with its notes and flags, appended after "b".
    CopyAllCheats(from, to);
    ASSERT_EQ(to.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(to.Games()[0].cheats[1].notes, "note");
    EXPECT_EQ(to.Games()[0].cheats[1].flags, 1u);
    EXPECT_EQ(from.CountChecked(), 2);

    // Into itself: nothing is new, nothing breaks.
    CodeLibrary before = from;
    // Source and target are the same object here. Every cheat is already present, so the library
    // must come out equal to before.
    CopyAllCheats(from, from);
    EXPECT_EQ(from.Games(), before.Games());
}

// Deletion chooses cheats by their tick, not by name. Of the two "Same" cheats, only the ticked
// one goes, and "Alone" is dropped because its only cheat is ticked. The game's checkState, set to
// 2 earlier, ends at 0.
TEST(CodeLibraryTest, DeleteCheckedCheatsRemovesTheTickedCheatsAndClearsStates) {
    CodeLibrary library;
    library.AddCheat("Game", MakeCheat("Same", {"11111111"}));
    library.AddCheat("Game", MakeCheat("Keep"));
    library.AddCheat("Game", MakeCheat("Same", {"22222222"}));
    library.AddCheat("Alone", MakeCheat("Only"));
    library.SetCheatChecked(0, 0, 1);  // the first "Same" is ticked, so it is the one that goes
    library.SetCheckState(0, 2);
    library.SetCheatChecked(1, 0, 1);

    DeleteCheckedCheats(library);
    EXPECT_EQ(GameNames(library), std::vector<std::string>{"Game"});
    ASSERT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.Games()[0].cheats[0].name, "Keep");
    EXPECT_EQ(library.Games()[0].cheats[1].codes[0], "22222222");
    EXPECT_EQ(library.Games()[0].checkState, 0);
}

// A code is valid only as eight hex digits once leading and trailing spaces, tabs, CRs and LFs are
// stripped; the result is then lower-cased. Invalid text is left exactly as given, surrounding
// whitespace included.
TEST(CodeLibraryTest, NormalizeCodeAcceptsOnlyEightHexDigits) {
    struct Case {
        std::string text;
        bool valid;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"0123abcd", true, "0123abcd"},
        {" \t0123ABCD\r\n", true, "0123abcd"},
        {"\n\nDeadBeef  ", true, "deadbeef"},
        {"0123abc", false, "0123abc"},
        {"0123abcde", false, "0123abcde"},
        {"0123abcg", false, "0123abcg"},
        {"0123 abc", false, "0123 abc"},
        {"", false, ""},
        {" \t\r\n", false, " \t\r\n"},
        {"\xC9"
         "0123abc",
         false,
         "\xC9"
         "0123abc"},
    };
    // Each row works on a copy because NormalizeCode edits its argument in place.
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(NormalizeCode(text), c.valid) << c.text;
        EXPECT_EQ(text, c.after);
    }
}

// Clear empties the games but leaves fileBytes as it was set.
TEST(CodeLibraryTest, ClearEmptiesButKeepsFileBytes) {
    CodeLibrary library;
    library.AddCheat("Game", MakeCheat("a"));
    library.fileBytes = 73;
    library.Clear();
    EXPECT_TRUE(library.Games().empty());
    EXPECT_EQ(library.fileBytes, 73u);
}

}  // namespace
}  // namespace kx

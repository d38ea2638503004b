// The online codes page copies a running search's results by what is new since its last copy;
// the page must end as a whole copy would leave it, ticks made in between kept.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeLibrary.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

Cheat MakeCheat(const std::string& name, const std::string& code) {
    Cheat cheat;
    cheat.name = name;
    cheat.codes = {code};
    return cheat;
}

CodeLibrary SortedCopy(const CodeLibrary& library) {
    CodeLibrary copy = library;
    copy.SortGames();
    return copy;
}

CodeLibrary WholeCopy(const CodeLibrary& results) {
    CodeLibrary copy;
    CopyAllCheats(results, copy);
    copy.SortGames();
    return copy;
}

// Index of the game of that name, or the game count.
size_t GameNamed(const CodeLibrary& library, const std::string& name) {
    for (size_t g = 0; g < library.GameCount(); ++g) {
        if (library.Game(g).Name() == name) {
            return g;
        }
    }
    return library.GameCount();
}

TEST(OnlineCodesResultsTest, AGrowingSearchIsCopiedByWhatIsNewAndTicksStay) {
    CPropPageCodesOnline page(nullptr);
    CodeLibrary results;
    results.AddCheat("Zelda", MakeCheat("Hearts", "00000001"));
    results.AddCheat("Golf", MakeCheat("Eagle", "00000002"));
    page.SetResults(results, 7);
    page.Fill();
    size_t zelda = GameNamed(page.Results(), "Zelda");
    ASSERT_LT(zelda, page.Results().GameCount());
    page.Results().SetCheatChecked(zelda, 0, 1);
    page.Results().SetCheckState(zelda, 1);

    results.AddCheat("ZELDA", MakeCheat("Rupees", "00000003"));
    results.AddCheat("Tennis", MakeCheat("Ace", "00000004"));
    results.AddCheat("golf", MakeCheat("Eagle", "00000002"));  // a duplicate, skipped
    page.SetResults(results, 7);

    CodeLibrary expected = WholeCopy(results);
    size_t expectedZelda = GameNamed(expected, "Zelda");
    ASSERT_LT(expectedZelda, expected.GameCount());
    expected.SetCheatChecked(expectedZelda, 0, 1);
    expected.SetCheckState(expectedZelda, 2);  // no longer every cheat of it
    EXPECT_EQ(SortedCopy(page.Results()).Games(), expected.Games());

    // Another generation is other results: copied whole, nothing ticked.
    page.SetResults(results, 8);
    EXPECT_EQ(SortedCopy(page.Results()).Games(), WholeCopy(results).Games());
    // So is a call that names no generation.
    page.SetResults(results);
    EXPECT_EQ(SortedCopy(page.Results()).Games(), WholeCopy(results).Games());
}

TEST(OnlineCodesResultsTest, EveryStepOfRandomSearchesEqualsAWholeCopy) {
    CPropPageCodesOnline page(nullptr);
    std::mt19937 random(11);
    const char* games[] = {"Zelda", "ZELDA", "Golf", "golf", "Tennis", "\xc9lan", "\xe9lan"};
    const char* names[] = {"A", "a", "Inf", "INF", "Max"};
    CodeLibrary results;
    uint64_t generation = 1;
    for (int search = 0; search < 200; ++search) {
        results.Clear();
        ++generation;
        for (int step = 0; step < 6; ++step) {
            for (size_t n = random() % 8; n > 0; --n) {
                results.AddCheat(games[random() % 7],
                                 MakeCheat(names[random() % 5], std::to_string(random() % 3)));
            }
            page.SetResults(results, generation);
            if (random() % 2 == 0) {
                page.Fill();  // sorts the page's games between copies
            }
            ASSERT_EQ(SortedCopy(page.Results()).Games(), WholeCopy(results).Games())
                << "search " << search << " step " << step;
        }
    }
}

// A search's results as the search keeps them: the library and, in order, the game each
// accepted cheat went to.
struct SearchResults {
    CodeLibrary library;
    std::vector<uint32_t> addedTo;
    CheatAdder adder{library};

    void Add(const std::string& game, const std::string& name, const std::string& code) {
        AddCheatOutcome outcome = adder.Add(game, MakeCheat(name, code));
        if (outcome == AddCheatOutcome::AddedToGame || outcome == AddCheatOutcome::AddedNewGame) {
            addedTo.push_back(static_cast<uint32_t>(adder.LastGameIndex()));
        }
    }
};

// More results while the lists are shown only append rows: the rows already there are not
// touched (a mark put in one survives), one list operation per new row.
TEST(OnlineCodesResultsTest, MoreResultsOnlyAppendRowsToTheShownLists) {
    CPropPageCodesOnline page(nullptr);
    SearchResults search;
    search.Add("Zelda", "Hearts", "00000001");
    search.Add("Golf", "Eagle", "00000002");
    page.TakeResults(search.library, search.addedTo, 3, true);
    CCheckedList* games = page.Lists().Games();
    CCheckedList* cheats = page.Lists().Cheats();
    ASSERT_EQ(games->GetCount(), 2);
    ASSERT_EQ(games->GetText(0), "Golf");      // filled whole and sorted while it was empty
    games->SetCheck(1, CCheckedList::kNoBox);  // a refill would put Zelda's box back
    const unsigned gamesBefore = games->ContentGeneration();
    const unsigned cheatsBefore = cheats->ContentGeneration();

    search.Add("Tennis", "Ace", "00000004");
    search.Add("golf", "Birdie", "00000005");  // into the selected game
    search.Add("GOLF", "Eagle", "00000002");   // a duplicate, skipped
    search.Add("Alpha", "Start", "00000006");
    page.TakeResults(search.library, search.addedTo, 3, true);

    EXPECT_EQ(games->ContentGeneration() - gamesBefore, 2u);
    EXPECT_EQ(cheats->ContentGeneration() - cheatsBefore, 1u);
    ASSERT_EQ(games->GetCount(), 4);
    EXPECT_EQ(games->GetCheck(1), CCheckedList::kNoBox);
    EXPECT_EQ(games->GetText(2), "Tennis");
    EXPECT_EQ(games->GetText(3), "Alpha");
    ASSERT_EQ(cheats->GetCount(), 2);
    EXPECT_EQ(cheats->GetText(1), "Birdie");
    EXPECT_EQ(SortedCopy(page.Results()).Games(), WholeCopy(search.library).Games());

    // The end of the search sorts and fills them whole once.
    page.Fill();
    EXPECT_EQ(games->GetText(0), "Alpha");
    EXPECT_EQ(games->GetCount(), 4);
}

}  // namespace
}  // namespace kx

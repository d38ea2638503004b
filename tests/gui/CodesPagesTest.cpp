// The list handling of the three codes sources: status rows, check boxes, renames, edits, the
// context menu, and the online page's search and results.

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "codes/PcCodeDatabase.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodesSkinLayout.h"
#include "online/DatabaseFile.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "tests/gui/CodesViewFixture.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineResults.h"
#include "tests/support/OnlineTestEnv.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

using test::CartSim;
using test::CartWith;
using test::CheatNames;
using test::Checks;
using test::MakeCheat;
using test::Rows;

using CodesPagesTest = test::CodesViewFixture;

// Builds what the scripted edit-cheat dialog hands back: one game, one cheat and a single code
// line.
CodeEntryFields Entered(std::string game, std::string cheat, std::string code) {
    CodeEntryFields fields;
    fields.gameName = std::move(game);
    fields.cheatName = std::move(cheat);
    fields.codes = {std::move(code)};
    return fields;
}

// Counts exact matches of this one host line in the simulator trace. The tests below compare it
// against the number of list writes they expect: none after a refused write, one after a rename or
// a confirmed write.
size_t WritesIn(const std::vector<std::string>& trace) {
    size_t writes = 0;
    for (const std::string& line : trace) {
        writes += line == "H> 4342571300000000" ? 1 : 0;
    }
    return writes;
}

// The three blocks run in order on one fixture. The first finds no cartridge, shows a single
// status row without a box, disables both lists and raises message 384. The third block depends on
// the second having reached the cartridge; its row text differs, so reordering the blocks changes
// what it expects.
TEST_F(CodesPagesTest, CartridgePageStatusRows) {
    {
        CartSim sim({"--no-cartridge"});
        Show(kCodesSourceCartridge);
        CCheckedList* games = View().CartridgePage()->Lists().Games();
        EXPECT_EQ(Rows(games), std::vector<std::string>{"USB Error connecting to GBA"});
        // kNoBox marks a row that carries no check box, unlike a real game row.
        EXPECT_EQ(Checks(games), std::vector<int>{CCheckedList::kNoBox});
        EXPECT_FALSE(games->isEnabled());
        EXPECT_FALSE(View().CartridgePage()->Lists().Cheats()->isEnabled());
        EXPECT_EQ(View().CartridgePage()->Lists().Cheats()->GetCount(), 0);
        EXPECT_TRUE(prompt_.SawId(384));
    }
    {
        CartState state = CartWith({{"Alpha", {"Lives"}}});
        CartSim sim({}, &state);
        Show(kCodesSourceCartridge);
        EXPECT_EQ(Rows(View().CartridgePage()->Lists().Games()), std::vector<std::string>{"Alpha"});
        EXPECT_TRUE(View().CartridgePage()->Lists().Games()->isEnabled());
    }
    {
        // Once the cartridge has been reached in this run, a missing one reads differently.
        CartSim sim({"--no-cartridge"});
        Show(kCodesSourceCartridge);
        EXPECT_EQ(Rows(View().CartridgePage()->Lists().Games()),
                  std::vector<std::string>{"No KX Cartridge found!"});
        EXPECT_FALSE(View().CartridgePage()->Lists().Games()->isEnabled());
    }
}

// Checks reads 0 as unchecked, 1 as checked and 2 as partly checked. With one of Beta's three
// cheats checked, Beta reads 2. Clicking that box checks all three, clicking again clears them,
// and checking all three one by one makes Beta 1.
TEST_F(CodesPagesTest, AGamesBoxSetsAllItsCheatsAndTheCheatsDecideTheGamesBox) {
    PcCodeDatabase.AddCheat("Alpha", MakeCheat("Lives", {"00000001"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("One", {"00000002"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Two", {"00000003"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Three", {"00000004"}));
    View();
    CCheckedList* games = View().PcDatabasePage()->Lists().Games();
    CCheckedList* cheats = View().PcDatabasePage()->Lists().Cheats();
    ClickRow(games, 1);
    ASSERT_EQ(Rows(cheats), (std::vector<std::string>{"One", "Two", "Three"}));

    ClickBox(cheats, 1);
    EXPECT_EQ(Checks(games), (std::vector<int>{0, 2}));
    ClickBox(games, 1);  // partly checked becomes checked: every cheat with it
    EXPECT_EQ(Checks(cheats), (std::vector<int>{1, 1, 1}));
    // The library's own count sees all three, so box clicks reach the library, not only the list.
    EXPECT_EQ(PcCodeDatabase.CountChecked(), 3);
    ClickBox(games, 1);
    EXPECT_EQ(Checks(cheats), (std::vector<int>{0, 0, 0}));
    for (int row : {0, 1, 2}) {
        ClickBox(cheats, row);
    }
    EXPECT_EQ(Checks(games), (std::vector<int>{0, 1}));
    // Another game shows its cheats with the first selected; the checks stay in the library.
    ClickRow(cheats, 2);
    ClickRow(games, 0);
    EXPECT_EQ(Rows(cheats), std::vector<std::string>{"Lives"});
    EXPECT_EQ(cheats->GetCurSel(), 0);
    ClickRow(games, 1);
    EXPECT_EQ(Checks(cheats), (std::vector<int>{1, 1, 1}));
}

// An empty answer asks once with the current name, starts no worker (Progress stays null) and
// leaves the rows alone. A real name runs a worker, the rows re-sort so Aardvark comes before
// Alpha, and the list is written exactly once.
TEST_F(CodesPagesTest, CartridgeRenameOfAnEmptyNameChangesAndWritesNothing) {
    CartState state = CartWith({{"Alpha", {"Lives"}}, {"Beta", {"Time"}}});
    CartSim sim({}, &state);
    Show(kCodesSourceCartridge);
    CCheckedList* games = View().CartridgePage()->Lists().Games();
    interaction_.AnswerGameName(std::string());
    DoubleClickRow(games, 1);
    EXPECT_EQ(interaction_.GameNameRequests(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(View().CartridgePage()->Progress(), nullptr);
    EXPECT_EQ(Rows(games), (std::vector<std::string>{"Alpha", "Beta"}));

    interaction_.AnswerGameName(std::string("Aardvark"));
    DoubleClickRow(games, 1);
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Rows(games), (std::vector<std::string>{"Aardvark", "Alpha"}));
    sim.Stop();
    EXPECT_EQ(WritesIn(sim.Trace()), 1u);
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Aardvark/Time", "Alpha/Lives"}));
}

// The dialog is given the cheat's current game and name. Saving it under a new game moves the
// cheat there and drops Beta, which has no other cheat, and the database file on disk already
// holds the result.
TEST_F(CodesPagesTest, EditingACheatIntoANewGameMovesItAndDropsTheEmptiedGame) {
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    PcCodeDatabase.AddCheat("Alpha", MakeCheat("Lives", {"00000001"}));
    View();
    CCheckedList* games = View().PcDatabasePage()->Lists().Games();
    // The games are sorted, so Beta sits at row 1 although it was added first.
    ClickRow(games, 1);  // Beta
    interaction_.AnswerEditCheat(Entered("Aardvark", "Time", "00000005"));
    DoubleClickRow(View().PcDatabasePage()->Lists().Cheats(), 0);
    ASSERT_EQ(interaction_.CheatRequests().size(), 1u);
    EXPECT_EQ(interaction_.CheatRequests()[0].gameName, "Beta");
    EXPECT_EQ(interaction_.CheatRequests()[0].cheatName, "Time");
    EXPECT_EQ(Rows(games), (std::vector<std::string>{"Aardvark", "Alpha"}));
    EXPECT_EQ(CheatNames(PcCodeDatabase),
              (std::vector<std::string>{"Aardvark/Time", "Alpha/Lives"}));
    // The edit is on disk at once.
    ASSERT_TRUE(DatabaseWritten());
    EXPECT_EQ(CheatNames(DatabaseOnDisk()),
              (std::vector<std::string>{"Aardvark/Time", "Alpha/Lives"}));
}

// An empty name writes no file. A real name writes it, so an emptied library reloaded from disk
// shows Bravo.
TEST_F(CodesPagesTest, RenamingAPcDatabaseGameWritesItSoQuittingKeepsIt) {
    PcCodeDatabase.AddCheat("Alpha", MakeCheat("Lives", {"00000001"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    View();
    CCheckedList* games = View().PcDatabasePage()->Lists().Games();
    interaction_.AnswerGameName(std::string());  // cancelled or empty: nothing written
    DoubleClickRow(games, 1);
    EXPECT_FALSE(DatabaseWritten());
    interaction_.AnswerGameName(std::string("Bravo"));
    DoubleClickRow(games, 1);
    ASSERT_TRUE(DatabaseWritten());
    // Quitting now and starting again: the next load reads the new name.
    PcCodeDatabase = CodeLibrary();
    // Only the reload refills the library here, so the check below can pass only from what the
    // rename wrote to disk.
    ASSERT_TRUE(LoadPcCodeDatabase());
    EXPECT_EQ(CheatNames(PcCodeDatabase), (std::vector<std::string>{"Alpha/Lives", "Bravo/Time"}));
}

// Menus records every popup in the order shown: PC games (Select All only), PC cheats (New Code
// first), cartridge cheats before the list was read (Select All only), cartridge cheats after
// reading (New Code, dismissed), and cartridge games.
TEST_F(CodesPagesTest, ContextMenusOfferNewCodeWhereItApplies) {
    CartState state = CartWith({{"Alpha", {"Lives", "Ammo"}}});
    CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    View();
    const std::vector<std::string> selectAll = {"(De)Select All"};
    const std::vector<std::string> withNew = {"New Code", "(De)Select All"};

    // PC database: New Code over the cheats only.
    ContextMenu(View().PcDatabasePage()->Lists().Games());
    // The answer applies to the next menu shown, the cheats menu, where index 0 is New Code.
    interaction_.AnswerPopupMenu(0);
    interaction_.AnswerEditCheat(Entered("Beta", "Jump", "00000004"));
    ContextMenu(View().PcDatabasePage()->Lists().Cheats());
    // New Code over a game's cheats opens the entry dialog with the game name locked to that game.
    EXPECT_TRUE(interaction_.CheatRequests().back().gameNameLocked);
    EXPECT_EQ(Rows(View().PcDatabasePage()->Lists().Cheats()),
              (std::vector<std::string>{"Time", "Jump"}));
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), (std::vector<std::string>{"Beta/Time", "Beta/Jump"}));

    // Cartridge before its list was read: no New Code.
    {
        CartSim none({"--no-cartridge"});
        Show(kCodesSourceCartridge);
    }
    // No list was read from the cartridge yet, so this menu lacks New Code.
    ContextMenu(View().CartridgePage()->Lists().Cheats());
    Show(kCodesSourceCartridge);  // read from the cartridge again (sim is back on the path)
    ContextMenu(View().CartridgePage()->Lists().Cheats());  // dismissed
    // "(De)Select All" over the games with everything checked unchecks everything.
    ClickBox(View().CartridgePage()->Lists().Games(), 0);
    // With the only game checked, index 0 of the games menu, (De)Select All, clears every check on
    // the page and in its list.
    interaction_.AnswerPopupMenu(0);
    ContextMenu(View().CartridgePage()->Lists().Games());
    EXPECT_EQ(Checks(View().CartridgePage()->Lists().Games()), std::vector<int>{0});
    EXPECT_EQ(View().CartridgePage()->CartList().CountChecked(), 0);

    EXPECT_EQ(interaction_.Menus(), (std::vector<std::vector<std::string>>{
                                        selectAll, withNew, selectAll, withNew, selectAll}));
    // New Code on the cartridge writes the list.
    interaction_.AnswerPopupMenu(0);
    interaction_.AnswerEditCheat(Entered("Alpha", "Jump", "00000009"));
    // Index 0 is New Code; the new cheat is written to the cartridge on the worker and lands after
    // Alpha's existing cheats.
    ContextMenu(View().CartridgePage()->Lists().Cheats());
    ASSERT_TRUE(WaitForWorker());
    sim.Stop();
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Alpha/Lives", "Alpha/Ammo", "Alpha/Jump"}));
}

// Results are grouped into games sorted by name, with each game's cheats in the order given.
// Checking one of Golf's three cheats makes it 2 (partly checked), checking all three makes it 1,
// and clicking a fully checked game clears every cheat.
TEST_F(CodesPagesTest, OnlineResultsTicksAndViewOnlyCheats) {
    View().ShowSource(kCodesSourceOnline);
    std::vector<test::ResultCheat> results = {
        test::ResultCheat{"Zelda", "Hearts", 0, 0, {"00000001"}, "full"},
        test::ResultCheat{"Golf", "Eagle", 0, 0, {"00000002"}, ""},
        test::ResultCheat{"Golf", "Birdie", 0, 0, {"00000003"}, ""},
        test::ResultCheat{"Golf", "Par", 0, 0, {"00000004"}, ""},
    };
    View().SetOnlineResults(test::CodesResults(results));
    CCheckedList* games = View().OnlinePage()->Lists().Games();
    CCheckedList* cheats = View().OnlinePage()->Lists().Cheats();
    EXPECT_EQ(Rows(games), (std::vector<std::string>{"Golf", "Zelda"}));
    EXPECT_EQ(Rows(cheats), (std::vector<std::string>{"Eagle", "Birdie", "Par"}));
    ClickBox(cheats, 0);
    EXPECT_EQ(Checks(games), (std::vector<int>{2, 0}));
    ClickBox(cheats, 1);
    ClickBox(cheats, 2);
    EXPECT_EQ(Checks(games), (std::vector<int>{1, 0}));
    ClickBox(games, 0);
    EXPECT_EQ(Checks(cheats), (std::vector<int>{0, 0, 0}));

    // A read-only look at a cheat.
    ClickRow(games, 1);
    // Row 1 is Zelda after sorting; its cheat opens view-only, with its notes passed along.
    DoubleClickRow(cheats, 0);
    ASSERT_EQ(interaction_.CheatRequests().size(), 1u);
    EXPECT_TRUE(interaction_.CheatRequests()[0].viewOnly);
    EXPECT_EQ(interaction_.CheatRequests()[0].notes, "full");

    // A new fill keeps the selected game while it exists.
    View().SetOnlineResults(test::CodesResults({results[0], results[1]}));
    // Zelda is still present, so row 1 stays selected. In the next fill Zelda is gone, so the
    // selection falls to row 0 and the cheats show Golf's single remaining cheat.
    EXPECT_EQ(games->GetCurSel(), 1);
    View().SetOnlineResults(test::CodesResults({results[1]}));
    EXPECT_EQ(games->GetCurSel(), 0);
    EXPECT_EQ(Rows(cheats), std::vector<std::string>{"Eagle"});

    // A main window that fills the results itself.
    View().OnlineResults().Clear();
    // The results object is refilled directly and OnlineResultsChanged rebuilds the lists from it,
    // without SetOnlineResults.
    View().OnlineResults().AddCheat("Tennis", MakeCheat("Ace", {"00000009"}));
    View().OnlineResultsChanged();
    EXPECT_EQ(Rows(games), std::vector<std::string>{"Tennis"});
    View().UpdateButtonHover();
}

// A local server serves a version file that points the codes database at itself and turns the ODBC
// search off. Return on the PC database page starts no search. On the online page it searches the
// typed text and only the golf game matches. Switching sources and back keeps both the text and
// the results.
TEST_F(CodesPagesTest, EnterSearchesOnlyOnTheOnlineSourceAndTheTextIsKept) {
    test::OnlineTestEnv env;
    ASSERT_TRUE(env.Server().Started());
    TheVersionInfo().loaded = 0;  // fetched again from this test's server
    env.PutVersionFile("[FILE_CODES_DATABASE]\n" + env.Server().Url("/db/codes.kxd") +
                       "\n[USE_ODBC_SEARCH]\nfalse\n");
    env.Server().Put(
        "/db/codes.kxd",
        WriteCodesDatabase({DbCodesGame{"Mega Golf", {DbCheat{"Eagle", "", 0, {"12345678"}}}},
                            DbCodesGame{"Tennis", {DbCheat{"Ace", "", 0, {"9abcdef0"}}}}},
                           1));
    View();
    QTest::keyClick(&View(), Qt::Key_Return);  // the PC database: nothing
    EXPECT_EQ(SearchRunning.load(), 0);

    View().ShowSource(kCodesSourceOnline);
    QLineEdit* field = View().OnlinePage()->SearchField();
    field->setFocus();
    QTest::keyClicks(field, "golf");
    QTest::keyClick(field, Qt::Key_Return);
    // Waits up to sixty seconds for the done message, then for the worker itself, and only then
    // clears SearchRunning by hand.
    ASSERT_TRUE(searchMessages_.WaitFor(WM_ONLINE_SEARCH_DONE, std::chrono::seconds(60)));
    WaitForOnlineWorker();
    SearchRunning = 0;
    // What the main window does with the final results.
    View().SetOnlineResults(TheSearchRequest().codesResults);
    EXPECT_EQ(Rows(View().OnlinePage()->Lists().Games()), std::vector<std::string>{"Mega Golf"});

    View().ShowSource(kCodesSourcePcDatabase);
    View().ShowSource(kCodesSourceOnline);
    EXPECT_EQ(field->text(), "golf");
    EXPECT_EQ(Rows(View().OnlinePage()->Lists().Games()), std::vector<std::string>{"Mega Golf"});
}

TEST_F(CodesPagesTest, ACartridgeListTheLibraryCannotHoldIsNamedAndItsWriteAskedFor) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    state.games.push_back(CartGame{"Empty", {}});
    state.games.push_back(CartGame{"Blank", {CartCheat{1, "   ", {7}}}});
    CartSim sim({}, &state);
    Show(kCodesSourceCartridge);
    CPropPageCodesKobaltrix* page = View().CartridgePage();
    CCheckedList* games = page->Lists().Games();
    ASSERT_EQ(Rows(games), std::vector<std::string>{"Alpha"});
    // Empty has no cheats, and Blank's only cheat has a blank name; dropping that cheat empties
    // Blank too, which gives 2 games and 1 cheat.
    EXPECT_FALSE(page->ShortfallNote()->isHidden());
    EXPECT_EQ(page->ShortfallNote()->text().toStdString(),
              "2 game(s) and 1 cheat(s) on your Kobaltrix cannot be shown here (empty games, "
              "cheats without a name, repeated cheats); writing to the cartridge removes them.");
    EXPECT_LE(games->geometry().bottom(), page->ShortfallNote()->geometry().top())
        << "the note does not cover the list";

    // A rename, then No to the question: nothing is written and the list shows the cartridge.
    prompt_.Clear();
    prompt_.Answer(IDNO);
    interaction_.AnswerGameName(std::string("Aardvark"));
    DoubleClickRow(games, 0);
    ASSERT_TRUE(WaitForWorker());
    // Exactly one question, naming the shortfall, comes before any write.
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_NE(prompt_.Texts()[0].find("2 game(s) and 1 cheat(s)"), std::string::npos);
    EXPECT_EQ(WritesIn(sim.Trace()), 0u);
    // After No, the rename is not kept: the list shows the cartridge's Alpha and nothing was
    // written.
    EXPECT_EQ(Rows(games), std::vector<std::string>{"Alpha"});

    // Yes writes the list as shown; the note goes.
    prompt_.Answer(IDYES);
    interaction_.AnswerGameName(std::string("Aardvark"));
    DoubleClickRow(games, 0);
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Rows(games), std::vector<std::string>{"Aardvark"});
    EXPECT_TRUE(page->ShortfallNote()->isHidden());
    // With the note hidden, the games list returns to its full layout height.
    EXPECT_EQ(games->geometry().height(), codeslayout::kGamesList.height());
    sim.Stop();
    EXPECT_EQ(WritesIn(sim.Trace()), 1u);
    // The written list holds only what was shown, so Empty and Blank are gone from the cartridge.
    EXPECT_EQ(CheatNames(sim.State().games), std::vector<std::string>{"Aardvark/Lives"});
}

}  // namespace
}  // namespace kx

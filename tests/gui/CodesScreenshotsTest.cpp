// Pictures of the codes view on each source, saved into the build tree.

#include <QLineEdit>

#include "codes/PcCodeDatabase.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "online/OnlineSearch.h"
#include "tests/gui/CodesViewFixture.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/CartSim.h"
#include "tests/support/OnlineResults.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

using test::CartSim;
using test::CartWith;
using test::MakeCheat;

using CodesScreenshotsTest = test::CodesViewFixture;

TEST_F(CodesScreenshotsTest, EverySource) {
    const char* games[] = {"Advance Wars", "Castlevania", "F-Zero",         "Golden Sun",
                           "Kirby",        "Mario Kart",  "Metroid Fusion", "Zelda Minish"};
    // Each cheat gets its own code from a running counter: the first is "00000001" and the last of
    // the 8 games × 3 cheats is "00000018".
    int code = 1;
    for (const char* game : games) {
        for (const char* cheat : {"Infinite HP", "Max Money", "Walk Through Walls"}) {
            // Nine bytes hold the eight hex digits "%08x" prints plus the terminator.
            char line[9];
            std::snprintf(line, sizeof line, "%08x", code++);
            PcCodeDatabase.AddCheat(game, MakeCheat(cheat, {line}));
        }
    }
    // The page is built only after the database is filled, so its PC database lists show these 24
    // cheats.
    View();
    CCheckedList* pcGames = View().PcDatabasePage()->Lists().Games();
    // Row 3 is "Golden Sun", because the array is already in alphabetical order. ClickRow selects
    // a row by clicking its text, while ClickBox toggles a row's check box.
    ClickRow(pcGames, 3);
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 1);
    ClickBox(pcGames, 5);
    // Only this screenshot's saved path is checked. The others are saved without a check.
    EXPECT_FALSE(test::SaveScreenshot(&mainWindow_, "codes_view_pc_database").isEmpty());

    {
        // The block ends this cartridge-less simulator before the next one, which has games,
        // starts.
        CartSim none({"--no-cartridge"});
        Show(kCodesSourceCartridge);
        test::SaveScreenshot(&mainWindow_, "codes_view_cartridge_missing");
    }
    CartState state = CartWith({{"Golden Sun", {"Infinite Coins", "(m) Master"}},
                                {"Metroid Fusion", {"Missiles", "Energy"}}});
    CartSim sim({}, &state);
    Show(kCodesSourceCartridge);
    ClickBox(View().CartridgePage()->Lists().Cheats(), 0);
    test::SaveScreenshot(&mainWindow_, "codes_view_cartridge");

    // ShowSource is called directly because Show waits only on the cartridge source.
    View().ShowSource(kCodesSourceOnline);
    View().OnlinePage()->SearchField()->setText("golf");
    View().SetOnlineResults(
        test::CodesResults({test::ResultCheat{"Mega Golf", "Eagle", 0, 0, {"12345678"}, ""},
                            test::ResultCheat{"Mega Golf", "Hole in One", 0, 0, {"9abcdef0"}, ""},
                            test::ResultCheat{"Golf Pro", "Long Drive", 0, 0, {"00000001"}, ""}}));
    ClickBox(View().OnlinePage()->Lists().Cheats(), 0);
    test::SaveScreenshot(&mainWindow_, "codes_view_online");
}

}  // namespace
}  // namespace kx

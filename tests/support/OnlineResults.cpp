/*
 * Turns online search results, given as plain rows, into the CodeLibrary and SaveStore that the
 * result pages read. It adds one cheat or save entry per row, in the order given, under that row's
 * game name.
 */
#include "tests/support/OnlineResults.h"

namespace kx::test {

CodeLibrary CodesResults(const std::vector<ResultCheat>& cheats) {
    CodeLibrary library;
    for (const ResultCheat& result : cheats) {
        Cheat cheat;
        cheat.name = result.name;
        cheat.flags = result.flags;
        cheat.codes = result.codes;
        cheat.notes = result.notes;
        library.AddCheat(result.gameName, cheat);
    }
    return library;
}

SaveStore SavesResults(const std::vector<ResultSave>& saves) {
    SaveStore store;
    for (const ResultSave& result : saves) {
        SaveEntry entry;
        entry.saveName = result.saveName;
        entry.path = result.path;
        store.AddEntry(result.gameName, entry);
    }
    return store;
}

}  // namespace kx::test

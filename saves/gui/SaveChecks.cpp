/*
 * Keeps a SaveGame in step with the check boxes of the saves and games lists. It reads the saves'
 * checks from the list, derives the game's state from them and shows it, or spreads a changed game
 * box to every save.
 */
#include "saves/gui/SaveChecks.h"

#include "saves/SaveStore.h"
#include "saves/SavesCommands.h"
#include "ui/gui/CCheckedList.h"

namespace kx {

void TakeSaveChecks(SaveGame& game, const CCheckedList& saves) {
    // Stops at whichever is shorter, the game's saves or the list's rows; any extra entries stay
    // unchanged.
    for (size_t i = 0; i < game.saves.size() && static_cast<int>(i) < saves.GetCount(); ++i) {
        game.saves[i].checked = saves.GetCheck(static_cast<int>(i));
    }
}

void TakeSaveChecksIntoGame(SaveGame& game, const CCheckedList& saves, CCheckedList& games,
                            int gameIndex) {
    TakeSaveChecks(game, saves);
    game.checkState = GameCheckStateOf(game);
    games.SetCheck(gameIndex, game.checkState);
}

bool FollowGameBox(SaveGame& game, const CCheckedList& games, int gameIndex) {
    const int state = games.GetCheck(gameIndex);
    // If the box matches the game's stored state, no save is touched.
    if (state == game.checkState) {
        return false;
    }
    game.checkState = state;
    for (SaveEntry& save : game.saves) {
        save.checked = state;
    }
    return true;
}

}  // namespace kx

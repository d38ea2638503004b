#pragma once
// The check boxes of the saves pages (PC database and online): the saves list shows the checks
// of one game's saves, the games list each game's state drawn from them.

namespace kx {

class CCheckedList;
struct SaveGame;

// Copies the saves list's boxes into the game's saves, as far as both go.
void TakeSaveChecks(SaveGame& game, const CCheckedList& saves);
// The same, then the game's state follows its saves and the games list shows it at gameIndex.
void TakeSaveChecksIntoGame(SaveGame& game, const CCheckedList& saves, CCheckedList& games,
                            int gameIndex);
// The user clicked the game's box in the games list: when the box differs from the game's
// state, the game and every one of its saves take it. True when they did (the saves list is
// then filled anew).
bool FollowGameBox(SaveGame& game, const CCheckedList& games, int gameIndex);

}  // namespace kx

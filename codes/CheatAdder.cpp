#include "codes/CheatAdder.h"

#include <utility>

#include "platform/Win1252.h"

namespace kx {

CheatAdder::CheatAdder(CodeLibrary& library) : library_(library) {
    gameByFoldedName_.reserve(library.games.size());
    for (size_t i = 0; i < library.games.size(); ++i) {
        // emplace keeps the first game of a name, as AddCheat's scan finds it.
        gameByFoldedName_.emplace(ToLower1252(library.games[i].name), i);
    }
}

AddCheatOutcome CheatAdder::Add(std::string_view gameName, const Cheat& cheat) {
    return Add(gameName, Cheat(cheat));
}

AddCheatOutcome CheatAdder::Add(std::string_view gameName, Cheat&& cheat, size_t expected) {
    std::string_view game = CutCodeName(gameName);
    std::string_view name = CutCodeName(cheat.name);
    if (game.empty() || name.empty()) {
        return AddCheatOutcome::Rejected;
    }
    cheat.name.resize(name.size());

    size_t index = library_.games.size();
    if (haveLast_ && game == lastGameName_) {
        index = lastGameIndex_;
    } else {
        auto found = gameByFoldedName_.find(ToLower1252(game));
        if (found != gameByFoldedName_.end()) {
            index = found->second;
        }
    }
    if (expected > 1 && index < library_.games.size()) {
        std::vector<Cheat>& cheats = library_.games[index].cheats;
        if (cheats.capacity() < cheats.size() + expected) {
            cheats.reserve(cheats.size() + expected);
        }
    }
    AddCheatOutcome outcome = library_.AddToGame(index, game, std::move(cheat));
    if (outcome == AddCheatOutcome::AddedNewGame && expected > 1) {
        library_.games.back().cheats.reserve(expected);
    }
    if (outcome == AddCheatOutcome::AddedNewGame) {
        index = library_.games.size() - 1;
        gameByFoldedName_.emplace(ToLower1252(game), index);
    }
    lastGameName_.assign(game);
    lastGameIndex_ = index;
    haveLast_ = true;
    return outcome;
}

}  // namespace kx

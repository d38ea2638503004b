/*
 * Adds cheats to a CodeLibrary and finds each game through a table keyed by its case-folded name.
 * The constructor builds the table, and the table grows whenever a game is appended. Every
 * single-cheat path goes through AddIncoming, which cuts the names, resolves or creates the game
 * through AddToGame, and remembers the exact name and index of the last game. The EncodedCheat
 * form of AddGame builds a game that is new to the library straight from stored records, with
 * repeats dropped through repeats_. For a game that already exists, it falls back to AddIncoming
 * for each cheat. folded_ and codes_ are scratch buffers reused across calls.
 */
#include "codes/CheatAdder.h"

#include <utility>

#include "platform/Win1252.h"

namespace kx {

void FoldName(std::string_view text, std::string& out) {
    ToLower1252(text, out);
}

CheatAdder::CheatAdder(CodeLibrary& library) : library_(library) {
    // Room for every existing game is reserved before the loop indexes them all.
    gameByFoldedName_.Reserve(library.GameCount());
    for (size_t i = 0; i < library.GameCount(); ++i) {
        FoldName(library.Game(i).Name(), folded_);
        // The first game of a name is kept, as AddCheat's scan finds it.
        gameByFoldedName_.FindOrAdd(folded_, static_cast<uint32_t>(i));
    }
}

size_t CheatAdder::FindGame(std::string_view game) {
    // An exact byte match with the last game skips folding and the table look-up. The same name in
    // another case still resolves, through the folded look-up below.
    if (haveLast_ && game == lastGameName_) {
        return lastGameIndex_;
    }
    FoldName(game, folded_);
    uint32_t found = gameByFoldedName_.Find(folded_);
    // A miss yields the game count, an index past every game, which AddIncoming hands on to
    // AddToGame.
    return found != FoldedNameTable::kMissing ? found : library_.GameCount();
}

AddCheatOutcome CheatAdder::Add(std::string_view gameName, const Cheat& cheat, size_t expected) {
    // The encoded lines land in the codes_ scratch, which the next Add of a value cheat
    // overwrites.
    EncodeCodes(cheat.codes, codes_);
    return AddIncoming(
        gameName,
        CodeLibrary::Incoming{cheat.name, cheat.notes, codes_,
                              static_cast<uint32_t>(cheat.codes.size()), cheat.flags},
        expected);
}

AddCheatOutcome CheatAdder::Add(std::string_view gameName, const CheatView& cheat) {
    if (&cheat.Library() == &library_) {
        return Add(gameName, cheat.ToCheat());  // its texts may move while it is added
    }
    // A view of another library is passed through without a copy.
    return AddIncoming(
        gameName,
        CodeLibrary::Incoming{cheat.Name(), cheat.Notes(), cheat.CodeBytes(),
                              static_cast<uint32_t>(cheat.CodeCount()), cheat.Flags()},
        0);
}

AddCheatOutcome CheatAdder::AddIncoming(std::string_view gameName, CodeLibrary::Incoming cheat,
                                        size_t expected) {
    std::string_view game = CutCodeName(gameName);
    cheat.name = CutCodeName(cheat.name);
    // An empty name after cutting rejects the cheat before any game is looked up or created.
    if (game.empty() || cheat.name.empty()) {
        return AddCheatOutcome::Rejected;
    }
    size_t index = FindGame(game);
    // Kept by value from here on: the name may be the library's own text, which adding moves.
    if (!haveLast_ || game != lastGameName_) {
        lastGameName_.assign(game);
    }
    game = lastGameName_;
    std::vector<GameRecord>& games = library_.games_;
    // Reserving applies only to a game that already exists; a missed name's index is past every
    // game.
    if (expected > 1 && index < games.size()) {
        std::vector<CheatRecord>& cheats = games[index].cheats;
        // This only grows capacity. For example, 10 cheats with capacity 16 and expected 4 need
        // 14, so nothing is reserved.
        if (cheats.capacity() < cheats.size() + expected) {
            cheats.reserve(cheats.size() + expected);
        }
    }
    AddCheatOutcome outcome = library_.AddToGame(index, game, cheat);
    if (outcome == AddCheatOutcome::AddedNewGame) {
        // A new game is appended last and then indexed, so later look-ups in any case find it.
        index = games.size() - 1;
        if (expected > 1) {
            // The new game already holds this cheat, and since expected counts it,
            // reserve(expected) leaves room for the rest.
            games.back().cheats.reserve(expected);
        }
        FoldName(game, folded_);
        gameByFoldedName_.FindOrAdd(folded_, static_cast<uint32_t>(index));
    }
    lastGameIndex_ = index;
    haveLast_ = true;
    return outcome;
}

void CheatAdder::AddGame(std::string_view gameName, std::vector<Cheat>&& cheats) {
    for (const Cheat& cheat : cheats) {
        // expected stays 0, so each cheat is added without reserving room.
        Add(gameName, cheat);
    }
}

void CheatAdder::AddGame(std::string_view gameName, const std::vector<EncodedCheat>& cheats,
                         std::vector<uint32_t>& addedTo) {
    std::string_view game = CutCodeName(gameName);
    if (game.empty() || cheats.empty()) {
        return;
    }
    auto incoming = [](const EncodedCheat& cheat, std::string_view name) {
        return CodeLibrary::Incoming{name, cheat.notes, cheat.codeBytes, cheat.codeCount,
                                     cheat.flags};
    };
    // An existing game takes each cheat through AddIncoming, and only AddedToGame outcomes record
    // the index.
    if (FindGame(game) < library_.GameCount()) {
        for (const EncodedCheat& cheat : cheats) {
            AddCheatOutcome outcome = AddIncoming(gameName, incoming(cheat, cheat.name), 0);
            if (outcome == AddCheatOutcome::AddedToGame) {
                addedTo.push_back(static_cast<uint32_t>(lastGameIndex_));
            }
        }
        return;
    }
    // Records are stored first and the game is appended only at the end, so a list whose names all
    // cut to empty adds no game.
    std::vector<CheatRecord> records;
    records.reserve(cheats.size());
    repeats_.Clear();
    for (const EncodedCheat& cheat : cheats) {
        std::string_view name = CutCodeName(cheat.name);
        if (name.empty()) {
            continue;  // AddCheat rejects it
        }
        records.push_back(library_.StoreCheat(incoming(cheat, name)));
        // repeats_ was cleared above and notes each stored cheat, so that Drop can remove repeats
        // from records.
        repeats_.Note(name.size(), cheat.codeCount, cheat.codeBytes);
    }
    if (records.empty()) {
        return;
    }
    repeats_.Drop(library_, records);
    // The cut name is kept so that the stored name and the folded key come from the same bytes.
    lastGameName_.assign(game);
    std::vector<GameRecord>& games = library_.games_;
    GameRecord& added = games.emplace_back();
    added.name = library_.Store(lastGameName_);
    added.cheats = std::move(records);
    lastGameIndex_ = games.size() - 1;
    haveLast_ = true;
    FoldName(lastGameName_, folded_);
    gameByFoldedName_.FindOrAdd(folded_, static_cast<uint32_t>(lastGameIndex_));
    // One index is appended per record left after repeats are dropped. For example, 5 cheats with
    // one repeat append the index 4 times.
    addedTo.insert(addedTo.end(), added.cheats.size(), static_cast<uint32_t>(lastGameIndex_));
}

}  // namespace kx

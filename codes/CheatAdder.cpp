#include "codes/CheatAdder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/Win1252.h"

namespace kx {
namespace {

// Folding by table: every game name of a file is folded once.
const std::array<unsigned char, 256>& LowerTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (size_t c = 0; c < t.size(); ++c) {
            t[c] = LowerChar1252(static_cast<unsigned char>(c));
        }
        return t;
    }();
    return table;
}

void FoldInto(std::string_view text, std::string& out) {
    const auto& lower = LowerTable();
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(lower[static_cast<unsigned char>(text[i])]);
    }
}

uint64_t Mix(uint64_t key, uint64_t value) {
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    return key * 0xFF51AFD7ED558CCDull;
}

// Length and up to the first eight bytes of a code line.
uint64_t Head(const std::string& text) {
    uint64_t value = 0;
    if (text.size() >= 8) {
        std::memcpy(&value, text.data(), 8);
    } else {
        for (char c : text) {
            value = value << 8 | static_cast<unsigned char>(c);
        }
    }
    return value ^ text.size() << 56;
}

// A few numbers that two cheats the duplicate test calls equal always share: the name's length
// (folding keeps lengths) and the count, first and last of the code lines. Different keys prove
// two cheats different; equal keys send them to the full test.
uint64_t QuickKey(const Cheat& cheat) {
    uint64_t key = Mix(cheat.name.size(), cheat.codes.size());
    if (!cheat.codes.empty()) {
        key = Mix(key, Head(cheat.codes.front()));
        key = Mix(key, Head(cheat.codes.back()));
    }
    return key;
}

// Up to this many cheats, comparing every pair of keys is cheaper than sorting them.
constexpr size_t kPairwiseKeyLimit = 32;

// Written without an early exit so that the compiler can compare several keys at once.
bool AnyKeyShared(const std::vector<uint64_t>& keys) {
    bool shared = false;
    for (size_t i = 1; i < keys.size(); ++i) {
        uint64_t key = keys[i];
        for (size_t j = 0; j < i; ++j) {
            shared |= keys[j] == key;
        }
    }
    return shared;
}

}  // namespace

CheatAdder::CheatAdder(CodeLibrary& library) : library_(library) {
    gameByFoldedName_.reserve(library.games.size());
    for (size_t i = 0; i < library.games.size(); ++i) {
        // emplace keeps the first game of a name, as AddCheat's scan finds it.
        gameByFoldedName_.emplace(ToLower1252(library.games[i].name), i);
    }
}

size_t CheatAdder::FindGame(std::string_view game) {
    if (haveLast_ && game == lastGameName_) {
        return lastGameIndex_;
    }
    FoldInto(game, folded_);
    auto found = gameByFoldedName_.find(folded_);
    return found != gameByFoldedName_.end() ? found->second : library_.games.size();
}

void CheatAdder::Remember(std::string_view game, size_t index) {
    lastGameName_.assign(game);
    lastGameIndex_ = index;
    haveLast_ = true;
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

    size_t index = FindGame(game);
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
        FoldInto(game, folded_);
        gameByFoldedName_.emplace(folded_, index);
    }
    Remember(game, index);
    return outcome;
}

void CheatAdder::AddGame(std::string_view gameName, std::vector<Cheat>&& cheats) {
    std::string_view game = CutCodeName(gameName);
    if (game.empty()) {
        return;  // every one of them would be rejected
    }
    size_t index = FindGame(game);
    if (index < library_.games.size()) {
        // Merging into a game the library holds: its own duplicate test decides, one by one.
        for (Cheat& cheat : cheats) {
            Add(game, std::move(cheat));
        }
        return;
    }
    for (Cheat& cheat : cheats) {
        cheat.name.resize(CutCodeName(cheat.name).size());
        cheat.checked = 0;
    }
    std::erase_if(cheats, [](const Cheat& cheat) { return cheat.name.empty(); });
    if (cheats.empty()) {
        return;  // a game enters the library only with its first cheat
    }
    DropDuplicates(cheats);
    CodeGame& added = library_.games.emplace_back();
    added.name.assign(game);
    added.cheats = std::move(cheats);
    index = library_.games.size() - 1;
    FoldInto(game, folded_);
    gameByFoldedName_.emplace(folded_, index);
    Remember(game, index);
}

void CheatAdder::DropDuplicates(std::vector<Cheat>& cheats) {
    smallKeys_.clear();
    for (const Cheat& cheat : cheats) {
        smallKeys_.push_back(QuickKey(cheat));
    }
    if (cheats.size() <= kPairwiseKeyLimit && !AnyKeyShared(smallKeys_)) {
        return;
    }
    keys_.clear();
    for (size_t i = 0; i < cheats.size(); ++i) {
        keys_.emplace_back(smallKeys_[i], static_cast<uint32_t>(i));
    }
    // Sorted by key, then by position: cheats that may be equal end up side by side, in the
    // order they were added.
    std::sort(keys_.begin(), keys_.end());
    auto sharesKey = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::adjacent_find(keys_.begin(), keys_.end(), sharesKey) == keys_.end()) {
        return;
    }
    // AddCheat skips a cheat equal to one already kept; equal cheats share a key, so only the
    // earlier cheats of the same key need asking.
    std::vector<bool> dropped(cheats.size(), false);
    for (size_t run = 0; run < keys_.size();) {
        size_t end = run + 1;
        while (end < keys_.size() && keys_[end].first == keys_[run].first) {
            ++end;
        }
        for (size_t i = run + 1; i < end; ++i) {
            const Cheat& later = cheats[keys_[i].second];
            for (size_t j = run; j < i; ++j) {
                uint32_t earlier = keys_[j].second;
                if (!dropped[earlier] &&
                    IsDuplicateCheat(cheats[earlier], later.name, later.codes)) {
                    dropped[keys_[i].second] = true;
                    break;
                }
            }
        }
        run = end;
    }
    size_t kept = 0;
    for (size_t i = 0; i < cheats.size(); ++i) {
        if (!dropped[i]) {
            if (kept != i) {
                cheats[kept] = std::move(cheats[i]);
            }
            ++kept;
        }
    }
    cheats.erase(cheats.begin() + static_cast<std::ptrdiff_t>(kept), cheats.end());
}

}  // namespace kx

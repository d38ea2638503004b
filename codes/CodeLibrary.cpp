#include "codes/CodeLibrary.h"

#include <algorithm>
#include <utility>

#include "codes/CheatAdder.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

// Below this many cheats a game is searched directly; the index pays off only above it.
constexpr size_t kIndexThreshold = 64;

// FNV-1a over what the duplicate test compares: the name folded to lower case, then every code
// line with its length, so that ["ab","c"] and ["a","bc"] differ.
uint64_t DuplicateKey(std::string_view name, const std::vector<std::string>& codes) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (char c : name) {
        mix(LowerChar1252(static_cast<unsigned char>(c)));
    }
    mix(0xFF);
    for (const std::string& code : codes) {
        size_t length = code.size();
        for (int shift = 0; shift < 32; shift += 8) {
            mix(static_cast<unsigned char>(length >> shift));
        }
        for (char c : code) {
            mix(static_cast<unsigned char>(c));
        }
    }
    return hash;
}

void RebuildIndex(CodeGame& game) {
    CheatIndex& index = game.cheatIndex;
    index.positions.clear();
    index.positions.reserve(game.cheats.size() * 2);
    for (size_t i = 0; i < game.cheats.size(); ++i) {
        const Cheat& cheat = game.cheats[i];
        index.positions.emplace(DuplicateKey(cheat.name, cheat.codes), static_cast<uint32_t>(i));
    }
    index.indexedCount = game.cheats.size();
    index.built = true;
}

}  // namespace

CodeLibrary::~CodeLibrary() = default;

std::string_view CutCodeName(std::string_view name) {
    name = name.substr(0, kMaxCodeNameLength);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

void CodeLibrary::Clear() {
    games.clear();
    games.shrink_to_fit();
}

size_t CodeLibrary::FindGame(std::string_view name) const {
    for (size_t i = 0; i < games.size(); ++i) {
        if (EqualsNoCase(games[i].name, name)) {
            return i;
        }
    }
    return games.size();
}

AddCheatOutcome CodeLibrary::AddToGame(size_t gameIndex, std::string_view gameName, Cheat&& cheat) {
    bool newGame = gameIndex >= games.size();
    if (newGame) {
        CodeGame game;
        game.name = std::string(gameName);
        games.push_back(std::move(game));
        gameIndex = games.size() - 1;
    }
    CodeGame& game = games[gameIndex];
    CheatIndex& index = game.cheatIndex;
    bool useIndex = game.cheats.size() >= kIndexThreshold;
    uint64_t key = 0;
    if (useIndex) {
        if (!index.built || index.indexedCount != game.cheats.size()) {
            RebuildIndex(game);
        }
        key = DuplicateKey(cheat.name, cheat.codes);
        auto [first, last] = index.positions.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (IsDuplicateCheat(game.cheats[it->second], cheat.name, cheat.codes)) {
                return AddCheatOutcome::Skipped;
            }
        }
    } else {
        for (const Cheat& existing : game.cheats) {
            if (IsDuplicateCheat(existing, cheat.name, cheat.codes)) {
                return AddCheatOutcome::Skipped;
            }
        }
    }
    cheat.checked = 0;
    game.cheats.push_back(std::move(cheat));
    if (useIndex) {
        index.positions.emplace(key, static_cast<uint32_t>(game.cheats.size() - 1));
        index.indexedCount = game.cheats.size();
    }
    return newGame ? AddCheatOutcome::AddedNewGame : AddCheatOutcome::AddedToGame;
}

AddCheatOutcome CodeLibrary::AddCheat(std::string gameName, const Cheat& cheat) {
    // Copy first: the cheat may live in this very library and move when it grows.
    return AddCheat(std::move(gameName), Cheat(cheat));
}

AddCheatOutcome CodeLibrary::AddCheat(std::string gameName, Cheat&& cheat) {
    std::string_view game = CutCodeName(gameName);
    std::string_view name = CutCodeName(cheat.name);
    if (game.empty() || name.empty()) {
        return AddCheatOutcome::Rejected;
    }
    cheat.name.resize(name.size());
    return AddToGame(FindGame(game), game, std::move(cheat));
}

RemoveCheatOutcome CodeLibrary::RemoveCheat(std::string_view gameName, std::string_view cheatName) {
    size_t gameIndex = FindGame(gameName);
    if (gameIndex == games.size()) {
        return RemoveCheatOutcome::NoSuchGame;
    }
    CodeGame& game = games[gameIndex];
    for (size_t i = game.cheats.size(); i-- > 0;) {
        if (!EqualsNoCase(game.cheats[i].name, cheatName)) {
            continue;
        }
        if (game.cheats.size() == 1) {
            games.erase(games.begin() + static_cast<std::ptrdiff_t>(gameIndex));
        } else {
            game.cheats.erase(game.cheats.begin() + static_cast<std::ptrdiff_t>(i));
            game.ForgetCheatIndex();
        }
        return RemoveCheatOutcome::Removed;
    }
    return RemoveCheatOutcome::NoSuchCheat;
}

void CodeLibrary::SortGames() {
    // A stable sort gives exactly the order of repeated bubble passes that swap only when the
    // first name is greater, without their quadratic cost in a large database.
    std::stable_sort(games.begin(), games.end(), [](const CodeGame& a, const CodeGame& b) {
        return CompareNoCase(a.name, b.name) < 0;
    });
}

void CodeLibrary::ToggleGameChecks(size_t index) {
    if (index >= games.size()) {
        return;
    }
    CodeGame& game = games[index];
    bool allChecked = std::all_of(game.cheats.begin(), game.cheats.end(),
                                  [](const Cheat& cheat) { return cheat.checked == 1; });
    for (Cheat& cheat : game.cheats) {
        cheat.checked = allChecked ? 0 : 1;
    }
    game.checkState = allChecked ? 0 : 1;
}

void CodeLibrary::ToggleAllChecks() {
    size_t total = 0;
    for (const CodeGame& game : games) {
        total += game.cheats.size();
    }
    bool allChecked = static_cast<size_t>(CountChecked()) == total;
    for (CodeGame& game : games) {
        for (Cheat& cheat : game.cheats) {
            cheat.checked = allChecked ? 0 : 1;
        }
        game.checkState = allChecked ? 0 : 1;
    }
}

int CodeLibrary::CountChecked() const {
    int count = 0;
    for (const CodeGame& game : games) {
        for (const Cheat& cheat : game.cheats) {
            count += cheat.checked == 1 ? 1 : 0;
        }
    }
    return count;
}

namespace {

template <typename Pick>
void CopyCheats(const CodeLibrary& from, CodeLibrary& to, Pick pick) {
    if (&from == &to) {
        // Copying a library into itself must not read games that the additions move.
        CodeLibrary snapshot(from);
        CopyCheats(snapshot, to, pick);
        return;
    }
    CheatAdder adder(to);
    for (const CodeGame& game : from.games) {
        for (const Cheat& cheat : game.cheats) {
            if (pick(cheat)) {
                adder.Add(game.name, cheat);
            }
        }
    }
}

}  // namespace

void CopyCheckedCheats(const CodeLibrary& from, CodeLibrary& to) {
    CopyCheats(from, to, [](const Cheat& cheat) { return cheat.checked == 1; });
}

void CopyAllCheats(const CodeLibrary& from, CodeLibrary& to) {
    CopyCheats(from, to, [](const Cheat&) { return true; });
}

void DeleteCheckedCheats(CodeLibrary& library) {
    std::vector<std::pair<std::string, std::string>> doomed;
    for (const CodeGame& game : library.games) {
        for (const Cheat& cheat : game.cheats) {
            if (cheat.checked == 1) {
                doomed.emplace_back(game.name, cheat.name);
            }
        }
    }
    for (const auto& [gameName, cheatName] : doomed) {
        library.RemoveCheat(gameName, cheatName);
    }
    for (CodeGame& game : library.games) {
        game.checkState = 0;
    }
}

bool NormalizeCode(std::string& text) {
    std::string copy = ToLower1252(text);
    size_t begin = copy.find_first_not_of(" \n\r\t");
    if (begin == std::string::npos) {
        return false;
    }
    size_t end = copy.find_last_not_of(" \n\r\t");
    copy = copy.substr(begin, end - begin + 1);
    if (copy.size() != 8 || copy.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    text = std::move(copy);
    return true;
}

}  // namespace kx

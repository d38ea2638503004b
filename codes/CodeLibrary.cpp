#include "codes/CodeLibrary.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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
    // first name is greater, without their quadratic cost in a large database. Every list
    // selection asks again, and the library has mostly not changed since: a sorted one is only
    // checked.
    auto less = [](const CodeGame& a, const CodeGame& b) {
        return CompareNoCase(a.name, b.name) < 0;
    };
    if (!std::is_sorted(games.begin(), games.end(), less)) {
        std::stable_sort(games.begin(), games.end(), less);
    }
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

namespace {

// RemoveCheat's view of one game during DeleteCheckedCheats: its cheats ordered by folded name,
// then position, so that the cheats of one name form a run whose last live entry is the one
// RemoveCheat would take. Removing always takes that last entry, so each run shrinks from its
// end like a stack.
class RemovalStacks {
  public:
    explicit RemovalStacks(const CodeGame& game) : game_(game) {
        order_.resize(game.cheats.size());
        for (uint32_t i = 0; i < order_.size(); ++i) {
            order_[i] = i;
        }
        std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            return CompareNoCase(game.cheats[a].name, game.cheats[b].name) < 0;
        });
        end_.assign(order_.size(), kUntouched);
        removed_.assign(order_.size(), 0);
        live_ = order_.size();
    }

    // The position of the cheat RemoveCheat would remove for this name, now marked removed;
    // false when the game holds no live cheat of that name.
    bool TakeLast(std::string_view name, uint32_t& position) {
        auto less = [&](uint32_t a, std::string_view b) {
            return CompareNoCase(game_.cheats[a].name, b) < 0;
        };
        auto first = std::lower_bound(order_.begin(), order_.end(), name, less);
        if (first == order_.end() || !EqualsNoCase(game_.cheats[*first].name, name)) {
            return false;
        }
        size_t lo = static_cast<size_t>(first - order_.begin());
        size_t top = end_[lo];
        if (top == kUntouched) {
            top = lo;
            while (top < order_.size() && EqualsNoCase(game_.cheats[order_[top]].name, name)) {
                ++top;
            }
        }
        if (top == lo) {
            return false;
        }
        position = order_[top - 1];
        end_[lo] = static_cast<uint32_t>(top - 1);
        removed_[position] = 1;
        --live_;
        return true;
    }

    size_t Live() const { return live_; }
    const std::vector<char>& Removed() const { return removed_; }

  private:
    static constexpr uint32_t kUntouched = UINT32_MAX;
    const CodeGame& game_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> end_;  // per run start: one past its last live entry
    std::vector<char> removed_;
    size_t live_ = 0;
};

}  // namespace

void DeleteCheckedCheats(CodeLibrary& library) {
    // The result is exactly that of collecting (game name, cheat name) of every checked cheat and
    // calling RemoveCheat for each in turn, without its scans: RemoveCheat reaches only the first
    // remaining game of a name (ignoring case), so games are taken by groups of one folded name,
    // and within a game the cheat it removes is found through RemovalStacks.
    std::vector<CodeGame>& games = library.games;
    std::unordered_map<std::string, std::vector<size_t>> groups;
    bool anyChecked = false;
    for (size_t g = 0; g < games.size(); ++g) {
        const std::vector<Cheat>& cheats = games[g].cheats;
        bool checked = std::any_of(cheats.begin(), cheats.end(),
                                   [](const Cheat& cheat) { return cheat.checked == 1; });
        anyChecked = anyChecked || checked;
        groups[ToLower1252(games[g].name)].push_back(g);
    }
    if (anyChecked) {
        std::vector<char> gameRemoved(games.size(), 0);
        std::vector<std::unique_ptr<RemovalStacks>> stacks(games.size());
        for (auto& [folded, members] : groups) {
            std::vector<std::string_view> names;  // the checked cheats' names, in library order
            for (size_t g : members) {
                for (const Cheat& cheat : games[g].cheats) {
                    if (cheat.checked == 1) {
                        names.emplace_back(cheat.name);
                    }
                }
            }
            size_t current = 0;  // the group's first remaining game
            for (std::string_view name : names) {
                if (current == members.size()) {
                    break;  // no game of this name is left
                }
                size_t g = members[current];
                if (!stacks[g]) {
                    stacks[g] = std::make_unique<RemovalStacks>(games[g]);
                }
                uint32_t position = 0;
                bool wasOnly = stacks[g]->Live() == 1;
                if (stacks[g]->TakeLast(name, position) && wasOnly) {
                    gameRemoved[g] = 1;
                    ++current;
                }
            }
        }
        for (size_t g = 0; g < games.size(); ++g) {
            if (!stacks[g] || gameRemoved[g]) {
                continue;
            }
            const std::vector<char>& removed = stacks[g]->Removed();
            std::vector<Cheat>& cheats = games[g].cheats;
            size_t kept = 0;
            for (size_t i = 0; i < cheats.size(); ++i) {
                if (!removed[i]) {
                    if (kept != i) {
                        cheats[kept] = std::move(cheats[i]);
                    }
                    ++kept;
                }
            }
            if (kept != cheats.size()) {
                cheats.erase(cheats.begin() + static_cast<std::ptrdiff_t>(kept), cheats.end());
                games[g].ForgetCheatIndex();
            }
        }
        stacks.clear();
        size_t kept = 0;
        for (size_t g = 0; g < games.size(); ++g) {
            if (!gameRemoved[g]) {
                if (kept != g) {
                    games[kept] = std::move(games[g]);
                }
                ++kept;
            }
        }
        games.erase(games.begin() + static_cast<std::ptrdiff_t>(kept), games.end());
    }
    for (CodeGame& game : games) {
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

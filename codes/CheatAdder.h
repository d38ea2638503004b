#pragma once
// Adds many cheats to one library with the same results as calling AddCheat for each, but finds
// games through a name index instead of a scan, so filling a library of thousands of games stays
// linear. The index is built when the adder is made and is valid only while nothing but this
// adder changes the library's games (renames, removals and sorts in between are not seen).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codes/CodeLibrary.h"
#include "platform/Win1252.h"

namespace kx {

class CheatAdder {
  public:
    explicit CheatAdder(CodeLibrary& library);

    AddCheatOutcome Add(std::string_view gameName, const Cheat& cheat);
    // `expected` (optional): how many cheats, this one included, are about to be added to this
    // game; room for them is made at once. It must come from data already in memory, since it
    // is allocated.
    AddCheatOutcome Add(std::string_view gameName, Cheat&& cheat, size_t expected = 0);

    // Add for every cheat of the vector, in order, all under one game name; the library ends
    // exactly as it would after those calls. A game new to the library takes the vector itself,
    // and its duplicates are found by sorting cheap keys rather than by comparing the cheats.
    void AddGame(std::string_view gameName, std::vector<Cheat>&& cheats);

    // The library's index of the game the last added cheat went to.
    size_t LastGameIndex() const { return lastGameIndex_; }

  private:
    // Index of the first game of that (already cut) name ignoring case, or games.size().
    size_t FindGame(std::string_view game);
    void Remember(std::string_view game, size_t index);
    // Leaves the first of every set of cheats AddCheat's duplicate test would call equal.
    void DropDuplicates(std::vector<Cheat>& cheats);

    CodeLibrary& library_;
    std::unordered_map<std::string, size_t> gameByFoldedName_;
    std::string folded_;  // scratch for look-ups, so that they allocate nothing
    // Consecutive cheats usually share their game; the last one found is kept by its exact bytes.
    std::string lastGameName_;
    size_t lastGameIndex_ = 0;
    bool haveLast_ = false;
    // DropDuplicates' scratch: the key of every cheat, and keys with positions for sorting.
    std::vector<uint64_t> smallKeys_;
    std::vector<std::pair<uint64_t, uint32_t>> keys_;
};

// Cuts a game or cheat name to kMaxCodeNameLength bytes and removes trailing spaces.
std::string_view CutCodeName(std::string_view name);

// AddCheat's duplicate test: the name equal ignoring case and the code lines equal exactly.
inline bool IsDuplicateCheat(const Cheat& existing, std::string_view name,
                             const std::vector<std::string>& codes) {
    return existing.codes == codes && EqualsNoCase(existing.name, name);
}

}  // namespace kx

#pragma once
// Adds many cheats to one library with the same results as calling AddCheat for each, but finds
// games through a name index instead of a scan, so filling a library of thousands of games stays
// linear. The index is built when the adder is made and is valid only while nothing but this
// adder changes the library's games (renames, removals and sorts in between are not seen).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "codes/CodeLibrary.h"

namespace kx {

class CheatAdder {
  public:
    explicit CheatAdder(CodeLibrary& library);

    AddCheatOutcome Add(std::string_view gameName, const Cheat& cheat);
    // `expected` (optional): how many cheats, this one included, are about to be added to this
    // game; room for them is made at once. It must come from data already in memory, since it
    // is allocated.
    AddCheatOutcome Add(std::string_view gameName, Cheat&& cheat, size_t expected = 0);

  private:
    CodeLibrary& library_;
    std::unordered_map<std::string, size_t> gameByFoldedName_;
    // Consecutive cheats usually share their game; the last one found is kept by its exact bytes.
    std::string lastGameName_;
    size_t lastGameIndex_ = 0;
    bool haveLast_ = false;
};

// Cuts a game or cheat name to kMaxCodeNameLength bytes and removes trailing spaces.
std::string_view CutCodeName(std::string_view name);

}  // namespace kx

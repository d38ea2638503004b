#pragma once
// The repeats among the cheats of a game new to a library, found in one go: the cheats AddCheat's
// duplicate test would skip had they been added one by one (same code lines, same name ignoring
// case as an earlier cheat of the game). A few numbers of each cheat make a quick key; only cheats
// sharing a key are compared in full, so a game without repeats costs a pass over its keys.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "codes/CodeLibrary.h"

namespace kx {

class RepeatedCheats {
  public:
    // Forgets the keys noted so far, for the next game.
    void Clear() { keys_.clear(); }

    // Notes the next cheat of the game: its (cut) name's length and its stored code lines.
    void Note(size_t nameLength, uint32_t codeCount, std::string_view codeBytes);

    // Removes from cheats, the game's records in library, every one equal to an earlier one,
    // keeping the order of the rest. One key must have been noted for each cheat, in order.
    void Drop(const CodeLibrary& library, std::vector<CheatRecord>& cheats);

  private:
    std::vector<uint64_t> keys_;
    std::vector<std::pair<uint64_t, uint32_t>> sorted_;
};

}  // namespace kx

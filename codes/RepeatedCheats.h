#pragma once
// The repeats among the cheats of a game new to a library, found in one go: the cheats AddCheat's
// duplicate test would skip had they been added one by one (same code lines, same name ignoring
// case as an earlier cheat of the game). A few numbers of each cheat make a quick key; only cheats
// sharing a key are compared in full, so a game without repeats costs a pass over its keys.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Inline: every cheat of a loaded file passes through it.
    void Note(size_t nameLength, uint32_t codeCount, std::string_view codeBytes) {
        keys_.push_back(QuickKey(nameLength, codeCount, codeBytes));
    }

    // Removes from cheats, the game's records in library, every one equal to an earlier one,
    // keeping the order of the rest. One key must have been noted for each cheat, in order.
    void Drop(const CodeLibrary& library, std::vector<CheatRecord>& cheats);

  private:
    static uint64_t Mix(uint64_t key, uint64_t value) {
        key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
        return key * 0xFF51AFD7ED558CCDull;
    }

    static uint64_t Head8(std::string_view bytes) {
        uint64_t value = 0;
        std::memcpy(&value, bytes.data(), std::min<size_t>(8, bytes.size()));
        return value;
    }

    // A few numbers that two cheats the duplicate test calls equal always share: the name's length
    // (folding keeps lengths), the number and stored bytes of the code lines, and their first and
    // last bytes. Different keys prove two cheats different; equal keys send them to the full test.
    static uint64_t QuickKey(size_t nameLength, uint32_t codeCount, std::string_view codeBytes) {
        uint64_t key = Mix(nameLength, codeCount);
        key = Mix(key, codeBytes.size());
        if (codeBytes.size() > 4) {
            key = Mix(key, Head8(codeBytes.substr(4)));
            key = Mix(key, Head8(codeBytes.substr(codeBytes.size() -
                                                  std::min<size_t>(8, codeBytes.size()))));
        }
        return key;
    }

    std::vector<uint64_t> keys_;
    std::vector<std::pair<uint64_t, uint32_t>> sorted_;
};

}  // namespace kx

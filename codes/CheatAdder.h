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
#include <vector>

#include "codes/CodeLibrary.h"
#include "codes/FoldedNameTable.h"
#include "codes/RepeatedCheats.h"

namespace kx {

class CheatAdder {
  public:
    explicit CheatAdder(CodeLibrary& library);

    // `expected` (optional): how many cheats, this one included, are about to be added to this
    // game; room for them is made at once. It must come from data already in memory, since it
    // is allocated.
    AddCheatOutcome Add(std::string_view gameName, const Cheat& cheat, size_t expected = 0);
    // A cheat of another library; its texts are copied, its code lines as they are stored.
    AddCheatOutcome Add(std::string_view gameName, const CheatView& cheat);

    // Add for every cheat of the vector, in order, all under one game name.
    void AddGame(std::string_view gameName, std::vector<Cheat>&& cheats);

    // A cheat whose code lines are already in their stored form (EncodeCodes); its texts lie
    // anywhere but in this library.
    struct EncodedCheat {
        std::string_view name;
        std::string_view notes;
        std::string_view codeBytes;
        uint32_t codeCount = 0;
        uint32_t flags = 0;
    };

    // Add for every cheat, in order, all under one game name, with the same result. A game new
    // to the library takes its cheats whole, less the repeats among them, without a test per
    // cheat. The library's index of the game is appended to addedTo once per cheat added.
    void AddGame(std::string_view gameName, const std::vector<EncodedCheat>& cheats,
                 std::vector<uint32_t>& addedTo);

    // The library's index of the game the last added cheat went to.
    size_t LastGameIndex() const { return lastGameIndex_; }

  private:
    AddCheatOutcome AddIncoming(std::string_view gameName, CodeLibrary::Incoming cheat,
                                size_t expected);
    // Index of the first game of that (already cut) name ignoring case, or the game count.
    size_t FindGame(std::string_view game);

    CodeLibrary& library_;
    FoldedNameTable gameByFoldedName_;
    std::string folded_;  // scratch for look-ups, so that they allocate nothing
    std::string codes_;   // scratch: a value cheat's code lines, encoded
    RepeatedCheats repeats_;
    // Consecutive cheats usually share their game; the last one found is kept by its exact bytes.
    std::string lastGameName_;
    size_t lastGameIndex_ = 0;
    bool haveLast_ = false;
};

// Folds a name to lower case into `out` (Windows-1252, by table).
void FoldName(std::string_view text, std::string& out);

}  // namespace kx

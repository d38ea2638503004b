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

    // The library's index of the game the last added cheat went to.
    size_t LastGameIndex() const { return lastGameIndex_; }

  private:
    AddCheatOutcome AddIncoming(std::string_view gameName, CodeLibrary::Incoming cheat,
                                size_t expected);
    // Index of the first game of that (already cut) name ignoring case, or the game count.
    size_t FindGame(std::string_view game);

    CodeLibrary& library_;
    std::unordered_map<std::string, size_t> gameByFoldedName_;
    std::string folded_;  // scratch for look-ups, so that they allocate nothing
    std::string codes_;   // scratch: a value cheat's code lines, encoded
    // Consecutive cheats usually share their game; the last one found is kept by its exact bytes.
    std::string lastGameName_;
    size_t lastGameIndex_ = 0;
    bool haveLast_ = false;
};

// Folds a name to lower case into `out` (Windows-1252, by table).
void FoldName(std::string_view text, std::string& out);

}  // namespace kx

#pragma once
// The one in-memory model of cheat codes: games, each with named cheats, each with code lines
// and notes. Every place that holds codes (the cartridge list, the PC database, online results,
// the short-lived libraries of import, send and copy) keeps one. Names, notes and code lines are
// Windows-1252 bytes; "20 characters" means 20 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kx {

struct Cheat {
    std::string name;  // at most 20 bytes after AddCheat; "(m)..." marks a master code
    int32_t checked = 0;
    uint32_t flags = 0;              // bit 0: the on flag
    std::vector<std::string> codes;  // 8 lower-case hex digits each when normalised
    std::string notes;

    bool operator==(const Cheat& other) const = default;
};

// Positions of a game's cheats by a hash of what AddCheat's duplicate test compares (name
// ignoring case, code lines byte for byte). It is a cache: AddCheat rebuilds it whenever the
// number of cheats differs from the number it indexed, and every hit is confirmed by the full
// comparison, so it can only speed the test up, never change its answer.
struct CheatIndex {
    std::unordered_multimap<uint64_t, uint32_t> positions;
    size_t indexedCount = 0;
    bool built = false;
};

struct CodeGame {
    std::string name;
    std::vector<Cheat> cheats;  // in insertion order, never sorted
    int32_t checkState = 0;     // 0 none, 1 all, 2 some of the cheats checked

    // AddCheat's duplicate cache. A cheat's name or code lines are changed only by RemoveCheat
    // followed by AddCheat; code that edits them in place must call ForgetCheatIndex().
    CheatIndex cheatIndex;
    void ForgetCheatIndex() { cheatIndex = CheatIndex{}; }

    // The cache takes no part in equality.
    bool operator==(const CodeGame& other) const {
        return name == other.name && cheats == other.cheats && checkState == other.checkState;
    }
};

enum class AddCheatOutcome { AddedToGame, AddedNewGame, Skipped, Rejected };
enum class RemoveCheatOutcome { NoSuchGame, NoSuchCheat, Removed };

// Longest game or cheat name a library holds.
inline constexpr size_t kMaxCodeNameLength = 20;

class CodeLibrary {
  public:
    CodeLibrary() = default;
    CodeLibrary(const CodeLibrary&) = default;
    CodeLibrary(CodeLibrary&&) = default;
    CodeLibrary& operator=(const CodeLibrary&) = default;
    CodeLibrary& operator=(CodeLibrary&&) = default;
    virtual ~CodeLibrary();

    std::vector<CodeGame> games;
    // Length of the code file SaveCodeFile last wrote or LoadCodeFile last read in the current
    // layout; 0 for a new library.
    uint32_t fileBytes = 0;

    void Clear();

    // Adds a copy of the cheat under the game name: names cut to 20 bytes and right-trimmed of
    // spaces, empty names rejected, games merged ignoring letter case (the first spelling stays),
    // a cheat equal in name (ignoring case) and code lines (exactly) skipped. The copy enters
    // unchecked. Callers normally ignore the outcome.
    AddCheatOutcome AddCheat(std::string gameName, const Cheat& cheat);
    AddCheatOutcome AddCheat(std::string gameName, Cheat&& cheat);

    // Removes the last cheat of that name (ignoring case) in the first game of that name; a game
    // left without cheats is removed.
    RemoveCheatOutcome RemoveCheat(std::string_view gameName, std::string_view cheatName);

    // Stable order by name ignoring letter case; cheats are never reordered.
    void SortGames();

    // "(De)Select All" on one game (an index at or beyond the game count does nothing) and on the
    // whole library.
    void ToggleGameChecks(size_t index);
    void ToggleAllChecks();

    // Number of cheats with checked == 1.
    int CountChecked() const;

    // The code file reader and writer (codes/CodeFile.h). They report failures themselves by
    // message box; the result only tells the caller whether it worked.
    bool LoadCodeFile(const std::string& path);
    bool SaveCodeFile(const std::string& path);

  private:
    friend class CheatAdder;

    // Index of the first game whose name equals this one ignoring case, or games.size().
    size_t FindGame(std::string_view name) const;
    // Steps 5 and 6 of AddCheat, with both names already cut and trimmed; gameIndex ==
    // games.size() appends a new game named gameName.
    AddCheatOutcome AddToGame(size_t gameIndex, std::string_view gameName, Cheat&& cheat);
};

// AddCheat on `to` for every checked cheat (or every cheat) of `from`, in library order.
void CopyCheckedCheats(const CodeLibrary& from, CodeLibrary& to);
void CopyAllCheats(const CodeLibrary& from, CodeLibrary& to);

// Removes every checked cheat by its names and clears the remaining games' check states.
void DeleteCheckedCheats(CodeLibrary& library);

// The code-line rule: lower-cased and trimmed of " \n\r\t", the text must be exactly 8 digits of
// "0123456789abcdef". When valid the text is replaced by that form and true returned; otherwise
// the text is left alone.
bool NormalizeCode(std::string& text);

}  // namespace kx

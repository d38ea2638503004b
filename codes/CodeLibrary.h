#pragma once
// The one in-memory model of cheat codes: games, each with named cheats, each with code lines
// and notes. Every place that holds codes (the cartridge list, the PC database, online results,
// the short-lived libraries of import, send and copy) keeps one. Names, notes and code lines are
// Windows-1252 bytes; "20 characters" means 20 bytes.
//
// A library keeps its text in bytes it owns: the bytes of the code file it was loaded from
// (shared, never changed, between copies of the library) and an append area for text that came
// any other way. Games and cheats are small records that refer to that text by offset, so a
// loaded database costs little more than its file. Code lines are kept in the current code
// file layout's own encoding (a 32-bit little-endian length, then the bytes), so that a loaded
// cheat's lines are the file's bytes and a saved one's are a copy of them.
//
// Users read through GameView and CheatView, which are valid until the library next changes,
// and change the library through its operations. `Cheat` and `CodeGame` are plain values for
// input, editing and tests.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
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

struct CodeGame {
    std::string name;
    std::vector<Cheat> cheats;  // in insertion order, never sorted
    int32_t checkState = 0;     // 0 none, 1 all, 2 some of the cheats checked

    bool operator==(const CodeGame& other) const = default;
};

enum class AddCheatOutcome { AddedToGame, AddedNewGame, Skipped, Rejected };
enum class RemoveCheatOutcome { NoSuchGame, NoSuchCheat, Removed };

// Longest game or cheat name a library holds.
inline constexpr size_t kMaxCodeNameLength = 20;

// A piece of a library's text: where it starts and how long it is. Bit 31 of `at` chooses the
// append area over the file bytes; offsets, never pointers, since the append area moves as it
// grows.
struct TextRef {
    uint32_t at = 0;
    uint32_t length = 0;
};

// One cheat as the library stores it.
struct CheatRecord {
    TextRef name;
    TextRef notes;
    uint32_t codesAt = 0;  // the first code line's length word, with TextRef's bit 31
    uint32_t codeCount = 0;
    uint32_t flags = 0;
    int32_t checked = 0;
};
static_assert(sizeof(CheatRecord) <= 32);

struct CheatIndex;

// AddCheat's duplicate cache for one game (see CodeLibrary.cpp). A copy starts without it.
class CheatIndexCache {
  public:
    CheatIndexCache();
    CheatIndexCache(const CheatIndexCache&);
    CheatIndexCache(CheatIndexCache&&) noexcept;
    CheatIndexCache& operator=(const CheatIndexCache&);
    CheatIndexCache& operator=(CheatIndexCache&&) noexcept;
    ~CheatIndexCache();

    std::unique_ptr<CheatIndex> index;
};

// One game as the library stores it.
struct GameRecord {
    TextRef name;
    int32_t checkState = 0;
    std::vector<CheatRecord> cheats;
    CheatIndexCache cache;
};

// The code lines of a cheat in their stored encoding, read one after another.
class CodeLines {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        iterator() = default;
        iterator(const char* at, uint32_t left) : at_(at), left_(left) {}
        std::string_view operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return left_ == other.left_; }

      private:
        const char* at_ = nullptr;
        uint32_t left_ = 0;
    };

    CodeLines(const char* at, uint32_t count) : at_(at), count_(count) {}
    iterator begin() const { return iterator(at_, count_); }
    iterator end() const { return iterator(nullptr, 0); }
    size_t size() const { return count_; }

  private:
    const char* at_;
    uint32_t count_;
};

class CodeLibrary;

class CheatView {
  public:
    CheatView(const CodeLibrary& library, const CheatRecord& record)
        : library_(&library), record_(&record) {}

    const CodeLibrary& Library() const { return *library_; }
    std::string_view Name() const;
    int32_t Checked() const { return record_->checked; }
    uint32_t Flags() const { return record_->flags; }
    size_t CodeCount() const { return record_->codeCount; }
    // Line k (k < CodeCount()); reaching it walks the lines before it.
    std::string_view Code(size_t k) const;
    CodeLines Codes() const;
    std::string_view Notes() const;
    // The code lines in their stored encoding, one after another.
    std::string_view CodeBytes() const;
    Cheat ToCheat() const;

  private:
    const CodeLibrary* library_;
    const CheatRecord* record_;
};

class GameView {
  public:
    GameView(const CodeLibrary& library, const GameRecord& record)
        : library_(&library), record_(&record) {}

    std::string_view Name() const;
    int32_t CheckState() const { return record_->checkState; }
    size_t CheatCount() const { return record_->cheats.size(); }
    CheatView CheatAt(size_t j) const { return CheatView(*library_, record_->cheats[j]); }
    CodeGame ToGame() const;

  private:
    const CodeLibrary* library_;
    const GameRecord* record_;
};

class CodeLibrary {
  public:
    CodeLibrary() = default;
    // A library holding exactly these games, checks and names as given (no AddCheat rules).
    explicit CodeLibrary(const std::vector<CodeGame>& games);
    CodeLibrary(const CodeLibrary&) = default;
    CodeLibrary(CodeLibrary&&) = default;
    CodeLibrary& operator=(const CodeLibrary&) = default;
    CodeLibrary& operator=(CodeLibrary&&) = default;
    virtual ~CodeLibrary();

    // Length of the code file SaveCodeFile last wrote or LoadCodeFile last read in the current
    // layout; 0 for a new library.
    uint32_t fileBytes = 0;

    size_t GameCount() const { return games_.size(); }
    bool Empty() const { return games_.empty(); }
    GameView Game(size_t index) const { return GameView(*this, games_[index]); }
    // Cheats over all games.
    size_t CheatCount() const;
    // The whole library as plain values, for tests and small cold users.
    std::vector<CodeGame> Games() const;

    void Clear();

    // Adds a copy of the cheat under the game name: names cut to 20 bytes and right-trimmed of
    // spaces, empty names rejected, games merged ignoring letter case (the first spelling stays),
    // a cheat equal in name (ignoring case) and code lines (exactly) skipped. The copy enters
    // unchecked. Callers normally ignore the outcome.
    AddCheatOutcome AddCheat(std::string gameName, const Cheat& cheat);
    AddCheatOutcome AddCheat(std::string_view gameName, const CheatView& cheat);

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

    // ---- Edits in place, by position (which must be valid). None of them applies AddCheat's
    // rules: they do what the user asked of that very game or cheat.
    void SetCheatChecked(size_t game, size_t cheat, int32_t checked);
    // The game's own box only; its cheats keep their states.
    void SetCheckState(size_t game, int32_t state);
    void RenameGame(size_t game, std::string_view name);
    // The cheat at that position becomes this one, its checked state included.
    void ReplaceCheat(size_t game, size_t cheat, const Cheat& with);
    // Takes out one cheat; its game stays even when it is left without cheats.
    void RemoveCheatAt(size_t game, size_t cheat);
    void EraseGame(size_t game);

    // The code file reader and writer (codes/CodeFile.h). They report failures themselves by
    // message box; the result only tells the caller whether it worked.
    bool LoadCodeFile(const std::string& path);
    bool SaveCodeFile(const std::string& path);

  private:
    friend class CheatView;
    friend class GameView;
    friend class CheatAdder;
    friend class CodeFileReader;
    friend void DeleteCheckedCheats(CodeLibrary& library);

    // A cheat on its way in: its texts wherever they are, its code lines already encoded.
    struct Incoming {
        std::string_view name;  // already cut and trimmed
        std::string_view notes;
        std::string_view codeBytes;
        uint32_t codeCount = 0;
        uint32_t flags = 0;
    };

    std::string_view Text(TextRef ref) const;
    const char* At(uint32_t at) const;
    // A reference to this text: where it already is in the library's bytes, else a copy at the
    // end of the append area.
    TextRef Store(std::string_view text);
    void MakeAppendRoom(size_t more);
    CheatRecord StoreCheat(const Incoming& cheat);
    // Index of the first game whose name equals this one ignoring case, or GameCount().
    size_t FindGame(std::string_view name) const;
    // Steps 5 and 6 of AddCheat, with both names already cut and trimmed; gameIndex ==
    // GameCount() appends a new game named gameName.
    AddCheatOutcome AddToGame(size_t gameIndex, std::string_view gameName, const Incoming& cheat);
    bool IsDuplicate(const CheatRecord& existing, const Incoming& cheat) const;
    AddCheatOutcome AddEncoded(std::string_view gameName, Incoming cheat);

    std::shared_ptr<const std::string> file_;
    std::string append_;
    std::vector<GameRecord> games_;
};

// AddCheat on `to` for every checked cheat (or every cheat) of `from`, in library order.
void CopyCheckedCheats(const CodeLibrary& from, CodeLibrary& to);
void CopyAllCheats(const CodeLibrary& from, CodeLibrary& to);

// Removes exactly the checked cheats (and a game this empties); clears the games' check states.
void DeleteCheckedCheats(CodeLibrary& library);

// The code-line rule: lower-cased and trimmed of " \n\r\t", the text must be exactly 8 digits of
// "0123456789abcdef". When valid the text is replaced by that form and true returned; otherwise
// the text is left alone.
bool NormalizeCode(std::string& text);

// Cuts a game or cheat name to kMaxCodeNameLength bytes and removes trailing spaces.
std::string_view CutCodeName(std::string_view name);

// Code lines in the stored encoding: each a 32-bit little-endian length and the bytes.
void AppendEncodedCode(std::string& out, std::string_view code);
void EncodeCodes(const std::vector<std::string>& codes, std::string& out);

}  // namespace kx

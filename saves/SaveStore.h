#pragma once
// The in-memory index of a folder of save files, grouped by game. The PC store indexes
// ProgramDirectory + "SavedGames/"; the online saves page keeps its results in another store
// whose entries hold download addresses in `path`.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kx {

struct SaveRecord;

struct SaveEntry {
    std::string saveName;
    int32_t checked = 0;  // 1 = ticked
    int32_t flags = 0;    // 1 for every save added from a file
    std::string path;     // full path of the save file (an address for online results)
    std::string notes;
    uint32_t version = 0;  // the file's version word
};

struct SaveGame {
    std::string gameName;          // never empty
    std::vector<SaveEntry> saves;  // never empty: a game loses its place with its last save
    int32_t checkState = 0;        // 0 none, 1 all, 2 some of its saves checked
};

class SaveStore {
  public:
    virtual ~SaveStore() = default;

    // Forgets every game and save and sets totalBytes to 0.
    void Clear();
    // Remembers the pattern ("folder/*.qbs"; the name part may hold * and ?, matched ignoring
    // letter case) and adds every matching regular file in name order. With an index path, what
    // was learnt of each file is kept in that file for the next time, and a file whose inode,
    // size and times are unchanged since is taken from it without being opened (the store comes
    // out the same, messages for refused files included).
    void LoadDirectory(const std::string& pattern, const std::string& indexPath = {});
    // Indexes one file (without reading its data block) and adds its entry; a file that
    // cannot be read is reported by the reader and left out. Adds its dataLength to totalBytes.
    void AddSaveFile(const std::string& path);
    // Adds a copy of the entry under the game (matched ignoring letter case, appended when
    // new); dropped when the game name is empty or the game already has a save of that name
    // (ignoring letter case).
    void AddEntry(const std::string& gameName, const SaveEntry& entry);
    // Removes the first save named exactly saveName of the first game named exactly gameName,
    // deleting its file first when deleteFile is set (a missing file is not reported). A game
    // left without saves is removed.
    void RemoveSave(bool deleteFile, const std::string& gameName, const std::string& saveName);
    // Orders games, and the saves within each game, by name ignoring letter case; entries move
    // whole, so each name keeps its own path.
    void SortStore();
    // Checks every save and game unless all saves are already checked (or there are none);
    // then unchecks them all.
    void ToggleAllSaveChecks();
    // Removes every checked save together with its file; every remaining game ends unchecked.
    void DeleteCheckedSaves();

    // A new file name for a backup: directory + up to 8 letters/digits of the game name + up
    // to 8 of the save name + "%2.2d%2.2d" of (process id mod 100, a random number mod 100) +
    // "%2.2d" of the first free counter 0..99 + extension. False when all 100 are taken
    // (outPath then holds the name without counter and extension).
    static bool MakeUniqueSaveFileName(const std::string& gameName, const std::string& saveName,
                                       std::string& outPath, const std::string& directory,
                                       const std::string& extension);
    // The same with the four-digit part given (0..9999), for callers that need it fixed.
    static bool MakeUniqueSaveFileName(const std::string& gameName, const std::string& saveName,
                                       std::string& outPath, const std::string& directory,
                                       const std::string& extension, unsigned fourDigits);

    // Copies a save file into SavedGamesDirectory() under its own name and adds it. A
    // different file already holding that name is never replaced: the copy gets a free name
    // beside it ("Name_1.qbs", ...), taken atomically. A save whose game and save names another
    // save already has is stored with a distinct save name ("Slot 1 (2)"), so it is listed.
    // Importing a file onto itself (or onto an identical copy) changes nothing. A name not ending
    // in ".qbs" gets ".qbs" appended, so the next start finds it. Shows 257/258/353/256 as the
    // reader and writer do. Returns true and sets storedPath (when given) to the file written.
    bool ImportSaveFile(const std::string& path, std::string* storedPath = nullptr);
    // A save name for a save of gameName that no other save of that game holds, in this store
    // or among the files in folder (ignoring letter case): saveName itself when free, else
    // "saveName (2)", "saveName (3)", ... The save at exceptPath (the one being renamed) does not
    // count.
    std::string DistinctSaveName(const std::string& gameName, const std::string& saveName,
                                 const std::string& folder, const std::string& exceptPath) const;
    // Writes the record as a new file at destination, or when that name is taken (even by a
    // writer racing this one) at the next free name beside it; destination receives the name
    // written. Shows 256 and returns false when no name could be written.
    static bool WriteNewSaveFileBeside(std::string& destination, SaveRecord& record,
                                       const std::string& folder);
    // Byte copy of one file; an empty or unreadable source, or a destination that cannot be
    // written, is skipped silently (false).
    static bool CopyWholeFile(const std::string& source, const std::string& destination);

    int SaveCount() const;
    int CheckedSaveCount() const;

    std::vector<SaveGame> games;
    std::string pattern;             // the last pattern listed
    uint32_t totalBytes = 0;         // sum of dataLength of every file added since Clear()
    size_t filesReadByLastLoad = 0;  // files LoadDirectory opened rather than took from its index

  private:
    static SaveEntry EntryOf(SaveRecord&& record, std::string&& path);
};

// AddEntry for many entries at once, with the same results as calling AddEntry for each, but
// with game and save names looked up by their folded spelling in hash tables instead of a walk
// over the store, so that filling a store with a result set stays linear. The tables are built
// when the adder is made and are valid only while nothing but this adder changes the store's
// games (removals, renames and sorts in between are not seen).
class SaveAdder {
  public:
    explicit SaveAdder(SaveStore& store);
    // True when the entry was added; LastGame() is then the index of its game.
    bool Add(std::string_view gameName, SaveEntry&& entry);
    bool Add(std::string_view gameName, const SaveEntry& entry) {
        return Add(gameName, SaveEntry(entry));
    }
    size_t LastGame() const { return lastGame_; }

  private:
    // Index of the game of that name ignoring letter case (the first one), or games.size().
    size_t FindGame(std::string_view gameName);
    // A save name already taken in the game, ignoring letter case.
    bool Taken(size_t game, std::string_view saveName, uint64_t key) const;

    SaveStore& store_;
    std::unordered_map<std::string, size_t> games_;  // folded name: index of the first
    // A hash of the game and the folded save name of every save; equal hashes are checked
    // against the game's saves, so a clash of hashes never drops a save.
    std::unordered_set<uint64_t> saveKeys_;
    std::string folded_;        // scratch, so look-ups allocate nothing
    std::string lastGameName_;  // consecutive entries usually share their game
    size_t lastGame_ = 0;
    bool haveLast_ = false;
};

// The store of the saves on this PC, shared by the start-up, the saves pages and the backup
// worker for the whole run. It has no lock: only the user-interface thread touches it, except
// the backup worker while the main window is disabled.
SaveStore& PcSaveStore();
// The pattern the PC store is filled from: SavedGamesDirectory() + "*.qbs".
std::string PcSaveStorePattern();
// The PC store's index file, beside its folder: ProgramDirectory + "SavedGames.index".
std::string PcSaveStoreIndexPath();

}  // namespace kx

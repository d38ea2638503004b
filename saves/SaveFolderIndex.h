#pragma once
// What indexing a folder of save files learnt, kept in a file between runs so that the next
// start asks each save only for its status (one statx) instead of opening and reading it. An
// entry is used only while the file's inode, size, modification and change times are those it
// was read with; anything else is read again. The index file carries a checksum: a damaged,
// foreign or unreadable one is ignored and rebuilt, never trusted.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "saves/SaveFile.h"

namespace kx {

// The identity of a file's content as the system reports it.
struct FileStamp {
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// One indexed file: its stamp when it was read and what the store takes from it.
struct IndexedSave {
    FileStamp stamp;
    SaveFileStatus status = SaveFileStatus::kOk;
    std::string gameName;
    std::string saveName;
    std::string notes;
    uint32_t version = 0;
    uint32_t dataLength = 0;
};

// An entry of a loaded index file, its texts read where they stand in the file's bytes.
struct IndexedSaveView {
    std::string_view name;
    FileStamp stamp;
    SaveFileStatus status = SaveFileStatus::kOk;
    std::string_view gameName;
    std::string_view saveName;
    std::string_view notes;
    uint32_t version = 0;
    uint32_t dataLength = 0;
};

class SaveFolderIndex {
  public:
    // Reads the index file kept for this folder in one read and takes its entries in place; a
    // missing, damaged or foreign one leaves the index empty (and says so through Loaded()).
    void Load(const std::string& indexPath, std::string_view folder);
    bool Loaded() const { return loaded_; }
    size_t Size() const { return entries_.size(); }

    // The entry of this file name when its stamp is still the one it was read with. The index
    // keeps the order the folder was listed in, so the entry is first looked for at `hint` (the
    // file's place in this listing) and only then by name.
    const IndexedSaveView* Find(std::string_view name, const FileStamp& stamp, size_t hint) const;

    // Remembers a file for the next Write; entries whose file changed too recently to be told
    // apart from a change still to come are left out.
    void Keep(std::string_view name, IndexedSave entry, int64_t scanStartNs);

    // Replaces the index file by the kept entries (temporary file, then rename; no fsync, as a
    // torn file fails its checksum and is rebuilt). Failure is silent: the index is a cache.
    void Write(const std::string& indexPath, std::string_view folder) const;

  private:
    std::string bytes_;  // the loaded file; the entries' views point into it
    std::vector<IndexedSaveView> entries_;
    // By name, made on the first look-up whose hint misses.
    mutable std::unordered_map<std::string_view, size_t> byName_;
    std::vector<std::pair<std::string, IndexedSave>> kept_;
    bool loaded_ = false;
};

// The stamp of `name` in an open folder (following a link, as opening it would); false when
// the system cannot tell. Asks for the stamp as the system holds it (no sync with a network
// share's server, which a file's later opening does anyway).
bool StampOf(int directoryFd, const char* name, FileStamp& stamp);

// The system's clock as file times are written, in nanoseconds.
int64_t FileClockNowNs();

}  // namespace kx

#pragma once
// One game save per file (".qbs"): the record kept in memory, its byte layout on disk, the
// reader, the writer and the checksum. Every number on disk is a 32-bit little-endian word and
// every string is its Windows-1252 bytes preceded by their count, no terminator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"

namespace kx {

inline constexpr const char* kSaveMagic = "QuarnibusSave";
// Upper half of every version word this program accepts; backups are written with it alone.
inline constexpr uint32_t kSaveVersionFamily = 0x000F0000;
inline constexpr uint32_t kSaveVersionBackup = 0x000F0000;
// Bit 0 of the version word: the save came from the old save format and is converted when
// the user edits it.
inline constexpr uint32_t kSaveVersionOldFormatBit = 0x00000001;
// The save memory of a game cartridge is at most this large; the data block adds the
// 20-byte cartridge identification in front of it.
inline constexpr uint32_t kMaxSaveImageSize = 262144;
inline constexpr size_t kGameHeaderIdSize = 20;
// No save file holds more than its image and a few names and notes; a larger file is refused
// before anything is read.
inline constexpr uint64_t kMaxSaveFileBytes = uint64_t{64} << 20;

// The 20 identification bytes of a game cartridge as the Kobaltrix reports them; bytes 0-11
// are the game's title. A save's data block begins with the header of the game it came from.
using GameHeaderId = std::array<uint8_t, kGameHeaderIdSize>;

// The title of a header (bytes 0-11, cut at the first NUL), used as the game name of a backup.
std::string GameNameOfHeader(const GameHeaderId& header);

struct SaveRecord {
    std::string magic;
    uint32_t version = 0xFFFFFFFF;
    std::string gameName;
    std::string saveName;
    std::string notes;
    // Byte count of the data block. The full reader fills `data` with exactly this many
    // bytes; the index reader (ReadSaveFileInfo) leaves `data` empty and only sets the count.
    uint32_t dataLength = 0;
    std::vector<uint8_t> data;  // GameHeaderId, then the save memory image
    uint32_t checksum = 0;      // as stored in the file; the reader does not verify it
};

// Header of the game a save belongs to: false (and nothing to compare) when the data block
// is shorter than the 20 identification bytes.
bool GameHeaderOfSave(const SaveRecord& record, GameHeaderId& header);

// s = s + (b << (s mod 24)) for every byte, modulo 2^32; "abc" gives 0x00000D85.
uint32_t SaveChecksum(const uint8_t* data, size_t length);
uint32_t SaveChecksum(std::string_view bytes);

// Why a file was refused; each maps to the message the reader shows.
enum class SaveFileStatus {
    kOk,
    kCannotOpen,   // 257 "Can't open game-save file '%s' for input"
    kNotSaveFile,  // 258 "Not a game-save file": wrong magic, or lengths beyond the file's end
    kNotSuitable,  // 353 "This file is not suitable for Kobaltrix for GBA": foreign version
};

// Parses the bytes of a whole file without showing anything. On any refusal the record is
// left reset (empty names, no data, dataLength 0, version 0xFFFFFFFF).
SaveFileStatus ParseSaveFile(std::string_view bytes, SaveRecord& record);
// The exact bytes the writer stores for a record (its checksum as given, data as held).
std::string SerializeSaveFile(const SaveRecord& record);

// Reads the whole file into the record; shows 257, 258 or 353 itself and returns false when
// the file cannot be used (the record then stays reset). A file that ends early or whose
// lengths run past its end is refused with 258; nothing larger than the file is allocated.
bool ReadSaveFile(const std::string& path, SaveRecord& record);
// Same checks and messages as ReadSaveFile, but the data block is skipped: `data` stays empty
// while `dataLength` and `checksum` are filled. This is what the save store indexes with.
bool ReadSaveFileInfo(const std::string& path, SaveRecord& record);
// ReadSaveFileInfo of the file `name` in an open folder, for scanning a whole folder without
// looking the folder up again for every file; `path` is what a message names. The checksum
// is not fetched (left 0); the file's size still proves it present, with the same outcome.
bool ReadSaveFileInfoAt(int directoryFd, const std::string& name, const std::string& path,
                        SaveRecord& record);

// ReadSaveFileInfoAt without showing anything, so that a folder scan may index several files
// at once on other threads; ShowSaveFileRefusal then shows, on the caller's thread, what
// ReadSaveFileInfoAt would have shown for that outcome (nothing for kOk).
SaveFileStatus IndexSaveFileAt(int directoryFd, const std::string& name, SaveRecord& record);
void ShowSaveFileRefusal(SaveFileStatus status, const std::string& path);

// Sets the record's magic, dataLength (= data.size()) and checksum, then writes the file
// through a temporary file beside it that is renamed over the target, so a failed write
// leaves any old file whole. Shows 256 "Can't open game-save file '%s' for output" and
// returns false on failure. The version word is written as it stands.
bool WriteSaveFile(const std::string& path, SaveRecord& record);

// The same, but only into a name nothing holds yet (decided atomically by the file system):
// kTaken when something does, and nothing is shown; 256 is shown for kFailed.
NewFileResult WriteNewSaveFile(const std::string& path, SaveRecord& record);

}  // namespace kx

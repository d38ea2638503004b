#pragma once
// Raw save-memory images (".sav"), as emulators and flash-cart tools keep a game's save: the
// bytes of the game cartridge's save memory alone. A save file holds the same image after the
// 20-byte GameHeaderId of its game; export drops the header, import puts one in front.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "saves/SaveFile.h"

namespace kx {

class SaveStore;

// The sizes a game cartridge's save memory comes in: 512 B and 8 KiB EEPROM, 32 KiB SRAM,
// 64 KiB and 128 KiB flash.
inline constexpr std::array<uint32_t, 5> kSaveMemorySizes = {512, 8192, 32768, 65536, 131072};
bool IsSaveMemorySize(uint64_t size);
// EEPROM saves (512 B and 8 KiB) are the ones emulators disagree about the byte order of.
bool IsEepromSize(uint64_t size);

// Emulators append a real-time clock footer to a save: 7 BCD time bytes, a control byte and a
// 64-bit little-endian Unix time. A raw file of a save memory size plus this is such a save.
inline constexpr size_t kClockFooterSize = 16;
// The largest raw image file there can be: the largest save memory and its clock footer. A
// larger file is refused before it is read.
inline constexpr uint64_t kMaxRawImageBytes = kSaveMemorySizes.back() + kClockFooterSize;

// A raw file of this size holds an EEPROM image (with or without a clock footer).
bool IsEepromRawFileSize(uint64_t size);
// The image size of a stored save (its data less the header), read without a word; nullopt
// when the file is not a readable save.
std::optional<uint32_t> StoredImageSize(const std::string& savePath);

// Reverses the bytes of each whole 8-byte block in place: the EEPROM order some emulators keep.
// Applied twice it gives the bytes back.
void SwapEepromBlocks(std::string& bytes);

struct RawSaveOptions {
    // The raw file holds (export: is to hold) an EEPROM image with each 8-byte block reversed.
    // Nothing in a raw file says which order it holds, so this is the user's choice; it is
    // refused ("RawSaveSwapNotEeprom") for an image of another size.
    bool eepromSwap = false;
};

// Writes the image of the save file (its data after the GameHeaderId) to rawPath, replacing
// what is there (the user chose the name). Shows 257/258/353 as the reader does, 258 for data
// shorter than the header, 256 when rawPath cannot be written.
bool ExportRawSave(const std::string& savePath, const std::string& rawPath,
                   const RawSaveOptions& options = {});

// A file name for the image of a save that is safe in any folder: "<game> - <save>.sav" with
// every byte other than ASCII letters, digits, space, "-", "_", "(" and ")" made "_", runs of
// them shortened, at most 120 bytes before the extension, "save" when nothing is left.
std::string RawSaveFileName(const std::string& gameName, const std::string& saveName);

// Exports every checked save of the store (check state 1, in store order) into the folder, one
// image each, under RawSaveFileName made unique with " (2)", " (3)", ... so that no file
// already in the folder, nor one written before in the same run, is replaced. A save that
// cannot be exported is reported and skipped. Returns the paths written, in order. With
// eepromSwap, the EEPROM-sized images are swapped and the others written as they are.
std::vector<std::string> ExportCheckedRawSaves(const SaveStore& store, const std::string& folder,
                                               const RawSaveOptions& options = {});

// Where the GameHeaderId of an imported image comes from.
struct RawSaveOrigin {
    GameHeaderId header{};
    bool fromCartridge = false;  // read from the inserted game
    std::string likeSavePath;    // else: the stored save it was taken from
    std::string likeSaveName;    // and that save's name, for the notes
    std::string likeGameName;    // and the game it is filed under, which the import keeps
};

// The header of the game a stored save belongs to, for an import "like" that save; shows the
// reader's messages, and 258 for data shorter than the header.
bool RawSaveOriginFromSave(const std::string& savePath, RawSaveOrigin& origin);

// Stores the raw image at rawPath as a new save file in SavedGamesDirectory(), added to the
// store: its game named after the header's title (as a backup names it), its save named
// saveName or, when that is empty, as a backup names a new save; an image taken like a stored
// save is filed under that save's game name instead, the game the user chose it for; its notes
// telling where it came from. A size no save memory has, with or without a clock footer, is
// refused with "RawSaveWrongSize"; a clock footer is left out of the stored image and
// "RawSaveClockDropped" says so once the save is stored. When the store holds saves of the same
// game (same header) and none has this image size, "RawSaveOtherSize" asks first (Yes/No).
// Returns true with storedPath (when given) set to the file written.
bool ImportRawSave(SaveStore& store, const std::string& rawPath, const RawSaveOrigin& origin,
                   const std::string& saveName, std::string* storedPath = nullptr,
                   const RawSaveOptions& options = {});

// Image sizes (data length less the header) of the store's saves of the game with this
// header: the saves filed under the header's title or the name the import files under and, for
// an origin taken from a save, that save; each is read for its header.
std::vector<uint32_t> KnownImageSizesOf(const SaveStore& store, const RawSaveOrigin& origin);

}  // namespace kx

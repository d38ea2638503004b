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

// Writes the image of the save file (its data after the GameHeaderId) to rawPath, replacing
// what is there (the user chose the name). Shows 257/258/353 as the reader does, 258 for data
// shorter than the header, 256 when rawPath cannot be written.
bool ExportRawSave(const std::string& savePath, const std::string& rawPath);

// A file name for the image of a save that is safe in any folder: "<game> - <save>.sav" with
// every byte other than ASCII letters, digits, space, "-", "_", "(" and ")" made "_", runs of
// them shortened, at most 120 bytes before the extension, "save" when nothing is left.
std::string RawSaveFileName(const std::string& gameName, const std::string& saveName);

// Exports every checked save of the store (check state 1, in store order) into the folder, one
// image each, under RawSaveFileName made unique with " (2)", " (3)", ... so that no file
// already in the folder, nor one written before in the same run, is replaced. A save that
// cannot be exported is reported and skipped. Returns the paths written, in order.
std::vector<std::string> ExportCheckedRawSaves(const SaveStore& store, const std::string& folder);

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
// telling where it came from. A size no save memory has is refused with "RawSaveWrongSize". When
// the store holds saves of the same game (same header) and none has this image size,
// "RawSaveOtherSize" asks first (Yes/No). Returns true with storedPath (when given) set to the file
// written.
bool ImportRawSave(SaveStore& store, const std::string& rawPath, const RawSaveOrigin& origin,
                   const std::string& saveName, std::string* storedPath = nullptr);

// Image sizes (data length less the header) of the store's saves of the game with this
// header: the saves filed under the header's title or the name the import files under and, for
// an origin taken from a save, that save; each is read for its header.
std::vector<uint32_t> KnownImageSizesOf(const SaveStore& store, const RawSaveOrigin& origin);

}  // namespace kx

#pragma once
// libretro's cheat text (".cht"), the cheat list emulators read and write:
//
//   cheats = 2
//   cheat0_desc = "Infinite HP"
//   cheat0_code = "82000a10+0000ffff"
//   cheat0_enable = false
//
// One file holds the cheats of one game and does not name it. A cheat's code text is split at
// "+" and blanks into words; each 8-digit hexadecimal word becomes one code line. A cheat with
// any other word (12-digit codes, "ADDR:VAL") cannot be kept by the cartridge and is left out,
// and every one left out is reported, never dropped in silence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codes/CodeLibrary.h"

namespace kx {

// A cheat of a .cht file that was not taken: its number in the file and its description
// (Windows-1252, as the program shows names).
struct ChtLeftOut {
    size_t index = 0;
    std::string desc;

    bool operator==(const ChtLeftOut&) const = default;
};

enum class ChtStatus {
    Ok,
    NotValid,  // no "cheats = N" line, or N larger than the text can hold
};

// True when the path ends in ".cht", ignoring case.
bool IsChtPath(std::string_view path);

// Adds the cheats of the text to the library under gameName (Windows-1252) with AddCheat: the
// description (UTF-8 in the file) as the name, kept whole in the notes when it is longer than a
// name may be; "cheatK_enable = true" as the on flag. A cheat without a description is named
// "Cheat K". The cheats that could not be taken are appended to leftOut.
ChtStatus ReadChtText(std::string_view text, std::string_view gameName, CodeLibrary& library,
                      std::vector<ChtLeftOut>& leftOut);

// The text of the game's cheats, code lines joined with "+". A description cannot hold a
// double quote, so one in a name is written as a single quote.
std::string WriteChtText(const CodeLibrary& library, size_t gameIndex);

// The game name a .cht file is read under when none is given: its base name without the
// extension, in Windows-1252 (a character the code page lacks becomes "_").
std::string ChtGameNameOf(const std::string& path);

// Reads the file as ReadChtText does; shows 261 when it cannot be opened and 262 when it is not
// a cheat text, then returns false with the library unchanged.
bool LoadChtFile(CodeLibrary& library, const std::string& path, std::string_view gameName,
                 std::vector<ChtLeftOut>& leftOut);

// Writes the game's cheats to the path through a temporary file; shows 263 when that fails.
bool SaveChtFile(const CodeLibrary& library, size_t gameIndex, const std::string& path);

// The message that names the cheats of the file that were left out ("ChtCheatsLeftOut").
std::string ChtLeftOutText(const std::string& path, const std::vector<ChtLeftOut>& leftOut);

}  // namespace kx

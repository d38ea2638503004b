#pragma once
// How a new backup of a save is named and where it goes, for the cartridge backup and the raw
// save import alike.

#include <ctime>
#include <string>

namespace kx {

// The name of a new backup, string 335 "Save%s %2.2d": the local short date, a space and the
// local time in the user's locale, then the number given (mod 100).
std::string BackupSaveName(std::time_t when, unsigned number);
// A free path in `folder` for a new save of that game and save name, named as a backup's
// (SaveStore::MakeUniqueSaveFileName); other four-digit parts are tried when the hundred
// counters of the first are taken. False when none is free.
bool FreeBackupPath(const std::string& gameName, const std::string& saveName,
                    const std::string& folder, std::string& path);
// A random number below bound, as a backup's name uses.
unsigned RandomBelow(unsigned bound);

}  // namespace kx

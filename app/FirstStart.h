#pragma once
// The installer's part of a first start, shared by the program, `kobaltrix --install`,
// `kobaltrix-cli install` and the first run of either without settings.

#include <string>

namespace kx {

// Creates the settings (as InstallSettings), the SavedGames folder and, when there is none yet,
// an empty PC code database in the program folder. programDir empty: the default folder.
// Returns false with a reason when any of them cannot be written.
bool InstallProgram(const std::string& programDir, std::string* error = nullptr);

// Runs InstallProgram with the default folder when the settings file does not exist at all, as
// a package leaves it for each new user. A settings file that exists (even unreadable or without
// the key) is left alone, so that the start-up messages about it still appear. Returns false
// only when a first start was due and could not be completed (with a reason).
bool InstallOnFirstStart(std::string* error = nullptr);

}  // namespace kx

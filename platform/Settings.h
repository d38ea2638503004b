#pragma once
// The process-wide values every part of the program reads, and the settings they come from.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kx {

// Installation directory; always ends in "/". Every file the program keeps lies under it.
extern std::string ProgramDirectory;
// Page shown at start: 1 codes, 2 saves.
extern int32_t StartPage;
// Raised when the application shuts down; the online search polls it.
extern std::atomic<int32_t> AppClosing;

// The online search thread started last, waited for at exit.
void SetOnlineWorkerHandle(std::thread worker);
void WaitForOnlineWorker();
bool HasOnlineWorker();

// Reads "Program Dir" and "Start Page" from the settings store into ProgramDirectory and
// returns the start page; shows 267, 268 or 269 and falls back as the settings demand. damaged,
// when given, is set when a settings file is there but could not be used (a missing one is not
// damaged). A "Program Dir" that is not an absolute folder other than "/" (empty, relative, a
// Windows path) makes the file broken (267); why, when given, then names the value.
int ReadSettings(bool* damaged = nullptr, std::string* why = nullptr);

// Whether a "Program Dir" value can be the program folder: an absolute path, not "/" itself.
bool IsUsableProgramDir(const std::string& value);

// Stores the start page; shows 267 when the key cannot be opened or written.
void WriteStartPage(int page);

// The installer's part: creates the key with "Program Dir", "Start Page" 1 and the two
// notification values 0, and the SavedGames folder. programDir empty: the default folder.
// Returns false (with a reason) when the settings file cannot be written.
bool InstallSettings(const std::string& programDir, std::string* error = nullptr);
// The folder the installer's part uses for programDir: the default when empty, made absolute
// against the current folder, without a trailing "/".
std::string InstallFolderOf(const std::string& programDir);

// Full paths of the files under the program directory.
std::string PcDatabasePath();
std::string SavedGamesDirectory();

// Makes the SavedGames folder inside the program folder when it is missing. The program folder
// itself must exist: only the installer's part makes one, so that a folder on a disk that is not
// mounted never receives a new empty store. False when the folder is not there afterwards.
bool MakeSavedGamesDirectory();

}  // namespace kx

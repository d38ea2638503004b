#pragma once
// Files the user cannot afford to lose (the PC database, save files, the settings) are written
// to a temporary file in the same folder and renamed over the old one, so a crash or a full
// disk leaves the old file whole.
//
// The temporary file has a short name of its own (".kxtmp-<pid>-<8 hex digits>"), so a target
// name of any length the file system allows can be written, and a leftover of a process that
// died mid-write is recognised and removed the next time this program writes into that folder,
// when it is one of the program's own folders (SetOwnFolders); no other file is ever swept.
// A target that is a symbolic link is written through (the link stays and its target changes)
// only where the kernel would follow it; a target that is no regular file (a device, a pipe, a
// folder) is never replaced.
// After the rename the folder itself is synced, so the new name survives a power cut.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Writes all bytes to path atomically; false (and the old file untouched) on any failure,
// including a path that ResolveOutput refuses.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same for a file handed over in pieces, so that a large one never has to be held whole:
// produce passes each piece in order to the writer it is given, and returns false (as it must
// when a piece's write does) to give up, leaving the old file untouched.
using PieceWriter = std::function<bool(std::string_view piece)>;
using FileProducer = std::function<bool(const PieceWriter& write)>;
bool WriteFileAtomically(const std::string& path, const FileProducer& produce);

enum class NewFileResult {
    kWritten,
    kTaken,   // something already holds the name; nothing was written
    kFailed,  // the file could not be written
};

// Writes all bytes to path only if nothing holds that name yet, decided atomically by the file
// system (rename without replace), so two writers racing for one name never both win.
NewFileResult WriteNewFileAtomically(const std::string& path, std::string_view bytes);

// Gives the file at from the name to, only if nothing holds that name yet (rename without
// replace); kWritten when it moved.
NewFileResult MoveToNewName(const std::string& from, const std::string& to);

enum class ReadFileStatus {
    kOk,
    kCannotOpen,  // missing, not permitted, or the read failed
    kNotRegular,  // a folder, a named pipe, a device, a socket
    kTooLarge,    // larger than any real file of the kind can be
};

// Reads a whole regular file of at most maxBytes. A named pipe or a device is refused at once
// (the open never waits for a writer).
ReadFileStatus ReadRegularFile(const std::string& path, std::string& bytes,
                               uint64_t maxBytes = UINT64_MAX);

// Opens a regular file for reading (relative names against directoryFd), without waiting on a
// named pipe; -1 with the reason in status otherwise. The caller closes the descriptor.
// The file's size goes to size when given.
int OpenRegularFileAt(int directoryFd, const std::string& name, ReadFileStatus& status,
                      uint64_t* size = nullptr);

// Reads a whole regular file; false when it cannot be opened or read, or is no regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes);

bool FileExists(const std::string& path);
// Something (a file, a folder, even a dangling link) already has this name.
bool PathTaken(const std::string& path);
// Both names lead to the same file.
bool SameFile(const std::string& a, const std::string& b);
bool IsDirectory(const std::string& path);
bool MakeDirectories(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when missing

// The name a write to path lands on: the path itself, or where its chain of symbolic links
// ends (which need not exist yet).
std::string WriteTargetOf(const std::string& path);

enum class OutputCheck {
    kOk,
    kNotRegular,  // a device, a named pipe, a socket or a folder holds the name
    kUnsafeLink,  // a link the kernel's protected-symlink rule would not follow, or a loop
};

// Where a write to path may land: target receives the path or the end of its chain of links,
// each link followed only when the user or the owner of a shared sticky folder made it (links
// elsewhere, in folders only trusted users can write, are followed as the kernel would).
OutputCheck ResolveOutput(const std::string& path, std::string& target);

// Whether a file name is one of this program's temporary files (".kxtmp-<pid>-<8 hex>").
bool IsOwnTemporaryName(std::string_view name);

// The folders the program keeps its own files in: the program folder, its SavedGames folder
// and the settings folder. Leftover temporary files are removed only from these.
void SetOwnFolders(const std::vector<std::string>& folders);

}  // namespace kx

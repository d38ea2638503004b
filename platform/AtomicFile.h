#pragma once
// Files the user cannot afford to lose (the PC database, save files, the settings) are written
// to a temporary file in the same folder and renamed over the old one, so a crash or a full
// disk leaves the old file whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Writes all bytes to path atomically; false (and the old file untouched) on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

bool FileExists(const std::string& path);
// Something (a file, a folder, even a dangling link) already has this name.
bool PathTaken(const std::string& path);
// Both names lead to the same file.
bool SameFile(const std::string& a, const std::string& b);
bool IsDirectory(const std::string& path);
bool MakeDirectories(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when missing

}  // namespace kx

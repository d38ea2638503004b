#pragma once
// A file the program could not read (a damaged code database, save file or settings file) is
// never written over unseen: the readers note it, and the first write that would replace it
// keeps the old file beside it first, under "<name>.unreadable-<date>-<time>" (never over an
// earlier kept copy), and tells the user once where it is.

#include <string>

namespace kx {

// The file now at path could not be read; remembered for the rest of the run. Nothing is noted
// for a path where no file is.
void NoteUnreadableFile(const std::string& path);

// Called by the atomic writer just before it replaces the file at target (a real file, links
// already followed). When that very file was noted, it is kept under a new name and the user is
// told. False only when such a file could not be kept: the write must then not go on.
bool KeepUnreadableFile(const std::string& target);

}  // namespace kx

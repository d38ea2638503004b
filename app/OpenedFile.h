#pragma once
// What the main window does with a file that was dropped on it, named on the command line or
// handed over by a second copy: it goes by the end of the name, ignoring letter case, and a code
// file of either layout is also known by its first bytes, as the desktop's file types know it.

#include <string>
#include <string_view>

namespace kx {

enum class OpenedFileKind {
    Firmware,  // the last three characters are "kxu": check and flash it
    SaveFile,  // ends with ".qbs": import it into the save store
    CodeFile,  // ends with ".qbc" or ".kxc", or begins as a code file: merge it into the PC
               // code database
    Ignored,   // anything else
};

OpenedFileKind ClassifyOpenedFile(std::string_view path);

// The code-file half of the main window's file handling: the file is read into a library of its
// own and every cheat merged into PcCodeDatabase, which is then written. A file the reader
// refuses (it says why) leaves the database and its file untouched; returns whether it was read.
bool MergeCodeFileIntoPcDatabase(const std::string& path);

}  // namespace kx

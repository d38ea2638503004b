#include "codes/PcCodeDatabase.h"

#include "codes/CodeFile.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "platform/UnreadableFile.h"
#include "res/Constants.h"

namespace kx {

CodeLibrary PcCodeDatabase;

std::string PcCodeDatabasePath() {
    return ProgramDirectory + kPcDatabaseFileName;
}

bool LoadPcCodeDatabase() {
    std::string path = PcCodeDatabasePath();
    if (LoadCodeFile(PcCodeDatabase, path)) {
        return true;
    }
    // The library starts empty; its first save must not take the refused file's cheats along.
    if (PathTaken(path)) {
        NoteUnreadableFile(path);
    }
    return false;
}

bool SavePcCodeDatabase() {
    return SaveCodeFile(PcCodeDatabase, PcCodeDatabasePath());
}

}  // namespace kx

#include "codes/PcCodeDatabase.h"

#include "codes/CodeFile.h"
#include "platform/Settings.h"
#include "res/Constants.h"

namespace kx {

CodeLibrary PcCodeDatabase;

std::string PcCodeDatabasePath() {
    return ProgramDirectory + kPcDatabaseFileName;
}

bool LoadPcCodeDatabase() {
    return LoadCodeFile(PcCodeDatabase, PcCodeDatabasePath());
}

bool SavePcCodeDatabase() {
    return SaveCodeFile(PcCodeDatabase, PcCodeDatabasePath());
}

}  // namespace kx

#pragma once
// The PC code database: the user's permanent store of cheat codes, one CodeLibrary kept in
// ProgramDirectory + "PCDatabase.qbc" (current layout). It is written only by SavePcCodeDatabase,
// after the commands that change it on purpose.

#include <string>

#include "codes/CodeLibrary.h"

namespace kx {

// The process-wide database, owned for the program's life.
extern CodeLibrary PcCodeDatabase;

// ProgramDirectory + "PCDatabase.qbc".
std::string PcCodeDatabasePath();

// Start-up load, unconditional: a missing file shows 261 and leaves the database empty.
bool LoadPcCodeDatabase();

// Writes PcCodeDatabase to its file; a failure shows 263 and changes nothing else.
bool SavePcCodeDatabase();

}  // namespace kx

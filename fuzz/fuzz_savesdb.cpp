// Fuzz target for the saves database file reader: any bytes are read or refused without a crash
// or an over-read, and a file that reads whole survives a rewrite unchanged.

#include "fuzz/DatabaseFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::DbSavesGame;
    return kx::FuzzDatabaseFile<DbSavesGame>(
        data, size,
        [](auto& reader, DbSavesGame& game, bool keep) { return reader.ReadSavesGame(game, keep); },
        [](const std::vector<DbSavesGame>& games) { return kx::WriteSavesDatabase(games, 1); },
        [](const DbSavesGame& game) { return game.saves.size(); });
}

// Fuzz target for the codes database file reader: any bytes are read or refused without a crash
// or an over-read, and a file that reads whole survives a rewrite unchanged.

#include "fuzz/DatabaseFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::DbCodesGame;
    return kx::FuzzDatabaseFile<DbCodesGame>(
        data, size,
        [](auto& reader, DbCodesGame& game, bool keep) { return reader.ReadCodesGame(game, keep); },
        [](const std::vector<DbCodesGame>& games) { return kx::WriteCodesDatabase(games, 1); },
        [](const DbCodesGame& game) { return game.cheats.size(); });
}

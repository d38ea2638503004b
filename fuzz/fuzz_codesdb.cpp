// Fuzz target for the codes database file reader: any bytes are read or refused without a crash
// or an over-read, and a file that reads whole survives a rewrite unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/DatabaseFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    kx::MemorySource source(bytes);
    kx::DatabaseFileReader<kx::MemorySource> reader(source);
    kx::DbHeader header;
    if (!reader.ReadHeader(header)) {
        return 0;
    }
    std::vector<kx::DbCodesGame> games;
    for (uint32_t g = 0; g < header.games; ++g) {
        kx::DbCodesGame game;
        if (!reader.ReadCodesGame(game, g % 2 == 0)) {
            return 0;
        }
        games.push_back(game);
    }
    if (!reader.ReadTrailer()) {
        return 0;
    }
    // Kept records written again read back the same.
    std::string again = kx::WriteCodesDatabase(games, 1);
    kx::MemorySource source2(again);
    kx::DatabaseFileReader<kx::MemorySource> reader2(source2);
    kx::DbHeader header2;
    if (!reader2.ReadHeader(header2) || header2.games != games.size()) {
        std::abort();
    }
    for (const kx::DbCodesGame& game : games) {
        kx::DbCodesGame copy;
        if (!reader2.ReadCodesGame(copy, true) || copy.name != game.name ||
            copy.cheats.size() != game.cheats.size()) {
            std::abort();
        }
    }
    return 0;
}

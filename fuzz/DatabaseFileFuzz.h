#pragma once
// What the codes and the saves database fuzz targets share: any bytes are read or refused
// without a crash or an over-read, and a file that reads whole survives a rewrite unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/DatabaseFile.h"

namespace kx {

// read(reader, game, keep) reads one game; write(games) writes a whole file; items(game) counts
// a game's cheats or saves.
template <typename Game, typename Read, typename Write, typename Items>
int FuzzDatabaseFile(const uint8_t* data, size_t size, Read read, Write write, Items items) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    MemorySource source(bytes);
    DatabaseFileReader<MemorySource> reader(source);
    DbHeader header;
    if (!reader.ReadHeader(header)) {
        return 0;
    }
    std::vector<Game> games;
    for (uint32_t g = 0; g < header.games; ++g) {
        Game game;
        if (!read(reader, game, g % 2 == 0)) {
            return 0;
        }
        games.push_back(game);
    }
    if (!reader.ReadTrailer()) {
        return 0;
    }
    // Kept records written again read back the same.
    std::string again = write(games);
    MemorySource source2(again);
    DatabaseFileReader<MemorySource> reader2(source2);
    DbHeader header2;
    if (!reader2.ReadHeader(header2) || header2.games != games.size()) {
        std::abort();
    }
    for (const Game& game : games) {
        Game copy;
        if (!read(reader2, copy, true) || copy.name != game.name || items(copy) != items(game)) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace kx

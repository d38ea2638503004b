// Fuzz target for the codes database file reader: any bytes are read or refused without a crash
// or an over-read, a file that reads whole survives a rewrite unchanged, and the flat read the
// search keeps games with agrees with the plain one, entry by entry.

#include <cstdlib>

#include "codes/CodeLibrary.h"
#include "fuzz/DatabaseFileFuzz.h"

namespace {

void CheckFlatRead(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    kx::MemorySource plainSource(bytes);
    kx::MemorySource flatSource(bytes);
    kx::DatabaseFileReader<kx::MemorySource> plain(plainSource);
    kx::DatabaseFileReader<kx::MemorySource> flat(flatSource);
    kx::DbHeader header;
    if (!plain.ReadHeader(header) || !flat.ReadHeader(header)) {
        return;
    }
    kx::DbCodesGame game;
    kx::DbCodesEntries kept;
    std::string name;
    std::string codes;
    for (uint32_t g = 0; g < header.games; ++g) {
        bool plainRead = plain.ReadCodesGame(game, true);
        bool flatRead = flat.ReadString(name) && flat.ReadCodesEntries(kept);
        if (plainRead != flatRead) {
            std::abort();
        }
        if (!plainRead) {
            return;
        }
        if (name != game.name || kept.entries.size() != game.cheats.size()) {
            std::abort();
        }
        for (size_t i = 0; i < kept.entries.size(); ++i) {
            const kx::DbCodesEntries::Entry& entry = kept.entries[i];
            const kx::DbCheat& cheat = game.cheats[i];
            kx::EncodeCodes(cheat.codes, codes);
            if (kept.Text(entry.nameAt, entry.nameLength) != cheat.name ||
                kept.Text(entry.notesAt, entry.notesLength) != cheat.notes ||
                entry.flags != cheat.flags || entry.codeCount != cheat.codes.size() ||
                kept.Text(entry.codesAt, entry.codesLength) != codes) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::DbCodesGame;
    CheckFlatRead(data, size);
    return kx::FuzzDatabaseFile<DbCodesGame>(
        data, size,
        [](auto& reader, DbCodesGame& game, bool keep) { return reader.ReadCodesGame(game, keep); },
        [](const std::vector<DbCodesGame>& games) { return kx::WriteCodesDatabase(games, 1); },
        [](const DbCodesGame& game) { return game.cheats.size(); });
}

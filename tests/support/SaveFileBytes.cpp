/*
 * Builds a save record with the current magic, the given version and a checksum over its data
 * block, then serializes it to the file's bytes.
 */
#include "tests/support/SaveFileBytes.h"

#include "saves/SaveFile.h"

namespace kx::test {

std::string SaveFileBytes(const std::string& game, const std::string& save,
                          const std::string& notes, size_t dataSize, uint32_t version) {
    SaveRecord record;
    record.magic = kSaveMagic;
    record.version = version;
    record.gameName = game;
    record.saveName = save;
    record.notes = notes;
    // The fill byte depends on the name lengths, truncated to 8 bits: game "AB" and save "S1" give
    // 2*7+2 = 16.
    record.data.assign(dataSize, static_cast<uint8_t>(game.size() * 7 + save.size()));
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    return SerializeSaveFile(record);
}

}  // namespace kx::test

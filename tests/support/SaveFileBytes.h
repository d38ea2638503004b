#pragma once
// Save files for the tests of the saves view: the exact bytes of a small, valid file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::test {

// A save file of the given names whose data block is dataSize bytes of one value.
std::string SaveFileBytes(const std::string& game, const std::string& save,
                          const std::string& notes = "", size_t dataSize = 24,
                          uint32_t version = 0x000F0000);

}  // namespace kx::test

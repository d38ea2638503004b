#pragma once
// The firmware upgrade file (".kxu"): "KXAU", the 128 KiB flash image enciphered with TEA, and
// the CRC-32 of the deciphered image. The key is built from the CRC field and three masks fixed
// by the cartridge maker, so a file deciphers correctly only with the masks it was made for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr size_t kFirmwareImageSize = 131072;
inline constexpr size_t kFirmwareFileSize = 4 + kFirmwareImageSize + 4;  // 131080
inline constexpr char kFirmwareMagic[4] = {'K', 'X', 'A', 'U'};
// Words 1 to 3 of the key are the CRC field exclusive-or these.
inline constexpr std::array<uint32_t, 3> kFirmwareKeyMasks = {0x6B78A5C3u, 0x1D50F00Du,
                                                              0x3C96E127u};

using FirmwareKey = std::array<uint32_t, 4>;
using FirmwareImage = std::vector<uint8_t>;  // kFirmwareImageSize bytes once checked

// The reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320, start 0xFFFFFFFF, complemented).
uint32_t FirmwareCrc32(const uint8_t* data, size_t length);

FirmwareKey MakeFirmwareKey(uint32_t crcField);

// TEA with 32 rounds over whole 8-byte blocks (two little-endian words, first word first);
// a trailing partial block is left as it is.
void TeaEncipher(uint8_t* data, size_t length, const FirmwareKey& key);
void TeaDecipher(uint8_t* data, size_t length, const FirmwareKey& key);

enum class FirmwareFileStatus {
    kOk,
    kCannotOpen,   // "Can't open file '%s'"
    kWrongLength,  // not exactly 131080 bytes: ignored without a message
    kNotFirmware,  // 379 "File is not a Kobaltrix for GBA upgrade file"
    kCorrupted,    // 378 "Firmware file is corrupted"
};

// Checks the bytes of a whole file and deciphers its image. The image is filled only on kOk.
FirmwareFileStatus ParseFirmwareFile(std::string_view bytes, FirmwareImage& image);
// Reads and checks a file without showing anything; a file longer than a firmware file is
// refused by its size before it is read.
FirmwareFileStatus ReadFirmwareFile(const std::string& path, FirmwareImage& image);
// The cartridge maker's side: the file for a 131072-byte image (empty for any other size).
std::string PackFirmwareFile(const FirmwareImage& image);

}  // namespace kx

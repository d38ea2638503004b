/*
 * Reads and writes firmware files made of a 4-byte magic, the image enciphered with TEA in 8-byte
 * blocks, and the CRC-32 of the plain image stored low byte first. That CRC field is both the
 * checksum and the source of the 128-bit key. ParseFirmwareFile deciphers with a key built from
 * the stored field and accepts the image only if the deciphered bytes hash back to that field.
 * PackFirmwareFile does the reverse: it hashes the plain image first, then enciphers it with the
 * key built from that hash.
 */
#include "link/FirmwareFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"

namespace kx {
namespace {

constexpr uint32_t kTeaDelta = 0x9E3779B9u;
constexpr int kTeaRounds = 32;

// Little-endian: bytes 01 02 03 04 give 0x04030201. StoreWord writes the same order back.
uint32_t LoadWord(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void StoreWord(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

uint32_t FirmwareCrc32(const uint8_t* data, size_t length) {
    // zlib's crc32 is this very CRC; it takes its length in pieces of at most 4 GiB.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (length > 0) {
        // Each piece is cut to fit uInt. For example, a length of 0x100000004 is processed as
        // 0xFFFFFFFF bytes and then 5 bytes.
        auto piece = static_cast<uInt>(std::min<size_t>(length, 0xFFFFFFFFu));
        crc = ::crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

FirmwareKey MakeFirmwareKey(uint32_t crcField) {
    // Key word 0 is the CRC field itself; the other three are that field XORed with each mask in
    // turn.
    return {crcField, crcField ^ kFirmwareKeyMasks[0], crcField ^ kFirmwareKeyMasks[1],
            crcField ^ kFirmwareKeyMasks[2]};
}

void TeaEncipher(uint8_t* data, size_t length, const FirmwareKey& key) {
    // Only whole 8-byte blocks are enciphered; a tail of 1 to 7 bytes is left as it is.
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t v0 = LoadWord(data + at);
        uint32_t v1 = LoadWord(data + at + 4);
        uint32_t sum = 0;
        // sum grows by the delta before each of the 32 rounds, and v1 is mixed into v0 before v0
        // is mixed into v1.
        for (int round = 0; round < kTeaRounds; ++round) {
            sum += kTeaDelta;
            v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
        }
        StoreWord(data + at, v0);
        StoreWord(data + at + 4, v1);
    }
}

void TeaDecipher(uint8_t* data, size_t length, const FirmwareKey& key) {
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t v0 = LoadWord(data + at);
        uint32_t v1 = LoadWord(data + at + 4);
        // Starts from the final sum of enciphering and runs the rounds backwards in the opposite
        // order, so it undoes TeaEncipher exactly under the same key.
        uint32_t sum = kTeaDelta * kTeaRounds;  // 0xC6EF3720
        for (int round = 0; round < kTeaRounds; ++round) {
            v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
            v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            sum -= kTeaDelta;
        }
        StoreWord(data + at, v0);
        StoreWord(data + at + 4, v1);
    }
}

FirmwareFileStatus ParseFirmwareFile(std::string_view bytes, FirmwareImage& image) {
    if (bytes.size() != kFirmwareFileSize) {
        return FirmwareFileStatus::kWrongLength;
    }
    if (std::memcmp(bytes.data(), kFirmwareMagic, sizeof kFirmwareMagic) != 0) {
        return FirmwareFileStatus::kNotFirmware;
    }
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    // The image is deciphered in a copy, so a failed CRC check leaves the caller's image
    // untouched; the image is replaced only on kOk.
    FirmwareImage deciphered(raw + 4, raw + 4 + kFirmwareImageSize);
    uint32_t crcField = LoadWord(raw + 4 + kFirmwareImageSize);
    TeaDecipher(deciphered.data(), deciphered.size(), MakeFirmwareKey(crcField));
    if (FirmwareCrc32(deciphered.data(), deciphered.size()) != crcField) {
        return FirmwareFileStatus::kCorrupted;
    }
    image = std::move(deciphered);
    return FirmwareFileStatus::kOk;
}

FirmwareFileStatus ReadFirmwareFile(const std::string& path, FirmwareImage& image) {
    ReadFileStatus opened = ReadFileStatus::kOk;
    uint64_t size = 0;
    // The size reported at open is checked before any read, so a file of the wrong length is never
    // read.
    int fd = OpenRegularFileAt(AT_FDCWD, path, opened, &size);
    if (fd < 0) {
        return FirmwareFileStatus::kCannotOpen;
    }
    if (size != kFirmwareFileSize) {
        ::close(fd);
        return FirmwareFileStatus::kWrongLength;
    }
    std::string bytes(kFirmwareFileSize, '\0');
    size_t got = 0;
    // An interrupted read is retried. End of file or an error stops the loop, and the short count
    // then reports kCannotOpen.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) {
        return FirmwareFileStatus::kCannotOpen;  // shrank or failed while being read
    }
    return ParseFirmwareFile(bytes, image);
}

std::string PackFirmwareFile(const FirmwareImage& image) {
    // An image of the wrong size gives an empty string, which can never be mistaken for a real
    // file of kFirmwareFileSize bytes.
    if (image.size() != kFirmwareImageSize) {
        return {};
    }
    uint32_t crc = FirmwareCrc32(image.data(), image.size());
    std::string file(kFirmwareFileSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(file.data());
    std::memcpy(out, kFirmwareMagic, sizeof kFirmwareMagic);
    std::memcpy(out + 4, image.data(), image.size());
    // The CRC was taken over the plain image before this in-place encipher, matching the check in
    // ParseFirmwareFile.
    TeaEncipher(out + 4, kFirmwareImageSize, MakeFirmwareKey(crc));
    StoreWord(out + 4 + kFirmwareImageSize, crc);
    return file;
}

}  // namespace kx

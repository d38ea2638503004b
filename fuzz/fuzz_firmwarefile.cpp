// Fuzz target for the firmware file reader: any bytes must be refused or deciphered without a
// crash; an accepted file hands out exactly one image whose CRC is the file's CRC field and
// which packs back into the same file; a refused one hands out nothing.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/FirmwareFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kx::FirmwareImage image;
    kx::FirmwareFileStatus status = kx::ParseFirmwareFile(bytes, image);
    if (status != kx::FirmwareFileStatus::kOk) {
        if (!image.empty()) {
            std::abort();
        }
        if (size != kx::kFirmwareFileSize && status != kx::FirmwareFileStatus::kWrongLength) {
            std::abort();
        }
        return 0;
    }
    if (image.size() != kx::kFirmwareImageSize) {
        std::abort();
    }
    uint32_t field =
        static_cast<uint32_t>(data[size - 4]) | static_cast<uint32_t>(data[size - 3]) << 8 |
        static_cast<uint32_t>(data[size - 2]) << 16 | static_cast<uint32_t>(data[size - 1]) << 24;
    if (kx::FirmwareCrc32(image.data(), image.size()) != field ||
        kx::PackFirmwareFile(image) != bytes) {
        std::abort();
    }
    return 0;
}

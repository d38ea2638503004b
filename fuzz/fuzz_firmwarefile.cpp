// Fuzz target for the firmware file reader: any bytes must be refused or deciphered without a
// crash; an accepted file hands out exactly one image whose CRC is the file's CRC field and
// which packs back into the same file; a refused one hands out nothing.
//
// A firmware file has one length, 131080 bytes, and a fuzzer that mutates inputs of that size
// runs a few hundred of them a second. So an input is read in one of two ways, chosen by its
// first byte: even, the bytes after it are the file itself (any length: the length checks and
// the short files); odd, they are a patch laid over a valid packed file at the offset the next
// three bytes give, so that small inputs reach the magic, the cipher and the CRC of a whole file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/FirmwareFile.h"

namespace {

// A valid file to patch: an image of varied bytes, packed as the maker's tool packs it.
const std::string& PackedTemplate() {
    static const std::string packed = [] {
        kx::FirmwareImage image(kx::kFirmwareImageSize);
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<uint8_t>((i * 29 + 7) ^ (i >> 9));
        }
        return kx::PackFirmwareFile(image);
    }();
    return packed;
}

void CheckFile(std::string_view bytes) {
    kx::FirmwareImage image;
    kx::FirmwareFileStatus status = kx::ParseFirmwareFile(bytes, image);
    if (status != kx::FirmwareFileStatus::kOk) {
        if (!image.empty()) {
            std::abort();
        }
        if (bytes.size() != kx::kFirmwareFileSize &&
            status != kx::FirmwareFileStatus::kWrongLength) {
            std::abort();
        }
        return;
    }
    if (image.size() != kx::kFirmwareImageSize) {
        std::abort();
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    uint32_t field =
        static_cast<uint32_t>(data[size - 4]) | static_cast<uint32_t>(data[size - 3]) << 8 |
        static_cast<uint32_t>(data[size - 2]) << 16 | static_cast<uint32_t>(data[size - 1]) << 24;
    if (kx::FirmwareCrc32(image.data(), image.size()) != field ||
        kx::PackFirmwareFile(image) != bytes) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || (data[0] & 1) == 0) {
        CheckFile(std::string_view(reinterpret_cast<const char*>(data), size).substr(size ? 1 : 0));
        return 0;
    }
    if (size < 4) {
        return 0;
    }
    std::string file = PackedTemplate();
    size_t offset = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                     static_cast<size_t>(data[3]) << 16) %
                    file.size();
    size_t length = std::min(size - 4, file.size() - offset);
    std::memcpy(file.data() + offset, data + 4, length);
    CheckFile(file);
    return 0;
}

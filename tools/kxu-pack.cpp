// kxu-pack: the cartridge maker's side of a firmware upgrade file. Takes a 128 KiB flash image
// and writes the ".kxu" the program accepts: "KXAU", the image enciphered with the key of its
// CRC, and the CRC.
//
//   kxu-pack [--version HEX] IMAGE OUT.kxu
//
// --version marks the image's last 8 bytes as "KXFV" and the version word (little-endian), the
// place where the virtual cartridge looks for the version a flashed image reports.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "link/FirmwareFile.h"
#include "platform/AtomicFile.h"

namespace {

const char kHelp[] =
    "usage: kxu-pack [--version HEX] IMAGE OUT.kxu\n"
    "Packs a 128 KiB flash image into the firmware upgrade file the program accepts.\n"
    "  --version HEX  mark the image's last 8 bytes with this firmware version\n"
    "  --help         show this help and exit\n";

int Usage() {
    std::fprintf(stderr, "usage: kxu-pack [--version HEX] IMAGE OUT.kxu\n");
    return 2;
}

std::optional<uint32_t> ParseHex(const char* text) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 16);
    if (!*text || *end || value > 0xFFFFFFFFul) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<uint32_t> version;
    int at = 1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (at < argc && std::strcmp(argv[at], "--version") == 0) {
        if (at + 1 >= argc || !(version = ParseHex(argv[at + 1]))) {
            return Usage();
        }
        at += 2;
    }
    if (argc - at != 2) {
        return Usage();
    }
    std::string bytes;
    if (!kx::ReadWholeFile(argv[at], bytes)) {
        std::fprintf(stderr, "kxu-pack: cannot read '%s'\n", argv[at]);
        return 1;
    }
    if (bytes.size() != kx::kFirmwareImageSize) {
        std::fprintf(stderr, "kxu-pack: '%s' holds %zu bytes; a flash image is %zu\n", argv[at],
                     bytes.size(), kx::kFirmwareImageSize);
        return 1;
    }
    kx::FirmwareImage image(bytes.begin(), bytes.end());
    if (version) {
        uint8_t* mark = image.data() + kx::kFirmwareImageSize - 8;
        std::memcpy(mark, "KXFV", 4);
        for (int i = 0; i < 4; ++i) {
            mark[4 + i] = static_cast<uint8_t>(*version >> (8 * i));
        }
    }
    if (!kx::WriteFileAtomically(argv[at + 1], kx::PackFirmwareFile(image))) {
        std::fprintf(stderr, "kxu-pack: cannot write '%s'\n", argv[at + 1]);
        return 1;
    }
    return 0;
}

// kxu-pack: the cartridge maker's side of a firmware upgrade file. Takes a 128 KiB flash image
// and writes the ".kxu" the program accepts: "KXAU", the image enciphered with the key of its
// CRC, and the CRC.
//
//   kxu-pack [--firmware-version HEX] IMAGE OUT.kxu
//
// --firmware-version marks the image's last 8 bytes as "KXFV" and the version word (little-endian),
// the place where the virtual cartridge looks for the version a flashed image reports.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "link/FirmwareFile.h"
#include "platform/AtomicFile.h"

namespace {

// One to eight hexadecimal digits and nothing else.
std::optional<uint32_t> ParseHex(const std::string& text) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Packs a 128 KiB flash image into the firmware upgrade file (.kxu) the program "
        "accepts.",
        "kxu-pack");
    app.set_version_flag("--version", std::string("kxu-pack ") + KX_PROGRAM_VERSION_STRING);
    std::string imagePath;
    std::string outPath;
    std::string versionText;
    app.add_option("IMAGE", imagePath, "the flash image (131072 bytes)")->type_name("")->required();
    app.add_option("OUT", outPath, "the upgrade file to write")->type_name("")->required();
    app.add_option("-f,--firmware-version", versionText,
                   "mark the image's last 8 bytes with this firmware version (hexadecimal)")
        ->type_name("HEX");
    app.footer("Exit status: 0 done, 1 failed, 2 usage error.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; any other parse error is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }
    std::optional<uint32_t> version;
    if (!versionText.empty() && !(version = ParseHex(versionText))) {
        std::fprintf(stderr,
                     "kxu-pack: --firmware-version takes 1 to 8 hexadecimal digits, not '%s'\n",
                     versionText.c_str());
        return 2;
    }
    std::string bytes;
    if (!kx::ReadWholeFile(imagePath, bytes)) {
        std::fprintf(stderr, "kxu-pack: cannot read '%s': %s\n", imagePath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (bytes.size() != kx::kFirmwareImageSize) {
        std::fprintf(stderr, "kxu-pack: '%s' holds %zu bytes; a flash image is %zu\n",
                     imagePath.c_str(), bytes.size(), kx::kFirmwareImageSize);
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
    if (!kx::WriteFileAtomically(outPath, kx::PackFirmwareFile(image))) {
        std::fprintf(stderr, "kxu-pack: cannot write '%s': %s\n", outPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

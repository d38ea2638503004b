// kobaltrix-cartsim: the virtual Kobaltrix cartridge. It presents device instances on a Unix
// socket, answers the driver's control requests and carries out every cartridge command over a
// state that can be kept in a file.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/SimServer.h"

namespace {

// The help text, written to stdout for --help and to stderr after every argument error.
const char kUsage[] =
    "usage: kobaltrix-cartsim --socket PATH [options]\n"
    "  --socket PATH          where it listens\n"
    "  --state FILE           the cartridge kept between runs (created when missing)\n"
    "  --trace FILE           one line per packet: 'H> ' or 'C> ' and 16 hex digits\n"
    "  --events FILE          one line per open, close and control request\n"
    "  --foreign N            N devices that are not the cartridge, listed before it\n"
    "  --no-cartridge         no cartridge among the devices\n"
    "  --usb-id VVVV:PPPP     the cartridge's USB id (default 1d50:6b78)\n"
    "  --api-version HEX      driver API version to report (default 0141)\n"
    "  --deny-access          the cartridge cannot be opened by this user\n"
    "  --stop-after N         answer N packets, then fall silent\n"
    "  --delay MS             wait MS milliseconds before every answer\n"
    "  --refuse CODE          refuse the command with this hex code (repeatable)\n"
    "  --no-game              no game cartridge inserted\n"
    "  --no-save              the game cartridge has no save\n"
    "  --unsupported-save     the game's save cannot be backed up\n"
    "  --pretend-restore      only pretend to write a save\n"
    "  --firmware-version HEX the firmware version to report\n"
    "  --claim-games N        the code list reports N games, whatever follows\n"
    "  --claim-cheats N       every game of the code list reports N cheats\n"
    "  --claim-words N        every cheat of the code list reports N code words (at most 65535)\n"
    "  --claim-save-size N    a backup reports a save of N bytes\n"
    "  (after what it holds, a lying cartridge answers every further poll as it would\n"
    "   any packet that is not a command)\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n";

// The whole text must be a number, with at least one digit and nothing left over. strtoll still
// accepts leading spaces and a sign, so negatives reach the callers' range checks, and
// out-of-range text is clamped to the long long limits.
bool ParseNumber(const char* text, int base, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, base);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kx;
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Consumes the next argument as a number when there is one. If the flag is last, i is not
        // advanced and the flag counts as bad.
        auto value = [&](long long& number, int base) {
            return i + 1 < argc && ParseNumber(argv[++i], base, number);
        };
        long long number = 0;
        bool good = true;
        // Flags that take a path need one to follow. A trailing one matches no branch and ends in
        // the bad-argument path.
        if (flag == "--socket" && i + 1 < argc) {
            options.socketPath = argv[++i];
        } else if (flag == "--state" && i + 1 < argc) {
            options.statePath = argv[++i];
        } else if (flag == "--trace" && i + 1 < argc) {
            options.tracePath = argv[++i];
        } else if (flag == "--events" && i + 1 < argc) {
            options.eventsPath = argv[++i];
        } else if (flag == "--foreign") {
            // Each numeric flag stores its value even when the check fails. This has no effect
            // because a failed check ends the program before the options are used.
            good = value(number, 10) && number >= 0 && number <= 100000;
            options.foreignDevices = static_cast<int>(number);
        } else if (flag == "--usb-id") {
            // The id text is handed to ParseUsbId only when present; on failure the default id
            // stays.
            std::optional<UsbId> id = i + 1 < argc ? ParseUsbId(argv[++i]) : std::nullopt;
            good = id.has_value();
            options.usbId = id.value_or(options.usbId);
        } else if (flag == "--no-cartridge") {
            options.cartridgePresent = false;
        } else if (flag == "--api-version") {
            good = value(number, 16) && number >= 0 && number <= 0xFFFF;
            options.apiVersion = static_cast<uint16_t>(number);
        } else if (flag == "--deny-access") {
            options.denyAccess = true;
        } else if (flag == "--stop-after") {
            // There is no upper bound. --stop-after 0 answers nothing, and a value clamped by
            // strtoll is accepted as a very large count.
            good = value(number, 10) && number >= 0;
            options.stopAfter = number;
        } else if (flag == "--delay") {
            good = value(number, 10) && number >= 0 && number <= 600000;
            options.delayMs = static_cast<int>(number);
        } else if (flag == "--refuse") {
            good = value(number, 16) && number >= 0 && number <= 0xFF;
            // Repeated --refuse flags each add a code; a code given twice is stored once in the
            // set.
            options.faults.refused.insert(static_cast<uint8_t>(number));
        } else if (flag == "--no-game") {
            options.faults.noGame = true;
        } else if (flag == "--no-save") {
            options.faults.noSave = true;
        } else if (flag == "--unsupported-save") {
            options.faults.unsupportedSave = true;
        } else if (flag == "--pretend-restore") {
            options.faults.pretendRestore = true;
        } else if (flag == "--firmware-version") {
            good = value(number, 16) && number >= 0 && number <= 0xFFFFFFFFll;
            options.faults.firmwareVersion = static_cast<uint32_t>(number);
        } else if (flag == "--claim-games" || flag == "--claim-cheats" ||
                   flag == "--claim-save-size") {
            good = value(number, 10) && number >= 0 && number <= 0xFFFFFFFFll;
            // The conditional picks which optional receives the value, and the three flags share
            // one range check.
            uint32_t claimed = static_cast<uint32_t>(number);
            (flag == "--claim-games"    ? options.faults.claimGames
             : flag == "--claim-cheats" ? options.faults.claimCheats
                                        : options.faults.claimSaveSize) = claimed;
        } else if (flag == "--claim-words") {
            // Capped at 65535 because the word count occupies the low 16 bits of a cheat header.
            good = value(number, 10) && number >= 0 && number <= 0xFFFF;
            options.faults.claimWords = static_cast<uint16_t>(number);
        } else if (flag == "--help" || flag == "-h") {
            // --help exits at once, whatever follows; an earlier bad argument has already ended
            // the program.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (flag == "--version") {
            std::printf("kobaltrix-cartsim %s\n", KX_PROGRAM_VERSION_STRING);
            return 0;
        } else {
            good = false;
        }
        if (!good) {
            // Exit status is 2 for command-line errors, 1 when the server cannot start, and 0
            // after Run returns.
            std::fprintf(stderr, "kobaltrix-cartsim: bad argument '%s'\n%s", flag.c_str(), kUsage);
            return 2;
        }
    }
    // --socket is the only required flag. It is checked after all flags are read, so it may appear
    // anywhere.
    if (options.socketPath.empty()) {
        std::fprintf(stderr, "kobaltrix-cartsim: --socket is required\n%s", kUsage);
        return 2;
    }
    SimServer server(std::move(options));
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "kobaltrix-cartsim: %s\n", error.c_str());
        return 1;
    }
    // Run returns only once a stop signal has been handled; the server's destructor then closes
    // everything.
    server.Run();
    return 0;
}

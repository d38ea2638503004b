#pragma once
// The command line of kobaltrix-cartsim.

#include <cstdint>
#include <string>

#include "link/UsbId.h"
#include "sim/Cartridge.h"

namespace kx {

struct SimOptions {
    std::string socketPath;        // --socket PATH: where it listens
    std::string statePath;         // --state FILE: the cartridge kept between runs
    std::string tracePath;         // --trace FILE: one line per packet, as it passes
    std::string eventsPath;        // --events FILE: one line per open, close and control request
    int foreignDevices = 0;        // --foreign N: devices that are not the cartridge, listed first
    UsbId usbId = BuiltInUsbId();  // --usb-id VVVV:PPPP: the cartridge's USB id
    bool cartridgePresent = true;  // --no-cartridge
    uint16_t apiVersion = 0x0141;  // --api-version HEX
    int64_t stopAfter = -1;        // --stop-after N: answer N packets, then fall silent
    int delayMs = 0;               // --delay MS: before every answer
    bool denyAccess = false;       // --deny-access: the user may not open the cartridge
    CartFaults faults;             // --no-game --no-save --unsupported-save --pretend-restore
                                   // --firmware-version HEX --refuse CODE
                                   // --claim-games --claim-cheats --claim-words
                                   // --claim-save-size N
};

}  // namespace kx

#pragma once
// The update check behind the main window's Upgrade button, and the program check that runs
// before every online search.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "link/DeviceLink.h"
#include "online/VersionInfo.h"
#include "platform/MessageTarget.h"

namespace kx {

// What GetFirmwareVersion answers when the cartridge cannot be asked.
inline constexpr uint32_t kFirmwareVersionError = 0xFFFFFFFF;

struct UpdateCheckRequest {
    MessageTarget* window = nullptr;           // receives 0x8102, 0x8109, 0x810C, 0x810B
    std::atomic<int32_t>* reenable = nullptr;  // the main window's re-enable flag (1 at start)
    std::chrono::milliseconds initialDelay{2000};
    VersionInfo* info = nullptr;  // null: the process-wide record
    // Reads the cartridge's firmware version, 0xFFFFFFFF when it cannot be asked; the cartridge
    // on the process's link unless a caller gives another reader.
    std::function<uint32_t()> firmwareVersion = [] { return GetFirmwareVersion(); };
};

// How an update check ended, as the wParam of 0x810B: the main window tells the user the last
// two, which would otherwise end with nothing to see.
enum UpdateCheckOutcome : uint64_t {
    kUpdateCheckHandled = 0,      // an offer was made, or a message already told the user
    kUpdateCheckUpToDate = 1,     // the program and the cartridge's firmware are current
    kUpdateCheckUnreachable = 2,  // the version file could not be fetched
};

// The update check thread procedure: fetch, offer a firmware upgrade (dialog 400), then a program
// upgrade (0x8102 or dialog 317), 381 when the cartridge could not be asked and nothing else was
// due; 0x810B always last.
void UpdateCheckThread(UpdateCheckRequest request);

// The program check on the search thread. True when the search may go on; false after a failed
// fetch, a required upgrade (0x8102 posted) or an accepted one (0x8109 posted).
bool ProgramCheckBeforeSearch(VersionInfo& info, MessageTarget* window);

}  // namespace kx

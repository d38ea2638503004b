#pragma once
// Programming the cartridge's 128 KiB flash from a checked firmware file. The whole image is
// sent before the user is asked; the answer only decides whether the CRC in the final packet is
// right or complemented, and so whether the cartridge takes the new image.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "link/DeviceLink.h"
#include "link/FirmwareFile.h"
#include "platform/MessageTarget.h"
#include "platform/Outcome.h"

namespace kx {

struct FirmwareFlashParams {
    MessageTarget* notify = nullptr;    // the main window: WM_FIRMWARE_DONE (0x810A)
    MessageTarget* progress = nullptr;  // WM_PROGRESS_TEXT, WM_PROGRESS_POS
    // The deciphered image (kFirmwareImageSize bytes); only read until *copied is 1.
    const uint8_t* image = nullptr;
    std::atomic<int32_t>* copied = nullptr;  // set to 1 once the worker holds its own copy
    DeviceLink* link = nullptr;              // null: the process's link
    // Optional, for callers that need the outcome: set to true when the user confirmed and the
    // cartridge accepted the final packet, false otherwise. Read it after WM_FIRMWARE_DONE.
    bool* programmed = nullptr;
    // The firmware file the image came from, named by the words of a broken-off write.
    std::string path;
    // After a flash the cartridge took, ask it for the version it now runs (for the notice).
    bool askVersion = false;
};

// How a flash ended. A write that broke off after the first data packet left the flash half
// written: its words say so and what to do.
struct FirmwareFlashOutcome : Outcome {
    std::string path;              // the firmware file
    uint32_t dataPacketsSent = 0;  // of kFirmwareImageSize / 8, acknowledged by the cartridge
    uint32_t version = 0;          // reported by the cartridge after the flash; 0 when not asked
};

// The flash worker on the calling thread; posts WM_FIRMWARE_DONE whatever the outcome, and
// returns it.
FirmwareFlashOutcome FlashFirmwareWorker(const FirmwareFlashParams& params);
// The same on a new thread (it does not wait for the copy).
std::thread StartFlashFirmware(FirmwareFlashParams params);

// The words of a write that broke off after its first data packet: the firmware is not
// completely written, the cartridge must stay connected, and the upgrade can be run again from
// the firmware file at `path`.
std::string FlashBrokeOffText(const std::string& path);

// The final packet: the image's CRC-32 (least significant byte first), complemented when the
// user said No, then image bytes 131068-131071 again.
Packet FinalFirmwarePacket(const uint8_t* image, bool confirmed);

struct FirmwareFlashStart {
    MessageTarget* notify = nullptr;  // the main window
    // Called on the calling thread just before the worker starts, once the file has passed
    // its checks: the main window sets the progress text (string 311), creates the progress
    // dialog, disables itself, and returns the dialog's target (null for none).
    std::function<MessageTarget*()> openProgress;
    DeviceLink* link = nullptr;  // null: the process's link
    bool* programmed = nullptr;  // as in FirmwareFlashParams
    bool askVersion = false;     // as in FirmwareFlashParams
    // Optional, for the thread form below: receives the worker's outcome when it ends, or why
    // no flash started.
    FirmwareFlashOutcome* outcome = nullptr;
};

// Checks a firmware file and, when it is sound, starts the flash worker, waits until the
// worker has its own copy of the image and hands over its thread in `worker` (the caller
// detaches or joins it). A file of any other length than 131080 bytes is ignored silently; one
// that cannot be read shows "Can't open file '%s'"; a wrong magic 379; a CRC that does not
// match after deciphering 378. False when no flash was started (nothing was sent); the file of
// the wrong length then ends refused with a sentence in start.outcome, the others told.
bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          std::thread& worker);
// The same for a caller that runs its jobs on threads of its own: `launch` runs the flash job on
// one and returns at once; the job returns the flash's outcome. When no flash started,
// `notStarted` (when given) receives why.
using FlashLaunch = std::function<void(std::function<FirmwareFlashOutcome()> job)>;
bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          const FlashLaunch& launch, FirmwareFlashOutcome* notStarted = nullptr);

}  // namespace kx

#pragma once
// The one connection to the cartridge: the search, open and close, and the lock-step exchange
// of 8-byte packets. It has no lock: one device operation at a time is ensured by the caller
// (the requesting window stays disabled until the worker's completion arrives).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/Packet.h"
#include "link/UsbDriver.h"
#include "link/UsbException.h"
#include "link/UsbPipe.h"

namespace kx {

// Why the last search did not open the cartridge.
enum class LinkFailure {
    None,          // the last search succeeded (or none ran yet)
    NoCartridge,   // no instance was the cartridge
    AccessDenied,  // the cartridge is there but this user may not open it
    DeviceError,   // the cartridge was found but could not be configured or bound
};

class DeviceLink {
  public:
    DeviceLink();
    ~DeviceLink();  // closes the link when it is still open
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // True at once when open; else searches for the cartridge and opens it.
    bool EnsureOpen();
    // Unbinds and closes both pipes; safe when nothing is open.
    void CloseCartridge();
    // Write / read one packet within the time-out; CUsbException on any failure.
    void SendPacket(const Packet& packet);
    void ReceivePacket(Packet& packet);

    // The cartridge search: at most 127 instances, the first one that cannot be enumerated
    // ends it. Leaves the pipes as they are on failure (CloseCartridge releases them).
    bool OpenCartridge();

    // Where searches take their device-information set; unset, the configured backend
    // (TakeDeviceSet). A test or a fuzz target hands in a driver of its own.
    void SetDeviceSetSource(std::function<std::unique_ptr<UsbDriver>()> source) {
        deviceSetSource_ = std::move(source);
    }

    // How the last operation ended where the workers stay silent, so that a caller without a
    // window (the command-line companion) can say what failed. Forgotten at every open.
    // The command the cartridge last refused (0: none).
    uint8_t LastRefusedCommand() const { return lastRefused_.load(); }
    void NoteRefusal(CartCommand command) { lastRefused_ = static_cast<uint8_t>(command); }
    // The status of the last packet that could not be sent or received (0: none).
    UsbStatus LastExchangeFailure() const { return lastExchangeFailure_.load(); }
    void NoteExchangeFailure(UsbStatus status) { lastExchangeFailure_ = status; }

    bool IsOpen() const { return open_; }
    // True until the cartridge has been opened once in this run.
    bool NotYetConnected() const { return notYetConnected_.load(); }
    LinkFailure LastFailure() const { return lastFailure_.load(); }

    // Time-outs of a single write and read, in milliseconds; tests may shorten them.
    int writeTimeoutMs = 5000;
    int readTimeoutMs = 5000;
    // Pause between binding the pipes and resetting them, in milliseconds.
    int settleMs = 100;

    CUsbPipe outPipe;  // bound to endpoint 0x02
    CUsbPipe inPipe;   // bound to endpoint 0x81

  private:
    bool open_ = false;
    std::atomic<bool> notYetConnected_{true};
    std::atomic<LinkFailure> lastFailure_{LinkFailure::None};
    std::unique_ptr<UsbDriver> deviceSet_;  // the set of the last search
    std::function<std::unique_ptr<UsbDriver>()> deviceSetSource_;
    std::atomic<uint8_t> lastRefused_{0};
    std::atomic<UsbStatus> lastExchangeFailure_{0};
};

// The process's link, created on first use and closed at exit.
DeviceLink& TheDeviceLink();

// The cartridge's firmware version, or 0xFFFFFFFF when it cannot be asked; never shows a
// message. Opens and closes the process's link.
uint32_t GetFirmwareVersion();
uint32_t GetFirmwareVersion(DeviceLink& link);

}  // namespace kx

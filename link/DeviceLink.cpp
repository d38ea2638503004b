/*
 * Implements the cartridge link. OpenCartridge walks the driver's instances and compares each
 * device descriptor's vendor and product with the configured id. On a match it configures the
 * device, resets it and binds both pipes. EnsureOpen keeps the open state, so repeated calls
 * search only once per open. SendPacket and ReceivePacket move one packet each and record the
 * failing status before throwing CUsbException. GetFirmwareVersion shows the order every exchange
 * keeps: open, exchange, then close on every path.
 */
#include "link/DeviceLink.h"

#include <chrono>
#include <thread>

#include "link/UsbId.h"
#include "res/Constants.h"

namespace kx {

DeviceLink::DeviceLink() = default;

DeviceLink::~DeviceLink() {
    if (open_) {
        CloseCartridge();
    }
}

// open_ is set only on success, so after a failed search the next call searches again.
bool DeviceLink::EnsureOpen() {
    if (open_) {
        return true;
    }
    if (OpenCartridge()) {
        open_ = true;
    }
    return open_;
}

// open_ is cleared first, so a later EnsureOpen searches afresh. Both pipes are unbound before
// they are closed.
void DeviceLink::CloseCartridge() {
    open_ = false;
    inPipe.Unbind();
    outPipe.Unbind();
    inPipe.Close();
    outPipe.Close();
}

// The status is recorded before the throw, so a caller without a window can still read it through
// LastExchangeFailure.
void DeviceLink::SendPacket(const Packet& packet) {
    uint32_t length = static_cast<uint32_t>(packet.bytes.size());
    UsbStatus status = outPipe.Write(packet.bytes.data(), length, writeTimeoutMs);
    if (status != kUsbOk) {
        NoteExchangeFailure(status);
        throw CUsbException(status);
    }
}

// Reads exactly as many bytes as the packet holds, within readTimeoutMs.
void DeviceLink::ReceivePacket(Packet& packet) {
    uint32_t length = static_cast<uint32_t>(packet.bytes.size());
    UsbStatus status = inPipe.Read(packet.bytes.data(), length, readTimeoutMs);
    if (status != kUsbOk) {
        NoteExchangeFailure(status);
        throw CUsbException(status);
    }
}

// All three failure records are reset first, so they describe only this search. NoCartridge stays
// the answer for every return before the cartridge is found.
bool DeviceLink::OpenCartridge() {
    lastFailure_ = LinkFailure::NoCartridge;
    lastRefused_ = 0;
    lastExchangeFailure_ = kUsbOk;
    // Each search takes a fresh set; the previous one is released here.
    deviceSet_ = deviceSetSource_ ? deviceSetSource_() : TakeDeviceSet();
    if (!deviceSet_) {
        return false;
    }
    UsbDriver* set = deviceSet_.get();

    // Read afresh for every search, so a changed setting applies without a restart.
    const UsbId wanted = ConfiguredCartridgeUsbId().id;
    int found = -1;
    // An instance that cannot be opened ends the search. One whose descriptor cannot be read is
    // only skipped.
    for (int instance = 0; instance < 127; ++instance) {
        if (inPipe.Open(instance, set, kUsbioInterfaceGuid) != kUsbOk) {
            return false;
        }
        uint8_t descriptor[kDeviceDescriptorSize] = {};
        UsbStatus status = inPipe.GetDeviceDescriptor(descriptor);
        inPipe.Close();
        if (status != kUsbOk) {
            continue;
        }
        // Bytes 8 to 11 of a USB device descriptor hold idVendor and idProduct, low byte first.
        // For example, bytes 0x34 0x12 give 0x1234.
        uint16_t vendor = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
        uint16_t product = static_cast<uint16_t>(descriptor[10] | descriptor[11] << 8);
        if (UsbId{vendor, product} == wanted) {
            found = instance;
            break;
        }
    }
    if (found < 0) {
        return false;
    }

    // From here the cartridge has been found, so each failure is either AccessDenied or
    // DeviceError rather than NoCartridge.
    auto fail = [this](UsbStatus status) {
        lastFailure_ =
            status == kUsbAccessDenied ? LinkFailure::AccessDenied : LinkFailure::DeviceError;
        return false;
    };
    UsbStatus status = inPipe.Open(found, set, kUsbioInterfaceGuid);
    if (status != kUsbOk) {
        return fail(status);
    }
    uint8_t record[kSetConfigurationSize];
    MakeSetConfigurationRecord(record);
    // The configuration is sent once before the device reset and once again after it.
    if ((status = inPipe.SetConfiguration(record)) != kUsbOk) {
        return fail(status);
    }
    inPipe.ResetDevice();
    if ((status = inPipe.SetConfiguration(record)) != kUsbOk) {
        return fail(status);
    }
    if ((status = outPipe.Bind(found, kCartridgeOutEndpoint, set, kUsbioInterfaceGuid)) != kUsbOk) {
        return fail(status);
    }
    if ((status = inPipe.Bind(found, kCartridgeInEndpoint, set, kUsbioInterfaceGuid)) != kUsbOk) {
        return fail(status);
    }
    // Waits settleMs after binding, then resets both pipes before the first packet.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    inPipe.ResetPipe();
    outPipe.ResetPipe();
    // Cleared only here, so NotYetConnected stays true until one open has fully succeeded.
    notYetConnected_ = false;
    lastFailure_ = LinkFailure::None;
    return true;
}

DeviceLink& TheDeviceLink() {
    static DeviceLink link;
    return link;
}

// The result of EnsureOpen is not tested: a failed open surfaces as a CUsbException on the first
// send, which yields 0xFFFFFFFF. A reply whose first byte is 0 accepts the command, and a poll
// then fetches the version word. Any other first byte leaves 0xFFFFFFFF. The link is closed on
// every path.
uint32_t GetFirmwareVersion(DeviceLink& link) {
    uint32_t result = 0xFFFFFFFF;
    link.EnsureOpen();
    try {
        link.SendPacket(CommandPacket(CartCommand::GetFirmwareVersion));
        Packet reply;
        link.ReceivePacket(reply);
        if (reply.bytes[0] == 0) {
            link.SendPacket(PollPacket());
            link.ReceivePacket(reply);
            result = reply.Word0();
        }
    } catch (const CUsbException&) {
        result = 0xFFFFFFFF;
    }
    link.CloseCartridge();
    return result;
}

uint32_t GetFirmwareVersion() {
    return GetFirmwareVersion(TheDeviceLink());
}

}  // namespace kx

#pragma once
// The small steps every transfer is built from: one send with its one reply, a command and
// its status, a poll.

#include "link/DeviceLink.h"
#include "link/Packet.h"

namespace kx {

// Sends the packet and returns the cartridge's reply; CUsbException on failure.
Packet ExchangePacket(DeviceLink& link, const Packet& packet);
// Asks for the cartridge's next 8 bytes.
inline Packet PollCartridge(DeviceLink& link) {
    return ExchangePacket(link, PollPacket());
}
// Sends the command packet; true when the status reply's byte 0 is 0 (accepted).
bool StartCartCommand(DeviceLink& link, CartCommand command);

}  // namespace kx

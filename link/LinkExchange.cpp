/*
 * Each exchange sends one packet and reads one reply. A command counts as accepted only when byte
 * 0 of the reply is 0; otherwise the link notes the refusal.
 */
#include "link/LinkExchange.h"

namespace kx {

Packet ExchangePacket(DeviceLink& link, const Packet& packet) {
    link.SendPacket(packet);
    Packet reply;
    link.ReceivePacket(reply);
    return reply;
}

bool StartCartCommand(DeviceLink& link, CartCommand command) {
    if (ExchangePacket(link, CommandPacket(command)).bytes[0] == 0) {
        return true;
    }
    link.NoteRefusal(command);
    return false;
}

}  // namespace kx

/*
 * Gives Packet a little-endian word view and a hex trace form, and builds and recognises the two
 * kinds of packet the host sends: command packets that start with 'C', 'B', 'W', and all-zero
 * polls.
 */
#include "link/Packet.h"

namespace kx {

uint32_t Packet::Word(int offset) const {
    // The byte at offset is the lowest, so bytes 01 02 03 04 read as 0x04030201; offset must leave
    // four bytes within the eight.
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void Packet::SetWord(int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

Packet Packet::FromWords(uint32_t word0, uint32_t word1) {
    Packet packet;
    packet.SetWord0(word0);
    packet.SetWord1(word1);
    return packet;
}

std::string Packet::Hex() const {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 0; i < 8; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return text;
}

Packet CommandPacket(uint8_t code) {
    Packet packet;
    packet.bytes[0] = 'C';
    packet.bytes[1] = 'B';
    packet.bytes[2] = 'W';
    packet.bytes[3] = code;
    return packet;
}

Packet CommandPacket(CartCommand code) {
    return CommandPacket(static_cast<uint8_t>(code));
}

Packet PollPacket() {
    return Packet();
}

bool IsCommandPacket(const Packet& packet, uint8_t* code) {
    // Word 1 must also be zero, so a data packet that happens to begin with the three letters is
    // not taken as a command.
    bool command = packet.bytes[0] == 'C' && packet.bytes[1] == 'B' && packet.bytes[2] == 'W' &&
                   packet.Word1() == 0;
    if (command && code) {
        *code = packet.bytes[3];
    }
    return command;
}

}  // namespace kx

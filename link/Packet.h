#pragma once
// The 8-byte unit of exchange with the cartridge and the commands it understands.

#include <array>
#include <cstdint>
#include <string>

namespace kx {

struct Packet {
    std::array<uint8_t, 8> bytes{};

    // Word 0 is bytes 0-3 and word 1 bytes 4-7, little-endian.
    uint32_t Word0() const { return Word(0); }
    uint32_t Word1() const { return Word(4); }
    void SetWord0(uint32_t value) { SetWord(0, value); }
    void SetWord1(uint32_t value) { SetWord(4, value); }
    uint32_t Word(int offset) const;
    void SetWord(int offset, uint32_t value);

    static Packet FromWords(uint32_t word0, uint32_t word1);
    // The 16 lower-case hex digits of the bytes in order (the trace form).
    std::string Hex() const;

    bool operator==(const Packet&) const = default;
};

// Command codes of the cartridge.
enum class CartCommand : uint8_t {
    ReadCodeList = 0x12,
    WriteCodeList = 0x13,
    WriteFirmware = 0x14,
    GetGameHeader = 0x15,
    ReadSave = 0x17,
    WriteSave = 0x18,
    GetCodeSpaceUsage = 0x1B,
    GetFirmwareVersion = 0x1C,
};

// 'C', 'B', 'W', the code, then four zero bytes.
Packet CommandPacket(CartCommand code);
Packet CommandPacket(uint8_t code);
// Eight zero bytes: asks for the cartridge's next 8 bytes, or passes the host's turn.
Packet PollPacket();

// True when the packet is a command packet; code receives its command byte.
bool IsCommandPacket(const Packet& packet, uint8_t* code = nullptr);

}  // namespace kx

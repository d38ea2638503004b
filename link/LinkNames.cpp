/*
 * Spreads a 20-character name over three packets: part 0 carries characters 0-3 in bytes 4-7, part
 * 1 carries characters 4-11 in bytes 0-7, and part 2 carries characters 12-19 in bytes 0-7.
 */
#include "link/LinkNames.h"

namespace kx {
namespace {

struct NamePart {
    size_t from;   // first name character
    size_t at;     // first packet byte
    size_t count;  // characters in this packet
};

NamePart PartOf(int part) {
    if (part == 0) {
        return {0, 4, 4};
    }
    // Any part other than 0 or 1 is treated as part 2.
    return {part == 1 ? 4u : 12u, 0, 8};
}

}  // namespace

void PutWireName(const std::string& name, int part, Packet& packet) {
    NamePart where = PartOf(part);
    for (size_t i = 0; i < where.count; ++i) {
        size_t index = where.from + i;
        // A short name is padded with spaces: "ABC" in part 0 fills bytes 4-7 with 'A', 'B', 'C',
        // ' '.
        packet.bytes[where.at + i] = index < name.size() ? static_cast<uint8_t>(name[index]) : ' ';
    }
}

void TakeWireName(const Packet& packet, int part, std::string& name) {
    NamePart where = PartOf(part);
    // Appends the raw bytes, NULs included; CutAtNul trims the joined name afterwards.
    name.append(reinterpret_cast<const char*>(packet.bytes.data()) + where.at, where.count);
}

std::string CutAtNul(std::string name) {
    size_t nul = name.find('\0');
    if (nul != std::string::npos) {
        name.resize(nul);
    }
    return name;
}

}  // namespace kx

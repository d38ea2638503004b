#pragma once
// The 20-byte names of the code list on the wire, split over three packets: characters 0-3 in
// bytes 4-7 of the first, 4-11 and 12-19 filling the second and third.

#include <string>

#include "link/Packet.h"

namespace kx {

inline constexpr size_t kWireNameLength = 20;

// Puts part 0, 1 or 2 of the name into the packet, padded with spaces and cut at 20.
void PutWireName(const std::string& name, int part, Packet& packet);
// Appends the bytes of part 0, 1 or 2 of a received name.
void TakeWireName(const Packet& packet, int part, std::string& name);
// A received 20-byte name cut at its first NUL.
std::string CutAtNul(std::string name);

}  // namespace kx

#pragma once
// The messages between the virtual-cartridge backend and kobaltrix-cartsim over a
// SOCK_SEQPACKET Unix socket. Each connection is one opened instance (or one look at the list);
// each message is a header and up to kSimMaxPayload bytes. Bulk OUT data is sent without an
// answer; bulk IN data is pushed to the connection bound to the IN endpoint as the cartridge
// produces it, the way a device holds its answer for the next IN transfer.

#include <cstdint>

namespace kx {

enum SimMessageType : uint32_t {
    kSimList = 1,       // host: how many instances; answer: value = count
    kSimOpen = 2,       // host: value = instance; answer: status
    kSimIoctl = 3,      // host: code, value = output size, payload = input; answer: status,
                        // value = bytes returned, payload = output
    kSimWrite = 4,      // host: payload = bulk OUT data on the bound pipe (no answer)
    kSimAnswer = 0x80,  // cartridge side: answer to the last kSimList / kSimOpen / kSimIoctl
    kSimData = 0x81,    // cartridge side: bulk IN data
};

struct SimHeader {
    uint32_t type = 0;
    uint32_t code = 0;
    uint32_t status = 0;
    uint32_t value = 0;
};

inline constexpr uint32_t kSimMaxPayload = 512;
inline constexpr uint32_t kSimMaxMessage = sizeof(SimHeader) + kSimMaxPayload;

// Vendor and product the virtual cartridge gives the devices that are not the cartridge.
inline constexpr uint16_t kSimForeignVendorId = 0x046d;
inline constexpr uint16_t kSimForeignProductId = 0xc52b;

}  // namespace kx

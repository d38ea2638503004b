/*
 * Packs and unpacks the 260-byte record. The command goes little-endian into bytes 0 to 3 and the
 * path follows, with every other byte left zero, so decoding reads back exactly what encoding
 * wrote.
 */
#include "app/InstanceRequest.h"

#include <cstring>

namespace kx {

std::optional<std::string> EncodeInstanceRequest(const InstanceRequest& request) {
    // A 256-byte path would leave no NUL in its field, and an inner NUL would cut the path short
    // when read.
    if (request.path.size() >= kInstanceRequestPathBytes ||
        request.path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::string bytes(kInstanceRequestSize, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((request.command >> (8 * i)) & 0xFF);
    }
    std::memcpy(bytes.data() + 4, request.path.data(), request.path.size());
    return bytes;
}

std::optional<InstanceRequest> DecodeInstanceRequest(std::string_view bytes) {
    if (bytes.size() != kInstanceRequestSize) {
        return std::nullopt;
    }
    InstanceRequest request;
    request.command = 0;
    for (int i = 0; i < 4; ++i) {
        // Byte i carries bits 8i to 8i+7. The unsigned char cast keeps bytes above 127 from
        // sign-extending.
        request.command |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    std::string_view field = bytes.substr(4, kInstanceRequestPathBytes);
    size_t end = field.find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    request.path = std::string(field.substr(0, end));
    if (request.command == kInstanceOpenFile) {
        if (request.path.empty()) {
            return std::nullopt;
        }
    } else if (request.command != kInstanceBringForward) {
        return std::nullopt;
    }
    return request;
}

}  // namespace kx

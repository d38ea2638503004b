#pragma once
// The 260-byte record a second copy of the program hands to the running one: a little-endian
// command word (1 = bring the window forward, 2 = open the file in `path`) and a NUL-terminated
// 256-byte path field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

inline constexpr size_t kInstanceRequestSize = 260;
inline constexpr size_t kInstanceRequestPathBytes = 256;

enum InstanceCommand : uint32_t {
    kInstanceBringForward = 1,
    kInstanceOpenFile = 2,
};

struct InstanceRequest {
    uint32_t command = kInstanceBringForward;
    std::string path;
};

// The record's bytes; empty when the path does not fit the field with its terminator (it is
// refused rather than cut, which could name another file).
std::optional<std::string> EncodeInstanceRequest(const InstanceRequest& request);

// The request a record carries; empty for a record of the wrong length, an unknown command, a
// path field without its terminator, or command 2 with an empty path.
std::optional<InstanceRequest> DecodeInstanceRequest(std::string_view bytes);

}  // namespace kx

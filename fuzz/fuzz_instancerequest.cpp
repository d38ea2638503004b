// Fuzz target for the single-instance record reader: any bytes are taken or refused safely, and
// what is taken encodes back to the same request.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/InstanceRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto request =
        kx::DecodeInstanceRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (request) {
        auto bytes = kx::EncodeInstanceRequest(*request);
        if (!bytes || !kx::DecodeInstanceRequest(*bytes) ||
            kx::DecodeInstanceRequest(*bytes)->path != request->path) {
            std::abort();
        }
    }
    return 0;
}

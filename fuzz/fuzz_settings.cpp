// Fuzz target for the settings reader: any file must parse or be refused without a crash, and
// what parses must survive a rewrite unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kx::RegistryFile file;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (file.Parse(text)) {
        std::string once = file.Serialize();
        kx::RegistryFile again;
        if (!again.Parse(once) || again.Serialize() != once) {
            std::abort();
        }
    }
    return 0;
}

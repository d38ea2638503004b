// Fuzz target for the version-file reader: any bytes must parse without a crash, the numbers
// must follow the base-16 rule, and reading the same text twice must give the same fields.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    kx::VersionInfo a, b;
    a.ApplyText(text);
    b.ApplyText(text);
    for (const kx::VersionKey& key : kx::VersionKeys()) {
        if (key.text != nullptr ? a.*key.text != b.*key.text : a.*key.number != b.*key.number) {
            std::abort();
        }
    }
    uint32_t number = kx::ParseVersionNumber(text);
    if (number > 0x7FFFFFFF && text.find('-') == std::string::npos) {
        std::abort();
    }
    return 0;
}

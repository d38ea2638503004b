// Fuzz target for the virtual cartridge's state file reader: any text is read or refused without
// a crash; a refused text leaves the state as it was, and what is read is written back to a
// text that reads to the same state.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/CartState.h"

namespace {

bool SameState(const kx::CartState& a, const kx::CartState& b) {
    return kx::CartStateToText(a) == kx::CartStateToText(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const kx::CartState before = kx::DefaultCartState();
    kx::CartState state = before;
    if (!kx::CartStateFromText(text, state)) {
        if (!SameState(state, before)) {
            std::abort();
        }
        return 0;
    }
    std::string once = kx::CartStateToText(state);
    kx::CartState again;
    if (!kx::CartStateFromText(once, again) || kx::CartStateToText(again) != once) {
        std::abort();
    }
    return 0;
}

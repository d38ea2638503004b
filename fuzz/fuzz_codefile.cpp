// Fuzz target for the code file reader: any bytes must load or be refused without a crash; a
// refused file must leave the library as it was, and what loads must survive a rewrite in the
// current layout unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kx::CodeLibrary library;
    kx::Cheat held;
    held.name = "Held";
    held.codes = {"00000001"};
    library.AddCheat("Held game", held);
    kx::CodeLibrary before = library;

    if (kx::ReadCodeFileBytes(bytes, library) != kx::CodeFileStatus::Ok) {
        if (!(library.Games() == before.Games()) || library.fileBytes != before.fileBytes) {
            std::abort();
        }
        return 0;
    }
    std::string once = kx::WriteCodeFileBytes(library, kx::CodeFileLayout::Current);
    kx::CodeLibrary again;
    if (kx::ReadCodeFileBytes(once, again) != kx::CodeFileStatus::Ok ||
        !(again.Games() == library.Games()) ||
        kx::WriteCodeFileBytes(again, kx::CodeFileLayout::Current) != once) {
        std::abort();
    }
    // The old layout must be writable and readable back too, whatever the content.
    std::string old = kx::WriteCodeFileBytes(library, kx::CodeFileLayout::Old);
    kx::CodeLibrary fromOld;
    if (kx::ReadCodeFileBytes(old, fromOld) != kx::CodeFileStatus::Ok) {
        std::abort();
    }
    return 0;
}

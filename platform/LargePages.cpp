/*
 * Trims a large buffer to the whole pages inside it and advises the kernel to back them with huge
 * pages.
 */
#include "platform/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kx {

void AdviseLargePages(void* buffer, size_t size) {
    constexpr size_t kWorthIt = size_t{4} << 20;
    if (size < kWorthIt) {
        return;
    }
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down. For example, with 4096-byte pages, buffer 0x1010 and
    // size 0x400000 give the range 0x2000 to 0x401000.
    uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(page - 1);
    if (end > start) {
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

}  // namespace kx

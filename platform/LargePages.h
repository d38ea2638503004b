#pragma once
// Large buffers (a database read whole, the text a library gathers) are asked to be backed by the
// kernel's large pages. On a virtual machine the first touch of every small page is a trap of its
// own, which made filling a buffer of tens of megabytes cost several times the work done in it.

#include <cstddef>

namespace kx {

// Only advice: a buffer below a few megabytes, or a kernel without large pages, is left as it was.
void AdviseLargePages(void* buffer, size_t size);

}  // namespace kx

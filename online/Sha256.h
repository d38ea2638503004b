#pragma once
// SHA-256 of a byte string, for checking a downloaded setup program against the digest the
// version file names.

#include <string>
#include <string_view>

namespace kx {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace kx

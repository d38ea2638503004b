#include "online/Sha256.h"

#include <sodium.h>

namespace kx {

std::string Sha256Hex(std::string_view bytes) {
    // libsodium (already checking the signatures) has SHA-256; sodium_init is not needed for it.
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

}  // namespace kx

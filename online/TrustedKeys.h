#pragma once
// The public keys whose signatures make a downloaded setup program or firmware file acceptable:
// the maker's key, built in, and for testing one more key named by the environment.

#include <string>
#include <vector>

#include "online/Minisign.h"

namespace kx {

// The maker's minisign public key (its secret half never leaves the maker).
inline constexpr char kMakerPublicKey[] =
    "RWR4M/3YngR0CagshjDvnSOwVDwnlteBXIzEhf1ksZu/9LHvn4dtZpFP";

// A testing aid: the path of a minisign public-key file whose signatures are trusted as well, so
// that a local world can sign its own files without the maker's secret key.
inline constexpr char kExtraTrustedKeyVariable[] = "KOBALTRIX_TRUSTED_KEY_FILE";

// The maker's key, then the extra key when the variable names a readable public-key file.
std::vector<MinisignPublicKey> TrustedPublicKeys();

}  // namespace kx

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
// that a local world can sign its own files without the maker's secret key. Honoured only in
// builds made with the CMake option KX_TRUSTED_KEY_FILE (on for development and test builds;
// the package build turns it off), and only from a file owned by the user or root that no one
// else can write.
inline constexpr char kExtraTrustedKeyVariable[] = "KOBALTRIX_TRUSTED_KEY_FILE";
extern const bool kExtraTrustedKeyAllowed;

// The maker's key, then the extra key when the variable names a usable public-key file.
std::vector<MinisignPublicKey> TrustedPublicKeys();

}  // namespace kx

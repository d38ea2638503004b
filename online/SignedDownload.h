#pragma once
// Whether a file fetched from the network was signed by the maker: its detached minisign
// signature is fetched from the file's URL followed by ".minisig" and checked against the
// trusted public keys.

#include <string>

#include "online/Minisign.h"

namespace kx {

inline constexpr char kSignatureSuffix[] = ".minisig";
// A signature file is four short lines; anything larger is not one.
inline constexpr size_t kMaxSignatureBytes = 16 * 1024;

enum class DownloadSignature {
    kValid,
    kMissing,  // the signature could not be fetched
    kInvalid,  // malformed, from an untrusted key, or not matching the file
};

// url: where the file at path was fetched from.
DownloadSignature CheckDownloadSignature(const std::string& url, const std::string& path);

}  // namespace kx

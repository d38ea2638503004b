#pragma once
// Whether a file fetched from the network was signed by the maker as the very file offered: its
// detached minisign signature is fetched from the file's URL followed by ".minisig" and checked
// against the trusted public keys, and its trusted comment must name the file and the version
// the version file offered ("file:KobaltrixROM.kxu version:0x00010200"). A signature only proves
// who signed; the comment proves what: without it any file the maker ever signed (an older
// firmware, a script) would pass as the one offered.

#include <cstdint>
#include <string>
#include <string_view>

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

// The trusted comment the maker's side signs a file with: "file:<name> version:0x<8 hex>".
std::string SignedFileComment(const std::string& fileName, uint32_t version);

// Whether a trusted comment names exactly this file and version (other words, such as the
// timestamp minisign adds, may stand beside them).
bool CommentNamesFile(std::string_view comment, const std::string& fileName, uint32_t version);

// The file name a URL ends in (after its last "/", without a query or fragment).
std::string FileNameOfUrl(const std::string& url);

// url: where the file at path was fetched from; version: the version the version file offered.
DownloadSignature CheckDownloadSignature(const std::string& url, const std::string& path,
                                         uint32_t version);

}  // namespace kx

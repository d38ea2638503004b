#pragma once
// Detached signatures in minisign's format: Ed25519 over the file's BLAKE2b-512 hash ("ED") or,
// in the older form, over the file itself ("Ed"), plus a global signature that binds the trusted
// comment to the signature. The program only verifies; signing is the maker's side (and that of
// the run command's local world and the tests, which make their keys at run time).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr size_t kMinisignKeyIdBytes = 8;
inline constexpr size_t kMinisignPublicKeyBytes = 32;
inline constexpr size_t kMinisignSecretKeyBytes = 64;

struct MinisignPublicKey {
    std::array<uint8_t, kMinisignKeyIdBytes> keyId{};
    std::array<uint8_t, kMinisignPublicKeyBytes> key{};
};

// The key's base64 line alone, or a whole public-key file (its comment line is skipped).
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text);
// The public-key file as minisign writes it.
std::string MinisignPublicKeyFile(const MinisignPublicKey& key);

enum class SignatureCheck {
    kValid,
    kMalformed,     // not a signature file of this format
    kUnknownKey,    // made with a key that is not trusted
    kBadSignature,  // the file or the trusted comment was changed, or the signature is forged
};

// Checks the bytes of a file against the text of its ".minisig" file and the trusted keys.
SignatureCheck VerifyMinisign(std::string_view data, std::string_view signatureFile,
                              const std::vector<MinisignPublicKey>& trusted);

// The signing side. The secret half lives only in memory and is wiped when dropped.
class MinisignSecretKey {
  public:
    // A new random key pair.
    static MinisignSecretKey Generate();
    ~MinisignSecretKey();
    MinisignSecretKey(const MinisignSecretKey&) = delete;
    MinisignSecretKey& operator=(const MinisignSecretKey&) = delete;
    MinisignSecretKey(MinisignSecretKey&& other) noexcept;

    const MinisignPublicKey& PublicKey() const { return public_; }

    enum class Hashing { kPrehashed, kLegacy };
    // The text of the ".minisig" file for data.
    std::string Sign(std::string_view data, const std::string& trustedComment,
                     Hashing hashing = Hashing::kPrehashed) const;

  private:
    MinisignSecretKey() = default;
    MinisignPublicKey public_;
    std::array<uint8_t, kMinisignSecretKeyBytes> secret_{};
};

}  // namespace kx

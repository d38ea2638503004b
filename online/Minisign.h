#pragma once
// Detached signatures in minisign's format: Ed25519 over the file's BLAKE2b-512 hash ("ED"),
// plus a global signature that binds the trusted comment to the signature. Only that form is
// accepted: in the older one ("Ed", over the file itself) a prehashed signature relabelled as
// legacy verifies for the 64-byte hash of the signed file. The program only verifies; signing is
// the maker's side (and that of the run command's local world and the tests, which make their
// keys at run time).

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
    kMalformed,     // not a signature file of this format, or not a prehashed one
    kUnknownKey,    // made with a key that is not trusted
    kBadSignature,  // the file or the trusted comment was changed, or the signature is forged
};

// Checks the bytes of a file against the text of its ".minisig" file and the trusted keys.
// trustedComment, when given, receives the signed comment of a valid signature.
SignatureCheck VerifyMinisign(std::string_view data, std::string_view signatureFile,
                              const std::vector<MinisignPublicKey>& trusted,
                              std::string* trustedComment = nullptr);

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

    // kLegacy only makes the older form, which VerifyMinisign refuses.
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

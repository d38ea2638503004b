/*
 * Reads and writes minisign key and signature files with libsodium. Lines splits the text, and
 * DecodeBase64 turns one line into a fixed-size blob. The blob's first two bytes name the
 * algorithm, the next eight the key id, and the rest the key or the signature. VerifyMinisign
 * picks the trusted key by id and checks the Ed25519 signature over the data's BLAKE2b-512 hash.
 * It then checks the global signature over that signature followed by the trusted comment. Every
 * entry point calls EnsureSodium first, so libsodium is ready whichever is called first.
 */
#include "online/Minisign.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace kx {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr size_t kSignatureBytes = crypto_sign_BYTES;        // 64
constexpr size_t kHashBytes = crypto_generichash_BYTES_MAX;  // 64: BLAKE2b-512
// "Ed" and "ED" name the algorithm: Ed25519 over the file, or over its BLAKE2b-512 hash.
constexpr char kAlgorithmLegacy[2] = {'E', 'd'};
constexpr char kAlgorithmPrehashed[2] = {'E', 'D'};
// A public-key blob is 42 bytes: tag, id and 32-byte key. A signature blob is 74: tag, id and
// 64-byte signature.
constexpr size_t kPublicKeyBlobBytes = 2 + kMinisignKeyIdBytes + kMinisignPublicKeyBytes;
constexpr size_t kSignatureBlobBytes = 2 + kMinisignKeyIdBytes + kSignatureBytes;

void EnsureSodium() {
    // sodium_init may be called repeatedly; it returns 1 when already initialised, and only a
    // negative answer is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}

// A trailing line feed adds no empty line, and a carriage return before each line feed is dropped:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        std::string_view line = text.substr(
            start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (feed == std::string_view::npos) {
            break;
        }
        start = feed + 1;
    }
    return lines;
}

// The whole line must decode to exactly `size` bytes.
bool DecodeBase64(std::string_view line, uint8_t* out, size_t size) {
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, size, line.data(), line.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    // sodium_base642bin stops at the first character outside the alphabet, so end must reach the
    // line's end. Together with the length check, this refuses both trailing text and a short
    // blob.
    return length == size && end == line.data() + line.size();
}

std::string EncodeBase64(const uint8_t* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating NUL, which this trims away.
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string KeyIdText(const MinisignPublicKey& key) {
    // minisign prints the id as a little-endian 64-bit number in upper-case hexadecimal.
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Walks the id from its last byte to its first: bytes 01 02 … 08 print as "0807060504030201".
    for (size_t i = kMinisignKeyIdBytes; i-- > 0;) {
        text += kHex[key.keyId[i] >> 4];
        text += kHex[key.keyId[i] & 15];
    }
    return text;
}

std::array<uint8_t, kHashBytes> Blake2b512(std::string_view data) {
    std::array<uint8_t, kHashBytes> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const uint8_t*>(data.data()),
                       data.size(), nullptr, 0);
    return hash;
}

}  // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text) {
    EnsureSodium();
    std::vector<std::string_view> lines = Lines(text);
    size_t at = 0;
    // The comment line is optional. The key is read from the line after it, or from the first
    // line, and any later lines are ignored.
    if (!lines.empty() && lines[0].substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) {
        at = 1;
    }
    if (at >= lines.size()) {
        return std::nullopt;
    }
    std::array<uint8_t, kPublicKeyBlobBytes> blob{};
    if (!DecodeBase64(lines[at], blob.data(), blob.size()) ||
        std::memcmp(blob.data(), kAlgorithmLegacy, 2) != 0) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), blob.data() + 2, kMinisignKeyIdBytes);
    std::memcpy(key.key.data(), blob.data() + 2 + kMinisignKeyIdBytes, kMinisignPublicKeyBytes);
    return key;
}

std::string MinisignPublicKeyFile(const MinisignPublicKey& key) {
    EnsureSodium();
    std::array<uint8_t, kPublicKeyBlobBytes> blob{};
    std::memcpy(blob.data(), kAlgorithmLegacy, 2);
    std::memcpy(blob.data() + 2, key.keyId.data(), kMinisignKeyIdBytes);
    std::memcpy(blob.data() + 2 + kMinisignKeyIdBytes, key.key.data(), kMinisignPublicKeyBytes);
    return "untrusted comment: minisign public key " + KeyIdText(key) + "\n" +
           EncodeBase64(blob.data(), blob.size()) + "\n";
}

SignatureCheck VerifyMinisign(std::string_view data, std::string_view signatureFile,
                              const std::vector<MinisignPublicKey>& trusted,
                              std::string* trustedComment) {
    EnsureSodium();
    std::vector<std::string_view> lines = Lines(signatureFile);
    // The first line is the untrusted comment, the second the signature blob, the third the
    // trusted comment and the fourth the global signature. Lines after the fourth are ignored.
    if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
        return SignatureCheck::kMalformed;
    }
    std::array<uint8_t, kSignatureBlobBytes> blob{};
    std::array<uint8_t, kSignatureBytes> global{};
    if (!DecodeBase64(lines[1], blob.data(), blob.size()) ||
        !DecodeBase64(lines[3], global.data(), global.size())) {
        return SignatureCheck::kMalformed;
    }
    // The older form signs the file itself, so a prehashed signature relabelled "Ed" would
    // verify for the 64 bytes of a signed file's hash: only "ED" is accepted.
    if (std::memcmp(blob.data(), kAlgorithmPrehashed, 2) != 0) {
        return SignatureCheck::kMalformed;
    }
    const uint8_t* keyId = blob.data() + 2;
    const uint8_t* signature = keyId + kMinisignKeyIdBytes;
    const MinisignPublicKey* key = nullptr;
    // The first trusted key with a matching id is used; the key bytes themselves are tested only
    // by the verifications below.
    for (const MinisignPublicKey& candidate : trusted) {
        if (std::memcmp(candidate.keyId.data(), keyId, kMinisignKeyIdBytes) == 0) {
            key = &candidate;
            break;
        }
    }
    if (key == nullptr) {
        return SignatureCheck::kUnknownKey;
    }
    // Both checks must pass: the first rejects changed data, the second a changed trusted comment.
    std::array<uint8_t, kHashBytes> hash = Blake2b512(data);
    if (crypto_sign_verify_detached(signature, hash.data(), hash.size(), key->key.data()) != 0) {
        return SignatureCheck::kBadSignature;
    }
    // The trusted comment is bound to the signature: both together carry the global signature.
    std::string_view comment = lines[2].substr(kTrustedPrefix.size());
    std::string signed_(reinterpret_cast<const char*>(signature), kSignatureBytes);
    signed_.append(comment);
    if (crypto_sign_verify_detached(global.data(), reinterpret_cast<const uint8_t*>(signed_.data()),
                                    signed_.size(), key->key.data()) != 0) {
        return SignatureCheck::kBadSignature;
    }
    // Written only for a valid signature, so a failed check leaves the caller's string untouched.
    if (trustedComment) {
        trustedComment->assign(comment);
    }
    return SignatureCheck::kValid;
}

MinisignSecretKey MinisignSecretKey::Generate() {
    EnsureSodium();
    MinisignSecretKey key;
    // The id is random and unrelated to the key bytes.
    randombytes_buf(key.public_.keyId.data(), key.public_.keyId.size());
    crypto_sign_keypair(key.public_.key.data(), key.secret_.data());
    return key;
}

MinisignSecretKey::~MinisignSecretKey() {
    sodium_memzero(secret_.data(), secret_.size());
}

MinisignSecretKey::MinisignSecretKey(MinisignSecretKey&& other) noexcept
    : public_(other.public_), secret_(other.secret_) {
    // The source is wiped after the copy, so only the new object holds the key, and the source's
    // destructor zeroes an already empty secret.
    sodium_memzero(other.secret_.data(), other.secret_.size());
}

// trustedComment must stay on one line: VerifyMinisign reads the comment from the third line
// alone, and the global signature covers exactly that text.
std::string MinisignSecretKey::Sign(std::string_view data, const std::string& trustedComment,
                                    Hashing hashing) const {
    EnsureSodium();
    std::array<uint8_t, kSignatureBlobBytes> blob{};
    const bool prehashed = hashing == Hashing::kPrehashed;
    std::memcpy(blob.data(), prehashed ? kAlgorithmPrehashed : kAlgorithmLegacy, 2);
    std::memcpy(blob.data() + 2, public_.keyId.data(), kMinisignKeyIdBytes);
    uint8_t* signature = blob.data() + 2 + kMinisignKeyIdBytes;
    if (prehashed) {
        std::array<uint8_t, kHashBytes> hash = Blake2b512(data);
        crypto_sign_detached(signature, nullptr, hash.data(), hash.size(), secret_.data());
    } else {
        // The legacy form signs the raw data, and VerifyMinisign answers such a signature with
        // kMalformed.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                             data.size(), secret_.data());
    }
    std::string signed_(reinterpret_cast<const char*>(signature), kSignatureBytes);
    signed_ += trustedComment;
    std::array<uint8_t, kSignatureBytes> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const uint8_t*>(signed_.data()),
                         signed_.size(), secret_.data());
    return "untrusted comment: signature made by kobaltrix\n" +
           EncodeBase64(blob.data(), blob.size()) + "\ntrusted comment: " + trustedComment + "\n" +
           EncodeBase64(global.data(), global.size()) + "\n";
}

}  // namespace kx

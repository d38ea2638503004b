#pragma once
// The maker's side for a test: a minisign key pair made when the test starts, its public half in
// a file that KOBALTRIX_TRUSTED_KEY_FILE names for the test's lifetime. No key is ever stored in
// the repository.

#include <cstdint>
#include <string>

#include "online/Minisign.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

class TestSigner {
  public:
    TestSigner();
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    // The text of the ".minisig" file for bytes, its trusted comment naming the file and the
    // version as the maker's side does ("file:<name> version:0x<8 hex>").
    std::string Sign(
        const std::string& bytes, const std::string& fileName, uint32_t version,
        MinisignSecretKey::Hashing hashing = MinisignSecretKey::Hashing::kPrehashed) const;
    // The same with a trusted comment of the caller's choosing.
    std::string SignWithComment(
        const std::string& bytes, const std::string& comment,
        MinisignSecretKey::Hashing hashing = MinisignSecretKey::Hashing::kPrehashed) const;
    // Serves bytes at path and their signature, naming the file at path and version, at
    // path + ".minisig".
    void PutSigned(const HttpTestServer& server, const std::string& path, const std::string& bytes,
                   uint32_t version) const;
    const MinisignPublicKey& PublicKey() const { return key_.PublicKey(); }
    const std::string& PublicKeyPath() const { return publicKeyPath_; }

  private:
    TempDir dir_;
    MinisignSecretKey key_;
    std::string publicKeyPath_;
    EnvGuard trusted_;
};

}  // namespace kx::test

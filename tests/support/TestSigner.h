#pragma once
// The maker's side for a test: a minisign key pair made when the test starts, its public half in
// a file that KOBALTRIX_TRUSTED_KEY_FILE names for the test's lifetime. No key is ever stored in
// the repository.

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

    // The text of the ".minisig" file for bytes.
    std::string Sign(const std::string& bytes, MinisignSecretKey::Hashing hashing =
                                                   MinisignSecretKey::Hashing::kPrehashed) const;
    // Serves bytes at path and their signature at path + ".minisig".
    void PutSigned(const HttpTestServer& server, const std::string& path,
                   const std::string& bytes) const;
    const MinisignPublicKey& PublicKey() const { return key_.PublicKey(); }
    const std::string& PublicKeyPath() const { return publicKeyPath_; }

  private:
    TempDir dir_;
    MinisignSecretKey key_;
    std::string publicKeyPath_;
    EnvGuard trusted_;
};

}  // namespace kx::test

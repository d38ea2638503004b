#include "tests/support/TestSigner.h"

#include "online/SignedDownload.h"
#include "online/TrustedKeys.h"

namespace kx::test {

TestSigner::TestSigner()
    : key_(MinisignSecretKey::Generate()),
      publicKeyPath_(dir_.File("test-signing.pub")),
      trusted_(kExtraTrustedKeyVariable, publicKeyPath_) {
    WriteFileOrFail(publicKeyPath_, MinisignPublicKeyFile(key_.PublicKey()));
}

std::string TestSigner::Sign(const std::string& bytes, MinisignSecretKey::Hashing hashing) const {
    return key_.Sign(bytes, "signed by the test", hashing);
}

void TestSigner::PutSigned(const HttpTestServer& server, const std::string& path,
                           const std::string& bytes) const {
    server.Put(path, bytes);
    server.Put(path + kSignatureSuffix, Sign(bytes));
}

}  // namespace kx::test

/*
 * Holds a freshly generated minisign key pair whose public half is written into a TempDir file
 * named by an environment variable, and signs bytes so tests can serve them beside their
 * signature.
 */
#include "tests/support/TestSigner.h"

#include <sys/stat.h>

#include "online/SignedDownload.h"
#include "online/TrustedKeys.h"
#include "platform/Paths.h"

namespace kx::test {

// Members are built in declaration order, so dir_ exists before publicKeyPath_ is taken from it,
// and the variable points at that path before the file is written below.
TestSigner::TestSigner()
    : key_(MinisignSecretKey::Generate()),
      publicKeyPath_(dir_.File("test-signing.pub")),
      trusted_(kExtraTrustedKeyVariable, publicKeyPath_) {
    WriteFileOrFail(publicKeyPath_, MinisignPublicKeyFile(key_.PublicKey()));
    // The program reads the key only from a file no one else can write, whatever the umask.
    ::chmod(publicKeyPath_.c_str(), 0644);
}

std::string TestSigner::Sign(const std::string& bytes, const std::string& fileName,
                             uint32_t version, MinisignSecretKey::Hashing hashing) const {
    // The trusted comment is built by SignedFileComment from the name and version, the same
    // builder the program's side uses.
    return key_.Sign(bytes, SignedFileComment(fileName, version), hashing);
}

std::string TestSigner::SignWithComment(const std::string& bytes, const std::string& comment,
                                        MinisignSecretKey::Hashing hashing) const {
    return key_.Sign(bytes, comment, hashing);
}

void TestSigner::PutSigned(const HttpTestServer& server, const std::string& path,
                           const std::string& bytes, uint32_t version) const {
    server.Put(path, bytes);
    // The signature names only the file part of path, as FileNameOf gives it, and is served at
    // path plus kSignatureSuffix.
    server.Put(path + kSignatureSuffix, Sign(bytes, FileNameOf(path), version));
}

}  // namespace kx::test

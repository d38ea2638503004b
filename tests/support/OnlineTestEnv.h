#pragma once
// The surroundings of an online test: a settings file with the program's key, a local HTTP
// server as the version server (KOBALTRIX_VERSION_SERVER), the connection forced on
// (KOBALTRIX_ONLINE=1) and short HTTP time-outs. Only 127.0.0.1 is ever contacted.

#include <memory>
#include <string>

#include "online/Internet.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

class OnlineTestEnv {
  public:
    OnlineTestEnv();
    ~OnlineTestEnv();

    HttpTestServer& Server() { return *server_; }
    const std::string& Dir() const { return dir_.Path(); }  // settings and program folder
    std::string ServerRoot() const { return dir_.File("www"); }
    std::string ProgramDir() const { return dir_.File("program/"); }
    // Puts the version file at /KobaltrixGBA.txt.
    void PutVersionFile(const std::string& text);
    uint32_t StoredNotice(const std::string& valueName) const;

  private:
    TempDir dir_;
    EnvGuard registry_;
    EnvGuard online_;
    std::unique_ptr<HttpTestServer> server_;
    std::unique_ptr<EnvGuard> versionServer_;
    HttpTimeouts savedTimeouts_;
    std::string savedProgramDir_;
};

}  // namespace kx::test

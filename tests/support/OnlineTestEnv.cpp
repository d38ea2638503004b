/*
 * Sets up and tears down the process-wide state an online test needs. That covers environment
 * variables, a local HTTP server as the version server, the program directory and shorter HTTP
 * time-outs. The directory and time-outs are saved first and restored at destruction.
 */
#include "tests/support/OnlineTestEnv.h"

#include "platform/AtomicFile.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "res/Constants.h"

namespace kx::test {

// Members start in declaration order, so dir_ exists before registry_ names a file inside it. The
// www folder is made before the server starts serving it.
OnlineTestEnv::OnlineTestEnv()
    : registry_("KOBALTRIX_REGISTRY", dir_.File("settings.reg")),
      online_("KOBALTRIX_ONLINE", std::string("1")),
      savedTimeouts_(DefaultHttpTimeouts()),
      savedProgramDir_(ProgramDirectory) {
    MakeDirectories(ServerRoot());
    server_ = std::make_unique<HttpTestServer>(ServerRoot());
    versionServer_ = std::make_unique<EnvGuard>(
        "KOBALTRIX_VERSION_SERVER",
        server_->Started() ? server_->HostPort() : std::string("127.0.0.1:9"));
    InstallSettings(dir_.File("program"));
    ProgramDirectory = ProgramDir();
    HttpTimeouts shorter;
    shorter.sendMs = shorter.receiveMs = shorter.dataSendMs = shorter.dataReceiveMs = 5000;
    SetDefaultHttpTimeouts(shorter);
}

OnlineTestEnv::~OnlineTestEnv() {
    SetDefaultHttpTimeouts(savedTimeouts_);
    ProgramDirectory = savedProgramDir_;
}

void OnlineTestEnv::PutVersionFile(const std::string& text) {
    server_->Put("/KobaltrixGBA.txt", text);
}

// Returns 0 when the settings file has no key, or the value is missing or not a DWORD, so a stored
// 0 looks the same as none.
uint32_t OnlineTestEnv::StoredNotice(const std::string& valueName) const {
    auto key = RegistryKey::Open(dir_.File("settings.reg"), kRegistryKeyPath);
    if (!key) {
        return 0;
    }
    const RegValue* value = key->Query(valueName);
    return value != nullptr && value->type == RegType::Dword ? value->dword : 0;
}

}  // namespace kx::test

#include "online/SetupLaunch.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cstdio>

#include "app/Settings.h"
#include "online/Sha256.h"
#include "online/VersionInfo.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

extern char** environ;

namespace kx {
namespace {

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool MatchesDigest(const std::string& path, const std::string& expected) {
    if (expected.empty()) {
        return true;
    }
    std::string bytes;
    return ReadWholeFile(path, bytes) && Sha256Hex(bytes) == ToLower1252(expected);
}

}  // namespace

SetupLaunchResult LaunchSetup(const std::string& programLocation, const std::string& setupFileName,
                              const std::string& expectedSha256,
                              const DownloadDialogRunner& runDownloadDialog) {
    if (!IsPlainFileName(setupFileName)) {
        ShowMessageId(342);
        return SetupLaunchResult::Failed;
    }
    std::string destination = ProgramDirectory + setupFileName;
    int result =
        runDownloadDialog({programLocation}, {destination}, NamedString("DownloadingSetup"));
    if (result != IDOK) {
        return SetupLaunchResult::Cancelled;
    }
    if (!MatchesDigest(destination, expectedSha256)) {
        std::remove(destination.c_str());
        ShowMessageId(342);
        return SetupLaunchResult::Failed;
    }
    ::chmod(destination.c_str(), 0755);
    const char* argv[] = {destination.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, destination.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                      environ) != 0) {
        ShowMessageId(342);
        return SetupLaunchResult::Failed;
    }
    return SetupLaunchResult::Started;
}

SetupLaunchResult LaunchSetupFromVersionInfo(const DownloadDialogRunner& runDownloadDialog) {
    VersionInfo& info = TheVersionInfo();
    std::string location, name, digest;
    {
        std::lock_guard<VersionInfo> guard(info);
        location = info.programLocation;
        name = info.setupFileName;
        digest = info.setupSha256;
    }
    return LaunchSetup(location, name, digest, runDownloadDialog);
}

}  // namespace kx

/*
 * Fetches the setup program the version file names into a newly made private folder, using the
 * caller's download dialog. It then checks the file against an optional SHA-256 digest and its
 * minisign signature, marks it executable and spawns it with this process's environment. Each
 * failure after the download removes the fetched files and shows the launch-failed message; only a
 * started setup keeps its folder. LaunchSetupFromVersionInfo copies the needed fields under the
 * version record's lock and passes them to LaunchSetup.
 */
#include "online/SetupLaunch.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cstdio>

#include "online/Sha256.h"
#include "online/SignedDownload.h"
#include "online/VersionInfo.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/PrivateFolder.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

// The process environment, handed unchanged to posix_spawn so that the setup starts with the same
// variables.
extern char** environ;

namespace kx {
namespace {

constexpr char kSetupFolderPrefix[] = "kobaltrix-setup-";

// Keeps the name inside the private folder: "..", "." and anything holding a "/" (such as "../x")
// are refused.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// An empty expected digest passes, which leaves the signature as the only check. The expected text
// is lowered because Sha256Hex gives lower-case digits. A file that cannot be read fails.
bool MatchesDigest(const std::string& path, const std::string& expected) {
    if (expected.empty()) {
        return true;
    }
    std::string bytes;
    return ReadWholeFile(path, bytes) && Sha256Hex(bytes) == ToLower1252(expected);
}

}  // namespace

SetupLaunchResult LaunchSetup(const std::string& programLocation, const std::string& setupFileName,
                              const std::string& expectedSha256, uint32_t version,
                              const DownloadDialogRunner& runDownloadDialog) {
    if (!IsPlainFileName(setupFileName) || version < ProgramVersion) {
        ShowMessageId(kSetupLaunchFailed);
        return SetupLaunchResult::Failed;
    }
    // A folder of its own, so that no name the version file gives can replace a file of the
    // user's (the code database, a save) and nobody else can swap the program before it starts.
    PrivateFolder folder(kSetupFolderPrefix);
    if (!folder.Made()) {
        ShowMessageId(kSetupLaunchFailed);
        return SetupLaunchResult::Failed;
    }
    std::string destination = folder.File(setupFileName);
    int result =
        runDownloadDialog({programLocation}, {destination}, NamedString("DownloadingSetup"));
    // Any result other than IDOK is treated as a cancel and shows no message.
    if (result != IDOK) {
        return SetupLaunchResult::Cancelled;
    }
    // The digest is tested first. Through the short-circuit, the signature is fetched only for a
    // file whose digest already matched.
    if (!MatchesDigest(destination, expectedSha256) ||
        CheckDownloadSignature(programLocation, destination, version) !=
            DownloadSignature::kValid) {
        folder.RemoveFiles();
        ShowMessageId(kSetupLaunchFailed);
        return SetupLaunchResult::Failed;
    }
    ::chmod(destination.c_str(), 0700);
    // The setup gets no arguments beyond its own path. posix_spawn needs the null-terminated
    // array, and the cast only fits its char* parameter.
    const char* argv[] = {destination.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, destination.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                      environ) != 0) {
        folder.RemoveFiles();
        ShowMessageId(kSetupLaunchFailed);
        return SetupLaunchResult::Failed;
    }
    folder.Keep();  // the setup runs from it
    return SetupLaunchResult::Started;
}

SetupLaunchResult LaunchSetupFromVersionInfo(const DownloadDialogRunner& runDownloadDialog) {
    VersionInfo& info = TheVersionInfo();
    std::string location, name, digest;
    uint32_t version = 0;
    {
        // VersionInfo serves as its own lock. The fields are copied so that the lock is not held
        // during the download dialog.
        std::lock_guard<VersionInfo> guard(info);
        location = info.programLocation;
        name = info.setupFileName;
        digest = info.setupSha256;
        version = info.currentProgramVersion;
    }
    return LaunchSetup(location, name, digest, version, runDownloadDialog);
}

}  // namespace kx

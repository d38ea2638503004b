#pragma once
// Downloading the newest setup program into a fresh private folder and starting it once its
// signature shows the maker made it; the program then ends with exit code 1 so the setup can
// replace it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "res/StringIds.h"

namespace kx {

inline constexpr int kSetupLaunchFailed = Str::CantLaunchSetup;

enum class SetupLaunchResult {
    Cancelled,  // the download dialog ended with Cancel: nothing more happens
    Started,    // the setup runs: the caller ends the program with exit code 1
    Failed,     // "Couldn't launch the setup program!" was shown
};

// Runs the download dialog over one list (urls, destinations, status text); IDOK or IDCANCEL.
// The program passes its dialog; RunDownloadList serves where there is no window.
using DownloadDialogRunner =
    std::function<int(const std::vector<std::string>& urls,
                      const std::vector<std::string>& destinations, const std::string& statusText)>;

// programLocation, setupFileName and version come from the version file. The setup is fetched
// into a new private folder under that name and started only when its signature
// (programLocation + ".minisig") verifies against a trusted key, its trusted comment names the
// file at programLocation and that version, and, when expectedSha256 is not empty, its digest
// matches; otherwise it is removed and 342 shown. A setup file name that is not a plain file
// name (empty, ".", "..", or holding a "/"), or a version older than this program, is refused
// with 342 before anything is fetched: a downgrade needs a setup the user starts from disk.
SetupLaunchResult LaunchSetup(const std::string& programLocation, const std::string& setupFileName,
                              const std::string& expectedSha256, uint32_t version,
                              const DownloadDialogRunner& runDownloadDialog);

// The same with the values of the process-wide version file ([CURRENT_PROGRAM_VERSION]).
SetupLaunchResult LaunchSetupFromVersionInfo(const DownloadDialogRunner& runDownloadDialog);

}  // namespace kx
